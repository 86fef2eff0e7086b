// The whole program as a callable unit: console input, console output and settings in,
// exit status out. main() only wires it to the process's standard streams.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <span>

#include "correlation/pairs.h"

namespace endow::results {
class Sink;
}

namespace endow {

struct Settings {
  // Access code of the truncation switch task: exactly three characters, blank-padded.
  std::string access_code = "QJW";
  // Write every line read back to the console, so that a session fed from a file shows
  // what a terminal would have shown (not at a terminal, which shows the typing itself).
  bool echo = false;
  // Standard input is a terminal (main decides it): a value that cannot be read is
  // reported and typed again instead of ending the run.
  bool terminal = false;
  // Simulation check of the percentiles: the number of trials behind the simulated table
  // that follows every endowment report and the totals (0: no simulation, otherwise
  // kMinTrials to kMaxTrials), and the seed of the trials.
  std::uint64_t trials = 0;
  std::uint64_t seed = kDefaultSeed;
  // Threads of the simulation (0: the machine's hardware threads).
  std::uint32_t threads = 0;
  // Standard error is a terminal: a simulation expected to take more than about a second
  // shows its progress there, on one line updated in place and erased at the end.
  bool progress = false;
  // After every report, the first-order shares of the variance of U and E by input.
  bool sensitivity = false;
  // With the simulation: a warning after every simulated table whose Pearson table
  // differs from it by more than 10 % at some level.
  bool pearson_check = false;
  // Totals under dependence, with the simulation: one more simulated total at the stop for
  // each correlation (0 to 1) with every pair of regions correlated by it, and one for the
  // pairs file, whose pairs not listed take the first correlation (1 when none is given).
  std::vector<double> correlations;
  bool pairs_given = false;
  std::vector<PairRow> pairs;

  static constexpr std::uint64_t kDefaultTrials = 1000000;
  static constexpr std::uint64_t kMinTrials = 1000;
  static constexpr std::uint64_t kMaxTrials = 100000000;
  static constexpr std::uint64_t kDefaultSeed = 1;
  static constexpr std::uint32_t kMaxThreads = 1024;
};

// Settings from the process environment (ENDOW_ACCESS_CODE, ENDOW_THREADS, whether
// standard error is a terminal).
Settings settings_from_environment();

// Runs one session. Returns 0 after the stop task, 1 after an input or arithmetic error.
// With a save stream, every line the session accepts is also written there, as typed.
// Every record of results goes to the sinks, and each is finished at the end of the run.
// Progress, when settings.progress asks for it, goes to err; without err there is none.
int run(std::istream& in, std::ostream& out, const Settings& settings,
        std::ostream* save = nullptr, std::span<results::Sink* const> sinks = {},
        std::ostream* err = nullptr);

}  // namespace endow
