// The natural logarithm by the reduction x = 2^k (1 + f), sqrt(2)/2 <= 1 + f < sqrt(2),
// and the series in s = f / (2 + f) (the freely distributable libm of 1993; Lg1..Lg7 are
// its Remez fit of R(z) = 2z/3 + 2z^2/5 + ... on [0, 0.1716], error below 2^-58.45):
//   log(1 + f) = f - hfsq + s (hfsq + R(s^2)),  hfsq = f^2 / 2,
//   log(x) = k ln2_hi - ((hfsq - (s (hfsq + R) + k ln2_lo)) - f),
// with R evaluated as its even and odd halves in w = s^4. A subnormal x is first scaled by
// 2^54. 0, +inf, negative arguments and NaNs take their values at the end.
// The same operations run on every target, one vector of lanes at a time, and the last
// elements one lane at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simulation/fixed_log.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "simulation/fixed_math.h"

#include <limits>

HWY_BEFORE_NAMESPACE();
namespace endow {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V = hn::Vec<D>>
V Log(D d, V x) {
  const hn::RebindToUnsigned<D> du;
  const V ln2_hi = hn::Set(d, 6.93147180369123816490e-01);
  const V ln2_lo = hn::Set(d, 1.90821492927058770002e-10);
  const V Lg1 = hn::Set(d, 6.666666666666735130e-01);
  const V Lg2 = hn::Set(d, 3.999999999940941908e-01);
  const V Lg3 = hn::Set(d, 2.857142874366239149e-01);
  const V Lg4 = hn::Set(d, 2.222219843214978396e-01);
  const V Lg5 = hn::Set(d, 1.818357216161805012e-01);
  const V Lg6 = hn::Set(d, 1.531383769920937332e-01);
  const V Lg7 = hn::Set(d, 1.479819860511658591e-01);
  const V zero = hn::Zero(d), half = hn::Set(d, 0.5), one = hn::Set(d, 1.0), two = hn::Set(d, 2.0);
  const V inf = hn::Set(d, std::numeric_limits<double>::infinity());
  // A subnormal argument is scaled into the normal range, and k lowered to match.
  const auto tiny = hn::Lt(x, hn::Set(d, 0x1p-1022));
  const V a = hn::IfThenElse(tiny, hn::Mul(x, hn::Set(d, 0x1p54)), x);
  // k = the exponent of a / (sqrt(2)/2), from the bits, and 1 + f = a 2^-k; k + 2048 > 0
  // is taken by unsigned operations and turned into a double by setting it as the low
  // bits of 2^52.
  const auto ia = hn::BitCast(du, a);
  const auto t = hn::Sub(ia, hn::Set(du, 0x3FE6A09E667F3BCDULL));
  const auto kb = hn::ShiftRight<52>(hn::Add(t, hn::Set(du, 2048ULL << 52)));
  const V m = hn::BitCast(d, hn::Sub(ia, hn::And(t, hn::Set(du, 0xFFF0000000000000ULL))));
  const V dk = hn::Sub(hn::Sub(hn::BitCast(d, hn::Or(kb, hn::Set(du, 0x4330000000000000ULL))),
                               hn::Set(d, 4503599627372544.0)),  // 2^52 + 2048
                       hn::IfThenElseZero(tiny, hn::Set(d, 54.0)));
  const V f = hn::Sub(m, one);
  const V s = hn::Div(f, hn::Add(two, f));
  const V z = hn::Mul(s, s);
  const V w = hn::Mul(z, z);
  const V t1 = hn::Mul(w, hn::Add(Lg2, hn::Mul(w, hn::Add(Lg4, hn::Mul(w, Lg6)))));
  const V t2 =
      hn::Mul(z, hn::Add(Lg1, hn::Mul(w, hn::Add(Lg3, hn::Mul(w, hn::Add(Lg5, hn::Mul(w, Lg7)))))));
  const V R = hn::Add(t2, t1);
  const V hfsq = hn::Mul(hn::Mul(half, f), f);
  const V inner = hn::Add(hn::Mul(s, hn::Add(hfsq, R)), hn::Mul(dk, ln2_lo));
  const V lg = hn::Sub(hn::Mul(dk, ln2_hi), hn::Sub(hn::Sub(hfsq, inner), f));
  // log(+inf) = +inf, log(0) = -inf, and a NaN below 0 or for a NaN.
  V v = hn::IfThenElse(hn::Eq(x, inf), inf, lg);
  v = hn::IfThenElse(hn::Eq(x, zero), hn::Neg(inf), v);
  v = hn::IfThenElse(hn::Lt(x, zero), hn::Set(d, std::numeric_limits<double>::quiet_NaN()), v);
  return hn::IfThenElse(hn::Eq(x, x), v, x);
}

}  // namespace

void LogArray(const double* x, double* y, std::size_t n) {
  const hn::ScalableTag<double> d;
  const std::size_t N = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(Log(d, hn::LoadU(d, x + i)), d, y + i);
  const hn::CappedTag<double, 1> d1;
  for (; i < n; ++i) hn::StoreU(Log(d1, hn::LoadU(d1, x + i)), d1, y + i);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace endow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace endow {

HWY_EXPORT(LogArray);

void log_fixed(const double* x, double* y, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(LogArray)(x, y, n);
}

double log_fixed(double x) {
  double y;
  HWY_STATIC_DISPATCH(LogArray)(&x, &y, 1);
  return y;
}

}  // namespace endow
#endif  // HWY_ONCE
