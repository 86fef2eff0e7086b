// The check of a Pearson table against a simulated one.
#pragma once

#include <array>
#include <optional>

#include "results/records.h"

namespace endow {

using Levels = std::array<double, 19>;

// Where the Pearson table misleads: the levels where it differs from the simulated table
// by more than 10 % of the simulated value, and the worst of them with its signed
// difference in per cent; nothing when they agree.
std::optional<results::PearsonCheck> pearson_check(const Levels& pearson, const Levels& simulated);

}  // namespace endow
