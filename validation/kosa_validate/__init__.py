"""Validation of kosa against published benchmark solutions.

run       a finished run, read by the scripts' reader (scripts/kosa_output)
measures  the quantities the benchmarks publish (front position, extrema, ...)
"""
