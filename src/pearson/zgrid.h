// Abscissa grid about the mode: points densest at the mode, spacing growing geometrically
// toward the ends of the support, by a ratio 1 + 0.032 exp(-1.732868 sqrt(BETA1)) that tends
// to even spacing as the curve becomes more skewed.
#pragma once

#include <cstdint>
#include <span>

namespace endow {

// Places NY points with geometrically growing spacing going away from YS (not itself a
// point): the point next to YS lies STEP away, each further spacing is RY times the one
// before, and the farthest point falls on YE. YOUT is written in ascending order of value
// whichever side of YS the end lies on. Nothing is written for NY < 2, for NY > 201 (the
// partial sums are kept in 200 places) or when YOUT holds fewer than NY values.
void GEOSPC(std::span<double> YOUT, int32_t NY, double YS, double YE, double RY);

// Lays NPT ascending points from ZLO to ZHI about ZMODE. With the mode strictly inside,
// an even NPT is raised by one and the mode is the middle point; with the mode at or beyond
// an end, the grid grows from that end. Nothing is written (and NPT is unchanged) for
// NPT < 1 or when the grid would not fit in ZG or would need more than 201 points per
// GEOSPC call.
void ZGRID(double ZLO, double ZMODE, double ZHI, std::span<double> ZG, int32_t& NPT,
           double BETA1);

}  // namespace endow
