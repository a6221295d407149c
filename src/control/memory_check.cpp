/*
 * Estimates what a grid costs in memory, compares that with the limit for the run, and then has
 * the state's arrays made. finish_grid calls check_memory first and size_fields_or_stop after it,
 * so a grid over the limit stops the run before its arrays take memory. The estimate is plain
 * arithmetic on nx and nz and allocates nothing.
 */
#include "control/memory_check.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "io/memory_limit.h"
#include "io/stop.h"
#include "solver/blktri.h"
#include "state/model_state.h"

namespace kosa {

namespace {

// row_stride_for without its int arithmetic, for any int nx.
double row_stride(int nx) { return std::floor((static_cast<double>(nx) + 15.0) / 16.0) * 16.0; }

}  // namespace

double run_memory_bytes(int nx, int nz) {
  // In doubles: the grid may be far beyond what a size_t of ints would hold
  // without overflow on the way.
  const double stride = row_stride(nx);
  // Rows are padded to whole multiples of 16 values: nx = 101 gives a stride of 112, so 84 levels
  // take 9408 values of 4 bytes in each field, before the fixed extra.
  const double fields = static_cast<double>(state_field_count) * (stride * nz + 16.0 * 64.0 + Field2D::lead) * 4.0;
  const double face_fluxes = 2.0 * nz * (stride + 16.0) * 4.0;
  const double small = 4.0 * (10.0 * (nz + 16.0) + 7.0 * (nx + 16.0) + 8000.0 + 3.0 * nx);
  return fields + face_fluxes + small + Blktri::memory_estimate(nz - 2, nx - 2);
}

std::string memory_refusal(int nx, int nz, double needed, std::size_t limit, const std::string& limit_name) {
  // A need exactly equal to the limit still fits.
  if (needed <= static_cast<double>(limit)) return "";
  return "grid " + std::to_string(nx) + " x " + std::to_string(nz) + " needs " + io::memory_size_text(needed) +
         " of memory, " + io::memory_size_text(static_cast<double>(limit)) + " available (" + limit_name + ")";
}

void check_memory(int nx, int nz) {
  io::MemoryLimit limit{};
  try {
    limit = io::memory_limit(std::getenv("KOSA_MEMORY_LIMIT"));
  } catch (const std::invalid_argument& e) {
    stop(e.what());
  }
  const std::string refusal = memory_refusal(nx, nz, run_memory_bytes(nx, nz), limit.bytes, limit.what);
  if (!refusal.empty()) stop(refusal);
  // The fields index their values with ints.
  if (row_stride(nx) * nz + Field2D::lead > INT_MAX)
    stop("grid " + std::to_string(nx) + " x " + std::to_string(nz) + " too large: a field holds at most " +
         std::to_string(INT_MAX) + " values");
}

void size_fields_or_stop(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  // Only std::bad_alloc becomes a stop text; any other exception from size_fields passes through
  // to the caller.
  try {
    size_fields(s, nx, nz);
  } catch (const std::bad_alloc&) {
    stop("grid " + std::to_string(nx) + " x " + std::to_string(nz) + ": the system refused its " +
         io::memory_size_text(static_cast<double>(state_array_bytes(nx, nz))) + " of memory");
  }
}

}  // namespace kosa
