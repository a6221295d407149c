#include "control/make_model_state.h"

#include "io/case_lock.h"
#include "io/netcdf_series.h"
#include "io/output_file.h"
#include "solver/blktri.h"

namespace kosa {

// Out of line, where the solver is a complete type.
Blktr::~Blktr() = default;

// ModelState has no user-provided constructor, so value-initialisation zero-fills
// every block before the members with constructors (strings, files) are built.
std::unique_ptr<ModelState> make_model_state() {
  auto s = std::make_unique<ModelState>();
  s->blktr.blktri = std::make_unique<Blktri>();
  s->units.ctl = std::make_unique<io::TextFile>();
  s->units.dat = std::make_unique<io::RecordFile>();
  s->units.nc = std::make_unique<io::NetcdfSeries>();
  s->units.lock = std::make_unique<io::CaseLock>();
  s->units.restart = std::make_unique<io::StagedFile>();
  s->units.metadata_room = std::make_unique<io::StagedFile>();
  return s;
}

}  // namespace kosa
