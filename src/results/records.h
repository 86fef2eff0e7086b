// The results of a session as data: one record per factor entry, per report and per total,
// each holding every number the console shows for it (and what the console leaves out: the
// fitted law's parameters, the intervals of the simulated percentiles). The console
// layouts render these numbers; the writers of this folder render the same records as a
// CSV table and as a report page. Nothing here knows the program state or the console.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace endow::results {

using Levels = std::array<double, 19>;

// A region as the results name it: its number (0 before the first region is started) and
// its name as entered, without trailing blanks.
struct RegionId {
  int number = 0;
  std::string name;
};

// The four moments and their shape statistics.
struct Moments {
  double mean = 0, variance = 0, third = 0, fourth = 0;
  double cv = 0, skewness = 0, kurtosis = 0;
};

// A factor as its entry left it (or one size class of the tonnage, or the refit of their sum).
struct Factor {
  RegionId region;
  std::string label;       // "AREA     ", ... 9 characters as the console shows them
  int size_class = 0;      // 0: the factor itself; i: size class i of the tonnage
  bool class_sum = false;  // the refit of the classes' sum
  double lower_level = 5, upper_level = 95;  // per cent
  double x_lower = 0, mode = 0, x_upper = 0;
  double mean = 0, cv = 0, skewness = 0, kurtosis = 0;
  // "normal", "lognormal", "reflected lognormal", "constant", or "sum of size classes" (a
  // tonnage that keeps the moments of its classes); the parameters are those of the law of
  // the factor in its own units: X = tau +- exp(mu + sigma Z), or X = mu + sigma Z.
  std::string law;
  double mu = 0, sigma = 0, tau = 0;
  // The truncation interval the entry printed, and whether the moments and the draws are
  // those of the law truncated to it (not when it holds no probability).
  bool truncated = false, truncation_applied = false;
  double trunc_low = 0, trunc_high = 0;
  std::optional<double> prob_negative;  // when the warning for negative values is shown
};

// A label as the writers show it: without the blanks that pad it to 9 characters.
inline std::string label_name(std::string_view label) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  return std::string(label);
}

// A factor entry as the writers name it: its label, and which size class or sum it is.
inline std::string factor_name(const Factor& f) {
  std::string s = label_name(f.label);
  if (f.size_class > 0) s += ", size class " + std::to_string(f.size_class);
  if (f.class_sum) s += ", sum of size classes";
  return s;
}

// A simulated table: the sample quantiles at the 19 levels with a distribution-free 95 %
// interval of each (order statistics at the ranks k -+ 1.96 sqrt(N p (1 - p))).
struct Simulated {
  std::uint64_t trials = 0;
  Levels x{}, low{}, high{};
  std::optional<double> prob_zero, mean;  // the totals' record of the zero chance and mean
  std::optional<double> largest_change;   // the pairs' matrix was replaced by the nearest
};

// Where the Pearson table misleads.
struct PearsonCheck {
  int levels_off = 0;
  double worst_level = 0, worst_percent = 0;
};

// First-order variance shares; a side is absent when it has no variance, or (the
// unconditional side) when the probability of occurrence is not one.
struct Shares {
  std::optional<std::array<double, 5>> conditional;    // A F T G, interaction
  std::optional<std::array<double, 6>> unconditional;  // A F T G, occurrence, interaction
  bool occurrence_not_a_probability = false;
};

// Task %: the levels and their normal deviates.
struct PercentLevels {
  double lower = 5, upper = 95, c1 = 0, c2 = 0;
};

struct Report {
  RegionId region;
  std::array<Factor, 4> factors;  // A, F, T, G as the summary shows them
  double po = 1;
  Moments conditional, unconditional;
  Levels levels{}, pearson{}, unconditional_levels{};  // pearson: as printed (5 digits)
  std::optional<Simulated> simulated;                   // as printed (5 digits)
  std::optional<PearsonCheck> check;
  std::optional<Shares> shares;
};

// One simulated total: how the regions depend on each other, and its table.
struct Dependence {
  std::string name;  // "fully dependent", "independent", "correlation 0.5", "pairs file"
  double correlation = 1;  // every pair's, or -1 for the pairs file
  Simulated table;
  std::optional<PearsonCheck> check;
};

// A region's figures beside the total's.
struct RegionFigures {
  RegionId region;
  double mean = 0, prob_none = 0;  // 1 - PO
  double p5 = 0, p50 = 0, p95 = 0;  // Pearson percentiles of its unconditional endowment
};

struct Total {
  std::vector<RegionFigures> regions;
  Moments moments;
  Levels levels{}, pearson{};
  std::vector<Dependence> simulated;
};

struct Run {
  std::string version, started;  // started: ISO 8601 date and time, UTC
  std::vector<std::string> options;
  std::uint64_t seed = 0, trials = 0;
  unsigned threads = 1;
};

// What a writer receives, in session order.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void factor(const Factor&) {}
  virtual void levels(const PercentLevels&) {}
  virtual void report(const Report&) {}
  virtual void total(const Total&) {}
  // The run was cut short by a signal (its name, "SIGINT"): the record of the run says so.
  // finish() follows.
  virtual void interrupted(std::string_view) {}
  // The end of the run, after the stop, an input error or a signal: the file is complete.
  virtual void finish() {}
};

}  // namespace endow::results
