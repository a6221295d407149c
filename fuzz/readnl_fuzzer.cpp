// Arbitrary bytes as the whole configuration input: readnl on a fresh model
// state with a capturing console.  Its only outcomes are a return, a stop
// with one of its texts, or a fatal error; anything else (another exception,
// a sanitizer finding, a hang) is a crash.  The configuration is run twice on
// the same bytes and must give the same outcome, values and console text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "control/make_model_state.h"
#include "control/readnl.h"
#include "io/console.h"
#include "io/stop.h"
#include "state/model_state.h"

namespace {

using kosa::ModelState;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "readnl fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

struct Outcome {
  enum Kind { returned, stopped, fatal } kind = returned;
  std::string text;     // stop text or fatal message
  std::string console;  // everything printed
  std::string values;   // a digest of what the configuration stored
};

std::string bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return std::to_string(u);
}

std::string digest(const ModelState& s) {
  std::string d;
  for (int v : {s.dsize.nx, s.dsize.nz, s.comp.ianelastic, s.blktr.ipressure, s.model.linear, s.grads.ilen,
                s.thermal_case.ithermal, s.heatflux_case.ishflux, s.heatflux_case.icoast, s.heatflux_case.irand,
                s.strfcn_case.istrfcn, s.heatsrc_case.ihsrc, s.seabreeze_case.iseabreeze, s.coolzone_case.icoolzone}) {
    d += std::to_string(v) + ",";
  }
  for (float v : {s.grids.dx, s.grids.dz, s.grids.dt, s.grids.timend, s.grids.plot, s.sound.csnd2, s.grads.byteswap,
                  s.seabreeze_case.sb_ampl, s.coolzone_case.cz_coolrate, s.strfcn_case.s_omega}) {
    d += bits(v) + ",";
  }
  return d + s.grads.ctlfile + "|" + s.grads.datfile;
}

Outcome configure(const std::string& input) {
  // A fresh state for every input, as a run has: its arrays get memory only
  // for the grid the configuration accepts.
  const std::unique_ptr<ModelState> state = kosa::make_model_state();
  ModelState& s = *state;
  auto console = kosa::io::Console::capture();
  std::istringstream in(input);
  s.units.console = &console;
  s.units.input = &in;
  Outcome o;
  try {
    kosa::readnl(s);
    o.values = digest(s);
  } catch (const kosa::Stop& st) {
    if (!st.has_text) fail("the configuration stopped without a text");
    o.kind = Outcome::stopped;
    o.text = st.text;
  } catch (const kosa::FatalError& e) {
    o.kind = Outcome::fatal;
    o.text = e.what();
  }
  o.console = console.text();

  // What holds after every configuration, whatever the input.
  if (!o.console.empty() && o.console.size() < 2) fail("console text without a record end");
  if (!o.console.empty() && o.console.compare(o.console.size() - 2, 2, "\r\n") != 0) {
    fail("the console ends inside a record", o.console.substr(o.console.size() > 200 ? o.console.size() - 200 : 0));
  }
  if (o.console.size() > 65536) fail("the console text grows with the input");
  switch (o.kind) {
    case Outcome::returned:
      if (s.dsize.nx < 2 || s.dsize.nz < 3) fail("a grid without an interior point was accepted");
      if (s.grads.ctlfile.size() != 80 || s.grads.datfile.size() != 80) fail("file names are not 80 positions");
      if (s.grads.ilen < 0 || s.grads.ilen > 80) fail("ilen outside 0..80");
      {
        const std::size_t n = s.grads.ilen > 1 ? static_cast<std::size_t>(s.grads.ilen - 1) : 0;
        if (s.grads.ctlfile.compare(n, 4, ".ctl") != 0 || s.grads.datfile.compare(n, 4, ".dat") != 0) {
          fail("file names do not end in .ctl / .dat after the case name", s.grads.ctlfile);
        }
      }
      break;
    case Outcome::stopped:
      // "error", "no_case", the grid checks and the checks of the case name.
      if (o.text.empty() || o.text.size() > 200 || o.text.find('\n') != std::string::npos) {
        fail("a stop text that is not one short line", o.text);
      }
      break;
    case Outcome::fatal:
      if (o.text.empty() || o.text.size() > 4096) fail("fatal message empty or unbounded", o.text);
      break;
  }
  return o;
}

}  // namespace

// The fuzzer counts a process beyond its RSS limit (2048 MB in fuzz/run) as a
// crash, but a grid of a few gigabytes fits the machine and is configured:
// kosa's own memory limit, below the fuzzer's, refuses such a grid first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KOSA_MEMORY_LIMIT", "512M", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const Outcome a = configure(input);
  const Outcome b = configure(input);
  if (a.kind != b.kind || a.text != b.text || a.console != b.console || a.values != b.values) {
    fail("two configurations of the same input differ");
  }
  return 0;
}
