// The 19 probability levels of the percentile tables as the program forms them: running
// sums of 0.05 held in single precision and widened to double.
#pragma once

#include <array>

namespace endow::testing {

inline std::array<double, 19> table_levels() {
  std::array<double, 19> p{};
  double v = 0.0;
  for (double& x : p) x = v = v + static_cast<double>(0.05f);
  return p;
}

}  // namespace endow::testing
