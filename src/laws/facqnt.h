// Distribution function and quantiles of a factor as its entry left it (laws/factor_law.h),
// in the factor's own units: one fitted law, truncated or not; a constant; a sum of fully
// dependent parts; or the weighted linear pool of several assessors' laws.
#pragma once

#include <vector>

#include "laws/factor_law.h"

namespace endow {

// Probability that the factor is at most X.
//  - A law: TRNCDF at X / SCALE; a constant SCALE: 0 below it, 1 from it on.
//  - A sum of parts, all taken at one probability u: the sum S(u) of the parts' quantiles
//    rises with u, so the probability is the largest u with S(u) <= X, found by bisection
//    on u.
//  - A pool: sum_j w_j F_j(X), the weights as FACWTS gives them.
double FACCDF(const SIMFAC& factor, double X);

// The smallest X (to the resolution of the search) with FACCDF(factor, X) >= P, 0 < P < 1.
//  - A law: SCALE times TRNQNT; a constant: SCALE; a sum of parts: the sum of the parts'
//    quantiles at P.
//  - A pool: sum_j w_j F_j(X) = P solved by bisection on X. The pool lies at or below P
//    wherever every assessor does and at or above it wherever every assessor does, so the
//    root lies between the smallest and the largest of the assessors' quantiles at P, the
//    bracket the bisection starts from.
double FACQNT(const SIMFAC& factor, double P);

// The weights of a pool as the draw and the distribution function take them: WEIGHTS[j]
// over their sum, a weight that is missing, not finite or not positive taken as 0, and all
// alike when none is positive.
std::vector<double> FACWTS(const SIMFAC& pool);

}  // namespace endow
