/*
 * Builds the list of fields that make up an output time, so that what is said about the data file
 * agrees with what is in it. A constant table holds the model's own fields, each tied to a switch;
 * output_variables keeps the rows whose switch is on, then appends an entry for each forcing case
 * that reports a written field. Order and conditions mirror prepare_grads, which writes the data
 * without consulting this list, so a field added, moved or made conditional there needs the same
 * change here and in count_fields.
 */
#include "output/output_variables.h"

#include "state/forcing_case.h"

namespace kosa {

namespace {

constexpr const char* kCentres = "cell centres (scalar points), as the model keeps it";
constexpr const char* kLeftFaces = "u points on the left cell faces, averaged along x to the cell centres";
constexpr const char* kBottomFaces = "w points on the bottom cell faces, averaged along z to the cell centres";
constexpr const char* kCorners = "lower-left cell corners, averaged along x and z to the cell centres";
constexpr const char* kOwnPoints = "written at the model's own points without averaging";

// How a case's field reaches the cell centres, by the mode the data file
// writes it with.
const char* staggering_of_mode(int mode) {
  // The modes are those prepare_grads hands to the writer: 1 for u and v, 2 for w, and 0 for theta
  // and the pressures, which falls to the default.
  switch (mode) {
    case 1:
      return kLeftFaces;
    case 2:
      return kBottomFaces;
    case 3:
      return kCorners;
    default:
      return kCentres;
  }
}

enum class WrittenWhen { always, rotation, decomposition };

// A row stores no plain name or description, since variable() cuts both out of lead and trail.
struct FixedField {
  WrittenWhen when;
  const char* lead;
  const char* trail;
  const char* units;
  const char* standard_name;
  const char* staggering;
};

// The fields every run writes, or writes under the rotation or the
// decomposition switch, before those of the cases.
constexpr FixedField kFixedFields[] = {
    {WrittenWhen::always, "u  ", " 00   horizontal velocity", "m s-1", "eastward_wind", kLeftFaces},
    {WrittenWhen::always, "up ", " 00   pert horizontal velocity", "m s-1", "", kLeftFaces},
    {WrittenWhen::rotation, "v  ", " 00   north-south velocity", "m s-1", "northward_wind", kLeftFaces},
    {WrittenWhen::always, "w  ", " 00   vertical velocity", "m s-1", "upward_air_velocity", kBottomFaces},
    {WrittenWhen::always, "th ", " 00   potential temperature", "K", "air_potential_temperature", kCentres},
    {WrittenWhen::always, "thp ", " 00   pert potential temperature", "K", "", kCentres},
    {WrittenWhen::always, "pi ", " 00   ndim pressure", "1", "dimensionless_exner_function", kCentres},
    {WrittenWhen::always, "pip ", " 00  pert ndim pressure", "1", "", kCentres},
    {WrittenWhen::always, "ppmb ", " 00  pert pressure in millibars", "hPa", "", kCentres},
    {WrittenWhen::decomposition, "pbyc ", " 00  buoyancy pressure in millibars", "hPa", "", kCentres},
    {WrittenWhen::decomposition, "pdyn ", " 00  dynamic pressure in millibars", "hPa", "", kCentres},
    {WrittenWhen::decomposition, "ptot ", " 00  total pressure in millibars", "hPa", "", kCentres},
    {WrittenWhen::decomposition, "dudtd ", " 00  U acceleration - dynamic", "m s-2", "", kOwnPoints},
    {WrittenWhen::decomposition, "dudtb ", " 00  U acceleration - buoyancy", "m s-2", "", kOwnPoints},
    {WrittenWhen::decomposition, "dudtt ", " 00  U acceleration - total", "m s-2", "", kOwnPoints},
    {WrittenWhen::decomposition, "dwdtd ", " 00  W acceleration - dynamic", "m s-2", "", kOwnPoints},
    {WrittenWhen::decomposition, "dwdtb ", " 00  W acceleration - buoyancy", "m s-2", "", kOwnPoints},
    {WrittenWhen::decomposition, "dwdtt ", " 00  W acceleration - total", "m s-2", "", kOwnPoints},
};

// With both switches off the table yields eight entries; the rotation adds one and the
// decomposition nine, the same numbers count_fields adds up.
bool written(WrittenWhen when, const ModelState& s) {
  switch (when) {
    case WrittenWhen::rotation:
      return s.vwind.ivflag == 1;
    case WrittenWhen::decomposition:
      return s.blktr.ipressure == 1;
    default:
      return true;
  }
}

OutputVariable variable(const char* lead, const char* trail, const char* units, const char* standard_name,
                        const char* staggering) {
  std::string name(lead);
  // In "thp " the last non-blank is at index 2, so erasing from 3 on leaves "thp".
  name.erase(name.find_last_not_of(' ') + 1);
  std::string long_name(trail);
  // The trail must contain "00". From " 00   pert potential temperature" this step leaves the
  // blanks and the description, and the next one drops the blanks.
  long_name.erase(0, long_name.find("00") + 2);
  long_name.erase(0, long_name.find_first_not_of(' '));
  // The first five members stay plain pointers, so the texts behind them must outlive the list;
  // those of the table are literals.
  return {lead, trail, units, standard_name, staggering, std::move(name), std::move(long_name)};
}

}  // namespace

std::vector<OutputVariable> output_variables(const ModelState& s) {
  std::vector<OutputVariable> v;
  for (const FixedField& f : kFixedFields)
    if (written(f.when, s)) v.push_back(variable(f.lead, f.trail, f.units, f.standard_name, f.staggering));
  // Then the field of every case that writes one, in the order of the cases.
  for (const ForcingCase* c : s.cases) {
    const CaseOutput* out = c->output;
    // A case may have an output and still write nothing under the present switches; prepare_grads
    // skips a case on the same two tests.
    if (out != nullptr && out->written(s))
      v.push_back(variable(out->lead, out->trail, out->units, "", staggering_of_mode(out->mode)));
  }
  return v;
}

}  // namespace kosa
