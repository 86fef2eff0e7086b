// Drawing a factor by inversion of its law, conditioned on its truncation interval when it
// has one. The interval is carried to the scale of z exactly as the truncated moments take
// it: for X = TAU + exp(XMU + SIGMA z) the ends are (ln(XLO - TAU) - XMU) / SIGMA, or no
// lower end when XLO <= TAU, and (ln(XHI - TAU) - XMU) / SIGMA; the reflected law
// X = TAU - exp(XMU + SIGMA z) takes them from the mirrored interval [TAU - XHI, TAU - XLO].
// An interval that holds no probability leaves the law untruncated, as the moments do.
#include "simulation/draw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation/fixed_math.h"
#include "simulation/loops.h"
#include "simulation/normal.h"

namespace endow {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// z of the point Y = exp(XMU + SIGMA z), Y > 0; -infinity for Y <= 0.
double z_of(double Y, double XMU, double SIGMA) {
  if (!(Y > 0.0)) return -kInf;
  return (std::log(Y) - XMU) / SIGMA;
}

}  // namespace

FactorDraw::FactorDraw(const SIMFAC& factor) {
  if (!factor.ASSESSORS.empty()) {
    scale_ = factor.SCALE;
    for (const SIMFAC& a : factor.ASSESSORS) {
      pool_.emplace_back(a);
      pool_scale_.push_back(a.SCALE);
    }
    // The weights are normalised; one missing, negative, infinite or not a number picks
    // nothing, and without any weight that picks, the assessors are picked alike.
    const std::size_t n = factor.ASSESSORS.size();
    std::vector<double> w(n, 0.0);
    std::size_t last = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (j < factor.WEIGHTS.size() && factor.WEIGHTS[j] > 0.0 && std::isfinite(factor.WEIGHTS[j])) {
        w[j] = factor.WEIGHTS[j];
      }
      if (w[j] > 0.0) last = j;
    }
    if (last == n) {
      std::fill(w.begin(), w.end(), 1.0 / static_cast<double>(n));
      last = n - 1;
    }
    double W = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      W = W + w[j];
      // The last assessor that picks ends the pool at 1 whatever the rounding of the sum.
      cumulative_.push_back(j >= last ? 1.0 : std::min(W, 1.0));
    }
    pool_weight_ = std::move(w);
    return;
  }
  if (!factor.PARTS.empty()) {
    scale_ = factor.SCALE;
    for (const SIMFAC& part : factor.PARTS) {
      parts_.emplace_back(part);
      part_scale_.push_back(part.SCALE);
    }
    return;
  }
  const LAW& law = factor.law;
  xmu_ = law.XMU;
  sigma_ = law.SIGMA;
  tau_ = law.TAU;
  switch (law.LTYPE) {
    case 0: kind_ = Kind::Normal; break;
    case 1: kind_ = Kind::Lognormal; break;
    case -1: kind_ = Kind::Reflected; break;
    default: kind_ = Kind::Constant; return;
  }
  // The draw is the quantile function of the law: increasing in u. The reflected law
  // falls as z rises, so there z must fall as u rises.
  const bool falling = kind_ == Kind::Reflected;
  zlo_ = -kInf;
  zhi_ = kInf;
  sign_ = falling ? -1.0 : 1.0;  // z = -PPND16(u) = PPND16(1 - u) without rounding 1 - u
  // A normal law is never truncated.
  if (factor.ITRC != 1 || kind_ == Kind::Normal) return;

  double zl, zu;
  if (kind_ == Kind::Lognormal) {
    zl = factor.XLO <= tau_ ? -kInf : z_of(factor.XLO - tau_, xmu_, sigma_);
    zu = z_of(factor.XHI - tau_, xmu_, sigma_);
  } else {
    zl = z_of(tau_ - factor.XHI, xmu_, sigma_);
    zu = z_of(tau_ - factor.XLO, xmu_, sigma_);
  }
  if (!(zl < zu)) return;  // no interval: untruncated
  // Probabilities of the ends: below z for an interval reaching into the lower half, above z
  // (Phi(-z), inverted as z = -PPND16) for one in the upper half, where they keep their
  // digits. p runs from the end where u = 0 is to go.
  double pl, pu, sign;
  if (zl >= 0.0) {
    pl = PHIERF(-zl);
    pu = PHIERF(-zu);
    sign = -1.0;
  } else {
    pl = PHIERF(zl);
    pu = PHIERF(zu);
    sign = 1.0;
  }
  if (!(std::fabs(pu - pl) > 0.0)) return;  // no probability in double precision: untruncated
  // With sign +1, p = pl gives z = zl; with sign -1, p = pl gives z = zl as well.
  const bool from_low = !falling;
  p0_ = from_low ? pl : pu;
  dp_ = from_low ? pu - pl : pl - pu;
  sign_ = sign;
  zlo_ = zl;
  zhi_ = zu;
  truncated_ = true;
  xlo_ = factor.XLO;
  xhi_ = factor.XHI;
}

