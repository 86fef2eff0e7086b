// The settings of one run: what the command line and the environment decide before the
// session starts. The dialogue reads them; nothing in a run changes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/pairs.h"
#include "results/records.h"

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
  PairRows pairs;
  // A factor entry judged by several assessors (a session from a judgements file): the
  // number of its factor task among the session's factor tasks A, F, T, G, P (1 for the
  // first), and its assessors with their weights, in the order their lines follow the task:
  // each assessor's lines are those the task reads for one entry (the class count and
  // limits of a tonnage, the three points). The entry is the weighted linear pool of the
  // assessors' fitted laws.
  struct PooledEntry {
    int task = 0;
    std::vector<std::string> assessors;
    std::vector<double> weights;
  };
  std::vector<PooledEntry> pooled;  // by task, ascending
  // The factors a judgements file leaves out for a region (its number), which keep the
  // value in force; their reports say so. In the order of the regions, then the factors.
  struct NotJudged {
    int region = 0;
    results::NotJudged factor;
  };
  std::vector<NotJudged> not_judged;
  // Set to a signal's number when the run is to end (SIGINT, SIGTERM, SIGHUP, SIGPIPE): the
  // console and the simulation poll it. None when null.
  const std::atomic<int>* stop = nullptr;

  static constexpr std::uint64_t kDefaultTrials = 1000000;
  static constexpr std::uint64_t kMinTrials = 1000;
  static constexpr std::uint64_t kMaxTrials = 100000000;
  static constexpr std::uint64_t kDefaultSeed = 1;
  static constexpr std::uint32_t kMaxThreads = 1024;
};

// Settings from the process environment (ENDOW_ACCESS_CODE, ENDOW_THREADS, whether
// standard error is a terminal).
Settings settings_from_environment();

}  // namespace endow
