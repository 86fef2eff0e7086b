#include "dialogue/tables.h"

#include <cmath>

#include "pearson/pearson.h"

namespace endow {

namespace {

constexpr int kLevels = 19;
constexpr int kRows = 10;

const Layout kReportRow{R"~(5X E12.5 3X F3.2 2X F5.4 5X E12.5 3X F3.2 2X F5.4)~"};
const Layout kTotalsRow{R"~(5X E12.5 8X F5.4 5X E12.5 8X F5.4)~"};
// Under the rule of a simulated table: the trials, then the head lines of the Pearson table.
const Layout kTrialsHead{
    R"~(T29 I9 " TRIALS" / /)~"
    R"~( T14 "TONS" 2X "PROBABILITY " 12X "TONS" 2X "PROBABILITY" /)~"
    R"~( T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~"};
const Layout kPearsonOff{
    R"~(/ " WARNING : PEARSON OFF BY OVER 10 % AT " I2 " LEVELS, WORST " F3.2 ":" F8.1 " %")~"};

}  // namespace

const Layout kSimulatedRule{R"~(/ 1X 70("-") T20 " SIMULATED PERCENTILES FOR ENDOWMENT ")~"};

void write_report_rows(Console& con, const Levels& X, const Levels& PLEV, const Levels& QLEV) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con.open(kReportRow);
    row.put(X[i]).put(PLEV[i]).put(QLEV[i]);
    if (i + kRows < kLevels) row.put(X[i + kRows]).put(PLEV[i + kRows]).put(QLEV[i + kRows]);
    row.close();
  }
}

void write_totals_rows(Console& con, const Levels& X, const Levels& PLEV) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con.open(kTotalsRow);
    row.put(X[i]).put(PLEV[i]);
    if (i + kRows < kLevels) row.put(X[i + kRows]).put(PLEV[i + kRows]);
    row.close();
  }
}

void write_simulated_head(Console& con, const Layout& rule, std::initializer_list<Value> values,
                          std::uint64_t trials) {
  con.write(rule, values);
  // The trials run to at most 100,000,000: nine digits.
  con.write(kTrialsHead, {static_cast<std::int32_t>(trials)});
}

// The worst relative difference first: a simulated value of 0 makes any other Pearson
// value infinitely far (its per cent is not finite and prints as asterisks).
std::optional<results::PearsonCheck> pearson_check(const Levels& pearson, const Levels& simulated) {
  const Levels levels = pearson_levels();
  results::PearsonCheck c;
  for (int j = 0; j < kLevels; ++j) {
    const double d = pearson[j] - simulated[j];
    if (!(std::fabs(d) > 0.1 * std::fabs(simulated[j]))) continue;
    ++c.levels_off;
    const double pct = simulated[j] == 0.0 ? std::copysign(HUGE_VAL, d) : 100.0 * d / simulated[j];
    if (c.levels_off == 1 || std::fabs(pct) > std::fabs(c.worst_percent)) {
      c.worst_level = levels[j];
      c.worst_percent = pct;
    }
  }
  if (c.levels_off == 0) return std::nullopt;
  return c;
}

void write_pearson_check(Console& con, const results::PearsonCheck& check) {
  con.write(kPearsonOff, {static_cast<std::int32_t>(check.levels_off), check.worst_level,
                          check.worst_percent});
}

}  // namespace endow
