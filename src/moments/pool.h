// Moments of the weighted linear pool of several laws of one quantity: the mixture that
// draws from law i with probability w_i / sum w. Used to combine the judgements of several
// assessors of one factor into one set of moments.
#pragma once

#include <span>

#include "moments/moments.h"

namespace endow {

// Mean and central moments of the mixture of the laws with moments M[i], weighted by W[i]
// (normalised here; weights >= 0 with a positive sum). A single law is returned as it is,
// whatever its weight. Throws std::invalid_argument when there is no law or the two lists
// differ in length.
MOMENTS POOLMO(std::span<const double> W, std::span<const MOMENTS> M);

}  // namespace endow
