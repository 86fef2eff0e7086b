// The simulation's loops over a block's arrays (loops.h) and its uniform deviates
// (uniforms.h), for every x86 target. Most are plain loops, left to the compiler to
// vectorise for the target it is compiled for; the deviates, the loop that finishes a
// block and the density's places are written in Highway's operations.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simulation/loops.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "simulation/as241.h"
#include "simulation/loops.h"
#include "simulation/order.h"
#include "simulation/splitmix.h"
#include "simulation/uniforms.h"

HWY_BEFORE_NAMESPACE();
namespace endow::loops {
namespace HWY_NAMESPACE {

void Central(const double* u, double p0, double dp, double* z, double* p, std::size_t n) {
  using namespace as241;
  for (std::size_t i = 0; i < n; ++i) {
    const double P = p0 + u[i] * dp;
    const double q = P - 0.5;
    const double r = kConst1 - q * q;
    p[i] = P;
    z[i] = q * horner7(kA, r) / horner7(kB, r);
  }
}

void Tails(const double* lr, const double* q, double* z, std::size_t n) {
  using namespace as241;
  for (std::size_t j = 0; j < n; ++j) {
    const double r = std::sqrt(-lr[j]);
    const double a = r - kConst2;
    const double b = r - kSplit2;
    const double near = horner7(kC, a) / horner7(kD, a);
    const double far = horner7(kE, b) / horner7(kF, b);
    const double v = r <= kSplit2 ? near : far;
    z[j] = q[j] < 0.0 ? -v : v;
  }
}

void Affine(double* x, double sign, double zlo, double zhi, double XMU, double SIGMA,
            std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = XMU + SIGMA * std::min(std::max(sign * x[i], zlo), zhi);
  }
}

void ShiftedValues(double* x, double TAU, double s, bool truncated, double XLO, double XHI,
                   std::size_t n) {
  if (s > 0.0) {
    for (std::size_t i = 0; i < n; ++i) x[i] = TAU + x[i];
  } else {
    for (std::size_t i = 0; i < n; ++i) x[i] = TAU - x[i];
  }
  if (truncated) {
    for (std::size_t i = 0; i < n; ++i) x[i] = std::min(std::max(x[i], XLO), XHI);
  }
}

void FirstFactor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = x[j] * 0.01;
}

void NextFactor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = R[j] * x[j];
}

namespace hn = hwy::HWY_NAMESPACE;

