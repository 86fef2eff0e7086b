// One factor of a region as the simulation draws it, and the drawing itself.
//
// Every variate is drawn by inversion: a uniform deviate u is turned into the standard
// normal deviate z = PPND16(u), or, for a law conditioned on an interval, into
// z = PPND16(Pl + u (Pu - Pl)) with Pl and Pu the probabilities of the interval's ends, and
// z into the factor through its law. One uniform deviate makes one factor value, whatever
// the law; a constant factor uses none of it.
//
// A pool of assessors takes its deviate in two steps: u in [W(j-1), W(j)), W the cumulative
// weights, picks assessor j, and (u - W(j-1)) / w(j), again uniform on (0, 1), draws from
// that assessor's law, so that each assessor keeps the bits its own draw would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "laws/factor_law.h"

namespace endow {

// A SIMFAC made ready to draw from: the ends of its interval on the scale of z and in
// probability. Values of law, not yet multiplied by SCALE.
class FactorDraw {
 public:
  explicit FactorDraw(const SIMFAC& factor);

  bool constant() const { return kind_ == Kind::Constant && parts_.empty() && pool_.empty(); }
  // The value of law for the uniform deviate u, 0 < u < 1; 1 for a constant factor; for a
  // sum of parts, the sum of SCALE times the value of each part, divided by SCALE; for a
  // pool, SCALE times the value of the assessor u picks, divided by the pool's SCALE.
  double draw(double u) const;
  // x[i] = draw(u[i]) for i < n, in loops whose steps the processor can overlap.
  void draw(const double* u, double* x, std::size_t n) const;
  // Whether a draw can be below 0, from the support of the law (and of its interval): a
  // normal law, a lognormal one with a threshold below 0, a reflected one unless its
  // interval starts at 0 or above; for a sum, any part that can be or a part of the other
  // sign than the factor.
  bool may_be_negative() const;

 private:
  void draw_pool(const double* u, double* x, std::size_t n) const;
  enum class Kind { Constant, Normal, Lognormal, Reflected };
  Kind kind_ = Kind::Constant;
  double xmu_ = 0, sigma_ = 0, tau_ = 0;
  // z = sign * PPND16(p0 + u * dp): sign -1 inverts the reflected law, or an interval in the
  // upper half through the upper-tail probabilities, which keep their digits there.
  double p0_ = 0, dp_ = 1, sign_ = 1;
  double zlo_ = 0, zhi_ = 0;    // z is kept in [zlo, zhi] against rounding
  bool truncated_ = false;
  double xlo_ = 0, xhi_ = 0;  // and the value in [XLO, XHI]
  // A sum of parts: each part's draw and its scale over the factor's.
  std::vector<FactorDraw> parts_;
  std::vector<double> part_scale_;
  double scale_ = 1;
  // A pool: each assessor's draw, its scale, its weight, and the cumulative weights, the
  // last one 1.
  std::vector<FactorDraw> pool_;
  std::vector<double> pool_scale_, pool_weight_, cumulative_;
};

}  // namespace endow
