"""The pictures of a sweep's page, drawn without GrADS: one picture per
member of theta' at its last output time on one shared colour scale, and the
response of each summary quantity to the swept parameters (lines, and a heat
map for two parameters), as PNG and inline SVG.  Only the standard library
is used."""

import html
import math
import struct
import zlib

import kosa_output

# Diverging colours of theta' bands, from the coldest to the warmest; the
# middle band (around zero) is white.
BANDS = ["#08306b", "#2166ac", "#4393c3", "#92c5de", "#d1e5f0", "#ffffff",
         "#fddbc7", "#f4a582", "#d6604d", "#b2182b", "#67001f"]
LINES = ["#1b6ca8", "#b3261e", "#2a7a2a", "#a36a00", "#6a3d9a", "#008080", "#c51b7d", "#555555"]


def esc(text):
    return html.escape(str(text), quote=True)


def rgb(colour):
    return tuple(int(colour[j:j + 2], 16) for j in (1, 3, 5))


def png(width, height, rows):
    """A PNG of `rows` (height lists of width (r, g, b) tuples)."""
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def band_step(big):
    """The width of one band: five bands on each side cover +-big, as the
    contours of the GrADS pictures do (kosa_output.interval)."""
    return kosa_output.interval(big)


def band_of(value, step):
    """The band of a value: 0 .. 10, the middle one (5) within +-step/2."""
    if math.isnan(value):
        return 5
    return max(0, min(10, 5 + int(math.floor(value / step + 0.5))))


def field_png(rows, step, width=300, height=110):
    """A picture of one field (rows from the lowest level, each the columns),
    the lowest level at the bottom, each value a block of whole pixels, the
    picture about width x height."""
    colours = [rgb(c) for c in BANDS]
    xscale = max(1, round(width / len(rows[0])))
    yscale = max(1, round(height / len(rows)))
    out = []
    for row in reversed(rows):
        line = []
        for v in row:
            line += [colours[band_of(v, step)]] * xscale
        out += [line] * yscale
    return png(len(rows[0]) * xscale, len(rows) * yscale, out)


def colour_bar_svg(step, unit):
    """The shared colour scale: the band edges at +-(n + 1/2) step."""
    w, cell = 420, 34
    out = [f'<svg width="{w}" height="46" role="img" aria-label="colour scale">']
    for j, c in enumerate(BANDS):
        out.append(f'<rect x="{20 + j * cell}" y="4" width="{cell}" height="16" fill="{c}" stroke="#999"/>')
    for j in range(len(BANDS) - 1):
        edge = (j - 4.5) * step
        out.append(f'<text x="{20 + (j + 1) * cell}" y="34" text-anchor="middle">{edge:.3g}</text>')
    out.append(f'<text x="{20 + len(BANDS) * cell + 4}" y="16">{esc(unit)}</text></svg>')
    return "".join(out)


def numeric(values):
    try:
        return [float(v) for v in values]
    except ValueError:
        return None


