// The linear pool of laws. Raw moments of a mixture are the weighted sums of the raw
// moments of its components, about any origin. Taken about the pooled mean m itself, they
// are already its central moments: with d_i = m_i - m, the k-th moment of component i about
// m is
//     E(X_i - m)^2 = v_i + d_i^2
//     E(X_i - m)^3 = t_i + 3 d_i v_i + d_i^3
//     E(X_i - m)^4 = q_i + 4 d_i t_i + 6 d_i^2 v_i + d_i^4,
// and the pool's central moments are their weighted sums. Moments about the origin and the
// usual conversion back would subtract terms of order m^4 and lose every digit for laws
// that are tight about a large mean (a tonnage of 10^5 with a few per cent of spread).
#include "moments/pool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace endow {

MOMENTS POOLMO(std::span<const double> W, std::span<const MOMENTS> M) {
  if (M.empty() || W.size() != M.size()) {
    throw std::invalid_argument("POOLMO: one weight for each of one or more laws");
  }
  if (M.size() == 1) return M[0];

  // Weights over their sum; a sum that overflows is formed from the weights over the largest.
  std::vector<double> p(W.begin(), W.end());
  double sum = 0.0;
  for (const double w : p) sum += w;
  if (std::isinf(sum)) {
    const double largest = *std::max_element(p.begin(), p.end());
    sum = 0.0;
    for (double& w : p) {
      w = w / largest;
      sum += w;
    }
  }
  for (double& w : p) w = w / sum;

  MOMENTS z;
  for (std::size_t i = 0; i < M.size(); ++i) z.MEAN += p[i] * M[i].MEAN;
  for (std::size_t i = 0; i < M.size(); ++i) {
    const double v = M[i].VAR, t = M[i].MU3, q = M[i].MU4;
    const double d = M[i].MEAN - z.MEAN;
    const double d2 = d * d;
    z.VAR += p[i] * (v + d2);
    z.MU3 += p[i] * (t + 3.0 * d * v + d2 * d);
    z.MU4 += p[i] * (q + 4.0 * d * t + 6.0 * d2 * v + d2 * d2);
  }
  return z;
}

}  // namespace endow
