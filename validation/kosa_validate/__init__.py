"""Validation of kosa against published benchmark solutions.

grads     reads a finished run (the GrADS control file and its sequential data file)
measures  the quantities the benchmarks publish (front position, extrema, ...)
"""
