// Moments of a region's endowment from its factor moments.
//
// The conditional endowment U = A * F * T * G / 100 is the product of four independent
// factors; the unconditional endowment is U with the probability of occurrence PO and
// 0 otherwise.
#pragma once

#include <array>

#include "moments/moments.h"

namespace endow {

struct EndowmentMoments {
  MOMENTS UMOM;  // conditional endowment U
  Shape USHAPE;  // SHAPE(UMOM)
  MOMENTS EMOM;  // unconditional endowment
  Shape ESHAPE;  // SHAPE(EMOM)
};

// NMOM and SCALE of the factors A, F, T and G in this order: NMOM[k] are the moments of
// factor k divided by SCALE[k]. The normalised factors are multiplied first (starting with
// A times 0.01) and the product of the scales is applied once at the end.
EndowmentMoments ENDMOM(const std::array<MOMENTS, 4>& NMOM, const std::array<double, 4>& SCALE,
                        double PO);

// Unconditional probability of not exceeding a level that U does not exceed with
// probability P: P * PO + (1 - PO).
double QUNC(double P, double PO);

}  // namespace endow
