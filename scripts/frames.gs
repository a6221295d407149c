* frames.gs: the frames of a kosa run's animation for scripts/report, drawn
* by GrADS in batch mode, one PNG per chosen output time:
*
*   grads -blc "run frames.gs CASE.ctl PREFIX ZTOP LEVELS CU CW T1 LABEL1 T2 LABEL2 ..."
*
* Each frame shows theta' shaded with u' contoured (upper section) and theta'
* shaded with w contoured (lower section) up to ZTOP km ("all": the whole
* column), like the "last" picture of kosa.gs, every frame on the same
* shading and contour intervals (CU, CW m/s), so that the frames of one
* animation can be compared.  LEVELS are the shading levels L1,...,Ln (K,
* +-each, increasing, parted by commas), the ones kosa.gs shades the run's
* pictures on: scripts/kosa_output chooses them for both.  Tn is the output time (from 1)
* and LABELn its model time as text without blanks (e.g. 300s); frame n is
* written to PREFIX-n.png.  scripts/report takes the intervals for the frames'
* times and section from scripts/kosa_output, the routine that chooses those
* of kosa.gs's pictures, and the labels from the exact output times.

function main(args)
  ctl = subwrd(args, 1)
  prefix = subwrd(args, 2)
  ztop = subwrd(args, 3)
  list = subwrd(args, 4)
  rc = readlevels(list)
  cu = subwrd(args, 5)
  cw = subwrd(args, 6)
  'open 'ctl
  if (rc != 0)
    say 'frames.gs: cannot open 'ctl
    'quit'
    return
  endif
  'q file'
  sizes = sublin(result, 5)
  nx = subwrd(sizes, 3)
  nz = subwrd(sizes, 9)
  ktop = nz
  if (ztop != 'all')
    'set z 1'
    'q dims'
    line = sublin(result, 4)
    zbot = subwrd(line, 6)
    'set lev 'zbot' 'ztop
    'q dims'
    line = sublin(result, 4)
    k = subwrd(line, 13)
    if (k = '')
      k = subwrd(line, 9)
    endif
    ktop = math_int(k)
    if (ktop < k)
      ktop = ktop + 1
    endif
    if (ktop > nz)
      ktop = nz
    endif
    if (ktop < 2)
      ktop = 2
    endif
  endif
  n = 1
  t = subwrd(args, 7)
  while (t != '')
    label = subwrd(args, 8 + 2 * (n - 1))
    'c'
    rc = palette()
    'set t 't
    'set x 1 'nx
    'set y 1'
    'set z 1 'ktop
    rc = caption(5.5, 8.15, "`3z`0' (K) shaded, "label, 0.18)
    'set parea 1.0 10.5 4.8 7.6'
    rc = shade()
    rc = contour('up', cu)
    'set strsiz 0.12'
    'draw ylab z (km)'
    rc = caption(5.75, 7.75, "u' (m/s) contoured every "cu" m/s, dashed below zero", 0.13)
    'set parea 1.0 10.5 1.3 4.1'
    rc = shade()
    rc = contour('w', cw)
    'set strsiz 0.12'
    'draw xlab x (km)'
    'draw ylab z (km)'
    rc = caption(5.75, 4.25, 'w (m/s) contoured every 'cw' m/s, dashed below zero', 0.13)
    rc = colorbar(0.35)
    'printim 'prefix'-'n'.png x880 y680 white'
    n = n + 1
    t = subwrd(args, 7 + 2 * (n - 1))
  endwhile
  say 'frames.gs: 'n - 1' frames'
  'quit'
return

function palette()
  'set grads off'
  'set timelab off'
  'set grid off'
  'set mproj off'
  'set zlog off'
  'set xlab %g'
  'set ylab %g'
  'set xlopts 1 3 0.11'
  'set ylopts 1 3 0.11'
  'set clopts 1 3 0.08'
