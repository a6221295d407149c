#include "support/run_kosa.h"
#include "support/child_process.h"

#include "control/parameter_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kosa::test {

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened reads as empty, so callers cannot tell the two apart.
  if (!f) return {};
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string source_path(const std::string& relative) { return std::string(KOSA_SOURCE_DIR) + "/" + relative; }

namespace {

// The scratch directories of this test process, removed when it exits (a
// default run leaves 8 MB behind); KOSA_KEEP_TEST_DIRS=1 keeps them for a look.
// Never destroyed, so that the exit handler can still read it.
std::vector<std::string>& scratch_directories() {
  static auto* dirs = new std::vector<std::string>;
  return *dirs;
}

void remove_scratch_directories() {
  if (const char* keep = std::getenv("KOSA_KEEP_TEST_DIRS"); keep != nullptr && std::string(keep) == "1") return;
  for (const auto& dir : scratch_directories()) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {
      // Nothing to do about it at exit; the directory is git-ignored.
    }
  }
}

}  // namespace

std::string fresh_directory(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The counter is still 0 only before the first directory, which keeps later calls from
  // registering the handler again.
  if (counter == 0) std::atexit(remove_scratch_directories);
  // The process id separates test programs running side by side, the counter the calls within one:
  // tag "case" in process 4242 gives kosa_run_case_4242_0, then kosa_run_case_4242_1.
  std::string dir = "kosa_run_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  // Process ids get reused, so a kept directory of the same name may exist and is emptied first.
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make " + dir);
  scratch_directories().push_back(dir);
  return dir;
}

RunResult run_kosa(const std::string& input, std::string workdir, const std::vector<std::string>& args) {
  if (workdir.empty()) workdir = fresh_directory("case");
  ChildOptions o;
  o.args = args;
  const ChildResult c = run_child(input, workdir, o);
  return RunResult{c.exited ? c.status : -1, c.out, c.err, workdir};
}

std::string namelist(std::initializer_list<std::pair<const char*, const char*>> groups) {
  std::string text;
  for (const ParameterGroup& group : parameter_groups()) {
    const std::string_view g = group.name;
    text += "&";
    text += g;
    text += "\n";
    for (const auto& [name, body] : groups) {
      if (std::string_view(name) == g) {
        text += body;
        text += "\n";
      }
    }
    text += "/\n";
  }
  return text;
}

}  // namespace kosa::test
