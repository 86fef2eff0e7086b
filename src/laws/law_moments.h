// Moments of a fitted law, untruncated or conditioned on an interval.
#pragma once

#include "laws/law.h"
#include "moments/moments.h"

namespace endow {

// Mean and central moments of a law of LTYPE 0, 1 or -1.
MOMENTS LAWMOM(const LAW& law);

// Moments of a law conditioned on XLO < X < XHI, and the probability PROB of that interval
// under the untruncated law.
struct Truncated {
  MOMENTS M;
  double PROB;
};

// The interval factor entry truncates a lognormal law to, in the law's units: from its
// threshold TAU when that is positive (else 0) to the larger of its 99.5 % point and the
// upper point X2, but not beyond CEILING.
struct Interval {
  double XLO, XHI;
};
Interval truncation_interval(const LAW& law, double X2, double CEILING);

// A lognormal law (LTYPE 1 or -1) truncated to [XLO, XHI]; a normal law is returned
// untruncated with PROB 1.
Truncated TRNMOM(const LAW& law, double XLO, double XHI);

// The lognormal law TAU + exp(XMU + SIGMA * Z) truncated to [XLO, XHI]. When XHI <= TAU or
// the interval holds no probability, the untruncated moments are returned with PROB 0.
Truncated L3TMOM(double XMU, double SIGMA, double TAU, double XLO, double XHI);

}  // namespace endow
