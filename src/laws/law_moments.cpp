// Moments of normal and three-parameter lognormal laws.
//
// Untruncated lognormal: with W = exp(XMU + SIGMA^2/2) and V = exp(SIGMA^2) - 1 the
// variance is W^2 V, the skewness (V + 3) sqrt(V) and the kurtosis
// V^4 + 6V^3 + 15V^2 + 16V + 3.
// Truncated lognormal: the raw moments of exp(SIGMA*Z) on [ZL, ZU] are
// (Phi(ZU - k SIGMA) - Phi(ZL - k SIGMA)) exp((k SIGMA)^2 / 2) / PROB; they are turned into
// central moments and scaled by exp(XMU) with the product rule.
#include "laws/law_moments.h"

#include <cmath>

#include "laws/cdf.h"
#include "laws/normal.h"

namespace endow {

MOMENTS LAWMOM(const LAW& law) {
  MOMENTS m;
  if (law.LTYPE == 0) {
    m.MEAN = law.XMU;
    m.VAR = law.SIGMA * law.SIGMA;
    m.MU3 = 0.0;
    m.MU4 = 3.0 * (m.VAR * m.VAR);
    return m;
  }
  const double s = static_cast<double>(law.LTYPE);
  const double sig2 = law.SIGMA * law.SIGMA;
  const double W = std::exp(law.XMU + sig2 / 2.0);
  const double V = std::exp(sig2) - 1.0;
  const double V3 = std::pow(V, 3.0);
  const double V4 = std::pow(V, 4.0);
  m.MEAN = s * W + law.TAU;
  m.VAR = (W * W) * V;
  m.MU3 = s * ((W * W) * W) * (3.0 * (V * V) + V3);
  m.MU4 = (15.0 * (V * V) + 6.0 * V3 + V4 + 16.0 * V + 3.0) * m.VAR * m.VAR;
  return m;
}

Truncated L3TMOM(double XMU, double SIGMA, double TAU, double XLO, double XHI) {
  // Nothing to condition on: keep the law as it is rather than divide by a zero probability.
  const Truncated untruncated{LAWMOM(LAW{1, XMU, SIGMA, TAU}), 0.0};
  if (XHI <= TAU) return untruncated;

  // CNORM is exactly 0 at -10 and below, so ZL = -10 cuts nothing.
  const double ZL = XLO <= TAU ? -10.0 : (std::log(XLO - TAU) - XMU) / SIGMA;
  const double ZU = (std::log(XHI - TAU) - XMU) / SIGMA;
  const double PROB = CNORM(ZU) - CNORM(ZL);
  if (PROB <= 0.0) return untruncated;

  double mk[4];
  for (int k = 1; k <= 4; ++k) {
    const double ks = static_cast<double>(k) * SIGMA;
    mk[k - 1] = (CNORM(ZU - ks) - CNORM(ZL - ks)) * std::exp(0.5 * (ks * ks)) / PROB;
  }
  const double m1 = mk[0], m2 = mk[1], m3 = mk[2], m4 = mk[3];
  const double c2 = m2 - m1 * m1;
  const double c3 = m3 - 3.0 * m1 * m2 + 2.0 * std::pow(m1, 3.0);
  const double c4 = (6.0 * m1 * m2 - 4.0 * m3) * m1 - 3.0 * std::pow(m1, 4.0) + m4;
  // Scale W by exp(XMU); the shift by TAU moves only the mean.
  const MOMENTS w{m1, c2, c3, c4};
  Truncated t{PRODMO(MOMENTS{std::exp(XMU), 0.0, 0.0, 0.0}, w), PROB};
  t.M.MEAN = TAU + t.M.MEAN;
  return t;
}

Truncated TRNMOM(const LAW& law, double XLO, double XHI) {
  if (law.LTYPE < 0) {
    Truncated t = L3TMOM(law.XMU, law.SIGMA, -law.TAU, -XHI, -XLO);
    t.M.MEAN = -t.M.MEAN;
    t.M.MU3 = -t.M.MU3;
    return t;
  }
  if (law.LTYPE == 0) return Truncated{LAWMOM(law), 1.0};
  return L3TMOM(law.XMU, law.SIGMA, law.TAU, XLO, XHI);
}

Interval truncation_interval(const LAW& law, double X2, double CEILING) {
  const double XLO = (law.LTYPE >= 1 && law.TAU > 0) ? law.TAU : 0.0;
  const double q = LAWQNT(law, 0.995);
  const double upper = q < X2 ? X2 : q;
  return Interval{XLO, upper < CEILING ? upper : CEILING};
}

}  // namespace endow