def response_svg(title, unit, xname, xvalues, lines, legend=""):
    """A line chart of a quantity against the first swept parameter: `lines`
    is [(label, [value or None per x])], one line per value of the second
    parameter, whose name `legend` heads the labels."""
    w, h, left, right, top, bottom = 400, 240, 62, 90, 26, 36
    xs = numeric(xvalues)
    positions = xs if xs else list(range(len(xvalues)))
    points = [v for _, vs in lines for v in vs if v is not None and math.isfinite(v)]
    out = [f'<svg class="response" width="{w}" height="{h}" role="img" aria-label="{esc(title)} against {esc(xname)}">',
           f'<text x="{(left + w - right) / 2}" y="14" text-anchor="middle">{esc(title)} ({esc(unit)})</text>']
    if not points:
        out.append(f'<text x="{w / 2}" y="{h / 2}" text-anchor="middle">no values</text></svg>')
        return "".join(out)
    lo, hi = min(points), max(points)
    if lo == hi:
        lo, hi = lo - (abs(lo) or 1) * 0.1, hi + (abs(hi) or 1) * 0.1
    x0, x1 = min(positions), max(positions)
    span = (x1 - x0) or 1.0
    x = lambda p: left + (w - left - right) * ((p - x0) / span if x1 != x0 else 0.5)  # noqa: E731
    y = lambda v: h - bottom - (h - bottom - top) * (v - lo) / (hi - lo)  # noqa: E731
    out.append(f'<rect x="{left}" y="{top}" width="{w - left - right}" height="{h - bottom - top}" fill="none" '
               'stroke="#999"/>')
    for v in (lo, (lo + hi) / 2, hi):
        out.append(f'<text x="{left - 4}" y="{y(v) + 4:.1f}" text-anchor="end">{v:.3g}</text>')
    for p, label in zip(positions, xvalues):
        out.append(f'<text x="{x(p):.1f}" y="{h - bottom + 14}" text-anchor="middle">{esc(label)}</text>')
    out.append(f'<text x="{(left + w - right) / 2}" y="{h - 4}" text-anchor="middle">{esc(xname)}</text>')
    for n, (label, values) in enumerate(lines):
        colour = LINES[n % len(LINES)]
        pts = [(x(p), y(v)) for p, v in zip(positions, values) if v is not None and math.isfinite(v)]
        if len(pts) > 1:
            out.append(f'<polyline points="{" ".join(f"{a:.1f},{b:.1f}" for a, b in pts)}" fill="none" '
                       f'stroke="{colour}" stroke-width="2"/>')
        for a, b in pts:
            out.append(f'<circle cx="{a:.1f}" cy="{b:.1f}" r="3" fill="{colour}"/>')
        if label:
            ly = top + 20 + 14 * n
            out.append(f'<line x1="{w - right + 8}" y1="{ly}" x2="{w - right + 24}" y2="{ly}" stroke="{colour}" '
                       f'stroke-width="2"/><text x="{w - right + 28}" y="{ly + 4}">{esc(label)}</text>')
    if legend:
        out.append(f'<text x="{w - right + 8}" y="{top + 6}">{esc(legend)}</text>')
    out.append("</svg>")
    return "".join(out)


def heat_map_svg(title, unit, xname, xvalues, yname, yvalues, grid):
    """A quantity over two swept parameters: grid[j][i] at (xvalues[i],
    yvalues[j]), light for the smallest value, dark for the largest."""
    cw, ch, left, top = 44, 24, 80, 26
    w = left + cw * len(xvalues) + 20
    h = top + ch * len(yvalues) + 44
    values = [v for row in grid for v in row if v is not None and math.isfinite(v)]
    out = [f'<svg class="heatmap" width="{w}" height="{h}" role="img" aria-label="{esc(title)} over {esc(xname)} '
           f'and {esc(yname)}">', f'<text x="{w / 2}" y="14" text-anchor="middle">{esc(title)} ({esc(unit)})</text>']
    lo, hi = (min(values), max(values)) if values else (0.0, 1.0)
    for j, yv in enumerate(yvalues):
        cy = top + ch * (len(yvalues) - 1 - j)
        out.append(f'<text x="{left - 4}" y="{cy + ch / 2 + 4}" text-anchor="end">{esc(yv)}</text>')
        for i in range(len(xvalues)):
            v = grid[j][i]
            if v is None or not math.isfinite(v):
                fill, text = "#eeeeee", "–"
            else:
                f = (v - lo) / (hi - lo) if hi > lo else 0.5
                shade = int(235 - 190 * f)
                fill, text = f"rgb({shade},{shade},{min(255, shade + 20)})", f"{v:.3g}"
            out.append(f'<rect x="{left + cw * i}" y="{cy}" width="{cw}" height="{ch}" fill="{fill}" stroke="#fff"/>')
            colour = "#fff" if fill.startswith("rgb") and int(fill[4:].split(",")[0]) < 130 else "#222"
            out.append(f'<text x="{left + cw * i + cw / 2}" y="{cy + ch / 2 + 4}" text-anchor="middle" '
                       f'fill="{colour}">{esc(text)}</text>')
    for i, xv in enumerate(xvalues):
        out.append(f'<text x="{left + cw * i + cw / 2}" y="{top + ch * len(yvalues) + 14}" '
                   f'text-anchor="middle">{esc(xv)}</text>')
    out.append(f'<text x="{left + cw * len(xvalues) / 2}" y="{h - 6}" text-anchor="middle">{esc(xname)}</text>')
    out.append(f'<text x="4" y="{top - 4}">{esc(yname)}</text></svg>')
    return "".join(out)
