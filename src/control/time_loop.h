// The pieces of a run, each written once.  main_program strings them together;
// the tests, benchmarks and fuzzers call the same pieces, so that what they
// check is the program's own start-up, step preparation and output time.
#pragma once

#include <string>

#include "control/options.h"
#include "state/model_state.h"

namespace kosa {

// What start-up fixes for the time loop.
struct RunPlan {
  int nplot = 0;        // steps between output times: plot/dt truncated toward zero
  int total_steps = 0;  // steps of the whole run: timend/dt, truncated the same way
  // Where the loop's counters start: 0 from rest, the restart point's
  // values for a continued run.
  int steps = 0;               // steps taken so far
  int steps_since_output = 0;  // steps since the last output time
  bool write_restart = false;  // keep <case>.restart.nc at every output time
};

// The plan of the configured run (control/run_plan.h has its rules).
RunPlan plan_run(const ModelState& s);

// A blank-padded file name of the configuration without its padding.
std::string file_name(const std::string& padded);

// Takes the case's lock (one run per case name and directory) and names the
// control file and the data file, checking their places and those of the
// metadata, NetCDF and restart files the options ask for; nothing on disk
// changes but the lock file and the removal of files a killed run left
// half-made beside them.  The files are made at the first output time.
void open_output_files(ModelState& s, const RunOptions& options = {});

// Everything from the configured state to the first step: base state, field
// reset, the case routines, the pressure start, the initial output time, the
// forward first step (d2t = dt) and the line with the plot interval.
// With the options, also the NetCDF output file and the restart file of the
// initial time, when asked for.
RunPlan start_up(ModelState& s, const RunOptions& options = {});

// Start-up of a run continued from a restart file: the base state, the case
// routines and the pressure start as from rest, then the state of the
// restart file, the output files (NetCDF when asked for) and their first
// output time at the restart time.  The counter of steps since the last
// output carries over while it is below the new nplot (plot may change), so
// that the output times stay those of the run it continues.
RunPlan continue_run(ModelState& s, const RunOptions& options);

// Writes <case>.restart.nc for the state between two steps beside the old
// one, to be put in place by the output time that follows (or by
// commit_restart at once), unless a prognostic field has gone non-finite
// (the file then keeps the last state that was finite).
void save_restart(ModelState& s, int steps, int steps_since_output);

// Opens <case>.nc with its header when the options ask for it.
void open_netcdf_if_asked(ModelState& s, const RunOptions& options);

// The case routines of start-up, each when its switch is on, in their order.
void start_cases(ModelState& s);

// The pressure operator and the solver's initialising call (its error code is
// only printed), the stop of a linearised anelastic run, and the initial pi'
// (now and past): the diagnosed total pressure when a decomposition is wanted
// or the run is anelastic, otherwise zero.
void start_pressure(ModelState& s);

// The preparation of a step: the step count advances, time becomes
// nstep * dt (a sum of dt's would drift), dtx and dtz follow d2t, and the
// forcing time factors follow the new time.  Returns false, changing nothing,
// once the run's steps (timend/dt) are all taken: that step does not run.
bool begin_step(ModelState& s);

// The forcing time factors at the current time (h_fac, sb_fac, s_fac).
void set_time_factors(ModelState& s);

// One step: anelastic when ianelastic = 1, otherwise compressible.
void take_step(ModelState& s);

// The end of a step: every later step spans two intervals (d2t = 2 dt).
void end_step(ModelState& s);

// An output time: the fields appended to the data file, the pair of files on
// disk made to agree, after a step of the loop the three diagnostic lines,
// and the stop of a run whose fields are no longer finite numbers.
enum class OutputTime { initial, after_step };
void write_output_time(ModelState& s, const RunPlan& plan, OutputTime when);

// The end of a run: the control file, the closing banner, a stop without text.
[[noreturn]] void end_run(ModelState& s, const RunPlan& plan);

}  // namespace kosa