// The block's U, keys and sums in one loop. Element j of every group of 8 adds to partial
// sum j mod 8: 8 / L vectors of L lanes. The tail after the last whole group adds to the
// first partial sums, one value at a time, as the sums' definition has them.
FinishedBlock Finish(double* R, double SC, std::uint64_t* key, std::size_t n) {
  const hn::ScalableTag<double> dd;
  const hn::RebindToUnsigned<decltype(dd)> du;
  const hn::RebindToSigned<decltype(dd)> di;
  using VD = hn::Vec<decltype(dd)>;
  using VU = hn::Vec<decltype(du)>;
  constexpr std::size_t kGroup = 8;
  // The lanes of every x86 target are known when it is compiled, so the V vectors of a
  // group are unrolled and each keeps its sums, least and largest in registers of its own
  // (in a loop over an array the compiler keeps them in memory, each vector then waiting
  // for the last one's store).
  constexpr std::size_t L = hn::MaxLanes(dd);
  constexpr std::size_t V = kGroup / L;  // x86 vectors hold at most 8 doubles
  static_assert(kGroup % L == 0);
  // The least x and the largest x - kInfinityBits are kept with their top bit flipped,
  // where the signed order of 64-bit lanes (a compare and a blend below AVX-512) is their
  // unsigned one; flipped, x = key - (2^63 + 1) is key - 1.
  using VI = hn::Vec<decltype(di)>;
  VD sum[V];
  VI least[V], most[V];
  for (std::size_t v = 0; v < V; ++v) {
    sum[v] = hn::Zero(dd);
    least[v] = hn::Set(di, std::numeric_limits<std::int64_t>::max());
    most[v] = hn::Set(di, std::numeric_limits<std::int64_t>::min());
  }
  VU zero = hn::Zero(du), neg = hn::Zero(du);
  const VD sc = hn::Set(dd, SC), z = hn::Zero(dd);
  const VU sign = hn::Set(du, std::uint64_t{1} << 63);
  const VU one = hn::Set(du, 1), inf = hn::Set(du, kInfinityBits);
  std::size_t j = 0;
  for (; j + kGroup <= n; j += kGroup) {
#pragma GCC unroll 8
    for (std::size_t v = 0; v < V; ++v) {
      const std::size_t i = j + v * L;
      const VD U = hn::Add(hn::Mul(hn::LoadU(dd, R + i), sc), z);
      hn::StoreU(U, dd, R + i);
      const VU b = hn::BitCast(du, U);
      const VU negative = hn::BitCast(du, hn::BroadcastSignBit(hn::BitCast(di, U)));
      const VU k = hn::Xor(b, hn::Or(negative, sign));  // order_key
      hn::StoreU(k, du, key + i);
      sum[v] = hn::Add(sum[v], U);
      // A mask of all ones is -1: subtracting it counts one.
      zero = hn::Sub(zero, hn::BitCast(du, hn::VecFromMask(dd, hn::Eq(U, z))));
      neg = hn::Sub(neg, hn::BitCast(du, hn::VecFromMask(dd, hn::Lt(U, z))));
      const VU x = hn::Sub(k, one);  // flipped
      least[v] = hn::Min(least[v], hn::BitCast(di, x));
      most[v] = hn::Max(most[v], hn::BitCast(di, hn::Sub(x, inf)));
    }
  }
  for (std::size_t v = 1; v < V; ++v) {
    least[0] = hn::Min(least[0], least[v]);
    most[0] = hn::Max(most[0], most[v]);
  }
  const VU least_x = hn::Xor(hn::BitCast(du, least[0]), sign);
  const VU most_x = hn::Xor(hn::BitCast(du, most[0]), sign);
  double s[kGroup];
  for (std::size_t v = 0; v < V; ++v) hn::StoreU(sum[v], dd, s + v * L);
  FinishedBlock f;
  // The lanes of v joined into to, one at a time.
  const auto join_lanes = [&](VU v, std::uint64_t& to, auto join) {
    std::uint64_t lanes[kGroup];
    hn::StoreU(v, du, lanes);
    for (std::size_t l = 0; l < L; ++l) to = join(to, lanes[l]);
  };
  const auto add = [](std::uint64_t a, std::uint64_t b) { return a + b; };
  const auto least_of = [](std::uint64_t a, std::uint64_t b) { return std::min(a, b); };
  const auto most_of = [](std::uint64_t a, std::uint64_t b) { return std::max(a, b); };
  join_lanes(zero, f.zero, add);
  join_lanes(neg, f.neg, add);
  join_lanes(least_x, f.positive_least, least_of);
  join_lanes(most_x, f.positive_most, most_of);
  for (std::size_t l = 0; j + l < n; ++l) {
    const double U = R[j + l] * SC + 0.0;
    R[j + l] = U;
    const std::uint64_t k = order_key(U);
    key[j + l] = k;
    s[l] += U;
    f.zero += U == 0.0;
    f.neg += U < 0.0;
    const std::uint64_t x = k - kPositiveBase;
    f.positive_least = std::min(f.positive_least, x);
    f.positive_most = std::max(f.positive_most, x - kInfinityBits);
  }
  f.mean = (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) /
           static_cast<double>(n);
  return f;
}

double SquaredDeviations(const double* R, std::size_t n, double mean) {
  double q[8] = {};
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    for (std::size_t l = 0; l < 8; ++l) {
      const double d = R[j + l] - mean;
      q[l] += d * d;
    }
  }
  for (std::size_t l = 0; j + l < n; ++l) {
    const double d = R[j + l] - mean;
    q[l] += d * d;
  }
  return ((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7]));
}

std::uint64_t CountAbove(const double* R, std::size_t n, double threshold) {
  std::uint64_t c = 0;
  for (std::size_t j = 0; j < n; ++j) c += R[j] > threshold;
  return c;
}

