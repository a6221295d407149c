// <case>.restart.nc: everything a run needs to continue bit for bit.
//
// A restart file holds what the steps read and start-up does not rebuild
// from the namelist: both time levels (now and past) of u, v, w, theta' and
// pi' over the whole active grid, ghost points included (the next level is
// zero between steps); the model time, the steps taken and the steps since
// the last output time; d2t of the next step; the forcing time factors
// h_fac, sb_fac, s_fac that the step just taken set; the cooling zone's
// tracking state (icooll, icoolr, icoolw, igf, igfgap); the surface rows
// tsurf and addflx (the random multipliers of irand = 1 are drawn from a
// fixed seed at start-up, so they are rebuilt, and kept here so that a
// continuation does not depend on that); and, when the decomposition is
// written (ipressure = 1), its fields and accelerations as the step left
// them, which the first output time of the continuation shows.  The pressure
// operator and the solver's workspace are rebuilt at start-up; the work
// fields of the steps are recomputed by every step before they are read.
//
// The file also holds its format version, the program version and every
// namelist value it was made with, as global attributes.  It is a classic
// NetCDF file (64-bit offsets): written at every output time, it must be
// quick to make, and it needs neither chunks nor compression.
#pragma once

#include <string>

#include "state/model_state.h"

namespace kosa {

inline constexpr int kRestartFormatVersion = 2;  // 2: with the file's length and a checksum

// The loop's counters at the restart point, between two steps.
struct RestartPoint {
  int steps = 0;               // steps taken since the run started from rest
  int steps_since_output = 0;  // steps since the last output time
  float next_d2t = 0.0f;       // the leapfrog interval of the next step
};

// <case>.restart.nc, named after the case as the other files are.
std::string restart_file_name(const ModelState& s);

// Writes the restart file, complete and synced, under a new name beside
// `path` (s.units.restart), with its length and a checksum of what it holds.
// commit_restart then puts it in place: at the output time it belongs to,
// with the GrADS pair, so that a run failing before that keeps the older file.
void stage_restart(ModelState& s, const RestartPoint& point, const std::string& version, const std::string& path);
void commit_restart(ModelState& s);
// Both at once.
void write_restart(ModelState& s, const RestartPoint& point, const std::string& version, const std::string& path);

// Reads a restart file into a state whose start-up (up to the initial output
// time) has run with the namelist of the continuation.  Stops with a message
// when the file is no regular file, is not of the length it was written with
// or its contents do not match its checksum, and when that namelist changes
// anything but casename, timend, plot and byteswap.
RestartPoint read_restart(ModelState& s, const std::string& path);

}  // namespace kosa
