* kosa.gs: pictures of a finished kosa run, drawn by GrADS in batch mode.
*
*   grads -blc "run scripts/kosa.gs MODE CASE.ctl OUT.png [ZTOP [INFO]]"
*
* MODE is one of
*   last    theta' shaded, u' contoured (upper frame) and w contoured (lower
*           frame), at the last output time
*   panel   theta' shaded and u' contoured at six output times up to the last,
*           all on the same shading and contour levels
*   series  the largest |theta'|, |u'| and |w| over the section, against time
* ZTOP is the top of the cross-sections in km, "all" for the whole column, or
* "auto" (the default): the height INFO gives (where the signal is), the whole
* column without it.
* INFO is a file of what scripts/kosa-run plot-info says of the run, written
* by scripts/plot: "levels L1 ... L8", the levels theta' is shaded on (+-each,
* chosen by scripts/kosa_output from its largest |value| over the run, the
* same levels as the report's animation), "top KM" or "top all", "panel T1
* ... T6", the output times of the panels, "contours last CU CW" and
* "contours panel CU", the intervals u' and w are contoured on (chosen by
* scripts/kosa_output, as the animation's are, for the section drawn), a line
* "coast X" with the coast in km when the case has one, then the model time
* of every output time in seconds, one per line.  Without the times they come
* from the control file's time axis, which counts whole minutes only; without
* the levels theta' is shaded on levels of GrADS's own choosing, and without
* the intervals u' and w are contoured on GrADS's own levels; without the
* panels' times the panels show the last output times.
* scripts/plot runs all three; this script can also be run by hand.
*
* Times are shown in s, min or h, whichever fits the run.  The colour bar
* gives the shading levels, the same in every frame and every picture.
*
* The model's x-z section is a GrADS grid whose x axis GrADS takes for a
* longitude and whose z axis it takes for a pressure-like level: the axes are
* relabelled in plain km ("set xlab %g", "set ylab %g"), the level axis is kept
* linear ("set zlog off") and, since the levels increase, z is drawn upward.
* The y axis is a single dummy point and stays fixed.

function main(args)
  mode = subwrd(args, 1)
  ctl = subwrd(args, 2)
  out = subwrd(args, 3)
  ztop = subwrd(args, 4)
  info = subwrd(args, 5)
  if (mode = '' | ctl = '' | out = '')
    say 'kosa.gs: usage: run kosa.gs last|panel|series CASE.ctl OUT.png [KM|all|auto [INFO]]'
    'quit'
    return
  endif
  if (openrun(ctl) != 0)
    'quit'
    return
  endif
  rc = readinfo(info)
  rc = timeunit()
  if (ztop = '' | ztop = 'auto')
    ztop = _autotop
  endif
  say 'kosa.gs: up to 'ztop' km'
  if (ztop = 'all')
    ztop = ''
  endif
  _ktop = _nz
  if (ztop != '')
    _ktop = level(ztop)
  endif
* Height labels at a round step, about four of them.
  'set z '_ktop
  'q dims'
  line = sublin(result, 4)
  zmax = subwrd(line, 6)
  _zlint = axisstep(zmax * 5 / 4)
  if (mode = 'last')
    rc = last()
  else
    if (mode = 'panel')
      rc = panel()
    else
      if (mode = 'series')
        rc = series()
      else
        say 'kosa.gs: unknown mode 'mode
        rc = 1
      endif
    endif
  endif
  if (rc = 0)
    'printim 'out' x1100 y850 white'
    say 'kosa.gs: 'result
  endif
  'quit'
return

* Opens the control file and learns the grid, the times and the case name.
function openrun(ctl)
  'open 'ctl
  if (rc != 0)
    say 'kosa.gs: cannot open 'ctl
    return 1
  endif
  'q file'
  sizes = sublin(result, 5)
  _nx = subwrd(sizes, 3)
  _nz = subwrd(sizes, 9)
  _nt = subwrd(sizes, 12)
  if (_nt < 1 | _nz < 1 | _nx < 1)
    say 'kosa.gs: 'ctl' holds no output time'
    return 1
  endif
