// kosa: a two-dimensional (x-z) model of the atmosphere for idealised runs.
// Reads its namelist on standard input; writes <case>.ctl and <case>.dat.
#include <cstdio>
#include <iostream>

#include "control/run.h"

int main() { return kosa::run_process(std::cin); }
