// The percentile tables the report, the totals and the simulation share: their rows, the
// head of a simulated table under its rule, and the check of a Pearson table against a
// simulated one.
#pragma once

#include <array>
#include <cstdint>

#include <optional>

#include "console/console.h"
#include "results/records.h"

namespace endow {

using Levels = std::array<double, 19>;

// The rows of a percentile table: levels 1 to 10 on the left, 11 to 19 on the right; in a
// region's table each percentile X with its conditional and unconditional probabilities,
// in a totals' table each percentile with its probability.
void write_report_rows(Console& con, const Levels& X, const Levels& PLEV, const Levels& QLEV);
void write_totals_rows(Console& con, const Levels& X, const Levels& PLEV);

// A simulated table's head: its rule (a layout of the rule line, with any values), the
// number of trials on the line below it and the two head lines of the Pearson table.
void write_simulated_head(Console& con, const Layout& rule, std::initializer_list<Value> values,
                          std::uint64_t trials);
extern const Layout kSimulatedRule;  // " SIMULATED PERCENTILES FOR ENDOWMENT "

// Where the Pearson table misleads: the levels where it differs from the simulated table
// by more than 10 % of the simulated value, and the worst of them with its signed
// difference in per cent; nothing when they agree. The warning that shows it.
std::optional<results::PearsonCheck> pearson_check(const Levels& pearson, const Levels& simulated);
void write_pearson_check(Console& con, const results::PearsonCheck& check);

}  // namespace endow
