// The command-line table, its parser and the help text it writes.
#include "control/options.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "control/version.h"

namespace kosa {

namespace {

// One option.  A row with a value name takes a value (the next word, or the
// text after "="), or with an optional value only the text after "="; the
// others are flags.
struct OptionRow {
  std::string_view name;        // with its leading "--"
  std::string_view short_name;  // "-h" or empty
  std::string_view value_name;  // empty for a flag
  std::string_view help;
  // Called with the value parse_options found, empty for a flag. It reports a refused value by
  // setting action to usage_error and filling error. The lambdas in the table capture nothing, so
  // they convert to this plain pointer and the table can be constexpr.
  void (*apply)(ParsedOptions&, std::string_view value);
  bool optional_value = false;
};

// The order of the rows is the order of the lines in the help text. A new row needs no change in
// the parser, as long as its value_name and optional_value say truly how it takes its value.
constexpr std::array kOptions = {
    OptionRow{"--help", "-h", "", "print this help and exit",
              [](ParsedOptions& p, std::string_view) { p.action = ParsedOptions::Action::help; }},
    OptionRow{"--version", "", "", "print the program version and exit",
              [](ParsedOptions& p, std::string_view) { p.action = ParsedOptions::Action::version; }},
    OptionRow{"--parameters", "", "FORMAT",
              "print the namelist variables as JSON (=markdown: a Markdown table) and exit",
              [](ParsedOptions& p, std::string_view value) {
                if (value == "markdown") {
                  p.parameters_markdown = true;
                } else if (!value.empty() && value != "json") {
                  // An empty value is not an error here: both --parameters and --parameters= mean
                  // JSON.
                  p.action = ParsedOptions::Action::usage_error;
                  p.error = "option '--parameters' takes json or markdown, not '" + std::string(value) + "'";
                  return;
                }
                p.action = ParsedOptions::Action::parameters;
              },
              true},
    OptionRow{"--netcdf", "", "", "also write <casename>.nc (CF-1.8, compressed), synced at every output time",
              [](ParsedOptions& p, std::string_view) { p.options.netcdf = true; }},
    OptionRow{"--netcdf-uncompressed", "", "", "write <casename>.nc without compression (implies --netcdf)",
              [](ParsedOptions& p, std::string_view) {
                p.options.netcdf = true;
                // Nothing sets this back to true, so --netcdf before or after this option leaves
                // compression off.
                p.options.netcdf_compress = false;
              }},
    OptionRow{"--write-restart", "", "",
              "keep <casename>.restart.nc, the state at the last output time or interruption",
              [](ParsedOptions& p, std::string_view) { p.options.write_restart = true; }},
    OptionRow{"--restart", "", "FILE", "continue the run saved in the restart file FILE to the namelist's timend",
              [](ParsedOptions& p, std::string_view value) {
                if (!p.options.restart_path.empty()) {
                  p.action = ParsedOptions::Action::usage_error;
                  p.error = "option '--restart' given twice: '" + p.options.restart_path + "' and '" +
                            std::string(value) + "'";
                  // Returns before the path is overwritten, so the error text can name both files.
                  // An empty path means that --restart has not been seen, which works because an
                  // empty name is refused below.
                  return;
                }
                if (value.empty()) {
                  p.action = ParsedOptions::Action::usage_error;
                  p.error = "option '--restart' needs a restart file, not an empty name";
                }
                p.options.restart_path = std::string(value);
              }},
    OptionRow{"--convert", "", "CASE.ctl",
              "write the finished run CASE.ctl as NetCDF, the file --netcdf writes, to the NAMELIST "
              "argument's name (default CASE.nc), and exit",
              [](ParsedOptions& p, std::string_view value) {
                if (value.empty()) {
                  p.action = ParsedOptions::Action::usage_error;
                  p.error = "option '--convert' needs a control file, not an empty name";
                }
                p.options.convert_path = std::string(value);
              }},
    OptionRow{"--threads", "", "N",
              "run on N threads, with the same results for any N (default: KOSA_THREADS, else by the grid)",
              [](ParsedOptions& p, std::string_view value) {
                // thread_count gives 0 for text it refuses, and 0 in options.threads also means
                // "not set". So --threads 0 has to be an error rather than a request for the
                // default.
                p.options.threads = thread_count(value);
                if (p.options.threads == 0) {
                  p.action = ParsedOptions::Action::usage_error;
                  p.error = "option '--threads' needs a whole number from 1 to " + std::to_string(max_threads) +
                            ", not '" + std::string(value) + "'";
                }
              }},
};

// Matches the whole name: an abbreviation such as --net finds no row and is reported as unknown.
// The test on short_name keeps an empty word from matching the rows that have none.
const OptionRow* find_row(std::string_view word) {
  for (const OptionRow& row : kOptions) {
    if (word == row.name || (!row.short_name.empty() && word == row.short_name)) return &row;
  }
  return nullptr;
}

// Starts from fresh options, so nothing parsed before the error reaches the caller.
ParsedOptions usage_error(std::string message) {
  ParsedOptions p;
  p.action = ParsedOptions::Action::usage_error;
  p.error = std::move(message);
  return p;
}

}  // namespace

// Walks the words once, from left to right. Options go through their table rows, and the one other
// word allowed is the namelist. The first error found is returned at once, while a request such as
// --help is only remembered until the end of the line, so that errors in later words are still
// found.
ParsedOptions parse_options(int argc, const char* const* argv) {
  ParsedOptions parsed;
  bool have_namelist = false;
  bool options_ended = false;
  // --help and --version win over anything else on the line, as they do for
  // most programs, but an unknown option is still reported first.
  ParsedOptions::Action requested = ParsedOptions::Action::run;
  for (int n = 1; n < argc; ++n) {
    const std::string_view word = argv[n];
    // A lone "-" has one character and so counts as a namelist name, standard input. After "--" a
    // word such as -case.nml is a file name too.
    const bool looks_like_option = !options_ended && word.size() > 1 && word[0] == '-';
    if (looks_like_option && word == "--") {
      options_ended = true;
      continue;
    }
    if (looks_like_option) {
      const std::size_t equals = word.find('=');
      // Only long options are cut at "=": --restart=a=b gives the name --restart and, below, the
      // value a=b. Without "=" equals is npos, and substr returns the whole word.
      const std::string_view name = word.starts_with("--") ? word.substr(0, equals) : word;
      const OptionRow* row = find_row(name);
      if (row == nullptr) return usage_error("unknown option '" + std::string(word) + "'");
      std::string_view value;
      if (!row->value_name.empty()) {
        if (equals != std::string_view::npos && name == word.substr(0, equals)) {
          value = word.substr(equals + 1);
        } else if (row->optional_value) {
          // The next word is not taken as the value: in "--parameters markdown" the second word is
          // read as the namelist, and only --parameters=markdown chooses the table.
          value = {};
        } else if (n + 1 < argc) {
          // Takes the next word whatever it looks like and moves n past it, so "--restart --help"
          // names a file called --help.
          value = argv[++n];
        } else {
          return usage_error("option '" + std::string(row->name) + "' needs a value " + std::string(row->value_name));
        }
      } else if (name != word) {
        // Reached by a flag written with "=", such as --netcdf=yes, where the name is shorter than
        // the word.
        return usage_error("option '" + std::string(row->name) + "' takes no value");
      }
      // The row works on a copy, so parsed.action stays run through the whole loop. If --help were
      // applied to parsed itself, each later option would look like a request for help, and its
      // setting would be lost.
      ParsedOptions probe = parsed;
      row->apply(probe, value);
      if (probe.action == ParsedOptions::Action::usage_error) return probe;
      if (probe.action != ParsedOptions::Action::run) {
        // The first request wins: "--version --help" prints the version. Of a request's copy only
        // the Markdown choice is kept, since it belongs to that request.
        if (requested == ParsedOptions::Action::run) {
          requested = probe.action;
          parsed.parameters_markdown = probe.parameters_markdown;
        }
      } else {
        parsed = std::move(probe);
      }
      continue;
    }
    if (have_namelist) {
      // "-" counts as a namelist here as well, so "kosa - run.nml" is refused.
      return usage_error("one namelist only: '" + parsed.options.namelist_path + "' and '" + std::string(word) + "'");
    }
    // An empty word names no file; read as "no file given", it would read
    // standard input instead of the file the caller meant.
    if (word.empty()) return usage_error("the namelist file name is empty");
    parsed.options.namelist_path = std::string(word);
    have_namelist = true;
  }
  parsed.action = requested;
  return parsed;
}

// Signs, blanks and any other non-digit give 0. The limit of four characters keeps n at 9999 or
// less, so the sum cannot overflow, but it also refuses 00008 while 0008 is read as 8. For "12", n
// goes from 1 to 10 * 1 + 2 = 12; 1024 is accepted and 1025 gives 0.
int thread_count(std::string_view text) {
  if (text.empty() || text.size() > 4) return 0;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = 10 * n + (c - '0');
  }
  return n >= 1 && n <= max_threads ? n : 0;
}

