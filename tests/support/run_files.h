// What the files of a run hold, read back for tests: a member of the
// metadata, the output times a control file declares, the bytes an output
// time takes in the data file, and the files and names a directory holds.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kosa::test {

// The value of a top-level member of <case>.json, as the text between its
// ": " and the end of its line (without a trailing comma); "<absent>" when
// there is none.
std::string member(const std::string& json, const std::string& key);

// The number of output times a control file declares (its TDEF), or -1.
int declared_times(const std::string& ctl);

// The bytes one output time takes in the data file the control file describes.
long bytes_per_time(const std::string& ctl);

// The names in `dir` (not below it), sorted.
std::vector<std::string> listing(const std::string& dir);

// The names in `dir` of files a run staged and did not put in place
// (<file>.<process id>.tmp, or an older version's <file>.partial), sorted:
// none, whatever way the run ended.
std::vector<std::string> staged_files_in(const std::string& dir);

// Every file in `dir` (not below it), name to contents.
std::map<std::string, std::string> files_in(const std::string& dir);

// The number of items of a JSON list text such as "[0.0, 2.0]".
int list_length(const std::string& list);

}  // namespace kosa::test
