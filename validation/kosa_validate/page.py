"""The validation page: one self-contained HTML file (the pictures inside it as
data URIs, no script, nothing fetched) with every benchmark's tables, each
check's source or the reason it is not expected to agree, and the summary."""

import base64
import html
import math
import os

_STYLE = """
body { font-family: sans-serif; margin: 2em auto; max-width: 78em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; font-size: 0.9em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.why { font-size: 0.85em; color: #555; max-width: 36em; }
tr.holds td.verdict, tr.unchanged td.verdict { color: #15692b; }
tr.fails td.verdict, tr.changed td.verdict { color: #b00020; font-weight: bold; }
tr.not-expected td.verdict { color: #8a5a00; }
p.summary { font-weight: bold; padding: 0.5em; border: 1px solid #999; }
p.summary.passed { background: #e8f5e9; } p.summary.failed { background: #fdecea; }
img { max-width: 100%; border: 1px solid #ddd; margin: 0.3em 0; }
"""


def number(v, unit, scale=None):
    """A value as the tables show it: digits by unit, more for a row of small values (scale,
    the row's largest magnitude), so that a difference of a few per cent still shows."""
    if isinstance(v, float) and math.isnan(v):
        return "NaN"
    if scale is not None and 0.0 < scale < 1e-3:
        return f"{v:.3e}"
    digits = 1 if unit in ("m", "K m") else 3 if unit in ("K", "m/s", "h") else 4
    if scale and 0.0 < scale < 0.1:
        digits = max(digits, 3 - math.floor(math.log10(scale)))
    return f"{v:.{digits}f}"


_num = number


def _image(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    return f'<img alt="{html.escape(name)}" src="data:image/png;base64,{data}">'


def _agreement_table(rows):
    out = ['<table class="agreement"><tr><th>agreement</th><th>unit</th><th>reference</th><th>kosa</th>'
           '<th>difference</th><th>tolerance</th><th>verdict</th><th>source, or why it is not expected to agree</th>'
           '</tr>']
    for r in rows:
        u = r["unit"]
        s = max(abs(r["reference"]), abs(r["kosa"]))
        css = r["verdict"].lower().replace(" to agree", "").replace(" ", "-")
        out.append(f'<tr class="{css}"><td>{html.escape(r["quantity"].strip())}</td><td>{html.escape(u)}</td>'
                   f'<td class="num">{_num(r["reference"], u, s)}</td><td class="num">{_num(r["kosa"], u, s)}</td>'
                   f'<td class="num">{_num(r["kosa"] - r["reference"], u, s)}</td>'
                   f'<td class="num">{_num(r["tolerance"], u, s)}</td>'
                   f'<td class="verdict">{html.escape(r["verdict"])}</td>'
                   f'<td class="why">{html.escape(r["why_not"] or r["source"])}</td></tr>')
    out.append("</table>")
    return out


def _regression_table(rows):
    out = ['<table class="regression"><tr><th>regression</th><th>unit</th><th>kosa</th><th>band</th>'
           '<th>verdict</th></tr>']
    for r in rows:
        u = r["unit"]
        s = max(abs(r["kosa"]), abs(r["band"][0]), abs(r["band"][1]))
        verdict = f"unchanged since {r['since']}" if r["ok"] else f"CHANGED (band kept since {r['since']})"
        out.append(f'<tr class="{"unchanged" if r["ok"] else "changed"}"><td>{html.escape(r["quantity"].strip())}</td>'
                   f'<td>{html.escape(u)}</td><td class="num">{_num(r["kosa"], u, s)}</td>'
                   f'<td class="num">[{_num(r["band"][0], u, s)}, {_num(r["band"][1], u, s)}]</td>'
                   f'<td class="verdict">{html.escape(verdict)}</td></tr>')
    out.append("</table>")
    return out


def write_page(path, sections, summary, picture_dir, which):
    """sections: [{"title", "source", "cases": [{"name", "wall_s", "rows", "pictures", "failed"?}]}]."""
    passed = summary.startswith("validation passed")
    body = [f"<h1>kosa validation: the {html.escape(which)} set</h1>",
            f'<p class="summary {"passed" if passed else "failed"}">{html.escape(summary)}</p>',
            "<p>Two kinds of check. <em>Agreement</em>: |kosa &minus; reference| within a tolerance taken "
            "from the published material, the theory's approximation or a grid-error estimate, its source "
            "beside it; a value kosa is not expected to match at its grid says so and why. "
            "<em>Regression</em>: the value stays in the band it has kept since the date given.</p>"]
    for section in sections:
        body += [f"<h2>{html.escape(section['title'])}</h2>", f"<p>Reference: {html.escape(section['source'])}.</p>"]
        for case in section["cases"]:
            wall = case.get("wall_s")
            body.append(f"<h3>{html.escape(case['name'])}"
                        + (f" (wall time {wall:.1f} s)" if isinstance(wall, float) else "") + "</h3>")
            if case.get("failed"):
                body.append(f'<p class="summary failed">{html.escape(case["failed"])}</p>')
                continue
            agreement = [r for r in case["rows"] if r["kind"] == "agreement"]
            regression = [r for r in case["rows"] if r["kind"] == "regression"]
            if agreement:
                body += _agreement_table(agreement)
            if regression:
                body += _regression_table(regression)
            body += [_image(picture_dir, name) for name in case["pictures"]]
    text = ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>kosa validation</title>"
            f"<style>{_STYLE}</style></head><body>\n" + "\n".join(body) + "\n</body></html>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
