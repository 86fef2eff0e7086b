// The simulated figures' chance of exceeding the mean: of U, the fraction of the trials
// above U's mean; of E, PO times the fraction above E's mean, and where that mean is below
// 0 also the chance 1 - PO of no deposit (E = 0 then exceeds it).
#include "dialogue/figures.h"

#include <gtest/gtest.h>

#include <string>

namespace endow {
namespace {

TEST(SimulatedFigures, ChanceOfExceedingTheMean) {
  const struct {
    std::string name;
    double PO, mean_E, above_E, expected_E;
  } cases[] = {
      {"a positive mean", 0.8, 120.0, 0.45, 0.8 * 0.45},
      {"a mean of 0", 0.8, 0.0, 0.7, 0.8 * 0.7},
      {"a negative mean: the atom at 0 exceeds it", 0.6, -5.0, 0.75, 0.6 * 0.75 + 0.4},
      {"certain occurrence", 1.0, -5.0, 0.75, 0.75},
  };
  for (const auto& c : cases) {
    SimulatedPercentiles sim;
    sim.means = MeanThresholds{150.0, c.mean_E};
    sim.ABOVE_U = 0.31;
    sim.ABOVE_E = c.above_E;
    const results::Basis b = simulated_basis(sim, c.PO);
    ASSERT_TRUE(b.conditional.prob_above_mean) << c.name;
    EXPECT_EQ(*b.conditional.prob_above_mean, 0.31) << c.name;
    ASSERT_TRUE(b.unconditional.prob_above_mean) << c.name;
    EXPECT_DOUBLE_EQ(*b.unconditional.prob_above_mean, c.expected_E) << c.name;
  }
  // Without the means nothing is counted, and no chance is claimed.
  const results::Basis none = simulated_basis(SimulatedPercentiles{}, 0.5);
  EXPECT_FALSE(none.conditional.prob_above_mean);
  EXPECT_FALSE(none.unconditional.prob_above_mean);
}

}  // namespace
}  // namespace endow
