// Pearson type classification by a fixed order of tests and Pearson's kappa criterion.
#include "pearson/pearty.h"

#include <array>
#include <cmath>

namespace endow {

namespace {
// Row r (1..13) of the tables belongs to the test that decided.
constexpr std::array<std::string_view, 13> PTNAME = {
    "TYPE I    ", "IMPOSSIBLE", "EXPONENTL ", "NORMAL    ", "TYPE II   ",
    "TYPE VII  ", "TYPE III  ", "TYPE V    ", "TYPE I    ", "UNIFORM   ",
    "TYPE VI   ", "TYPE IV   ", "NOT PEARSN"};
constexpr std::array<int32_t, 13> PTCODE = {1, -1, 3, 8, 2, 7, 3, 5, 1, 1, 6, 4, 0};
}  // namespace

PearsonType PEARTY(double BETA1, double BETA2, double TOL) {
  PearsonType r;
  r.DENOM = BETA2 * 10.0 - BETA1 * 12.0 - 18.0;
  r.KAPPA = 0.0;

  int row = 13;
  if (BETA1 < TOL && std::fabs(BETA2 - 1.8) < TOL) {
    row = 10;
  } else if (std::fabs(r.DENOM) < TOL) {
    row = 1;
  } else if (!(BETA2 >= 1.0 && BETA2 - BETA1 >= 1.0)) {
    // Phrased as a negation so that a BETA2 that is not a number lands here.
    row = 2;
  } else if (std::fabs(std::sqrt(BETA1) - 2.0) < TOL && std::fabs(BETA2 - 9.0) < TOL) {
    row = 3;
  } else if (std::fabs(BETA2 - 3.0) < TOL && BETA1 < TOL) {
    row = 4;
  } else if (BETA2 > 1.0 && BETA2 + TOL < 3.0 && BETA1 < TOL) {
    row = 5;
  } else if (3.0 + TOL < BETA2 && BETA1 < TOL) {
    row = 6;
  } else if (std::fabs(2.0 * BETA2 - 3.0 * BETA1 - 6.0) < TOL) {
    row = 7;
  } else {
    // The type III line is excluded above and 4 BETA2 - 3 BETA1 >= 4 + BETA1 > 0 after the
    // impossibility test, so the division is defined.
    const double b2p3 = BETA2 + 3.0;
    r.KAPPA = BETA1 * (b2p3 * b2p3) /
              (4.0 * (4.0 * BETA2 - 3.0 * BETA1) * (2.0 * BETA2 - 3.0 * BETA1 - 6.0));
    if (std::fabs(r.KAPPA - 1.0) < TOL) {
      row = 8;
    } else if (r.KAPPA < 0.0) {
      row = 9;
    } else if (1.0 + TOL < r.KAPPA) {
      row = 11;
    } else if (r.KAPPA > 0.0 && r.KAPPA + TOL < 1.0) {
      row = 12;
    }
  }
  r.ITYPE = PTCODE[row - 1];
  r.TYPNAM = PTNAME[row - 1];
  return r;
}

}  // namespace endow
