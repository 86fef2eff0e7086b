#include "dialogue/pearson_check.h"

#include <cmath>

#include "pearson/pearson.h"

namespace endow {

namespace {

constexpr int kLevels = 19;

}  // namespace

// The worst relative difference first: a simulated value of 0 makes any other Pearson
// value infinitely far (its per cent is not finite and prints as asterisks).
std::optional<results::PearsonCheck> pearson_check(const Levels& pearson, const Levels& simulated) {
  results::PearsonCheck c;
  for (int j = 0; j < kLevels; ++j) {
    const double d = pearson[j] - simulated[j];
    if (!(std::fabs(d) > 0.1 * std::fabs(simulated[j]))) continue;
    ++c.levels_off;
    const double pct = simulated[j] == 0.0 ? std::copysign(HUGE_VAL, d) : 100.0 * d / simulated[j];
    if (c.levels_off == 1 || std::fabs(pct) > std::fabs(c.worst_percent)) {
      c.worst_level = results::decimal_level(static_cast<std::size_t>(j));
      c.worst_percent = pct;
    }
  }
  if (c.levels_off == 0) return std::nullopt;
  return c;
}

}  // namespace endow