bool FactorDraw::may_be_negative() const {
  if (!parts_.empty()) {
    for (std::size_t c = 0; c < parts_.size(); ++c) {
      if (parts_[c].may_be_negative() || !(part_scale_[c] / scale_ >= 0.0)) return true;
    }
    return false;
  }
  switch (kind_) {
    case Kind::Constant: return false;
    case Kind::Normal: return true;
    // TAU + e, e > 0, kept at XLO or above when truncated.
    case Kind::Lognormal: return !((truncated_ ? std::max(xlo_, tau_) : tau_) >= 0.0);
    case Kind::Reflected: return !truncated_ || !(xlo_ >= 0.0);
  }
  return true;
}

double FactorDraw::draw(double u) const {
  double x;
  draw(&u, &x, 1);
  return x;
}

void FactorDraw::draw(const double* u, double* x, std::size_t n) const {
  if (!pool_.empty()) {
    draw_pool(u, x, n);
    return;
  }
  if (!parts_.empty()) {
    // The parts are fully dependent: each takes the same deviate, and their values add.
    std::fill(x, x + n, 0.0);
    std::vector<double> y(n);
    for (std::size_t c = 0; c < parts_.size(); ++c) {
      parts_[c].draw(u, y.data(), n);
      for (std::size_t i = 0; i < n; ++i) x[i] = x[i] + part_scale_[c] * y[i];
    }
    for (std::size_t i = 0; i < n; ++i) x[i] = x[i] / scale_;
    return;
  }
  if (kind_ == Kind::Constant) {
    std::fill(x, x + n, 1.0);
    return;
  }
  // z = PPND16(p0 + u dp), then x in vector loops, the exponential among them.
  PPND16(u, p0_, dp_, x, n);
  loops::affine(x, sign_, zlo_, zhi_, xmu_, sigma_, n);
  if (kind_ == Kind::Normal) return;
  exp_fixed(x, x, n);
  const double s = kind_ == Kind::Lognormal ? 1.0 : -1.0;
  loops::shifted_values(x, tau_, s, truncated_, xlo_, xhi_, n);
}

// The trials of the block are sorted by the assessor their deviate picks; each assessor
// draws its own trials in one call, at their deviates rescaled to (0, 1), and the values go
// back to their trials.
void FactorDraw::draw_pool(const double* u, double* x, std::size_t n) const {
  // The rescaled deviate stays inside (0, 1) against rounding.
  constexpr double kLow = 0x1p-54, kHigh = 1.0 - 0x1p-53;
  std::vector<std::size_t> pick(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = 0;
    while (j + 1 < cumulative_.size() && !(u[i] < cumulative_[j])) ++j;
    pick[i] = j;
  }
  std::vector<double> v, y;
  std::vector<std::size_t> at;
  for (std::size_t j = 0; j < pool_.size(); ++j) {
    const double from = j == 0 ? 0.0 : cumulative_[j - 1];
    const double width = pool_weight_[j];
    v.clear();
    at.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (pick[i] != j) continue;
      at.push_back(i);
      v.push_back(std::min(std::max((u[i] - from) / width, kLow), kHigh));
    }
    if (at.empty()) continue;
    y.resize(at.size());
    pool_[j].draw(v.data(), y.data(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) x[at[i]] = (pool_scale_[j] * y[i]) / scale_;
  }
}

}  // namespace endow
