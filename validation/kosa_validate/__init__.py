"""Validation of kosa against published solutions and theories.

run          a finished run, read by the scripts' reader (scripts/kosa_output)
checks       the two kinds of check (agreement, regression), their verdicts and the last line
benchmarks   the cases, references, tolerances with their sources, and bands
measures     the quantities the benchmarks publish (front position, extrema, ...)
physics      the physical tests' measures and theories (sound, modes, gravity wave, heat budget)
convergence  the self-convergence of the Straka density current
namelist     variants of a case's namelist
page         the self-contained validation page
"""
