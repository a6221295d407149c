// <case>.nc: the fields of the data file, with CF-1.8 metadata, written by the
// model itself beside the GrADS pair.
//
// The values are the data file's: write_to_grads_dat hands every field it
// writes to the NetCDF series as well, so both files hold the same float32
// numbers.  Each output time reaches the file, synced, when the pair commits
// it, so that the file holds the output times the pair holds.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "io/netcdf_file.h"
#include "state/model_state.h"

namespace kosa {

struct NetcdfOutputSettings {
  bool compress = true;        // deflate with shuffle
  std::string version;         // the program's version
  std::string continued_from;  // restart file of a continued run, else empty
  std::string file_name;       // the file to write; empty: netcdf_file_name
  std::string history;         // the CF history attribute, when not empty
};

// <case>.nc, named after the case as the control and data files are.
std::string netcdf_file_name(const ModelState& s);

// Creates the file and writes its header; the grid, the switches and the
// namelist record must be final (after start-up, before the first output).
void open_netcdf_output(ModelState& s, const NetcdfOutputSettings& settings);

// At an output time, once the GrADS pair has taken it: the time goes to the
// file's writer thread (io/netcdf_series.h); the first one is written, and the
// file named, before this returns.
void commit_netcdf_output(ModelState& s);

// Records how the run ended ("completed", "stopped", "interrupted", ...) and closes the file.
void close_netcdf_output(ModelState& s, const std::string& status);

// A text attribute of a coordinate variable.
struct CoordinateAttribute {
  const char* name;
  const char* value;
};

// The attributes of the coordinate variable "time", "z" or "x" in the order
// the file writes them (none for another name): what readers of kosa's
// files, the Python module's among them, give their coordinates.
std::span<const CoordinateAttribute> coordinate_attributes(std::string_view coordinate);

// The global attribute of a namelist variable: "<group>_<name>"
// ("grid_run_nx"), without the dots CF advises against in names.
std::string run_attribute_name(const std::string& group, const std::string& name);

// The global attributes of every NetCDF file of a run: the program and its
// version, and every namelist variable under run_attribute_name.
void put_run_attributes(io::NetcdfFile& file, const ModelState& s, const std::string& version);

}  // namespace kosa
