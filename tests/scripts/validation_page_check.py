"""Checks validation.html in a real headless Chromium, from the page itself.

usage: validation_page_check.py OUT_DIR SUMMARY_LINE
OUT_DIR holds what scripts/validate wrote (validation.html, results.json)."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import Checks  # noqa: E402

out, summary = sys.argv[1], sys.argv[2]
check = Checks()


with open(os.path.join(out, "results.json"), encoding="utf-8") as f:
    results = json.load(f)
rows = [r for case in results["cases"].values() for r in case.get("checks", [])]
with Browser() as b:
    b.open(os.path.join(out, "validation.html"))
    images = b.evaluate("Array.from(document.images).map(i => [i.complete, i.naturalWidth, i.naturalHeight])")
    check(len(images) >= 3 and all(c and w > 100 and h > 100 for c, w, h in images), f"pictures not loaded: {images}")
    check(b.evaluate("Array.from(document.images).every(i => i.src.startsWith('data:image/png;base64,'))"),
          "a picture is not inside the page")
    outside = b.evaluate("Array.from(document.querySelectorAll('[src],[href]'))"
                         ".map(e => e.getAttribute('src') || e.getAttribute('href'))"
                         ".filter(u => !/^data:/i.test(u))")
    check(outside == [], f"the page references outside files: {outside}")
    check(b.evaluate("document.querySelectorAll('script').length") == 0, "the page holds a script")
    check(b.evaluate("document.querySelector('p.summary').textContent") == summary,
          "the page's summary is not the script's last line")
    agreement = b.evaluate("Array.from(document.querySelectorAll('table.agreement tr')).slice(0)"
                           ".filter(r => r.querySelector('td')).map(r => Array.from(r.cells).map(c => c.textContent))")
    regression = b.evaluate("Array.from(document.querySelectorAll('table.regression tr'))"
                            ".filter(r => r.querySelector('td')).map(r => Array.from(r.cells).map(c => c.textContent))")
    want_a = [r for r in rows if r["kind"] == "agreement"]
    want_r = [r for r in rows if r["kind"] == "regression"]
    check(len(agreement) == len(want_a) and len(regression) == len(want_r),
          f"{len(agreement)} agreement and {len(regression)} regression rows, not {len(want_a)} and {len(want_r)}")
    for cells, row in zip(agreement, want_a):
        check(cells[0] == row["quantity"].strip() and cells[6] == row["verdict"], f"agreement row {cells[:7]}")
        check(len(cells[7]) > 20 and cells[7] == (row["why_not"] or row["source"]), f"no source for {cells[0]}")
    for cells, row in zip(regression, want_r):
        check(cells[0] == row["quantity"].strip() and cells[4].startswith("unchanged since"), f"regression row {cells}")
    laid_out = b.evaluate("[document.body.scrollHeight, Array.from(document.images).map(i => i.width)]")
    check(laid_out[0] > 1500 and all(w > 300 for w in laid_out[1]), f"the page is not laid out: {laid_out}")
sys.exit(check.exit_status())
