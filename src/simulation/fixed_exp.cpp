// exp by Cody and Waite's argument reduction and a rational form of exp on the reduced
// interval (W. J. Cody and W. Waite, Software Manual for the Elementary Functions, 1980;
// the coefficients P1..P5 are those of the freely distributable libm of 1993, a Remez fit
// of R(r^2) = r (exp(r) + 1) / (exp(r) - 1) on [0, 0.347^2] with error below 2^-59):
//   k = nearest integer to x / ln 2,  hi = x - k ln2_hi (exact),  lo = k ln2_lo,
//   r = hi - lo,  c = r - r^2 (P1 + r^2 (P2 + r^2 (P3 + r^2 (P4 + r^2 P5)))),
//   exp(r) = 1 - ((lo - r c / (2 - c)) - hi),  exp(x) = 2^k exp(r).
// 2^k is applied as 2^(floor(k/2)) 2^(k - floor(k/2)): the first product is exact, so a
// result in the subnormal range or beyond the largest double is rounded once.
// The same operations run on every target, one vector of lanes at a time, and the last
// elements one lane at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simulation/fixed_exp.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "simulation/fixed_math.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace endow {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V = hn::Vec<D>>
V Exp(D d, V x) {
  const hn::RebindToUnsigned<D> du;
  const V ln2_hi = hn::Set(d, 6.93147180369123816490e-01);
  const V ln2_lo = hn::Set(d, 1.90821492927058770002e-10);
  const V inv_ln2 = hn::Set(d, 1.44269504088896338700e+00);
  const V P1 = hn::Set(d, 1.66666666666666019037e-01);
  const V P2 = hn::Set(d, -2.77777777770155933842e-03);
  const V P3 = hn::Set(d, 6.61375632143793436117e-05);
  const V P4 = hn::Set(d, -1.65339022054652515390e-06);
  const V P5 = hn::Set(d, 4.13813679705723846039e-08);
  const V one = hn::Set(d, 1.0), two = hn::Set(d, 2.0);
  // Beyond +-1000 the result is 0 or +inf already; the bound keeps k and the exponent
  // fields below in range. A NaN fails both comparisons and is put back at the end.
  const V bound = hn::Set(d, 1000.0);
  V a = hn::IfThenElse(hn::Gt(x, bound), bound, x);
  a = hn::IfThenElse(hn::Lt(a, hn::Neg(bound)), hn::Neg(bound), a);
  // Round to the nearest integer, ties to even, by the addition of 1.5 2^52: the sum is
  // 1.5 2^52 + k exactly, and its bits less those of 1.5 2^52 are k as an integer.
  const V shifter = hn::Set(d, 6755399441055744.0);
  constexpr std::uint64_t kShifterBits = 0x4338000000000000;  // 1.5 2^52
  const V big = hn::Add(hn::Mul(a, inv_ln2), shifter);
  const V kd = hn::Sub(big, shifter);
  const V hi = hn::Sub(a, hn::Mul(kd, ln2_hi));
  const V lo = hn::Mul(kd, ln2_lo);
  const V r = hn::Sub(hi, lo);
  const V t = hn::Mul(r, r);
  const V p45 = hn::Add(P4, hn::Mul(t, P5));
  const V p = hn::Add(P1, hn::Mul(t, hn::Add(P2, hn::Mul(t, hn::Add(P3, hn::Mul(t, p45))))));
  const V c = hn::Sub(r, hn::Mul(t, p));
  const V y = hn::Sub(one, hn::Sub(hn::Sub(lo, hn::Div(hn::Mul(r, c), hn::Sub(two, c))), hi));
  // The biased exponents e1 = floor(k/2) + 1023 and e2 = k - floor(k/2) + 1023 from
  // kb = k + 2048 > 0 by unsigned operations only: e1 = kb/2 - 1, e2 = kb - 2 - e1.
  const auto kb = hn::Sub(hn::BitCast(du, big), hn::Set(du, kShifterBits - 2048));
  const auto e1 = hn::Sub(hn::ShiftRight<1>(kb), hn::Set(du, 1));
  const auto e2 = hn::Sub(hn::Sub(kb, hn::Set(du, 2)), e1);
  const V s1 = hn::BitCast(d, hn::ShiftLeft<52>(e1));
  const V s2 = hn::BitCast(d, hn::ShiftLeft<52>(e2));
  const V e = hn::Mul(hn::Mul(y, s1), s2);
  return hn::IfThenElse(hn::Eq(x, x), e, x);
}

}  // namespace

void ExpArray(const double* x, double* y, std::size_t n) {
  const hn::ScalableTag<double> d;
  const std::size_t N = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(Exp(d, hn::LoadU(d, x + i)), d, y + i);
  const hn::CappedTag<double, 1> d1;
  for (; i < n; ++i) hn::StoreU(Exp(d1, hn::LoadU(d1, x + i)), d1, y + i);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace endow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace endow {

HWY_EXPORT(ExpArray);

void exp_fixed(const double* x, double* y, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(ExpArray)(x, y, n);
}

double exp_fixed(double x) {
  double y;
  HWY_STATIC_DISPATCH(ExpArray)(&x, &y, 1);
  return y;
}

}  // namespace endow
#endif  // HWY_ONCE
