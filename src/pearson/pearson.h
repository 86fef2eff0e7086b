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
  std::array<double, 19> XPCT{};  // value at each level; NaN when no curve could be built
  std::string_view TYPNAM = "          ";  // Pearson type name; unchanged for degenerate moments
  double BETA1 = 0;
  double BETA2 = 0;
  int32_t IERR = 1;  // 0 when the percentiles were computed, 1 when not
  double XMODE = 0;  // mode of the fitted curve (may lie outside its support); NaN when none
};

// The 19 levels of every Pearson table: running sums of the single-precision 0.05.
std::array<double, 19> pearson_levels();

// XM: mean; XV, X3, X4: second, third and fourth central moments. Every field of out but
// TYPNAM is written; TYPNAM is written unless XV or X4 is not above XM^2 * 1e-16.
//
// Outcomes:
// - a curve was built: IERR 0, the percentiles and the mode of the curve;
// - XV or X4 not above XM^2 * 1e-16, with XM and XV finite and XV not below
//   -XM^2 * 1e-16 (a constant, whose variance rounding may leave a hair below zero):
//   IERR 0, XM at every level and as the mode, BETA1 = BETA2 = 0;
// - anything else (moments that are not finite or not those of any law, no Pearson curve,
//   a tabulation that cannot be inverted): IERR 1, NaN at every level and as the mode, so
//   that no failure reads as a result.
void PEARPC(double XM, double XV, double X3, double X4, PearsonPercentiles& out);

}  // namespace endow
