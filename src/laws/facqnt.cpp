// Bisection throughout: the bracket halves until its midpoint is one of its ends or 200
// halvings have been made.
#include "laws/facqnt.h"

#include <algorithm>
#include <cmath>

#include "laws/cdf.h"
#include "laws/trnqnt.h"

namespace endow {

namespace {

constexpr int kHalvings = 200;

// The smallest point of [lo, hi] (to the resolution of the search) where the rising
// function F reaches P: hi when it reaches it nowhere below hi.
template <class F>
double bisect(double lo, double hi, double P, const F& at) {
  for (int i = 0; i < kHalvings; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    if (at(mid) >= P) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

}  // namespace

std::vector<double> FACWTS(const SIMFAC& pool) {
  const std::size_t n = pool.ASSESSORS.size();
  std::vector<double> w(n, 0.0);
  double largest = 0.0;
  for (std::size_t j = 0; j < n && j < pool.WEIGHTS.size(); ++j) {
    const double v = pool.WEIGHTS[j];
    if (v > 0.0 && std::isfinite(v)) w[j] = v;
    largest = std::max(largest, w[j]);
  }
  if (!(largest > 0.0)) {
    std::fill(w.begin(), w.end(), n > 0 ? 1.0 / static_cast<double>(n) : 0.0);
    return w;
  }
  // Over the largest first, so that the sum cannot overflow.
  double sum = 0.0;
  for (double& v : w) {
    v = v / largest;
    sum += v;
  }
  for (double& v : w) v = v / sum;
  return w;
}

double FACCDF(const SIMFAC& factor, double X) {
  if (!factor.ASSESSORS.empty()) {
    const std::vector<double> w = FACWTS(factor);
    double F = 0.0;
    for (std::size_t j = 0; j < w.size(); ++j) F += w[j] * FACCDF(factor.ASSESSORS[j], X);
    return std::min(F, 1.0);
  }
  if (!factor.PARTS.empty()) {
    const auto sum = [&](double u) {
      double S = 0.0;
      for (const SIMFAC& part : factor.PARTS) S += FACQNT(part, u);
      return S;
    };
    // The largest u with S(u) <= X: where S(u) > X first begins.
    const auto above = [&](double u) { return sum(u) > X ? 1.0 : 0.0; };
    if (!(above(0.0) == 0.0)) return 0.0;
    if (above(1.0) == 0.0) return 1.0;
    return bisect(0.0, 1.0, 1.0, above);
  }
  if (factor.law.LTYPE < -1 || factor.law.LTYPE > 1) return X >= factor.SCALE ? 1.0 : 0.0;
  return TRNCDF(factor.law, factor.ITRC == 1, factor.XLO, factor.XHI, X / factor.SCALE);
}

double FACQNT(const SIMFAC& factor, double P) {
  if (!factor.ASSESSORS.empty()) {
    double lo = 0.0, hi = 0.0;
    for (std::size_t j = 0; j < factor.ASSESSORS.size(); ++j) {
      const double q = FACQNT(factor.ASSESSORS[j], P);
      lo = j == 0 ? q : std::min(lo, q);
      hi = j == 0 ? q : std::max(hi, q);
    }
    const auto pool = [&](double X) { return FACCDF(factor, X); };
    if (!(lo < hi) || pool(lo) >= P) return lo;
    // Just below lo the pool is below P; it reaches P at hi at the latest.
    return bisect(lo, hi, P, pool);
  }
  if (!factor.PARTS.empty()) {
    double S = 0.0;
    for (const SIMFAC& part : factor.PARTS) S += FACQNT(part, P);
    return S;
  }
  if (factor.law.LTYPE < -1 || factor.law.LTYPE > 1) return factor.SCALE;
  return factor.SCALE * TRNQNT(factor.law, factor.ITRC == 1, factor.XLO, factor.XHI, P);
}

}  // namespace endow
