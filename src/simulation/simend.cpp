// The trials of a region, replayed from the seed for every pass the order statistics take.
// Each trial forms U as the endowment moments do: the scaled factor values multiplied in
// the order A (times 0.01), F, T, G, then the product of the four scales applied once.
#include "simulation/simend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "simulation/splitmix.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = 4096;  // trials drawn between two hand-overs to RankSelect

}  // namespace

std::uint64_t SIMRNK(std::uint64_t N, double P) {
  const double x = static_cast<double>(N) * P;
  if (!(x > 1.0)) return 1;
  if (x >= static_cast<double>(N)) return N;
  return static_cast<std::uint64_t>(std::ceil(x));
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          std::size_t buffer) {
  if (X.size() != P.size()) throw std::invalid_argument("SIMEND: X and P differ in length");
  const FactorDraw a(factors[0]), f(factors[1]), t(factors[2]), g(factors[3]);
  const double SC = factors[3].SCALE * (factors[2].SCALE * (factors[1].SCALE * factors[0].SCALE));

  std::vector<std::uint64_t> ranks(P.size());
  for (std::size_t j = 0; j < P.size(); ++j) ranks[j] = SIMRNK(N, P[j]);
  RankSelect select(N, ranks, buffer);

  SimulatedEndowment out;
  double mean = 0.0, m2 = 0.0;  // Welford's running mean and sum of squared deviations
  std::uint64_t zero = 0, neg = 0;
  std::vector<double> block(kBlock), u(4 * kBlock), x(4 * kBlock);
  const FactorDraw* draws[4] = {&a, &f, &t, &g};
  for (int pass = 0; !select.done() || pass == 0; ++pass) {
    select.begin_pass();
    SplitMix64 gen{SEED};
    std::uint64_t i = 0;
    while (i < N) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, N - i));
      // Deviate 4(i + j) + k goes to factor k of trial i + j.
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < 4; ++k) u[k * kBlock + j] = gen.uniform();
      }
      for (std::size_t k = 0; k < 4; ++k) draws[k]->draw(&u[k * kBlock], &x[k * kBlock], n);
      for (std::size_t j = 0; j < n; ++j) {
        double R = x[j] * 0.01;
        R = R * x[kBlock + j];
        R = R * x[2 * kBlock + j];
        R = R * x[3 * kBlock + j];
        block[j] = R * SC + 0.0;  // + 0.0 turns a negative zero into zero
      }
      if (pass == 0) {
        for (std::size_t j = 0; j < n; ++j) {
          const double d = block[j] - mean;
          mean += d / static_cast<double>(i + j + 1);
          m2 += d * (block[j] - mean);
          zero += block[j] == 0.0;
          neg += block[j] < 0.0;
        }
      }
      select.take(std::span<const double>(block.data(), n));
      i += n;
    }
    select.end_pass();
  }
  out.MEAN = mean;
  out.VAR = N > 1 ? m2 / static_cast<double>(N - 1) : 0.0;
  out.ZERO = static_cast<double>(zero) / static_cast<double>(N);
  out.NEG = static_cast<double>(neg) / static_cast<double>(N);
  out.passes = select.passes();
  for (std::size_t j = 0; j < P.size(); ++j) X[j] = select.value(j);
  return out;
}

RankInterval SIMCIR(std::uint64_t N, double P) {
  const double n = static_cast<double>(N);
  const double s = 1.96 * std::sqrt(n * P * (1.0 - P));
  const double lo = std::floor(n * P - s), hi = std::ceil(n * P + s);
  RankInterval r;
  r.low = lo >= 1.0 ? static_cast<std::uint64_t>(std::min(lo, n)) : 1;
  r.high = hi >= 1.0 ? static_cast<std::uint64_t>(std::min(hi, n)) : 1;
  return r;
}

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, std::size_t buffer, bool intervals) {
  // The 19 levels of U, then the levels of U that the unconditional quantiles need, then
  // (with intervals) the levels whose ranks bound each interval: a rank r is asked for as
  // the level (r - 1/2) / N, which SIMRNK turns back into r.
  std::vector<double> levels(PLEV.begin(), PLEV.end());
  std::array<int, 19> from{};  // index in levels of each unconditional quantile, -1: zero
  const double c = 1.0 - PO;
  for (std::size_t j = 0; j < 19; ++j) {
    const double p = PLEV[j] <= c ? 0.0 : (PLEV[j] - c) / PO;
    from[j] = p > 0.0 ? static_cast<int>(levels.size()) : -1;
    if (p > 0.0) levels.push_back(p);
  }
  const std::size_t quantiles = levels.size();
  if (intervals) {
    for (std::size_t i = 0; i < quantiles; ++i) {
      const RankInterval r = SIMCIR(N, levels[i]);
      levels.push_back((static_cast<double>(r.low) - 0.5) / static_cast<double>(N));
      levels.push_back((static_cast<double>(r.high) - 0.5) / static_cast<double>(N));
    }
  }
  std::vector<double> values(levels.size());
  SimulatedPercentiles out;
  out.sample = SIMEND(factors, N, SEED, levels, values, buffer);
  const auto low = [&](std::size_t i) { return values[quantiles + 2 * i]; };
  const auto high = [&](std::size_t i) { return values[quantiles + 2 * i + 1]; };
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = values[j];
    const bool zero = from[j] < 0;
    const auto k = static_cast<std::size_t>(zero ? 0 : from[j]);
    out.EPCT[j] = zero ? 0.0 : values[k];
    if (intervals) {
      out.XLOW[j] = low(j);
      out.XHIGH[j] = high(j);
      out.ELOW[j] = zero ? 0.0 : low(k);
      out.EHIGH[j] = zero ? 0.0 : high(k);
    }
  }
  return out;
}

}  // namespace endow
