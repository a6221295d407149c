// write_to_grads_ctl: the GrADS control file describing the data file.  Its
// text is rewritten after every output time and once more at the end of a run.
#include <chrono>
#include <cmath>
#include <string>

#include "io/output_file.h"
#include "io/print.h"
#include "io/text_format.h"
#include "output/grads.h"
#include "output/output_variables.h"
#include "state/truncate.h"

namespace kosa {

namespace {

// Iw, or the number in full when it needs more than w columns: GrADS and CDO
// refuse a file whose counts or time step are asterisks, and read a wider
// number correctly.
std::string int_field(int v, int w) {
  const std::string full = io::free_int(v);
  return full.size() > static_cast<std::size_t>(w) ? full : io::fmt_i(v, w);
}

// Fw.d, or the least wider field that holds the value, for the same reason.
std::string real_field(float x, int w, int d) {
  std::string f = io::fmt_f(x, w, d);
  while (f == std::string(static_cast<std::size_t>(w), '*') && w < 64) {
    ++w;
    f = io::fmt_f(x, w, d);
  }
  return f;
}

// The text of a control file, record by record, each ended by CR LF.
struct ControlText {
  std::string text;
  void record(const std::string& line) {
    text += line;
    text += "\r\n";
  }
};

// Height of scalar level k in km.
float level_km(int k, float dz) { return (static_cast<float>(k) - 1.5f) * dz / 1000.0f; }

// A field that fills its width would run into the one before it (a dx of
// 1000 km and more: "500.000001000.00000", which GrADS cannot read).
std::string apart(std::string field) { return field.front() == ' ' ? field : " " + field; }

// The decimals of the ZDEF levels: three (metres), or as many more as levels
// less than a metre apart need to stay apart, since GrADS wants them rising.
int level_decimals(float dz, int nzg) {
  for (int d = 3; d < 9; ++d) {
    bool distinct = true;
    for (int k = 3; k <= nzg - 1 && distinct; ++k) {
      distinct = io::fmt_f(level_km(k, dz), d + 7, d) != io::fmt_f(level_km(k - 1, dz), d + 7, d);
    }
    if (distinct) return d;
  }
  return 9;
}

// The file name, the record layout and the x, y and z axes.
void write_head(const ModelState& s, ControlText& ctl, int nxg, int nzg) {
  const float dx = s.grids.dx, dz = s.grids.dz;
  ctl.record("DSET ^" + io::fmt_a(s.grads.datfile, 80));
  ctl.record("TITLE KOSA demo simulation");
  ctl.record("OPTIONS sequential");
  ctl.record("UNDEF -9.99E33");
  // Only declares the byte order; the data file itself is never swapped.
  if (s.grads.byteswap == 1.0f) ctl.record("OPTIONS byteswapped");
  ctl.record("XDEF " + int_field(nxg - 2, 3) + " LINEAR " + real_field(0.5f * dx / 1000.0f, 10, 5) +
             apart(real_field(dx / 1000.0f, 10, 5)));
  ctl.record("YDEF 1 LINEAR 1.0 1.0");
  const std::string zdef = "ZDEF " + int_field(nzg - 2, 3) + " levels";
  if (nzg == 3) {
    // GrADS wants the value of a single level on the ZDEF line itself.
    ctl.record(zdef + real_field(level_km(2, dz), 10, 3));
    return;
  }
  ctl.record(zdef);
  const int d = level_decimals(dz, nzg);
  for (int k = 2; k <= nzg - 1; ++k) ctl.record(real_field(level_km(k, dz), d + 7, d));
}

// One line per field of an output time, in the order the data file holds them.
void write_variables(const ModelState& s, ControlText& ctl, int nzg) {
  const std::string levels = int_field(nzg - 2, 3);
  for (const OutputVariable& v : output_variables(s)) ctl.record(v.lead + levels + v.trail);
}

// GrADS steps its time axis in whole minutes at the least.
int time_step_minutes(float gradstinc) {
  const int igt = truncate_to_int(gradstinc);
  return igt <= 0 ? 1 : igt;
}

// The date of the first output time: 00:00Z01JAN2000 for a run from rest, the
// restart time (in whole minutes, all GrADS can say) for a continued run.
std::string first_time_text(float seconds) {
  using namespace std::chrono;
  const long long minutes = seconds > 0.0f ? static_cast<long long>(seconds / 60.0f) : 0;
  const sys_time<std::chrono::minutes> at = sys_days{year{2000} / January / 1} + std::chrono::minutes{minutes};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<std::chrono::minutes> clock{at - day};
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(clock.hours().count()) + ":" + two(clock.minutes().count()) + "Z" + two(static_cast<unsigned>(ymd.day())) +
         kMonths[static_cast<unsigned>(ymd.month()) - 1] + std::to_string(static_cast<int>(ymd.year()));
}

float output_interval_minutes(const ModelState& s, int nplot) { return s.grids.dt * static_cast<float>(nplot) / 60.0f; }

// The head of write_head for these axes, made anew only when what it is
// made from has changed since it was last made.
const std::string& ctl_head(ModelState& s, int nxg, int nzg) {
  Grads::CtlHead& h = s.grads.ctl_head;
  const Grads& g = s.grads;
  const bool same = !h.text.empty() && h.nxg == nxg && h.nzg == nzg && h.dx == s.grids.dx && h.dz == s.grids.dz &&
                    h.byteswap == g.byteswap && h.datfile == g.datfile;
  if (!same) {
    ControlText head;
    write_head(s, head, nxg, nzg);
    h = {std::move(head.text), g.datfile, nxg, nzg, s.grids.dx, s.grids.dz, g.byteswap};
  }
  return h.text;
}

}  // namespace

std::string grads_ctl_text(ModelState& s, int nxg, int nzg, int nplot) {
  ControlText ctl;
  ctl.text = ctl_head(s, nxg, nzg);
  const int igt = time_step_minutes(output_interval_minutes(s, nplot));
  ctl.record("TDEF " + int_field(s.grads.nwrite, 5) + " LINEAR " + first_time_text(s.grads.first_time) + " " +
             int_field(igt, 3) + "mn");
  ctl.record("VARS " + int_field(s.grads.nvars, 4));
  write_variables(s, ctl, nzg);
  ctl.record("ENDVARS");
  return std::move(ctl.text);
}

void write_to_grads_ctl(ModelState& s, int nxg, int nzg, int nplot) {
  // The time step of the output times in minutes, as GrADS counts time.
  print(s, " writing grads control file");
  const float gradstinc = output_interval_minutes(s, nplot);
  print(s, " nxg= ", nxg, " nzg= ", nzg, " gradstinc ", gradstinc);

  // GrADS will count every output time as one minute apart.
  if (truncate_to_int(gradstinc) <= 0) {
    print(s, " *** WARNING - since plotting interval less ", "than one minute, GrADS will not report time ",
          "correctly.");
    print(s, " *** Plot interval recorded as 1 min in ", "control file");
  }

  // The whole text, put in place in one step.
  if (!s.units.ctl->is_open()) return;  // a run in memory
  s.units.ctl->replace(grads_ctl_text(s, nxg, nzg, nplot));
  s.units.ctl->close();
}

}  // namespace kosa
