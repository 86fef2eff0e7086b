// The whole program as a callable unit: console input, console output and settings in,
// exit status out. main() only wires it to the process's standard streams.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace endow {

struct Settings {
  // Access code of the truncation switch task: exactly three characters, blank-padded.
  std::string access_code = "QJW";
  // Write every line read back to the console, so that a session fed from a file shows
  // what a terminal would have shown.
  bool echo = false;
  // Simulation check of the percentiles: the number of trials behind the simulated table
  // that follows every endowment report and the totals (0: no simulation, otherwise
  // kMinTrials to kMaxTrials), and the seed of the trials.
  std::uint64_t trials = 0;
  std::uint64_t seed = kDefaultSeed;
  std::uint32_t threads = 0;  // 0: the machine's hardware threads
  // Standard error is a terminal: a simulation expected to take more than about a second
  // shows its progress there, on one line updated in place and erased at the end.
  bool progress = false;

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
// Progress, when settings.progress asks for it, goes to err; without err there is none.
int run(std::istream& in, std::ostream& out, const Settings& settings);
int run(std::istream& in, std::ostream& out, std::ostream& err, const Settings& settings);

}  // namespace endow
