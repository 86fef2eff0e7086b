// One grid interval of the tabulated Pearson curve by nested Gauss-Legendre quadrature.
// The density is carried from ZA to the outer nodes and on to ZB by integrating
// d(ln f)/dz = -EN/ED (an n-point rule on each sub-interval between consecutive points),
// and the probability over [ZA, ZB] is the outer n-point rule on the node densities.
// ZB may lie below ZA; the half-width is then negative and PB < PA.
#pragma once

#include <cstdint>
#include <span>

#include "pearson/pearcf.h"

namespace endow {

constexpr int32_t NGLMIN = 1;
constexpr int32_t NGLMAX = 5;

// Density DB and cumulative probability PB at ZB from DA and PA at ZA, with the rule of
// order NORD (values below 1 act as 1, above 5 as 5).
void GLSTEP(const PearsonCurve& C, double ZA, double DA, double PA, double ZB, double& DB,
            double& PB, int32_t NORD);

// GLSTEP over consecutive grid intervals, from index FROM (0-based; its DG and PG are
// given) to index TO, upward or downward: writes DG and PG at every index after FROM up to
// and including TO, each exactly as the GLSTEP of its interval from the previous index
// gives it. Nothing is written when FROM equals TO or either lies outside ZG, DG or PG.
void GLSWEEP(const PearsonCurve& C, std::span<const double> ZG, std::span<double> DG,
             std::span<double> PG, int32_t FROM, int32_t TO, int32_t NORD);

}  // namespace endow
