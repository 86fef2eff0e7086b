// The loops over a block's arrays, compiled by Highway once for each x86 target (the
// baseline, SSSE3, SSE4, AVX2, AVX-512) and picked at run time, as the exponential and the
// logarithm are (fixed_math.h). The compiler vectorises each plain loop it can for the
// target it is compiled for (g++ 12 leaves the tails' loop scalar); the generator, which
// g++ leaves scalar, and the loops that take several results in one pass are written in
// Highway's vector operations. Only whole
// IEEE operations (+, -, *, /, sqrt, min, max, compare) and integer ones run in them, and
// -ffp-contract=off keeps them unfused, so every target gives the same bits; one dispatcher
// for all of the simulation's vector code lets a test force each target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace endow::loops {

// The inverse normal (normal.cpp). central: z[i] = q A(r) / B(r) with p = p0 + u[i] dp,
// q = p - 1/2, r = 0.180625 - q^2, for every element, and p kept for the tails. tails: from
// lr = ln r with r = min(p, 1 - p) and q = p - 1/2, both rational approximations in
// s = sqrt(-lr), the one for the range of s, with the sign of q.
void central(const double* u, double p0, double dp, double* z, double* p, std::size_t n);
void tails(const double* lr, const double* q, double* z, std::size_t n);

// A factor's values (draw.cpp). affine: XMU + SIGMA z with z = sign x kept in [zlo, zhi].
// shifted_values: TAU + e (s = 1) or TAU - e (s = -1), kept in [XLO, XHI] when truncated.
void affine(double* x, double sign, double zlo, double zhi, double XMU, double SIGMA,
            std::size_t n);
void shifted_values(double* x, double TAU, double s, bool truncated, double XLO, double XHI,
                    std::size_t n);

// The positive U of a block from their ordering keys in integers alone: the key of a
// U >= +0 is its bits plus 2^63, so x = key - (2^63 + 1) is the bits less 1, below those of
// +infinity exactly for 0 < U <= +infinity; every other U (below 0, +0, not a number) has x
// at or above them.
inline constexpr std::uint64_t kPositiveBase = (std::uint64_t{1} << 63) + 1;
inline constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;

// A trial's product (simend.cpp): R = x 0.01, then R = R x for each later factor, then
// finish: U = R SC + 0.0 (no negative zero) with its ordering key, and in the same loop
// what the block's moments and counts need of U. Its mean is that of eight interleaved
// partial sums (a fixed order of its own, the same on every machine); the least x of the
// keys and the largest x - kInfinityBits are those of the least and the largest positive
// U, when any U is positive. squared_deviations: the sum of (U - mean)^2, in eight partial
// sums the same way.
struct FinishedBlock {
  double mean = 0;
  std::uint64_t zero = 0, neg = 0;  // U equal to 0, below 0
  std::uint64_t positive_least = ~std::uint64_t{0}, positive_most = 0;
};
void first_factor(const double* x, double* R, std::size_t n);
void next_factor(const double* x, double* R, std::size_t n);
FinishedBlock finish(double* R, double SC, std::uint64_t* key, std::size_t n);
double squared_deviations(const double* R, std::size_t n, double mean);

// The values of R above threshold.
std::uint64_t count_above(const double* R, std::size_t n, double threshold);

// The place of each trial among the density's counts (simend.cpp), kept four to a bin:
// at[j] = ((key[j] >> 47) - base) 4 + j mod 4 for a positive U, dummy + j mod 4 for any
// other.
void positive_slots(const std::uint64_t* key, std::size_t n, std::uint64_t base,
                    std::uint64_t dummy, std::uint64_t* at);

// The least and the largest of n keys, and of least and most as given.
void key_range(const std::uint64_t* key, std::size_t n, std::uint64_t& least,
               std::uint64_t& most);

}  // namespace endow::loops
