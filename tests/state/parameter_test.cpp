// The names of the parameter types, shared by the parameter reference and the Python module.
#include <gtest/gtest.h>

#include <utility>

#include "state/parameter.h"

namespace kosa {
namespace {

TEST(ParameterTypeName, EachTypeByItsName) {
  for (const auto& [type, name] :
       {std::pair{ParameterType::integer, "integer"}, std::pair{ParameterType::real, "real"},
        std::pair{ParameterType::character, "character"}, std::pair{ParameterType::choice, "choice"}}) {
    EXPECT_EQ(parameter_type_name(type), name);
  }
}

// A value outside the enumeration names no type rather than passing for text.
TEST(ParameterTypeName, NoTypeIsNoName) { EXPECT_EQ(parameter_type_name(static_cast<ParameterType>(99)), ""); }

}  // namespace
}  // namespace kosa