* The case name is the file name without its directory and ".ctl".
  _case = ctl
  i = 1
  c = substr(ctl, i, 1)
  while (c != '')
    if (c = '/')
      _case = substr(ctl, i + 1, 999)
    endif
    i = i + 1
    c = substr(ctl, i, 1)
  endwhile
  n = math_strlen(_case)
  if (n > 4 & substr(_case, n - 3, 4) = '.ctl')
    _case = substr(_case, 1, n - 4)
  endif
* The lowest level, where the sections begin.
  'set z 1'
  'q dims'
  line = sublin(result, 4)
  _zbot = subwrd(line, 6)
* Minutes between output times, from the time axis of the control file.
  _tinc = 0
  'q ctlinfo'
  i = 1
  line = sublin(result, i)
  while (line != '')
    if (subwrd(line, 1) = 'tdef')
      step = subwrd(line, 5)
      _tinc = minutes(step)
    endif
    i = i + 1
    line = sublin(result, i)
  endwhile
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
* theta' from cold (blue) to warm (red), white about zero.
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

* "5mn", "1hr" or "1dy" in minutes; 0 for anything else.
function minutes(step)
  i = 1
  num = ''
  c = substr(step, i, 1)
  while (c >= '0' & c <= '9' & c != '')
    num = num % c
    i = i + 1
    c = substr(step, i, 1)
  endwhile
  if (num = '')
    return 0
  endif
  unit = substr(step, i, 2)
  if (unit = 'mn')
    return num
  endif
  if (unit = 'hr')
    return num * 60
  endif
  if (unit = 'dy')
    return num * 1440
  endif
return 0

* What the run's metadata says: the coast (km) and the exact output times (s).
function readinfo(info)
  _coast = ''
  _ntimes = 0
  _nlev = 0
  _autotop = 'all'
  _npanel = 0
  _culast = ''
  _cwlast = ''
  _cupanel = ''
  if (info = '' | info = '-')
    return 0
  endif
  r = read(info)
  while (sublin(r, 1) = 0)
    line = sublin(r, 2)
    word = subwrd(line, 1)
    if (word = 'levels')
      _nlev = 0
      v = subwrd(line, 2)
      while (v != '')
        _nlev = _nlev + 1
        _lev._nlev = v
        v = subwrd(line, _nlev + 2)
      endwhile
    endif
    if (word = 'top')
      _autotop = subwrd(line, 2)
    endif
    if (word = 'panel')
      _npanel = 0
      v = subwrd(line, 2)
      while (v != '')
        _npanel = _npanel + 1
        _panel._npanel = v
        v = subwrd(line, _npanel + 2)
      endwhile
    endif
    if (word = 'contours' & subwrd(line, 2) = 'last')
      _culast = subwrd(line, 3)
      _cwlast = subwrd(line, 4)
    endif
    if (word = 'contours' & subwrd(line, 2) = 'panel')
      _cupanel = subwrd(line, 3)
    endif
    if (word = 'coast')
      _coast = subwrd(line, 2)
    endif
    if (word != 'levels' & word != 'top' & word != 'coast' & word != 'panel' & word != 'contours')
      if (line != '')
        _ntimes = _ntimes + 1
        _time._ntimes = subwrd(line, 1)
      endif
    endif
    r = read(info)
  endwhile
  rc = close(info)
  if (_ntimes > 0 & _ntimes != _nt)
    say 'kosa.gs: 'info' lists '_ntimes' output times, the control file '_nt'; times from the control file'
    _ntimes = 0
  endif
  if (_coast != '')
    say 'kosa.gs: coast at '_coast' km'
  endif
  if (_nlev > 0)
    s = _lev.1
    j = 2
    while (j <= _nlev)
      s = s' '_lev.j
      j = j + 1
    endwhile
    say 'kosa.gs: shading levels 's
  endif
return 0

* The model time of output time t in seconds: exact from the metadata, or from
* the control file's steps of whole minutes; '' when neither knows.
function tsec(t)
  if (_ntimes > 0)
    return _time.t
  endif
  if (_tinc > 0)
    return (t - 1) * _tinc * 60
  endif
return ''