* Colour 99 is transparent: the contour labels' pass draws no lines of its own.
  'set rgb 99 0 0 0 0'
  'set rgb 16 5 48 97'
  'set rgb 17 24 86 150'
  'set rgb 18 33 102 172'
  'set rgb 19 67 147 195'
  'set rgb 20 116 173 209'
  'set rgb 21 146 197 222'
  'set rgb 22 190 220 236'
  'set rgb 23 222 237 246'
  'set rgb 24 255 255 255'
  'set rgb 25 251 228 214'
  'set rgb 26 253 200 175'
  'set rgb 27 244 165 130'
  'set rgb 28 231 130 105'
  'set rgb 29 214 96 77'
  'set rgb 30 178 24 43'
  'set rgb 31 140 10 37'
  'set rgb 32 103 0 31'
return 0

* "-5c -4c ... -c" or "c ... 5c" (sign -1 or 1); every other of them, from
* +-c, for sign -2 or 2.
function levels(c, sign)
  step = math_abs(sign)
  s = ''
  j = 1
  while (j <= 5)
    if (sign < 0)
      s = s' 'math_format('%.6g', -(6 - j) * c)
    else
      s = s' 'math_format('%.6g', j * c)
    endif
    j = j + step
  endwhile
return s

* _lev.1 ... _lev._nlev from "L1,L2,...".
function readlevels(list)
  _nlev = 0
  v = ''
  list = list','
  i = 1
  c = substr(list, i, 1)
  while (c != '')
    if (c = ',')
      if (v != '')
        _nlev = _nlev + 1
        _lev._nlev = v
      endif
      v = ''
    else
      v = v%c
    endif
    i = i + 1
    c = substr(list, i, 1)
  endwhile
  said = ''
  j = 1
  while (j <= _nlev)
    said = said' '_lev.j
    j = j + 1
  endwhile
  say 'frames.gs: shading levels'said
return 0

* theta' shaded on +-_lev.1 ... +-_lev.n, white between -_lev.1 and _lev.1.
function shade()
  'set gxout shaded'
  s = ''
  c = ''
  j = _nlev
  while (j >= 1)
    s = s' -'_lev.j
    j = j - 1
  endwhile
  j = 1
  while (j <= _nlev)
    s = s' '_lev.j
    j = j + 1
  endwhile
  j = 0
  while (j <= 2 * _nlev)
    c = c' '16 + j + 8 - _nlev
    j = j + 1
  endwhile
  'set clevs 's
  'set ccols 'c
  'd thp'
return 0

* The lines drawn whole without labels, then the labels of every other line
* (+-c, +-3c, +-5c) from an invisible drawing, as kosa.gs draws them: labels of
* neighbouring lines crowd where the lines run close.
function contour(field, c)
  rc = contourpass(field, c, 'off', 1, 1)
  rc = contourpass(field, c, 'on', 99, 2)
return 0

function contourpass(field, c, labels, colour, step)
  if (labels = 'on')
    say 'frames.gs: contour labels at'levels(c, -1 * step)''levels(c, step)
  endif
  'set gxout contour'
  'set clab 'labels
  'set ccolor 'colour
  'set cthick 4'
  'set cstyle 3'
  'set clevs 'levels(c, -1 * step)
  'd 'field
  'set gxout contour'
  'set clab 'labels
  'set ccolor 'colour
  'set cthick 4'
  'set cstyle 1'
  'set clevs 'levels(c, step)
  'd 'field
return 0

function colorbar(y)
  w = 0.42
  n = 2 * _nlev + 1
  x = 5.5 - n * w / 2
  'set strsiz 0.09'
  'set string 1 tc 3'
  j = 1
  while (j <= n)
    'set line '16 + j - 1 + 8 - _nlev
    'draw recf 'x' 'y' 'x + w' 'y + 0.18
    'set line 1 1 3'
    'draw rec 'x' 'y' 'x + w' 'y + 0.18
    if (j < n)
      if (j <= _nlev)
        k = _nlev + 1 - j
        v = '-'_lev.k
      else
        k = j - _nlev
        v = _lev.k
      endif
      yv = y - 0.05
      if (math_mod(j, 2) = 0)
        yv = y - 0.2
      endif
      'draw string 'x + w' 'yv' 'v
    endif
    x = x + w
    j = j + 1
  endwhile
  'set string 1 l 3'
  'draw string 'x + 0.1' 'y + 0.09' K'
return 0

function caption(x, y, text, size)
  'set strsiz 'size
  'set string 1 c 4'
  'draw string 'x' 'y' 'text
return 0
