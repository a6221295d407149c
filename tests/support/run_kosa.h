// Runs the real kosa binary on a namelist text, in a fresh working directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kosa::test {

struct RunResult {
  int status = -1;      // exit status, or -1 when killed by a signal
  std::string out;      // standard output, bytes as written
  std::string err;      // standard error
  std::string workdir;  // where the run wrote its files
};

// A new, empty directory under the test's working directory.
std::string fresh_directory(const std::string& tag);

// Runs build/kosa with `input` on standard input in `workdir` (a fresh
// directory when empty), with `args` on its command line.
RunResult run_kosa(const std::string& input, std::string workdir = "", const std::vector<std::string>& args = {});

// The namelist of a run: every group of the parameter table in order, each holding the text
// given for it (empty groups otherwise).  Keys are group names.
std::string namelist(std::initializer_list<std::pair<const char*, const char*>> groups);

// A program's command line as execv takes it: the program name, then `args`.
class CommandLine {
 public:
  CommandLine(std::string program, const std::vector<std::string>& args) : words_{std::move(program)} {
    words_.insert(words_.end(), args.begin(), args.end());
    for (auto& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

std::string read_file(const std::string& path);
std::string source_path(const std::string& relative);  // a path in the source tree

}  // namespace kosa::test
