// Runs the real GrADS in batch mode on a script and reads back what it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "output/data_records.h"

namespace kosa::test {

// GrADS's standard output and error for `script` (GrADS script language),
// run in `dir`.  A run that cannot start fails the calling test.
inline std::string run_grads(const std::string& dir, const std::string& script) {
  const std::string script_path = dir + "/check.gs";
  if (FILE* f = std::fopen(script_path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  // The timeout only guards against a GrADS waiting for input that never comes.
  const std::string cmd = "cd '" + dir + "' && timeout 120 grads -blc 'run check.gs' 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_EQ(status, 0) << "grads failed:\n" << out;
  } else {
    ADD_FAILURE() << "cannot run grads";
  }
  return out;
}

// Script lines that print variable `var` at time t over the whole grid,
// every value with nine significant digits (enough to give back the float),
// between the lines "BEGIN <label>" and "END".
inline std::string print_field(const std::string& var, int t, int nx, int nz, const std::string& label) {
  std::ostringstream s;
  s << "'set x 1 " << nx << "'\n'set y 1'\n'set z 1 " << nz << "'\n'set t " << t << "'\n"
    << "'set gxout print'\n'set prnopts %.9g 1 1'\n'd " << var << "'\n"
    << "say 'BEGIN " << label << "'\nsay result\nsay 'END'\n";
  return s.str();
}

// The values GrADS printed between "BEGIN <label>" and "END", x fastest from
// the lowest level up.
inline std::vector<float> printed_values(const std::string& out, const std::string& label) {
  std::vector<float> values;
  std::istringstream in(out);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "BEGIN " + label;
      continue;
    }
    if (line == "END") return values;
    if (line.rfind("Printing Grid", 0) == 0 || line.find_first_not_of(" \r") == std::string::npos) continue;
    values.push_back(std::strtof(line.c_str(), nullptr));
  }
  ADD_FAILURE() << "GrADS printed no block " << label << ":\n" << out.substr(0, 2000);
  return values;
}

// The records of output time t (from 1) and field v (from 1) laid side by
// side, lowest level first: what GrADS should print for that variable and time.
inline std::vector<float> field_from_records(const std::vector<Record>& records, int t, int v, int nvars, int levels) {
  std::vector<float> values;
  const std::size_t first = (static_cast<std::size_t>(t - 1) * nvars + (v - 1)) * levels;
  for (int k = 0; k < levels; ++k) {
    const Record& r = records.at(first + k);
    values.insert(values.end(), r.begin(), r.end());
  }
  return values;
}

}  // namespace kosa::test
