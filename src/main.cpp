// kosa: a two-dimensional (x-z) model of the atmosphere for idealised runs.
// Reads its namelist on standard input; writes <case>.ctl and <case>.dat.
#include <unistd.h>

#include <istream>

#include "control/run.h"
#include "io/descriptor_input.h"

int main() {
  kosa::io::DescriptorInput standard_input(STDIN_FILENO, "standard input");
  std::istream input(&standard_input);
  return kosa::run_process(input);
}