// The lanes of a vector take trials j to j + L - 1, and j mod 4 from their indices: the
// same in every vector when L is a multiple of 4. A key is that of a positive U when
// key - kPositiveBase < kInfinityBits unsigned; with both top bits flipped, the signed
// compare below AVX-512, that is key - 1 < kInfinityBits - 2^63. Its place,
// ((key >> 47) - base) 4 + j mod 4, is key >> 45 with its low two bits cleared, less
// 4 base, plus j mod 4.
void PositiveSlots(const std::uint64_t* key, std::size_t n, std::uint64_t base,
                   std::uint64_t dummy, std::uint64_t* at) {
  const hn::ScalableTag<std::uint64_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  constexpr std::size_t L = hn::MaxLanes(du);
  const auto three = hn::Set(du, 3), one = hn::Set(du, 1), clear = hn::Set(du, ~std::uint64_t{3});
  const auto limit = hn::Set(di, static_cast<std::int64_t>(kInfinityBits - (std::uint64_t{1} << 63)));
  const auto four_base = hn::Set(du, 4 * base), d = hn::Set(du, dummy);
  auto lane = hn::And(hn::Iota(du, 0), three);
  std::size_t j = 0;
  for (; j + L <= n; j += L) {
    const auto k = hn::LoadU(du, key + j);
    const auto positive = hn::RebindMask(du, hn::Lt(hn::BitCast(di, hn::Sub(k, one)), limit));
    const auto in_bin = hn::Add(hn::Sub(hn::And(hn::ShiftRight<45>(k), clear), four_base), lane);
    hn::StoreU(hn::IfThenElse(positive, in_bin, hn::Add(d, lane)), du, at + j);
    if constexpr (L % 4 != 0) lane = hn::And(hn::Add(lane, hn::Set(du, L)), three);
  }
  for (; j < n; ++j) {
    const bool positive = key[j] - kPositiveBase < kInfinityBits;
    at[j] = (positive ? ((key[j] >> 47) - base) * 4 : dummy) + (j & 3);
  }
}

// Four least and four largest vectors, each taking every fourth vector of keys, so that
// no pair waits on its own last result from one vector to the next (named one by one: in
// an array the compiler keeps them in memory). Below AVX-512 a lane's 64-bit minimum is a
// signed compare and a blend: the keys are taken with their top bit flipped, where the
// signed order is their unsigned one, and flipped back at the end.
void KeyRange(const std::uint64_t* key, std::size_t n, std::uint64_t& least,
              std::uint64_t& most) {
  const hn::ScalableTag<std::uint64_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  using VI = hn::Vec<decltype(di)>;
  const std::size_t L = hn::Lanes(du);
  const auto top = hn::Set(du, std::uint64_t{1} << 63);
  const auto flipped = [&](hn::Vec<decltype(du)> k) { return hn::BitCast(di, hn::Xor(k, top)); };
  VI lo0 = flipped(hn::Set(du, least)), hi0 = flipped(hn::Set(du, most));
  VI lo1 = lo0, lo2 = lo0, lo3 = lo0, hi1 = hi0, hi2 = hi0, hi3 = hi0;
  std::size_t j = 0;
  for (; j + 4 * L <= n; j += 4 * L) {
    const VI k0 = flipped(hn::LoadU(du, key + j)), k1 = flipped(hn::LoadU(du, key + j + L));
    const VI k2 = flipped(hn::LoadU(du, key + j + 2 * L));
    const VI k3 = flipped(hn::LoadU(du, key + j + 3 * L));
    lo0 = hn::Min(lo0, k0);
    hi0 = hn::Max(hi0, k0);
    lo1 = hn::Min(lo1, k1);
    hi1 = hn::Max(hi1, k1);
    lo2 = hn::Min(lo2, k2);
    hi2 = hn::Max(hi2, k2);
    lo3 = hn::Min(lo3, k3);
    hi3 = hn::Max(hi3, k3);
  }
  const VI lo = hn::Min(hn::Min(lo0, lo1), hn::Min(lo2, lo3));
  const VI hi = hn::Max(hn::Max(hi0, hi1), hn::Max(hi2, hi3));
  std::uint64_t lanes[2][HWY_MAX_BYTES / sizeof(std::uint64_t)];
  hn::StoreU(hn::Xor(hn::BitCast(du, lo), top), du, lanes[0]);
  hn::StoreU(hn::Xor(hn::BitCast(du, hi), top), du, lanes[1]);
  std::uint64_t a = least, b = most;
  for (std::size_t l = 0; l < L; ++l) {
    a = std::min(a, lanes[0][l]);
    b = std::max(b, lanes[1][l]);
  }
  for (; j < n; ++j) {
    a = std::min(a, key[j]);
    b = std::max(b, key[j]);
  }
  least = a;
  most = b;
}