* The unit of time that fits the run: h for runs of six hours or more, min
* when the output interval is a whole number of minutes, s otherwise.
function timeunit()
  _tunit = 's'
  _tdiv = 1
  last = tsec(_nt)
  if (last = '')
    _tunit = ''
    return 0
  endif
  step = 0
  if (_nt > 1)
    step = tsec(2) - tsec(1)
  endif
  if (last >= 21600)
    _tunit = 'h'
    _tdiv = 3600
    return 0
  endif
  if (step > 0 & step / 60 = math_int(step / 60))
    _tunit = 'min'
    _tdiv = 60
  endif
return 0

* The model time of output time t, as text; said on the log as well.
function when(t)
  if (_tunit != '')
    text = 't = 'math_format('%g', tsec(t) / _tdiv)' '_tunit
  else
    'set t 't
    'q time'
    text = subwrd(result, 3)
  endif
  say 'kosa.gs: frame 'text
return text

* The index of the lowest level at or above height h (km).
function level(h)
  if (valnum(h) = 0)
    say 'kosa.gs: not a height in km: 'h
    return _nz
  endif
  'set lev '_zbot' 'h
  'q dims'
  line = sublin(result, 4)
  k = subwrd(line, 13)
  if (k = '')
    k = subwrd(line, 9)
  endif
  kk = math_int(k)
  if (kk < k)
    kk = kk + 1
  endif
  if (kk > _nz)
    kk = _nz
  endif
  if (kk < 2)
    kk = 2
  endif
return kk

* Sets the section: all x, the one y, z up to level _ktop.
function section()
  'set x 1 '_nx
  'set y 1'
  'set z 1 '_ktop
  'set ylint '_zlint
return

* Largest absolute value of an expression over the dimensions that are set.
function absmax(expr)
  'set gxout stat'
  'd 'expr
  i = 1
  line = sublin(result, i)
  big = 0
  while (line != '')
    if (subwrd(line, 1) = 'Min,')
      lo = subwrd(line, 4)
      hi = subwrd(line, 5)
      if (lo < 0)
        lo = -lo
      endif
      if (hi < 0)
        hi = -hi
      endif
      big = lo
      if (hi > big)
        big = hi
      endif
    endif
    i = i + 1
    line = sublin(result, i)
  endwhile
return big

* A round step for the labels of an axis that reaches big: 1, 1.5, 2, 2.5,
* 3, 4, 5, 6 or 8 times a power of ten, about a fifth of big.  (The contour
* intervals are not chosen here: they come with INFO.)
function axisstep(big)
  if (big <= 0)
    return 1
  endif
  n.1 = 1
  n.2 = 1.5
  n.3 = 2
  n.4 = 2.5
  n.5 = 3
  n.6 = 4
  n.7 = 5
  n.8 = 6
  n.9 = 8
  raw = big / 5
  e = math_log10(raw)
  e = math_int(e)
  p = math_pow(10, e)
  m = raw / p
  c = 10
  j = 9
  while (j >= 1)
    if (m <= n.j)
      c = n.j
    endif
    j = j - 1
  endwhile
return math_format('%.6g', c * p)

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

* theta' shaded on the levels +-_lev.1 ... +-_lev.n, white between -_lev.1
* and _lev.1, darkest beyond +-_lev.n; on GrADS's own levels without them.
function shade()
  'set gxout shaded'
  if (_nlev > 0)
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
  endif
  'd thp'
return

