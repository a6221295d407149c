#!/usr/bin/env bash
# scripts/plot on a real default run, drawn by the real GrADS: it prints the
# paths of three PNG pictures of the page's size, and their frames are not
# blank: the theta' shading and the u'/w contours of the sections, and the
# three curves of the time series, are drawn where the frames stand.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
for tool in grads pngtopnm pnmfile pnmcut ppmhist; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages plot"
done

out=$("$KOSA_SOURCE_DIR/scripts/plot" -o "$run/pictures" "$run/testcase.ctl") || fail "scripts/plot failed"
expected=$(printf '%s\n' "$run/pictures/testcase-last.png" "$run/pictures/testcase-panel.png" \
                         "$run/pictures/testcase-series.png")
[ "$out" = "$expected" ] || fail "scripts/plot printed '$out', not the three picture paths"

# Pixels of one kind inside a rectangle (left, top, width, height in pixels;
# the page is 11 by 8.5 inches at 100 pixels an inch): "colour" counts pixels
# that are not grey, "dark" those darker than mid-grey.
pixels() {
  pnmcut -left "$2" -top "$3" -width "$4" -height "$5" "${1%.png}.ppm" | ppmhist -noheader |
    awk -v kind="$6" '(kind == "colour" && !($1 == $2 && $2 == $3)) || (kind == "dark" && $4 < 128) { n += $5 }
                      END { print n + 0 }'
}
# At least so many pixels of one kind.
expect() {
  local n
  n=$(pixels "$1" "$2" "$3" "$4" "$5" "$6")
  [ "$n" -ge "$7" ] || fail "$(basename "$1"): $n $6 pixels in the frame at $2,$3 (${4}x$5), wanted $7 or more"
}

for png in $expected; do
  pngtopnm "$png" > "${png%.png}.ppm" || fail "$(basename "$png") is no PNG picture"
  size=$(pnmfile "${png%.png}.ppm")
  [[ $size == *"1100 by 850"* ]] || fail "$(basename "$png") is not 1100 by 850 pixels: $size"
  colours=$(ppmhist -noheader "${png%.png}.ppm" | wc -l)
  [ "$colours" -gt 16 ] || fail "$(basename "$png") has only $colours colours"
done

last=$run/pictures/testcase-last.png
for top in 96 446; do                      # the u' frame above, the w frame below
  expect "$last" 106 $top 938 268 colour 2000
  expect "$last" 106 $top 938 268 dark 300
done
panel=$run/pictures/testcase-panel.png
expect "$panel" 80 90 970 635 colour 5000  # the six frames
expect "$panel" 596 556 448 163 dark 300   # the last time's contours
series=$run/pictures/testcase-series.png
for top in 101 336 571; do                 # theta', u', w
  expect "$series" 126 $top 898 153 dark 200
done
echo "plot: three pictures drawn"
