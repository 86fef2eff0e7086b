// Moment algebra: a quantity carried as its mean and its second, third and fourth central
// moments, with the rules for products of independent quantities, for a quantity that
// occurs only with a probability, and for sums of fully dependent quantities.
//
// Every routine is a pure function. Integer powers are formed by repeated multiplication
// and real powers with std::pow, in the operation order the printed digits depend on.
#pragma once

namespace endow {

// Mean, variance and third and fourth central moments. A known constant c is (c, 0, 0, 0).
struct MOMENTS {
  double MEAN = 0, VAR = 0, MU3 = 0, MU4 = 0;
};

// Coefficient of variation, skewness mu3/sigma^3 and kurtosis mu4/sigma^4 (3 for a normal law).
struct Shape {
  double CVAR = 0, SKEW = 0, KURT = 0;
};

// Shape statistics of x. CVAR needs a positive variance and a positive mean; SKEW and KURT
// a positive variance; each is 0 otherwise.
Shape SHAPE(const MOMENTS& x);

// Moments of the product of two independent quantities, each formed from central moments
// only (no raw moments, which cancel for tight factors). PRODMO(x, (c, 0, 0, 0)) scales x
// by c.
MOMENTS PRODMO(const MOMENTS& x, const MOMENTS& y);

// Moments of a quantity that equals x with probability P and 0 otherwise.
MOMENTS UNCMO(const MOMENTS& x, double P);

// Moments of the sum of two fully dependent quantities: the means, the standard deviations,
// the signed cube roots of the third moments and the fourth roots of the fourth moments add.
MOMENTS SUMMO(const MOMENTS& x, const MOMENTS& y);

}  // namespace endow
