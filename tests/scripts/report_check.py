"""Checks the pages of scripts/report in a real headless Chromium, from the
page itself: every picture loaded, the animation's frame changes with the
slider and with play/pause, the table sorts, nothing is fetched from a
network, and the screenshots are not blank.

usage: report_check.py SWEEP_DIR SHOT_DIR COMPLETE_SWEEP_DIR
SWEEP_DIR holds the sweep of tests/scripts/report.sh (members
tiny_cz_ampl{3,6}_nx{41,2000000000}, the large ones stopped)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import Checks  # noqa: E402

sweep_dir, shots, complete_dir = sys.argv[1], sys.argv[2], sys.argv[3]
check = Checks()


def images_loaded(b):
    return b.evaluate("Array.from(document.images).map(i => [i.complete, i.naturalWidth, i.naturalHeight])")


def offline(b):
    """Every src and href is a data: URI, a fragment or a relative file."""
    return b.evaluate("Array.from(document.querySelectorAll('[src],[href]'))"
                      ".map(e => e.getAttribute('src') || e.getAttribute('href'))"
                      ".filter(u => /^[a-z]+:/i.test(u) && !/^data:/i.test(u))")


def not_blank(path, least_colours=30):
    """The screenshot has many colours and is mostly not one colour."""
    ppm = subprocess.run(["pngtopnm", path], capture_output=True, check=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    pixels = ppm[pos + 1:]
    width, height = int(fields[1]), int(fields[2])
    counts = {}
    step = 3 * 7  # every seventh pixel is plenty
    for j in range(0, len(pixels) - 2, step):
        key = pixels[j:j + 3]
        counts[key] = counts.get(key, 0) + 1
    commonest = max(counts.values()) / sum(counts.values())
    return width, height, len(counts), commonest, len(counts) >= least_colours and commonest < 0.97


with Browser(width=1280, height=1000) as b:
    # --- the page of one completed member ---------------------------------
    run = os.path.join(sweep_dir, "tiny_cz_ampl6_nx41", "report.html")
    b.open(run)
    loaded = images_loaded(b)
    check(len(loaded) >= 4, f"run page: {len(loaded)} pictures, wanted the frame and the three GrADS pictures")
    check(all(c and w > 100 and h > 100 for c, w, h in loaded), f"run page: pictures not loaded: {loaded}")
    check(offline(b) == [], f"run page: references outside the file: {offline(b)}")
    check(b.evaluate("document.getElementById('status').textContent") == "completed", "run page: status")
    frames = b.evaluate("JSON.parse(document.getElementById('frames').textContent).length")
    check(frames == 5, f"run page: {frames} frames, wanted the 5 output times")
    check(b.evaluate("document.getElementById('slider').max") == "4", "run page: the slider does not span 5 frames")

    # Move the slider as a person would (value, then an input event) and look
    # at what the frame image shows: its source, its label and its pixels.
    shown = b.evaluate("""(async () => {
      const slider = document.getElementById('slider'), img = document.getElementById('frame');
      const out = [];
      const canvas = document.createElement('canvas');
      for (const i of [0, 2, 4, 1]) {
        slider.value = i;
        slider.dispatchEvent(new Event('input', {bubbles: true}));
        await img.decode();
        canvas.width = img.naturalWidth; canvas.height = img.naturalHeight;
        const g = canvas.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
        let sum = 0, coloured = 0;
        for (let j = 0; j < d.length; j += 4) {
          sum = (sum * 31 + d[j] + 7 * d[j + 1] + 13 * d[j + 2]) % 1000000007;
          if (!(d[j] === d[j + 1] && d[j + 1] === d[j + 2])) coloured++;
        }
        out.push({i: i, src: img.src.length + ':' + img.src.slice(-40), label: document.getElementById('when').textContent,
                  width: img.naturalWidth, hash: sum, coloured: coloured});
      }
      return out;
    })()""")
    check(len({s["src"] for s in shown}) == 4, f"run page: the slider did not change the frame: {shown}")
    check(len({s["hash"] for s in shown}) == 4, "run page: two frames show the same pixels")
    check(len({s["label"] for s in shown}) == 4, f"run page: the time label did not follow the slider: "
          f"{[s['label'] for s in shown]}")
    check(shown[0]["label"].startswith("0 min") and shown[2]["label"].startswith("2 min"),
          f"run page: labels {[s['label'] for s in shown]}")
    check(all(s["width"] > 100 for s in shown), "run page: a frame did not load")
    check(shown[2]["coloured"] > 1000, "run page: the last frame has no shading")

    # Play from the first frame runs forward; Pause stops it.
    played = b.evaluate("""(async () => {
      const slider = document.getElementById('slider'), play = document.getElementById('play');
      slider.value = 0; slider.dispatchEvent(new Event('input'));
      play.click();
      const during = play.textContent;
      await new Promise(r => setTimeout(r, 1000));
      play.click();
      const at = +slider.value, after = play.textContent;
      await new Promise(r => setTimeout(r, 700));
      return {during: during, at: at, after: after, later: +slider.value};
    })()""")
    check(played["during"] == "Pause" and played["after"] == "Play", f"run page: play/pause button: {played}")
    check(played["at"] >= 1 and played["later"] == played["at"], f"run page: play did not advance or pause: {played}")
    b.evaluate("(() => { const s = document.getElementById('slider'); s.value = 4;"
               " s.dispatchEvent(new Event('input')); return 1; })()")
    b.evaluate("document.getElementById('frame').decode().then(() => 1)")
    shot = b.screenshot(os.path.join(shots, "run.png"))
    w, h, colours, commonest, ok = not_blank(shot)
    print(f"run page screenshot: {w}x{h}, {colours} colours, commonest colour {commonest:.0%}")
    check(ok, f"run page: the screenshot looks blank ({colours} colours, commonest {commonest:.0%})")

    # --- the page of a stopped member -------------------------------------
    b.open(os.path.join(sweep_dir, "tiny_cz_ampl3_nx2000000000", "report.html"))
    check(b.evaluate("document.getElementById('status').textContent") == "stopped", "stopped page: status")
    check("grid 2000000000 x 12 needs " in b.evaluate("document.body.textContent"),
          "stopped page: no stop text")
    check(all(c and w > 0 for c, w, _ in images_loaded(b)), "stopped page: a picture did not load")
    check(" nx = 2000000000 " in (b.evaluate("document.getElementById('namelist').textContent") or ""),
          "stopped page: the member's namelist is not shown")

    # --- the page of the sweep --------------------------------------------
    page = os.path.join(sweep_dir, "report.html")
    b.open(page)
    check(b.evaluate("document.scrollingElement.scrollWidth <= window.innerWidth"),
          "sweep page: wider than the window: " + str(b.evaluate("[document.scrollingElement.scrollWidth, window.innerWidth]")))
    loaded = images_loaded(b)
    check(len(loaded) == 2, f"sweep page: {len(loaded)} pictures, wanted one per completed member (2)")
    check(all(c and w > 100 and h > 20 for c, w, h in loaded), f"sweep page: pictures not loaded: {loaded}")
    check(offline(b) == [], f"sweep page: references outside the file: {offline(b)}")
    links = b.evaluate("Array.from(document.querySelectorAll('.members figure > a')).map(a => a.getAttribute('href'))")
    check(len(links) == 4, f"sweep page: {len(links)} member pictures or placeholders, wanted 4")
    for link in links:
        check(os.path.exists(os.path.join(sweep_dir, link)), f"sweep page: {link} does not exist")
    check(b.evaluate("document.querySelectorAll('.members .missing').length") == 2,
          "sweep page: the stopped members have no placeholder")
    # Two parameters: the members in a grid, cz_ampl along a row, nx down a column.
    grid = b.evaluate("Array.from(document.querySelectorAll('table.grid tr')).map(r => Array.from(r.cells)"
                      ".map(c => (c.querySelector('figcaption a') || c).textContent.trim()))")
    check(grid == [["", "3", "6"], ["41", "tiny_cz_ampl3_nx41", "tiny_cz_ampl6_nx41"],
                   ["2000000000", "tiny_cz_ampl3_nx2000000000", "tiny_cz_ampl6_nx2000000000"]],
          f"sweep page: the grid is {grid}")
    # Response plots, a line chart and a heat map per quantity.
    plots = b.evaluate("[document.querySelectorAll('svg.response').length, document.querySelectorAll('svg.heatmap').length,"
                       " Array.from(document.querySelectorAll('svg.response polyline, svg.response circle')).length]")
    check(plots[0] >= 3 and plots[1] == plots[0] and plots[2] >= 2 * plots[0], f"sweep page: response plots {plots}")
    # One colour scale: a single colour bar, and every pixel of every member's
    # picture one of the bar's colours.
    scale = b.evaluate("""(async () => {
      const bar = Array.from(document.querySelectorAll('.scale svg rect')).map(r => r.getAttribute('fill'));
      const hex = c => [1, 3, 5].map(j => parseInt(c.slice(j, j + 2), 16)).join(',');
      const palette = new Set(bar.map(hex));
      const out = {bars: document.querySelectorAll('.scale').length, colours: bar.length, foreign: 0, used: 0};
      const used = new Set();
      out.coldest = [];  // per picture, the index in the bar of its coldest colour
      for (const img of document.querySelectorAll('.members img')) {
        let coldest = bar.length;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth; c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        for (let j = 0; j < d.length; j += 4) {
          const key = d[j] + ',' + d[j + 1] + ',' + d[j + 2];
          if (!palette.has(key)) out.foreign++; else used.add(key);
          const at = bar.map(hex).indexOf(key);
          if (at >= 0 && at < coldest) coldest = at;
        }
        out.coldest.push(img.alt.split(':')[0] + ':' + coldest);
      }
      out.used = used.size;
      return out;
    })()""")
    check(scale["bars"] == 1 and scale["colours"] == 11 and scale["foreign"] == 0 and scale["used"] >= 3,
          f"sweep page: the member pictures are not on the one colour scale: {scale}")
    # On one scale the block half as cold reaches a band less cold.
    coldest = dict(c.split(":") for c in scale["coldest"])
    check(int(coldest["tiny_cz_ampl3_nx41"]) > int(coldest["tiny_cz_ampl6_nx41"]),
          f"sweep page: the weaker block is as cold on the pictures as the stronger one: {coldest}")
    check(b.evaluate("getComputedStyle(document.querySelector('table.sortable thead th')).position") == "sticky",
          "sweep page: the table's head does not stay in sight")
    check("K" in b.evaluate("document.querySelector('table.sortable thead th[data-key=max_abs_thp]').textContent"),
          "sweep page: no unit in the head of max_abs_thp")

    def column(name):
        return b.evaluate(f"""(() => {{
          const heads = Array.from(document.querySelectorAll('table.sortable thead th')).map(t => t.dataset.key);
          const j = heads.indexOf('{name}');
          return Array.from(document.querySelectorAll('table.sortable tbody tr')).map(r => r.cells[j].textContent);
        }})()""")

    def sort_by(name):
        b.evaluate(f"""(() => {{ Array.from(document.querySelectorAll('table.sortable thead th'))
          .find(t => t.dataset.key === '{name}').click(); return 1; }})()""")

    before = column("member")
    check(before == ["tiny_cz_ampl3_nx41", "tiny_cz_ampl3_nx2000000000", "tiny_cz_ampl6_nx41", "tiny_cz_ampl6_nx2000000000"],
          f"sweep page: table rows {before}")
    sort_by("max_abs_thp")
    up = column("max_abs_thp")
    values = [float(v) for v in up if v]
    check(up[2:] == ["", ""] and values == sorted(values) and len(values) == 2,
          f"sweep page: ascending sort by max_abs_thp gave {up}")
    sort_by("max_abs_thp")
    down = column("max_abs_thp")
    check(down == list(reversed(up[:2])) + ["", ""], f"sweep page: descending sort gave {down} after {up}")
    check(column("member")[0] == "tiny_cz_ampl6_nx41", f"sweep page: the rows did not move: {column('member')}")
    sort_by("status")
    check(column("status") == sorted(column("status")), f"sweep page: sort by status gave {column('status')}")
    shot = b.screenshot(os.path.join(shots, "sweep.png"))
    w, h, colours, commonest, ok = not_blank(shot)
    print(f"sweep page screenshot: {w}x{h}, {colours} colours, commonest colour {commonest:.0%}")
    check(ok, f"sweep page: the screenshot looks blank ({colours} colours, commonest {commonest:.0%})")

    # --- a sweep of complete members: no column the same in every row ----
    b.open(os.path.join(complete_dir, "report.html"))
    table = b.evaluate("""(() => {
      const heads = Array.from(document.querySelectorAll('table.sortable thead th')).map(t => t.dataset.key);
      const rows = Array.from(document.querySelectorAll('table.sortable tbody tr'));
      return {heads: heads, same: heads.filter((h, j) => rows.every(r => r.cells[j].textContent === rows[0].cells[j].textContent)),
              constant: (document.querySelector('p.constant') || {textContent: ''}).textContent};
    })()""")
    check(table["same"] == [] or table["same"] == ["status"], f"complete sweep: columns the same in every row: {table}")
    check("output_times = 5" in table["constant"] and "front = gust front" in table["constant"],
          f"complete sweep: the shared values are not said above the table: {table['constant']}")

sys.exit(check.exit_status())
