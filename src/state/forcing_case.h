// What the rest of the program knows of a forcing case, kept with the case:
// its namelist group and rows, its echo block and configured values, what a
// slip of its switch means, its state, its start-up routine, its time factor
// of every step, what it does after every step, the field it adds to every
// output time and what it adds to the run's metadata.
//
// A new case is one new file in src/forcing with its entry, plus its
// declaration and its place at the end of the list (forcing/case_list.cpp)
// and its rows pasted into the README's parameter table; its group may be
// absent from a namelist, so that the namelists written before it run as
// they did.  Its parameters and what it keeps during the run go in a block
// of its own (a CaseBlock, made by `make_block` and reached
// with case_block); the six cases of the model keep their named blocks in the
// state.  The dynamics' own terms of the six cases stay in the step routines.
// The run reaches the cases through s.cases, so that the layers below the
// cases (output, state) can iterate them without depending on them.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "state/model_state.h"

namespace kosa {

// The line that closes the echo's general part and every case block.
inline constexpr const char* kEchoSeparator = " ========================================= ";

// A field of the data file while its case is on: the case's shape times its
// current time factor, and its line in the control file.
struct CaseOutput {
  bool (*written)(const ModelState&);
  const Field2D& (*shape)(const ModelState&);
  float (*factor)(const ModelState&);
  int mode;           // where the field sits on the grid, as write_to_grads_dat takes it
  const char* lead;   // the control-file line before the level count
  const char* trail;  // and after it
  const char* units;  // UDUNITS text, for the self-describing files
};

// What the cases add to the run's metadata: their names in the list of the
// active cases and the values derived from their parameters.  A value whose
// key a case before it gave already is not given again (the centre column of
// several cases, the coast of the first case that has one).  Fixed capacity:
// the metadata is rendered at every output time, without allocating.
class CaseMetadata {
 public:
  using Value = std::variant<int, float>;
  void name(std::string_view n) {
    if (name_count_ == names_.size()) throw std::length_error("more case names than CaseMetadata holds");
    names_[name_count_++] = n;
  }
  void value(std::string_view key, Value v) {
    for (std::size_t n = 0; n < value_count_; ++n) {
      if (values_[n].first == key) return;
    }
    if (value_count_ == values_.size()) throw std::length_error("more derived values than CaseMetadata holds");
    values_[value_count_++] = {key, v};
  }
  std::span<const std::string_view> names() const { return {names_.data(), name_count_}; }
  std::span<const std::pair<std::string_view, Value>> values() const { return {values_.data(), value_count_}; }

 private:
  std::array<std::string_view, 16> names_{};
  std::size_t name_count_ = 0;
  std::array<std::pair<std::string_view, Value>, 32> values_{};
  std::size_t value_count_ = 0;
};

// x of column i of the scalar grid, m: the axis of the output files.
inline float column_x(const ModelState& s, int i) { return (static_cast<float>(i) - 1.5f) * s.grids.dx; }

struct ForcingCase {
  std::string_view group;                  // its namelist group
  std::span<const Parameter> parameters;   // the group's rows, in reading order; the first is the switch
  int (*switch_value)(const ModelState&);  // the group's integer switch
  // The largest value that switches the case (or one of its variants) on,
  // and what the warning says of a value above it or below 0.
  int highest_switch;
  const char* (*switch_slip)(int value);
  // The case's echo block and configured values when it is on; when it is
  // off its parameters become zero, which the case routines and steps rely on.
  void (*echo_or_zero)(ModelState&, const ConfigLocals&);
  bool (*starts)(const ModelState&);  // whether start-up runs set_up
  void (*set_up)(ModelState&);
  void (*time_factor)(ModelState&);                    // set before every step, on or off; or nullptr
  void (*after_step)(ModelState&);                     // after every step, on or off; or nullptr
  const CaseOutput* output;                            // or nullptr
  void (*metadata)(const ModelState&, CaseMetadata&);  // names and derived values while on; or nullptr
  std::unique_ptr<CaseBlock> (*make_block)();          // the case's own block, or nullptr
  // A case added after the model's six: a namelist may leave its group out
  // (every namelist written before it does), and its defaults stand.
  bool group_may_be_absent = false;
};

// The block of case `c`, of the type its make_block makes.
template <class Block>
Block& case_block(ModelState& s, const ForcingCase& c) {
  for (std::size_t n = 0; n < s.cases.size(); ++n) {
    if (s.cases[n] == &c) return static_cast<Block&>(*s.case_blocks[n]);
  }
  throw std::logic_error("case_block of a case the run does not have");
}

}  // namespace kosa
