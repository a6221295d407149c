#include "control/blow_up.h"

#include <array>
#include <cmath>
#include <string>

#include "io/stop.h"
#include "io/text_format.h"

namespace kosa {

namespace {

struct Point {
  int i = 0, k = 0;
};

// The first point of the active grid, k outer and i inner, whose value is
// not finite; i = 0 when there is none.
Point first_non_finite(const Field2D& f, int nx, int nz) {
  for (int k = 1; k <= nz; ++k) {
    const float* row = f.row(k);
    bool all_finite = true;
    for (int i = 1; i <= nx; ++i) all_finite = all_finite & std::isfinite(row[i]);
    if (all_finite) continue;
    for (int i = 1; i <= nx; ++i) {
      if (!std::isfinite(row[i])) return {i, k};
    }
  }
  return {};
}

struct Prognostic {
  const char* name;
  const Field2D& field;
  bool present;
};

// The now level of the prognostic fields, v only while rotation is on.
std::array<Prognostic, 5> prognostic_fields(const ModelState& s) {
  return {{{"u", s.uwind.u_now, true},
           {"v", s.vwind.v_now, s.vwind.ivflag == 1},
           {"w", s.wwind.w_now, true},
           {"th", s.ptemp.th_now, true},
           {"pi", s.piprt.pi_now, true}}};
}

}  // namespace

bool prognostic_fields_finite(const ModelState& s) {
  for (const Prognostic& f : prognostic_fields(s)) {
    if (f.present && first_non_finite(f.field, s.dsize.nx, s.dsize.nz).i != 0) return false;
  }
  return true;
}

namespace {

// "model blown up at time 600.: u is NaN at i = 2, k = 1", or empty while
// the fields are finite.
std::string blown_up_text(const ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (const Prognostic& f : prognostic_fields(s)) {
    if (!f.present) continue;
    const Point p = first_non_finite(f.field, nx, nz);
    if (p.i == 0) continue;
    return std::string("model blown up at time") + io::free_form(s.grids.time) + ": " + f.name + " is " +
           io::free_real(f.field(p.i, p.k)) + " at i = " + io::free_int(p.i) + ", k = " + io::free_int(p.k);
  }
  return {};
}

}  // namespace

void stop_if_blown_up(const ModelState& s) {
  const std::string text = blown_up_text(s);
  if (!text.empty()) stop_blown_up(text + " (written as output time " + io::free_int(s.grads.nwrite) + ")");
}

void stop_if_blown_up_at_end(const ModelState& s) {
  const std::string text = blown_up_text(s);
  if (!text.empty()) {
    stop_blown_up(text + " (after the last output time, " + io::free_int(s.grads.nwrite) + ", not written)");
  }
}

}  // namespace kosa
