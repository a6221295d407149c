#include "output/output_variables.h"

namespace kosa {

namespace {

constexpr const char* kCentres = "cell centres (scalar points), as the model keeps it";
constexpr const char* kLeftFaces = "u points on the left cell faces, averaged along x to the cell centres";
constexpr const char* kBottomFaces = "w points on the bottom cell faces, averaged along z to the cell centres";
constexpr const char* kCorners = "lower-left cell corners, averaged along x and z to the cell centres";
constexpr const char* kOwnPoints = "written at the model's own points without averaging";

}  // namespace

std::vector<OutputVariable> output_variables(const ModelState& s) {
  std::vector<OutputVariable> v = {
      {"u", "horizontal velocity", "m s-1", "eastward_wind", kLeftFaces},
      {"up", "pert horizontal velocity", "m s-1", "", kLeftFaces},
  };
  if (s.vwind.ivflag == 1) v.push_back({"v", "north-south velocity", "m s-1", "northward_wind", kLeftFaces});
  v.insert(v.end(), {
                        {"w", "vertical velocity", "m s-1", "upward_air_velocity", kBottomFaces},
                        {"th", "potential temperature", "K", "air_potential_temperature", kCentres},
                        {"thp", "pert potential temperature", "K", "", kCentres},
                        {"pi", "ndim pressure", "1", "dimensionless_exner_function", kCentres},
                        {"pip", "pert ndim pressure", "1", "", kCentres},
                        {"ppmb", "pert pressure in millibars", "hPa", "", kCentres},
                    });
  if (s.blktr.ipressure == 1) {
    v.insert(v.end(), {
                          {"pbyc", "buoyancy pressure in millibars", "hPa", "", kCentres},
                          {"pdyn", "dynamic pressure in millibars", "hPa", "", kCentres},
                          {"ptot", "total pressure in millibars", "hPa", "", kCentres},
                          {"dudtd", "U acceleration - dynamic", "m s-2", "", kOwnPoints},
                          {"dudtb", "U acceleration - buoyancy", "m s-2", "", kOwnPoints},
                          {"dudtt", "U acceleration - total", "m s-2", "", kOwnPoints},
                          {"dwdtd", "W acceleration - dynamic", "m s-2", "", kOwnPoints},
                          {"dwdtb", "W acceleration - buoyancy", "m s-2", "", kOwnPoints},
                          {"dwdtt", "W acceleration - total", "m s-2", "", kOwnPoints},
                      });
  }
  if (s.strfcn_case.istrfcn == 1) v.push_back({"str", "streamfunction", "kg m-1 s-2", "", kCorners});
  if (s.heatsrc_case.ihsrc == 1) v.push_back({"hsrc", "heat source", "K s-1", "", kCentres});
  if (s.seabreeze_case.iseabreeze == 1) {
    v.push_back({"sb_hsrc", "seabreeze heat source", "K s-1", "", kCentres});
  }
  return v;
}

}  // namespace kosa
