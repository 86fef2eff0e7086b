// Percentiles of a quantity from its mean and second, third and fourth central moments,
// through the Pearson curve with those moments. The curve is classified, its support and
// a grid of 151 standardized abscissae densest at the mode are laid, the density and the
// cumulative probability are carried outward from the mode in both directions by two-point
// Gauss-Legendre quadrature of the Pearson differential equation, the cumulative values are
// normalised to run from 0 to 1, and each of the 19 levels 0.05, 0.10, ..., 0.95 is
// inverted by a bracketing search and linear interpolation. No closed-form distribution
// function is used for any type.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace endow {

struct PearsonPercentiles {
  std::array<double, 19> PLEV{};  // the levels, running sums of 0.05f; always written
  std::array<double, 19> XPCT{};  // value at each level; 0 when not computed
  std::string_view TYPNAM = "          ";  // Pearson type name; unchanged for degenerate moments
  double BETA1 = 0;
  double BETA2 = 0;
  int32_t IERR = 1;  // 0 when the percentiles were computed, 1 when not
  double XMODE = 0;  // mode of the fitted curve (may lie outside its support); 0 when not computed
};

// XM: mean; XV, X3, X4: second, third and fourth central moments. Every field of out but
// TYPNAM is written; TYPNAM is written unless XV or X4 is not above XM^2 * 1e-16.
void PEARPC(double XM, double XV, double X3, double X4, PearsonPercentiles& out);

}  // namespace endow