ParsedOptions with_thread_variable(ParsedOptions parsed, const char* value) {
  // --threads wins over the variable, which is then not even checked. The same holds for help,
  // version and the other actions, so a bad KOSA_THREADS does not keep the help from being
  // printed.
  if (parsed.action != ParsedOptions::Action::run || parsed.options.threads != 0) return parsed;
  if (value == nullptr || *value == '\0') return parsed;
  parsed.options.threads = thread_count(value);
  if (parsed.options.threads == 0)
    return usage_error("KOSA_THREADS needs a whole number from 1 to " + std::to_string(max_threads) + ", not '" +
                       std::string(value) + "'");
  return parsed;
}

std::string usage_line() { return "usage: kosa [OPTION]... [NAMELIST]   (kosa --help for the options)"; }

std::string help_text() {
  std::string text =
      "usage: kosa [OPTION]... [NAMELIST]\n"
      "Runs the two-dimensional atmospheric model kosa on the namelist in the file\n"
      "NAMELIST, or on standard input when no file is given or NAMELIST is \"-\".\n"
      "The run prints its parameter echo and progress on standard output and writes\n"
      "<casename>.ctl, <casename>.dat and <casename>.json in the working directory.\n"
      "\n"
      "Options:\n";
  std::size_t width = 0;
  auto label = [](const OptionRow& row) {
    std::string l;
    // Four blanks stand in for a missing short name, as wide as "-h, ", so the long names line up.
    l.append(row.short_name).append(row.short_name.empty() ? "    " : ", ").append(row.name);
    if (row.optional_value) {
      l.append("[=").append(row.value_name).append("]");
    } else if (!row.value_name.empty()) {
      l.append(" ").append(row.value_name);
    }
    return l;
  };
  // The width must be known before the first line is written, hence two passes over the table. The
  // widest labels have 25 characters, so each is padded to 27 and, after two leading blanks, the
  // help texts start in column 30.
  for (const OptionRow& row : kOptions) width = std::max(width, label(row).size());
  for (const OptionRow& row : kOptions) {
    std::string l = label(row);
    l.resize(width + 2, ' ');
    text += "  " + l + std::string(row.help) + "\n";
  }
  text +=
      "\n"
      "A progress line is shown on standard error when it is a terminal.\n"
      "\n"
      "Memory grows with the grid, about 190 bytes a point (nx x nz): 6 MB for the\n"
      "default 101 x 84, 99 MB for 2050 x 258.  A grid that needs more than the\n"
      "machine has, or than KOSA_MEMORY_LIMIT (e.g. 4G, 500M), stops before the run.\n"
      "\n"
      "Exit status: 0 normal end, 1 a stop with a stop text (on standard error) or a\n"
      "blow-up, 2 a namelist syntax error, an input/output failure or a usage error,\n"
      "128 + the signal number after SIGINT, SIGTERM or SIGHUP.\n"
      "kosa " +
      std::string(version()) + "\n";
  return text;
}

}  // namespace kosa