// The deviates are independent of each other given their index: the mixing function is
// integer arithmetic only, and the conversion of the top 53 bits to a double is exact.
// z C mod 2^64 for a constant C, from 32-bit halves (x86 has no 64-bit vector multiply
// below AVX-512): lo(z) lo(C) in full, plus (lo(z) hi(C) + hi(z) lo(C)) mod 2^32 in the
// upper half. Both cross products come from one 32-bit multiply of z's halves by hi(C) and
// lo(C) side by side: the lower one shifted up and the upper one in place add up to it.
#if HWY_TARGET != HWY_SCALAR
template <class V>
HWY_INLINE V MulConstant(V z, std::uint64_t C) {
  const hn::DFromV<V> d64;
  const hn::Repartition<std::uint32_t, decltype(d64)> d32;
  const auto c_lo = hn::Set(d32, static_cast<std::uint32_t>(C));
  const auto crossed = hn::BitCast(d32, hn::Set(d64, (C << 32) | (C >> 32)));
  const auto z32 = hn::BitCast(d32, z);
  const V low = hn::MulEven(z32, c_lo);
  const V cross = hn::BitCast(d64, hn::Mul(z32, crossed));
  const V upper = hn::Set(d64, 0xFFFFFFFF00000000u);
  return hn::Add(low, hn::Add(hn::ShiftLeft<32>(cross), hn::And(cross, upper)));
}
#endif