* A field contoured on +-c ... +-5c, dashed where negative, no zero line (on
* GrADS's own levels when c is ''; INFO gives c).  The
* lines are drawn whole and without labels; the labels come from a second,
* invisible drawing of the same lines masked to the inner part of the frame,
* so that no label is cut by the frame.  Only every other line is labelled
* (+-c, +-3c, +-5c): labels crowd where neighbouring lines run close, and
* with the interval in the caption the value of every line still follows.
* GrADS's own "set clskip" does not thin labels of lines given by "set clevs".
function contour(field, c)
  if (c = '')
    'set gxout contour'
    'set clab on'
    'set ccolor 1'
    'set cthick 4'
    'd 'field
    return
  endif
  'q dims'
  line = sublin(result, 2)
  x1 = subwrd(line, 6)
  x2 = subwrd(line, 8)
  line = sublin(result, 4)
  z1 = subwrd(line, 6)
  z2 = subwrd(line, 8)
  xa = x1 + 0.03 * (x2 - x1)
  xb = x2 - 0.03 * (x2 - x1)
  za = z1 + 0.05 * (z2 - z1)
  zb = z2 - 0.05 * (z2 - z1)
  inner = 'maskout(maskout(maskout(maskout('field', lon-'xa'), 'xb'-lon), lev-'za'), 'zb'-lev)'
  rc = contourpass(field, c, 'off', 1)
  rc = contourpass(inner, c, 'on', 99)
return

function contourpass(expr, c, labels, colour)
  step = 1
  if (labels = 'on')
    step = 2
  endif
  if (labels = 'on')
    say 'kosa.gs: contour labels at'levels(c, -1 * step)''levels(c, step)
  endif
  'set gxout contour'
  'set clab 'labels
  'set ccolor 'colour
  'set cthick 4'
  'set cstyle 3'
  'set clevs 'levels(c, -1 * step)
  'd 'expr
  'set gxout contour'
  'set clab 'labels
  'set ccolor 'colour
  'set cthick 4'
  'set cstyle 1'
  'set clevs 'levels(c, step)
  'd 'expr
return

* The coast, where the case has one: a small filled triangle standing on the
* ground line of the frame just drawn.
function coast()
  if (_coast = '')
    return
  endif
  'q w2xy '_coast' '_zbot
  x = subwrd(result, 3)
  y = subwrd(result, 6)
  'set line 1 1 3'
  'draw polyf 'x - 0.07' 'y' 'x + 0.07' 'y' 'x' 'y + 0.14
return

* The key to the coast's triangle, at the left of the colour bar at height y.
function coastkey(y)
  if (_coast = '')
    return
  endif
  'set line 1 1 3'
  'draw polyf 0.3 'y' 0.44 'y' 0.37 'y + 0.14
  'set strsiz 0.09'
  'set string 1 l 3'
  'draw string 0.5 'y + 0.07' coast '_coast' km'
return

* A colour bar for the shading, centred below the frames at height y, its
* boxes parted at the shading levels, labelled on two staggered rows so that
* the labels of the narrow boxes do not run into each other.
function colorbar(y)
  if (_nlev < 1)
    return
  endif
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
return

* Axis titles of the frame drawn last.
function axes(xtitle, ztitle)
  'set strsiz 0.12'
  if (xtitle = 1)
    'draw xlab x (km)'
  endif
  if (ztitle = 1)
    'draw ylab z (km)'
  endif
return

* A caption centred at x, y; one wider than the page (a sweep member's long
* case name) is drawn smaller, to fit.
function caption(x, y, text, size)
  'set strsiz 'size
  'set string 1 c 4'
  'q string 'text
  wide = subwrd(result, 4)
  if (wide > 10.8)
    'set strsiz 'size * 10.8 / wide
    say 'kosa.gs: caption narrowed to fit the page: 'text
  endif
  'draw string 'x' 'y' 'text
return

* How a caption says the contour interval c of a field in m/s.
function every(c)
  if (c = '')
    return ' contoured'
  endif
return ' contoured every 'c' m/s, dashed below zero'

function last()
  t = _nt
  cu = _culast
  cw = _cwlast
  'set t 't
  rc = section()
  time = when(t)
  rc = caption(5.5, 8.15, _case": `3z`0' (K) shaded, "time, 0.18)

  'set parea 1.0 10.5 4.8 7.6'
  rc = shade()
  rc = contour('up', cu)
  rc = coast()
  rc = axes(0, 1)
  text = "u' (m/s)"every(cu)
  rc = caption(5.75, 7.75, text, 0.13)

  'set parea 1.0 10.5 1.3 4.1'
  rc = shade()
  rc = contour('w', cw)
  rc = coast()
  rc = axes(1, 1)
  text = 'w (m/s)'every(cw)
  rc = caption(5.75, 4.25, text, 0.13)

  rc = colorbar(0.35)
  rc = coastkey(0.35)
return 0

function panel()
* The output times INFO gives (evenly spaced up to the last), else the last
* six.
  n = _npanel
  if (n = 0)
    n = 6
    if (_nt < n)
      n = _nt
    endif
  endif
  j = 1
  while (j <= n)
    tt.j = _nt - n + j
    if (_npanel > 0)
      tt.j = _panel.j
    endif
    j = j + 1
  endwhile
  cu = _cupanel
  text = ' contoured'
  if (cu != '')
    text = ' contoured every 'cu' m/s'
  endif
  rc = caption(5.5, 8.2, _case": `3z`0' (K) shaded, u' (m/s)"text, 0.17)

  j = 1
  while (j <= n)
    col = math_mod(j - 1, 2)
    row = math_int((j - 1) / 2)
    x1 = 0.8 + col * 5.1
    x2 = x1 + 4.6
    y2 = 7.6 - row * 2.3
    y1 = y2 - 1.75
    'set t 'tt.j
    rc = section()
    'set parea 'x1' 'x2' 'y1' 'y2
    rc = shade()
    rc = contour('up', cu)
    rc = coast()
    xt = 0
    if (j + 2 > n)
      xt = 1
    endif
    zt = 0
    if (col = 0)
      zt = 1
    endif
    rc = axes(xt, zt)
    time = when(tt.j)
    rc = caption((x1 + x2) / 2, y2 + 0.13, time, 0.12)
    j = j + 1
  endwhile
  rc = colorbar(0.35)
  rc = coastkey(0.35)
return 0

function series()
  if (_nt < 2)
    say 'kosa.gs: skipped: one output time only, no time series'
    return 1
  endif
  'set x 1'
  'set y 1'
  'set z 1'
  'set t 1 '_nt
* The time axis in the run's unit, with ticks at a round step.
  t1 = ''
  if (_tunit != '')
    t0 = tsec(1) / _tdiv
    t1 = tsec(_nt) / _tdiv
    tstep = tickstep(t1 - t0)
    say 'kosa.gs: time axis 't0' to 't1' every 'tstep' '_tunit
  endif
  rc = caption(5.5, 8.2, _case': largest values over the section', 0.17)
  f.1 = 'thp'
  u.1 = "`3z`0'| (K)"
  f.2 = 'up'
  u.2 = "u'| (m/s)"
  f.3 = 'w'
  u.3 = 'w| (m/s)'
* The largest |value| of each column over the levels, defined once as an x-t
* grid (read a row at a time), then the largest over x from memory: the
* nested maximum of the file itself would read the data one value at a time.
  'set x 1 '_nx
  j = 1
  while (j <= 3)
    'define col'j' = max(abs('f.j'), z=1, z='_nz')'
    j = j + 1
  endwhile
  'set x 1'
  j = 1
  while (j <= 3)
    expr = 'max(col'j', x=1, x='_nx')'
    hi = absmax(expr)
    say 'kosa.gs: largest |'f.j'| over the run 'hi
    if (hi <= 0)
      hi = 1
    endif
    y2 = 7.55 - (j - 1) * 2.35
    'set parea 1.2 10.3 'y2 - 1.65' 'y2
    'set gxout line'
    'set vrange 0 'hi * 1.05
    'set cmark 0'
    'set ccolor 1'
    'set cthick 5'
    if (t1 != '')
      'set xaxis 't0' 't1' 'tstep
    endif
    'set xlab %g'
    'set ylab %g'
    'set ylint 'axisstep(hi)
    'd 'expr
    rc = caption(5.75, y2 + 0.17, 'max |'u.j, 0.13)
    j = j + 1
  endwhile
  'set strsiz 0.12'
  if (_tunit != '')
    'draw xlab model time ('_tunit')'
  else
    'draw xlab model time'
  endif
return 0

* A round step for about four to eight ticks over a span of time in _tunit,
* one that divides the span when there is such a step.
function tickstep(span)
  if (_tunit = 'h')
    list = '1 2 3 6 12 24 48 72 120 240 480 720'
  else
    list = '1 2 5 10 15 20 30 60 90 120 150 300 600 900 1800 3600'
  endif
  first = ''
  j = 1
  step = subwrd(list, j)
  while (step != '')
    if (span / step <= 8)
      if (first = '')
        first = step
      endif
      if (span / step = math_int(span / step) & span / step >= 3)
        return step
      endif
    endif
    j = j + 1
    step = subwrd(list, j)
  endwhile
  if (first != '')
    return first
  endif
return axisstep(span * 5 / 8)
