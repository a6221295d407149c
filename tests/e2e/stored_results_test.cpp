// The stored results: every reference run (tests/reference_runs/<name>.nml)
// prints and writes exactly the bytes kept beside it, and every ready case
// (cases/*.nml) matches the sha256 of its console, standard error, exit status,
// control file and data file kept in tests/reference_runs/cases.sha256.
// A change meant to alter results rewrites them with `make regenerate-reference`.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::read_file;
using test::run_kosa;
using test::source_path;

const char* const kRegenerate = "if the change is meant to alter results: make regenerate-reference";

// The stems of the files in a source directory that end in `suffix`, sorted.
std::vector<std::string> stems(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> found;
  if (DIR* d = ::opendir(source_path(dir).c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(n.substr(0, n.size() - suffix.size()));
    }
    ::closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string by_stem(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// The first differing byte of two texts, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const std::size_t i = static_cast<std::size_t>(at.first - got.begin());
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at byte " +
         std::to_string(i);
}

class ReferenceRun : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceRun, PrintsAndWritesTheStoredBytes) {
  const std::string stored = source_path("tests/reference_runs/" + GetParam());
  const auto r = run_kosa(read_file(stored + ".nml"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string want_out = read_file(stored + ".stdout");
  ASSERT_FALSE(want_out.empty()) << "no " << stored << ".stdout: " << kRegenerate;
  EXPECT_TRUE(r.out == want_out) << "console: " << first_difference(r.out, want_out) << "; " << kRegenerate;
  for (const char* suffix : {".ctl", ".dat"}) {
    const std::string got = read_file(r.workdir + "/" + GetParam() + suffix);
    const std::string want = read_file(stored + suffix);
    ASSERT_FALSE(want.empty()) << "no " << stored << suffix << ": " << kRegenerate;
    EXPECT_TRUE(got == want) << suffix << ": " << first_difference(got, want) << "; " << kRegenerate;
  }
}

INSTANTIATE_TEST_SUITE_P(Stored, ReferenceRun, ::testing::ValuesIn(stems("tests/reference_runs", ".nml")), by_stem);

// The stored checksums, by case and file name ("default" -> "stdout" -> hex).
using Checksums = std::map<std::string, std::map<std::string, std::string>>;

Checksums stored_checksums() {
  Checksums sums;
  std::istringstream lines(read_file(source_path("tests/reference_runs/cases.sha256")));
  std::string hex, path;
  while (lines >> hex >> path) {
    const auto slash = path.find('/');
    sums[path.substr(0, slash)][path.substr(slash + 1)] = hex;
  }
  return sums;
}

// sha256sum's digest of a file.
std::string sha256_of(const std::string& path) {
  const std::string command = "sha256sum -- '" + path + "'";
  std::string digest;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[65] = {};
    if (std::fread(buffer, 1, 64, p) == 64) digest = buffer;
    ::pclose(p);
  }
  return digest;
}

TEST(ReadyCaseChecksums, EveryCaseHasStoredChecksumsAndNoOthers) {
  std::vector<std::string> with_sums;
  for (const auto& [name, files] : stored_checksums()) with_sums.push_back(name);
  EXPECT_EQ(with_sums, stems("cases", ".nml")) << kRegenerate;
}

class ReadyCaseOutput : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadyCaseOutput, MatchesTheStoredChecksums) {
  const auto sums = stored_checksums();
  const auto it = sums.find(GetParam());
  ASSERT_NE(it, sums.end()) << "no checksums for cases/" << GetParam() << ".nml: " << kRegenerate;
  const auto r = run_kosa(read_file(source_path("cases/" + GetParam() + ".nml")));
  // The console, standard error and status as the regeneration keeps them.
  std::ofstream(r.workdir + "/stdout", std::ios::binary) << r.out;
  std::ofstream(r.workdir + "/stderr", std::ios::binary) << r.err;
  std::ofstream(r.workdir + "/rc", std::ios::binary) << r.status << "\n";
  for (const auto& [file, hex] : it->second)
    EXPECT_EQ(sha256_of(r.workdir + "/" + file), hex) << GetParam() << "/" << file << "; " << kRegenerate;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadyCaseOutput, ::testing::ValuesIn(stems("cases", ".nml")), by_stem);

}  // namespace
}  // namespace kosa
