// Three-point fit of a normal or three-parameter lognormal law.
//
// For X = TAU + exp(XMU + s*Z) the relative position of the mode between the two
// percentiles, R(s) = (exp(-s^2) - exp(C1*s)) / (exp(C2*s) - exp(C1*s)), depends on s
// alone. It falls from |C1|/(C2 + |C1|) at s = 0 to a minimum below 0; the end of the
// falling branch is bracketed by a step-halving search, and R(s) = RMODE is solved on it
// by a clamped Newton iteration.
#include "laws/fit.h"

#include <algorithm>
#include <cmath>

namespace endow {

namespace {
constexpr double kNormalTolerance = 0.0023;
constexpr double kSearchStep = 1.0;
constexpr int32_t kSearchTrials = 200;
constexpr double kSearchTolerance = 0.0001;
// 0.999 held in single precision, widened to double.
constexpr double kBoundShrink = 0.9990000128746033;
constexpr double kNewtonStart = 0.5;
constexpr double kNewtonTolerance = 1e-7;
constexpr int32_t kNewtonEvaluations = 100;
constexpr double kLowestSigma = 0.001;

// The parts of R(s) = d1/d2 and their derivatives f1, f2.
struct Ratio {
  double e0, e1, e2, d1, d2;
};

Ratio ratio_at(double s, double C1, double C2) {
  Ratio r;
  r.e0 = std::exp(-s * s);
  r.e1 = std::exp(C1 * s);
  r.e2 = std::exp(C2 * s);
  r.d1 = r.e0 - r.e1;
  r.d2 = r.e2 - r.e1;
  return r;
}

double f1_at(double s, double C1, const Ratio& r) { return -2.0 * s * r.e0 - C1 * r.e1; }
double f2_at(double C1, double C2, const Ratio& r) { return C2 * r.e2 - C1 * r.e1; }
}  // namespace

L3Fit L3MODE(double X1, double MODE, double X2, double C1, double C2) {
  L3Fit fit{0.0, 0.0, 0.0, 2, 0};
  if (!(C1 < 0.0) || !(C2 > 0.0) || !(X2 > MODE) || !(X1 < X2)) return fit;

  // Bound search: the largest s on the falling branch of R, to a relative tolerance.
  double A = std::fabs(C1);
  double step = kSearchStep;
  const double R1 = std::fabs(C1) / (C2 + std::fabs(C1));
  double s = A;
  for (int32_t trials = 0; trials < kSearchTrials;) {
    ++trials;
    s = A + step;
    const Ratio r = ratio_at(s, C1, C2);
    const double G = f1_at(s, C1, r) * r.d2 - r.d1 * f2_at(C1, C2, r);
    if (G > 0.0) {
      step = step / 2.0;
    } else {
      A = s;
      if (std::fabs(G) <= kSearchTolerance * std::fabs(r.d1 * r.d2)) break;
    }
  }
  const double S2 = kBoundShrink * s;
  const Ratio b = ratio_at(S2, C1, C2);
  const double R2 = (b.e0 - b.e1) / (b.e2 - b.e1);

  const double RMODE = (MODE - X1) / (X2 - X1);
  if (RMODE >= R1 || RMODE < R2) return fit;

  // Newton iteration for R(s) = RMODE on [kLowestSigma, S2].
  s = kNewtonStart * S2;
  int32_t istat = 1;
  int32_t evaluations = 0;
  Ratio r;
  for (;;) {
    ++evaluations;
    r = ratio_at(s, C1, C2);
    const double delta = r.d1 / r.d2 - RMODE;
    if (std::fabs(delta) < kNewtonTolerance) {
      istat = 0;
      break;
    }
    if (evaluations >= kNewtonEvaluations) break;
    const double slope = (f1_at(s, C1, r) * r.d2 - r.d1 * f2_at(C1, C2, r)) / (r.d2 * r.d2);
    s = s - delta / slope;
    s = std::max(kLowestSigma, std::min(s, S2));
  }

  fit.SIGMA = s;
  fit.XMU = std::log((X2 - MODE) / (r.e2 - r.e0));
  fit.TAU = X1 - std::exp(C1 * s + fit.XMU);
  fit.ISTAT = istat;
  fit.NEVAL = evaluations;
  return fit;
}

LAW FITLAW(double X1, double MODE, double X2, double C1, double C2) {
  LAW law;
  const double D = std::fabs((X1 - MODE) * C2 - (X2 - MODE) * C1);
  if (D <= kNormalTolerance * (X2 - X1)) {
    law.LTYPE = 0;
    law.XMU = MODE;
    law.SIGMA = ((X1 - MODE) / C1 + (X2 - MODE) / C2) / 2.0;
    law.TAU = 0.0;
    return law;
  }

  const L3Fit direct = L3MODE(X1, MODE, X2, C1, C2);
  if (direct.ISTAT == 0 || direct.ISTAT == 1) {
    law.LTYPE = 1;
    law.XMU = direct.XMU;
    law.SIGMA = direct.SIGMA;
    law.TAU = direct.TAU;
    return law;
  }

  // The mirror image -X has lower point -X2 at deviate -C2 and upper point -X1 at -C1.
  const L3Fit mirror = L3MODE(-X2, -MODE, -X1, -C2, -C1);
  if (mirror.ISTAT == 0 || mirror.ISTAT == 1) {
    law.LTYPE = -1;
    law.XMU = mirror.XMU;
    law.SIGMA = mirror.SIGMA;
    law.TAU = -mirror.TAU;
    return law;
  }

  return LAW{2, 0.0, 0.0, 0.0};
}

}  // namespace endow
