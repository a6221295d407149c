// kosa: a two-dimensional (x-z) model of the atmosphere for idealised runs.
// Reads its namelist from the file named on the command line or from standard
// input; writes <case>.ctl and <case>.dat.
#include "control/run.h"

int main(int argc, char** argv) { return kosa::run_command_line(argc, argv); }