// The state of deviate j is SEED + (first + stride j + 1) times the increment, mod 2^64:
// the lanes' states start a step apart and move on by as many steps. The deviate is
// SplitMix64::to_uniform's (m + 0.5) 2^-53 of the top 53 bits m of the mixed state, kept
// below 1, reached by integer moves and two sums with the same rounding:
// - m's low 52 bits in the significand of 0.5 make 0.5 + (m mod 2^52) 2^-53, which is
//   m 2^-53 when m's top bit (the state's sign bit) is set, and that less 0.5 (an exact
//   difference) when it is not;
// - m 2^-53 + 2^-54 then rounds as m + 0.5 does, scaled by a power of two;
// - the bound is a minimum, the deviate never being a NaN.
void Uniforms(std::uint64_t SEED, std::uint64_t first, std::uint64_t stride, double* u,
              std::size_t n) {
#if HWY_TARGET == HWY_SCALAR
  // One lane cannot be split into 32-bit halves; the plain loop gives the same bits.
  for (std::size_t j = 0; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, first + stride * j);
#else
  const hn::ScalableTag<std::uint64_t> du;
  const hn::Rebind<double, decltype(du)> dd;
  using VU = hn::Vec<decltype(du)>;
  const std::size_t L = hn::Lanes(du);
  const std::uint64_t base = SEED + (first + 1) * SplitMix64::kGamma;
  const std::uint64_t step = stride * SplitMix64::kGamma;
  HWY_ALIGN std::uint64_t start[HWY_MAX_BYTES / sizeof(std::uint64_t)];
  for (std::size_t l = 0; l < L; ++l) start[l] = base + l * step;
  const hn::RebindToSigned<decltype(du)> di;
  const auto low52 = hn::Set(du, (std::uint64_t{1} << 52) - 1);
  const auto exp_half = hn::Set(du, std::bit_cast<std::uint64_t>(0.5));
  const auto minus_half = hn::Set(dd, -0.5), quarter_ulp = hn::Set(dd, 0x1p-54);
  const auto below_one = hn::Set(dd, 0x1.fffffffffffffp-1);
  const auto mixed = [&](VU z) {
    z = MulConstant(hn::Xor(z, hn::ShiftRight<30>(z)), 0xBF58476D1CE4E5B9u);
    z = MulConstant(hn::Xor(z, hn::ShiftRight<27>(z)), 0x94D049BB133111EBu);
    return hn::Xor(z, hn::ShiftRight<31>(z));
  };
  const auto store = [&](VU z, double* to) {
    const auto v = hn::BitCast(dd, hn::Or(hn::And(hn::ShiftRight<11>(z), low52), exp_half));
    const auto top_set = hn::RebindMask(dd, hn::Lt(hn::BitCast(di, z), hn::Zero(di)));
    const auto m = hn::Add(v, hn::IfThenZeroElse(top_set, minus_half));  // m 2^-53
    hn::StoreU(hn::Min(hn::Add(m, quarter_ulp), below_one), dd, to);
  };
  // Two vectors a step, each operation on both before the next: one vector's chain of
  // operations is too long for the processor to overlap the next one's by itself.
  VU a = hn::Load(du, start);
  VU b = hn::Add(a, hn::Set(du, L * step));
  const VU advance = hn::Set(du, 2 * L * step);
  std::size_t j = 0;
  for (; j + 2 * L <= n; j += 2 * L) {
    VU za = hn::Xor(a, hn::ShiftRight<30>(a)), zb = hn::Xor(b, hn::ShiftRight<30>(b));
    za = MulConstant(za, 0xBF58476D1CE4E5B9u);
    zb = MulConstant(zb, 0xBF58476D1CE4E5B9u);
    za = hn::Xor(za, hn::ShiftRight<27>(za));
    zb = hn::Xor(zb, hn::ShiftRight<27>(zb));
    za = MulConstant(za, 0x94D049BB133111EBu);
    zb = MulConstant(zb, 0x94D049BB133111EBu);
    store(hn::Xor(za, hn::ShiftRight<31>(za)), u + j);
    store(hn::Xor(zb, hn::ShiftRight<31>(zb)), u + j + L);
    a = hn::Add(a, advance);
    b = hn::Add(b, advance);
  }
  if (j + L <= n) {
    store(mixed(a), u + j);
    j += L;
  }
  for (; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, first + stride * j);
#endif
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace endow::loops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace endow {
namespace loops {

HWY_EXPORT(Central);
HWY_EXPORT(Tails);
HWY_EXPORT(Affine);
HWY_EXPORT(ShiftedValues);
HWY_EXPORT(FirstFactor);
HWY_EXPORT(NextFactor);
HWY_EXPORT(Finish);
HWY_EXPORT(SquaredDeviations);
HWY_EXPORT(CountAbove);
HWY_EXPORT(PositiveSlots);
HWY_EXPORT(KeyRange);
HWY_EXPORT(Uniforms);

void central(const double* u, double p0, double dp, double* z, double* p, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(Central)(u, p0, dp, z, p, n);
}
void tails(const double* lr, const double* q, double* z, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(Tails)(lr, q, z, n);
}
void affine(double* x, double sign, double zlo, double zhi, double XMU, double SIGMA,
            std::size_t n) {
  HWY_DYNAMIC_DISPATCH(Affine)(x, sign, zlo, zhi, XMU, SIGMA, n);
}
void shifted_values(double* x, double TAU, double s, bool truncated, double XLO, double XHI,
                    std::size_t n) {
  HWY_DYNAMIC_DISPATCH(ShiftedValues)(x, TAU, s, truncated, XLO, XHI, n);
}
void first_factor(const double* x, double* R, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(FirstFactor)(x, R, n);
}
void next_factor(const double* x, double* R, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(NextFactor)(x, R, n);
}
FinishedBlock finish(double* R, double SC, std::uint64_t* key, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(Finish)(R, SC, key, n);
}
double squared_deviations(const double* R, std::size_t n, double mean) {
  return HWY_DYNAMIC_DISPATCH(SquaredDeviations)(R, n, mean);
}
std::uint64_t count_above(const double* R, std::size_t n, double threshold) {
  return HWY_DYNAMIC_DISPATCH(CountAbove)(R, n, threshold);
}
void positive_slots(const std::uint64_t* key, std::size_t n, std::uint64_t base,
                    std::uint64_t dummy, std::uint64_t* at) {
  HWY_DYNAMIC_DISPATCH(PositiveSlots)(key, n, base, dummy, at);
}
void key_range(const std::uint64_t* key, std::size_t n, std::uint64_t& least,
               std::uint64_t& most) {
  HWY_DYNAMIC_DISPATCH(KeyRange)(key, n, least, most);
}

void uniforms(std::uint64_t SEED, std::uint64_t first, std::uint64_t stride, double* u,
              std::size_t n) {
  HWY_DYNAMIC_DISPATCH(Uniforms)(SEED, first, stride, u, n);
}

}  // namespace loops

void uniforms_at(std::uint64_t SEED, std::uint64_t first, std::uint64_t stride, double* u,
                 std::size_t n) {
  loops::uniforms(SEED, first, stride, u, n);
}

}  // namespace endow
#endif  // HWY_ONCE
