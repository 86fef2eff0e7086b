// The simulation's exponential and logarithm (fixed_math.h), for every x86 target.
//
// exp by Cody and Waite's argument reduction and a rational form of exp on the reduced
// interval (W. J. Cody and W. Waite, Software Manual for the Elementary Functions, 1980;
// the coefficients P1..P5 are those of the freely distributable libm of 1993, a Remez fit
// of R(r^2) = r (exp(r) + 1) / (exp(r) - 1) on [0, 0.347^2] with error below 2^-59):
//   k = nearest integer to x / ln 2,  hi = x - k ln2_hi (exact),  lo = k ln2_lo,
//   r = hi - lo,  c = r - r^2 (P1 + r^2 (P2 + r^2 (P3 + r^2 (P4 + r^2 P5)))),
//   exp(r) = 1 - ((lo - r c / (2 - c)) - hi),  exp(x) = 2^k exp(r).
// 2^k is applied as 2^(floor(k/2)) 2^(k - floor(k/2)): the first product is exact, so a
// result in the subnormal range or beyond the largest double is rounded once.
//
// The natural logarithm by the reduction x = 2^k (1 + f), sqrt(2)/2 <= 1 + f < sqrt(2),
// and the series in s = f / (2 + f) (the freely distributable libm of 1993; Lg1..Lg7 are
// its Remez fit of R(z) = 2z/3 + 2z^2/5 + ... on [0, 0.1716], error below 2^-58.45):
//   log(1 + f) = f - hfsq + s (hfsq + R(s^2)),  hfsq = f^2 / 2,
//   log(x) = k ln2_hi - ((hfsq - (s (hfsq + R) + k ln2_lo)) - f),
// with R evaluated as its even and odd halves in w = s^4. A subnormal x is first scaled by
// 2^54. 0, +inf, negative arguments and NaNs take their values at the end.
//
// The same operations run on every target, one vector of lanes at a time, and the last
// elements one lane at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simulation/fixed_math.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "simulation/fixed_math.h"

#include <cstdint>
#include <limits>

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

// y[i] = f(x[i]) for i < n: whole vectors, then one lane at a time.
template <class F>
void apply(F f, const double* x, double* y, std::size_t n) {
  const hn::ScalableTag<double> d;
  const hn::CappedTag<double, 1> d1;
  const std::size_t N = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(f(d, hn::LoadU(d, x + i)), d, y + i);
  for (; i < n; ++i) hn::StoreU(f(d1, hn::LoadU(d1, x + i)), d1, y + i);
}

}  // namespace

void ExpArray(const double* x, double* y, std::size_t n) {
  apply([](auto d, auto v) { return Exp(d, v); }, x, y, n);
}

void LogArray(const double* x, double* y, std::size_t n) {
  apply([](auto d, auto v) { return Log(d, v); }, x, y, n);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace endow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace endow {

HWY_EXPORT(ExpArray);
HWY_EXPORT(LogArray);

void exp_fixed(const double* x, double* y, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(ExpArray)(x, y, n);
}

void log_fixed(const double* x, double* y, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(LogArray)(x, y, n);
}

// The one-value forms: the baseline target, one lane.
double exp_fixed(double x) {
  double y;
  HWY_STATIC_DISPATCH(ExpArray)(&x, &y, 1);
  return y;
}

double log_fixed(double x) {
  double y;
  HWY_STATIC_DISPATCH(LogArray)(&x, &y, 1);
  return y;
}

}  // namespace endow
#endif  // HWY_ONCE
