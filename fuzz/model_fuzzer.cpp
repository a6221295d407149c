// Arbitrary bytes as the configuration of a whole (small) run: the main
// program from the configuration through the time loop to the control file,
// in-process, so that odd parameter values reach the base state, the case
// routines, the solver and the steps under the sanitizers.  Inputs whose run
// would be long (a large grid or many steps) are passed over after a dry
// configuration.  The run's only outcomes are the normal end, a stop, or a
// fatal error; anything else is a crash.  Its files go to a scratch directory
// and are removed after each run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "control/main_program.h"
#include "control/make_model_state.h"
#include "control/readnl.h"
#include "control/time_loop.h"
#include "io/console.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "output/grads.h"
#include "state/model_state.h"

namespace {

using kosa::ModelState;

// Grid points times steps: a few milliseconds of model time.
constexpr double kBudget = 40000.0;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "model fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// A run's state that reads its namelist from `input` and writes its console to memory.
struct CapturedState {
  explicit CapturedState(const std::string& input) : in(input) {
    state->units.console = &console;
    state->units.input = &in;
  }
  CapturedState(const CapturedState&) = delete;
  CapturedState& operator=(const CapturedState&) = delete;

  std::unique_ptr<ModelState> state = kosa::make_model_state();
  kosa::io::Console console = kosa::io::Console::capture();
  std::istringstream in;
};

// The configuration alone: whether the run is small enough, and its file names.
bool small_run(const std::string& input, std::string& ctl, std::string& dat) {
  CapturedState captured(input);
  ModelState& s = *captured.state;
  try {
    kosa::readnl(s);
  } catch (const kosa::Stop&) {
    return false;
  } catch (const kosa::FatalError&) {
    return false;
  }
  const double steps = std::floor(static_cast<double>(s.grids.timend) / s.grids.dt) + 1.0;
  const double points = static_cast<double>(s.dsize.nx) * s.dsize.nz;
  if (!(steps * points <= kBudget)) return false;
  ctl = kosa::file_name(s.grads.ctlfile);
  dat = kosa::file_name(s.grads.datfile);
  return true;
}

// The run's files are written in a scratch directory; libFuzzer's own paths
// are relative to where it was started, so each run goes there and back.
class InScratchDirectory {
 public:
  InScratchDirectory() {
    static char dir[] = "/tmp/kosa_model_fuzzer_XXXXXX";
    static const bool made = [] {
      if (::mkdtemp(dir) == nullptr) fail("no scratch directory");
      std::atexit([] { ::rmdir(dir); });
      return true;
    }();
    (void)made;
    home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_ < 0 || ::chdir(dir) != 0) fail("cannot enter the scratch directory");
  }
  ~InScratchDirectory() {
    if (::fchdir(home_) != 0) fail("cannot leave the scratch directory");
    ::close(home_);
  }

 private:
  int home_;
};

std::string contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Whatever way the run ended, the pair on disk agrees: both files or neither,
// and the data file holds exactly the output times the control file declares.
void expect_matching_pair(const ModelState& s, const std::string& ctl, const std::string& dat) {
  if (exists(ctl) != exists(dat)) fail("one output file without the other");
  if (!exists(ctl)) return;
  const std::string text = contents(ctl);
  const std::size_t tdef = text.find("TDEF ");
  if (tdef == std::string::npos) fail("a control file without a time axis", text);
  const long times = std::strtol(text.c_str() + tdef + 5, nullptr, 10);
  const long record = 4L * std::max(s.dsize.nx - 2, 0) + 8;
  const long expected = times * s.grads.nvars * (s.dsize.nz - 2) * record;
  if (static_cast<long>(contents(dat).size()) != expected)
    fail("a data file that its control file does not describe", text);
}

}  // namespace

// The configuration allocates the grid it accepts before the step budget
// above is checked; kosa's own memory limit, below the fuzzer's RSS limit
// (2048 MB in fuzz/run), refuses a grid of gigabytes first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KOSA_MEMORY_LIMIT", "512M", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string ctl, dat;
  if (!small_run(input, ctl, dat)) return 0;
  InScratchDirectory scratch;

  CapturedState captured(input);
  ModelState& s = *captured.state;
  try {
    kosa::main_program(s);
    fail("the main program returned instead of stopping");
  } catch (const kosa::Stop& st) {
    if (st.has_text && (st.text.empty() || st.text.find('\n') != std::string::npos)) {
      fail("a stop text that is not one line", st.text);
    }
    kosa::abandon_output(s);
  } catch (const kosa::FatalError&) {
    // An output file the system refused: a diagnosed end.
    kosa::abandon_output(s);
  }
  try {
    s.units.ctl->close();
    s.units.dat->close();
  } catch (const kosa::FatalError&) {
  }
  expect_matching_pair(s, ctl, dat);
  const std::string& out = captured.console.text();
  if (!out.empty() && out.compare(out.size() - 2, 2, "\r\n") != 0) fail("the console ends inside a record");
  ::unlink(ctl.c_str());
  ::unlink(dat.c_str());
  return 0;
}
