// The tabulated Pearson curve of a quantity with given moments, kept so that it can be read
// at any level and any value, not only at the 19 levels of the Pearson table: its
// cumulative probability on 151 standardized abscissae about the mode, found by two-point
// Gauss-Legendre steps of the Pearson differential equation and normalised to run from 0 to
// 1 (the tabulation PEARPC inverts), with linear interpolation between the abscissae.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace endow {

struct PearsonTable {
  static constexpr int32_t kGrid = 151;
  std::array<double, kGrid> ZG{}, PG{};  // standardized abscissae, cumulative values
  int32_t NPT = kGrid;
  double XM = 0, SD = 0;  // mean and standard deviation: x = XM + SD z
  double B1 = 0;          // the mode lies at z = -B1
  std::string_view TYPNAM = "          ";
  double BETA1 = 0, BETA2 = 0;
  bool classified = false;  // the moments have spread and were classified (TYPNAM written)
  bool ok = false;          // a curve was tabulated
  bool constant = false;  // no spread: XM at every level
  // The mode lies at or beyond an end of the support: the density is J-shaped (or U-shaped)
  // and the tabulation starts from that end, where a linear interpolation of its first
  // interval stands for the steepest part of the curve.
  bool j_shaped = false;
};

// Tabulates the curve of mean XM and central moments XV, X3, X4 (see PEARPC for the
// outcomes: a curve, a constant, or neither).
PearsonTable PEARTB(double XM, double XV, double X3, double X4);

// The curve's value at cumulative probability P (0 < P < 1), by the bracketing search and
// linear interpolation of PEARPC; XM for a constant, NaN when there is no curve or P lies
// outside the table.
double PEARQF(const PearsonTable& t, double P);

// The curve's cumulative probability at X, by linear interpolation in the table: 0 below
// its first abscissa, 1 above its last; for a constant 0 below XM and 1 from it; NaN when
// there is no curve.
double PEARDF(const PearsonTable& t, double X);

}  // namespace endow
