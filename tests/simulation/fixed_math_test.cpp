// The simulation's exponential and logarithm: their values at the edges of their ranges,
// their error against the 64-bit-mantissa long double functions, and the same bits from
// every target the dispatcher can pick (the whole program on every target: the dialogue's
// tests).
#include "simulation/fixed_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "simulation/splitmix.h"
#include "support/targets.h"

namespace endow {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The error of y in units of the last place of the correctly rounded value.
double ulps(double y, long double exact) {
  const double r = static_cast<double>(exact);
  if (y == r) return 0.0;
  const double ulp = std::nextafter(std::fabs(r), kInf) - std::fabs(r);
  return static_cast<double>(std::fabs(static_cast<long double>(y) - exact) / ulp);
}

// Arguments across the ranges that matter: exp from below the subnormal results to beyond
// the largest double, log over every binade, subnormals included, and near 1.
std::vector<double> exp_arguments(std::size_t n) {
  SplitMix64 g{7};
  std::vector<double> x;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = g.uniform();
    x.push_back(i % 4 == 0 ? u * 1500.0 - 750.0 : u * 40.0 - 20.0);
  }
  return x;
}
std::vector<double> log_arguments(std::size_t n) {
  SplitMix64 g{8};
  std::vector<double> x;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = g.uniform();
    const int e = static_cast<int>(g.uniform() * 2098.0) - 1074;
    x.push_back(i % 3 == 0 ? 0.75 + u * 0.5 : std::ldexp(0.5 + u * 0.5, e));
  }
  return x;
}

TEST(FixedMath, EdgesOfTheRanges) {
  struct Case {
    double x, y;
  };
  const Case exps[] = {
      {0.0, 1.0}, {-0.0, 1.0}, {kInf, kInf}, {-kInf, 0.0}, {kNaN, kNaN},
      {std::numeric_limits<double>::max(), kInf}, {-std::numeric_limits<double>::max(), 0.0},
      // The largest argument with a finite exponential, and the next above it.
      {0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023}, {0x1.62e42fefa39f0p+9, kInf},
      // Into the subnormal results, down to the smallest, and below it.
      {-0x1.6232bdd7abcd2p+9, 0x1.000000000007cp-1022}, {-745.1, kTiny}, {-745.2, 0.0},
      {kTiny, 1.0},
  };
  const Case logs[] = {
      {1.0, 0.0}, {0.0, -kInf}, {-0.0, -kInf}, {kInf, kInf}, {-kInf, kNaN}, {-1.0, kNaN},
      {-kTiny, kNaN}, {kNaN, kNaN}, {2.0, 0x1.62e42fefa39efp-1},
      {std::numeric_limits<double>::max(), 0x1.62e42fefa39efp+9},
      // The smallest normal and subnormal arguments.
      {kMin, -0x1.6232bdd7abcd2p+9}, {kTiny, -0x1.74385446d71c3p+9},
  };
  const struct {
    const char* name;
    double (*f)(double);
    const Case* cases;
    std::size_t n;
  } functions[] = {{"exp", exp_fixed, exps, std::size(exps)},
                   {"log", log_fixed, logs, std::size(logs)}};
  for (const auto& fn : functions) {
    for (std::size_t i = 0; i < fn.n; ++i) {
      const Case& c = fn.cases[i];
      const double y = fn.f(c.x);
      if (std::isnan(c.y)) {
        EXPECT_TRUE(std::isnan(y)) << fn.name << std::hexfloat << " at " << c.x;
      } else {
        EXPECT_EQ(bits(y), bits(c.y)) << fn.name << std::hexfloat << " at " << c.x << ": " << y;
      }
    }
  }
}

// Below 1 ulp everywhere, as the reduction and the fits promise; and the block form gives
// the bits of the one-value form.
TEST(FixedMath, WithinOneUlpAndTheBlockIsTheOneValueForm) {
  constexpr std::size_t kN = 200000;
  struct Function {
    const char* name;
    std::vector<double> x;
    void (*block)(const double*, double*, std::size_t);
    double (*one)(double);
    long double (*exact)(long double);
  };
  const Function functions[] = {
      {"exp", exp_arguments(kN), exp_fixed, exp_fixed, [](long double v) { return expl(v); }},
      {"log", log_arguments(kN), log_fixed, log_fixed, [](long double v) { return logl(v); }},
  };
  for (const Function& f : functions) {
    std::vector<double> y(kN);
    f.block(f.x.data(), y.data(), kN);
    double worst = 0.0;
    for (std::size_t i = 0; i < kN; ++i) {
      const long double exact = f.exact(static_cast<long double>(f.x[i]));
      const double e = ulps(y[i], exact);
      worst = std::fmax(worst, e);
      ASSERT_LT(e, 1.0) << f.name << std::hexfloat << " at " << f.x[i];
      ASSERT_EQ(bits(y[i]), bits(f.one(f.x[i]))) << f.name << std::hexfloat << " at " << f.x[i];
    }
    EXPECT_GT(worst, 0.5) << f.name << ": the sample reaches no hard case";
  }
}

TEST(FixedMath, EveryTargetGivesTheSameBits) {
  // Every length up to a few vectors, so that every remainder is taken, and a long block
  // with the edges among the arguments.
  std::vector<double> xe = exp_arguments(4099), xl = log_arguments(4099);
  for (const double v : {0.0, -0.0, kInf, -kInf, kNaN, -745.1, 709.8, kTiny, kMin, -1.0}) {
    xe.push_back(v);
    xl.push_back(v);
  }
  std::vector<double> want_e(xe.size()), want_l(xl.size());
  for (std::size_t i = 0; i < xe.size(); ++i) want_e[i] = exp_fixed(xe[i]);
  for (std::size_t i = 0; i < xl.size(); ++i) want_l[i] = log_fixed(xl[i]);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 17; ++n) lengths.push_back(n);
  lengths.push_back(xe.size());
  const auto run = [&] {
    std::vector<std::vector<double>> out;
    for (const std::size_t n : lengths) {
      std::vector<double> e(xe.end() - n, xe.end()), l(xl.end() - n, xl.end());
      exp_fixed(e.data(), e.data(), n);  // in place, as the draws use it
      log_fixed(l.data(), l.data(), n);
      out.push_back(std::move(e));
      out.push_back(std::move(l));
    }
    return out;
  };
  ASSERT_FALSE(hwy::SupportedAndGeneratedTargets().empty());
  testing::on_every_target([&](const char* target) {
    const std::vector<std::vector<double>> out = run();
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      const std::size_t n = lengths[k];
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = xe.size() - n + i;
        ASSERT_EQ(bits(out[2 * k][i]), bits(want_e[at]))
            << target << " exp, length " << n << ", element " << i;
        ASSERT_EQ(bits(out[2 * k + 1][i]), bits(want_l[at]))
            << target << " log, length " << n << ", element " << i;
      }
    }
  });
}

}  // namespace
}  // namespace endow
