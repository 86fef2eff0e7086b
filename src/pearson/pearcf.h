// Pearson curve of a quantity in standardized form z = (x - mean)/SD. Its density f solves
//   d(ln f)/dz = -(z + B1) / (B0 + B1 z + B2 z^2),
// with B0, B1, B2 from BETA1 and BETA2; the mode is at z = -B1. PEARCF classifies the
// moments, computes the coefficients and the support [ZLO, ZHI] (the roots of the
// denominator pulled slightly toward the mean, within +-10 SD) and returns the curve as the
// numerator EN(z) = CN0 + CN1 z and denominator ED(z) = CD0 + CD1 z + CD2 z^2 of the
// right-hand side, -EN/ED, with a common factor (z + B1) cancelled when ED vanishes at the
// mode. PEARDE evaluates EN and ED.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace endow {

struct PearsonCurve {
  double CN0 = 0;
  double CN1 = 0;
  double CD0 = 0;
  double CD1 = 0;
  double CD2 = 0;
};

struct PearsonFit {
  double ZLO = 0;  // standardized support; meaningful only when CURVE is set
  double ZHI = 0;
  double BETA1 = 0;
  double BETA2 = 0;
  double DENOM = 0;
  double KAPPA = 0;
  double B0 = 0;  // coefficients of the differential equation (0 when DENOM is exactly 0)
  double B1 = 0;
  double B2 = 0;
  int32_t ITYPE = 0;  // type code; <= 0 means no curve
  std::string_view TYPNAM = "          ";
  // Set only for ITYPE > 0 with DENOM not exactly 0; nothing else may be integrated.
  std::optional<PearsonCurve> CURVE;
};

// Requires XV > 0 and X4 > 0 (the caller checks).
PearsonFit PEARCF(double XV, double X3, double X4);

// EN = Z CN1 + CN0, ED = (Z CD2 + CD1) Z + CD0. Defined here so that the quadrature, which
// evaluates it 900 times per tabulation, inlines it: an out-of-line call would make every
// floating-point value live across it go through memory.
inline void PEARDE(const PearsonCurve& C, double Z, double& EN, double& ED) {
  EN = Z * C.CN1 + C.CN0;
  ED = (Z * C.CD2 + C.CD1) * Z + C.CD0;
}

}  // namespace endow
