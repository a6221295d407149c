// The command line: kosa [OPTION]... [NAMELIST].
//
// Options come from one table (options.cpp), which also writes the --help
// text, so an option added there is parsed and documented at once.  Long
// options take their value as the next word or after "=" (--restart=FILE);
// "--" ends the options, and "-" as the namelist means standard input.
#pragma once

#include <string>
#include <string_view>

namespace kosa {

// What the command line asks of a run.
struct RunOptions {
  std::string namelist_path;  // the namelist file; empty or "-": standard input
  bool netcdf = false;        // also write <casename>.nc
  bool netcdf_compress = true;
  bool write_restart = false;
  std::string restart_path;  // continue the run from this restart file
  std::string convert_path;  // --convert: the control file of a run to write as NetCDF
  int threads = 0;           // --threads N (or KOSA_THREADS); 0: the run chooses (thread_choice.h)
  // Not options: how the process was started.
  bool progress = false;                // standard error is a terminal: show a progress line there
  bool progress_shares_output = false;  // standard output is a terminal too
};

// The outcome of parsing: run, or print help / the version, or a usage error.
struct ParsedOptions {
  enum class Action { run, help, version, parameters, usage_error };
  Action action = Action::run;
  RunOptions options;
  std::string error;                 // for usage_error: what was wrong, without "kosa: "
  bool parameters_markdown = false;  // for parameters: the Markdown table rather than JSON
};

ParsedOptions parse_options(int argc, const char* const* argv);

// The number of threads in `text` (--threads, KOSA_THREADS): a whole number
// from 1 to max_threads in decimal digits, else 0.
inline constexpr int max_threads = 1024;
int thread_count(std::string_view text);

// The environment's KOSA_THREADS for options that do not set --threads:
// unset or empty leaves them alone, a valid count sets it, anything else is
// a usage error.
ParsedOptions with_thread_variable(ParsedOptions parsed, const char* value);

// The one line of usage printed after a usage error.
std::string usage_line();
// The whole --help text, lines ended by line feeds.
std::string help_text();

// Reads the namelist from a file rather than standard input.
inline bool reads_file(const RunOptions& o) { return !o.namelist_path.empty() && o.namelist_path != "-"; }

}  // namespace kosa
