// The results of a session as data: one record per factor entry, per report and per total,
// each holding every number the console shows for it (and what the console leaves out: the
// fitted law's parameters, the intervals of the simulated percentiles). The console
// layouts render these numbers; the writers of this folder render the same records as a
// CSV table and as a report page. Nothing here knows the program state or the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The five input factors of a region, in the dialogue's order.
enum class Input { area, fraction, tonnage, grade, occurrence };
inline constexpr std::array<Input, 5> kInputs{Input::area, Input::fraction, Input::tonnage,
                                              Input::grade, Input::occurrence};
// The label of an input as the console shows it: 9 characters.
std::string_view input_label(Input input);
// The letter of its task (A, F, T, G, P) and the unit of its values as the writers name it.
char input_letter(Input input);
std::string_view factor_unit(Input input);

// The law a factor entry was given. Its parameters are those of the factor in its own units:
// X = tau +- exp(mu + sigma Z) for the lognormal laws, X = mu + sigma Z for the normal; a
// constant is mu; a tonnage that keeps the moments of its size classes has no parameters.
enum class Law { normal, lognormal, reflected_lognormal, constant, sum_of_classes, pool };
std::string_view law_name(Law law);  // "normal", "lognormal", ... as the writers show it
inline bool is_lognormal(Law law) { return law == Law::lognormal || law == Law::reflected_lognormal; }

// A factor as its entry left it (or one size class of the tonnage, or the refit of their sum).
struct Factor {
  RegionId region;
  int entry = 0;  // 1 for the session's first factor entry; its classes and sum share it
  Input input = Input::area;
  std::string label;       // "AREA     ", ... 9 characters as the console shows them
  int size_class = 0;      // 0: the factor itself; i: size class i of the tonnage
  bool class_sum = false;  // the refit of the classes' sum
  double lower_level = 5, upper_level = 95;  // per cent
  double x_lower = 0, mode = 0, x_upper = 0;
  // A size class: the limits typed for it (its points above are the points typed times the
  // geometric mean of these). None for the factor itself and the refit of the sum.
  std::optional<std::array<double, 2>> class_limits;
  double mean = 0, cv = 0, skewness = 0, kurtosis = 0;
  Law law = Law::constant;
  double mu = 0, sigma = 0, tau = 0;
  // The truncation interval the entry printed, and whether the moments and the draws are
  // those of the law truncated to it (not when it holds no probability).
  bool truncated = false, truncation_applied = false;
  double trunc_low = 0, trunc_high = 0;
  std::optional<double> prob_negative;  // when the warning for negative values is shown
  // The points as entered, or the mean, lie outside the range the factor can take (its
  // warning is shown); never for the refit of a class sum.
  bool out_of_range = false;
  // The fitted law's own values at the two levels and its mode, after truncation, beside the
  // points it was fitted to (a factor with a fitted law only), and whether the truncation
  // moves one of the points by more than 10 % of it.
  struct Fitted {
    double x_lower = 0, mode = 0, x_upper = 0;
    bool truncation_moves = false;
    // Which of the points it moves: x lower, the mode, x upper.
    std::array<bool, 3> moves{};
  };
  std::optional<Fitted> fitted;
  // An entry of one of several assessors of the factor: their number among the assessors
  // of the task (from 1; 0 for an entry of one judge), name and normalised weight.
  struct Share {
    int number = 0;
    std::string name;
    double weight = 0;
  };
  Share assessor;
  // The pool of the assessors' laws (law is pool): the assessors with their weights, and
  // x_lower, mode and x_upper hold the pool's own values at the two levels and its median.
  bool pooled = false;
  std::vector<Share> pool;
  // The cumulative curve of the entry's law, for an entry of a pooled task (each assessor's
  // and the pool): its quantiles at kCurveLevels in the factor's units; and, for an
  // assessor's entry, the law's cumulative probability at the mode entered.
  std::vector<double> curve;
  std::optional<double> mode_level;
};

// The levels of a law's cumulative curve: 0.01, 1/32, 2/32, ..., 31/32, 0.99.
inline constexpr std::array<double, 33> kCurveLevels = [] {
  std::array<double, 33> p{};
  p[0] = 0.01;
  for (std::size_t j = 1; j < 32; ++j) p[j] = static_cast<double>(j) / 32.0;
  p[32] = 0.99;
  return p;
}();

// A factor a judgements file does not judge for a region: it keeps the value in force,
// that of an earlier region's entry (kept_from, its number) or its start-up value (0).
struct NotJudged {
  Input input = Input::area;
  int kept_from = 0;
};
// Where its value comes from, as the writers say it: "kept from region 1", "start-up value".
inline std::string not_judged_text(const NotJudged& n) {
  return n.kept_from > 0 ? "kept from region " + std::to_string(n.kept_from) : "start-up value";
}

// The tables the results are written in, as the writers name them.
enum class Table {
  run,
  percent_levels,
  factor,
  summary,
  endowment_moments,
  pearson_percentiles,
  simulated_percentiles,
  pearson_check,
  sensitivity_shares,
  mean_swings,
  figures,
  totals_regions,
  totals_figures,
  totals_moments,
  totals_pearson_percentiles,
  totals_simulated,
  correlation_matrix,
  pairs_file,
};
std::string_view table_name(Table table);  // "run", "percent levels", ...

// A label as the writers show it: without the blanks that pad it to 9 characters.
inline std::string label_name(std::string_view label) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  return std::string(label);
}

// A factor entry as the writers name it: its label, and which size class or sum it is.
inline std::string factor_name(const Factor& f) {
  std::string s = label_name(f.label);
  if (f.assessor.number > 0) {
    s += ", assessor " + std::to_string(f.assessor.number);
    if (!f.assessor.name.empty()) s += " " + f.assessor.name;
  }
  if (f.pooled) s += ", pool";
  if (f.size_class > 0) s += ", size class " + std::to_string(f.size_class);
  if (f.class_sum) s += ", sum of size classes";
  return s;
}

// A simulated table: the sample quantiles at the 19 levels with a distribution-free 95 %
// interval of each (order statistics at the ranks k -+ 1.96 sqrt(N p (1 - p))).
// The density of log10 of the endowment where it is positive, from a simulation: bins of
// equal width in log10 tons from log10_low, each the fraction of the trials in it per unit
// of log10 tons (unconditional: scaled by the chance of occurrence).
struct LogDensity {
  double log10_low = 0, log10_width = 0;
  std::vector<double> density;
};

struct Simulated {
  std::uint64_t trials = 0;
  Levels x{}, low{}, high{};
  std::optional<LogDensity> log_density;
  std::optional<double> prob_zero, mean;  // the totals' record of the zero chance and mean
  std::optional<double> largest_change;   // the pairs' matrix was replaced by the nearest
};

// The headline figures of an endowment, on one basis: unconditional (the endowment E, with
// its atom at zero where no deposit occurs) or where a deposit occurs (U). A figure that
// the method behind it cannot give is absent.
struct Figures {
  double mean = 0;
  std::optional<double> sd;
  std::optional<double> prob_none;        // the chance of no endowment (unconditional only)
  std::optional<double> prob_above_mean;  // the chance of exceeding the mean
  std::array<double, 3> points{};         // at the cumulative levels 0.05, 0.5, 0.95
};
inline constexpr std::array<double, 3> kFigureLevels{0.05, 0.5, 0.95};

// A region's figures on both bases, by one method (the Pearson curve or the simulation).
struct Basis {
  Figures unconditional, conditional;
};

// The decimal level j of the 19 levels (0-based): (j + 1) / 20, exactly as the user reads
// it. The Pearson table is tabulated at its own single-precision levels; the writers show
// every level as this.
inline double decimal_level(std::size_t j) { return static_cast<double>(j + 1) / 20.0; }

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
  int number = 0;  // 1 for the session's first report, whatever its region
  RegionId region;
  std::array<Factor, 4> factors;  // A, F, T, G as the summary shows them
  // The entries in force of the five factors, in the dialogue's order, each with its size
  // classes and their sum when it has them (a factor never entered keeps its start-up value
  // and has none).
  std::vector<Factor> entries;
  double po = 1;
  Moments conditional, unconditional;
  // The Pearson table's single-precision levels, U's Pearson percentiles at them (in full;
  // the console prints them to 5 digits) and their unconditional probabilities.
  Levels levels{}, pearson{}, unconditional_levels{};
  std::optional<Simulated> simulated;  // U's sample quantiles at the decimal levels, in full
  Basis pearson_figures;               // from the Pearson curve itself, not from its table
  std::optional<Basis> simulated_figures;
  // The fitted curve's mode lies at an end of its support: a J-shaped curve, whose table
  // near that end is a straight line across its steepest part.
  bool pearson_j_shaped = false;
  // The mean of E with each factor (A, F, T, G, PO) moved to its lower and to its upper
  // point, the others at their means: the swing of the mean in tons (a tornado).
  std::array<std::array<double, 2>, 5> swings{};
  std::optional<PearsonCheck> check;
  std::optional<Shares> shares;
  // The factors the judgements file does not judge for the region, in the dialogue's order.
  std::vector<NotJudged> not_judged;
};

// One simulated total: how the regions depend on each other, and its table.
struct Dependence {
  enum class Kind { fully_dependent, independent, correlation, pairs_file };
  Figures figures;  // of the total, unconditional
  // The correlations the regions were joined by (row by row, n by n), for a total
  // simulated jointly.
  std::vector<double> correlations;
  Kind kind = Kind::fully_dependent;
  // Asked for by a dependence option; the fully dependent total every simulation shows is
  // not (the same total asked for by a correlation of 1 is).
  bool asked = false;
  double correlation = 1;  // every pair's (one correlation; 0 and 1 for the other kinds)
  Simulated table;
  std::optional<PearsonCheck> check;
};

// A dependence as the writers name it: "fully dependent", "independent", "correlation 0.5",
// "pairs file".
std::string dependence_name(const Dependence& d);

// A region as it enters the total: with its factors as they stand at its close.
struct RegionFigures {
  RegionId region;
  int report = 0;  // the number of its last report when its factors are those (else 0)
  Basis pearson;
  std::optional<Basis> simulated;
};

struct Total {
  std::vector<RegionFigures> regions;  // every region of the session, in order
  Moments moments;
  Levels levels{}, pearson{};
  Figures pearson_figures;
  std::vector<Dependence> simulated;
};

// The names of the pairs file that match no region, at the stop: the first few, each with
// its line, and how many more there are.
struct UnmatchedPairs {
  struct Name {
    int line = 0;
    int field = 1;     // the first or the second name of its line
    std::string name;  // as the pairs file gives it, cut to 20 characters
  };
  std::vector<Name> shown;
  std::uint64_t more = 0;
};

struct Run {
  std::string version, started;  // started: ISO 8601 date and time, UTC
  std::vector<std::string> options;
  std::uint64_t seed = 0, trials = 0;
  unsigned threads = 1;
};

// One of several assessors of a factor task begins their entry: the records of the entry
// follow, each naming the assessor.
struct AssessorEntry {
  Input input = Input::area;
  std::string label;  // 9 characters
  int assessors = 0;  // how many judge the factor
  Factor::Share assessor;
};

// Threads a writer may render on while the run lends them: run(tasks, task) calls
// task(thread, i) for every i < tasks, spread over `count` threads (thread < count, the
// calling thread 0, each thread's tasks one at a time), and returns when all are done. It
// is called from the thread that calls the writer; task must not throw.
struct Helpers {
  unsigned count = 1;
  std::function<void(std::size_t, const std::function<void(unsigned, std::size_t)>&)> run;
  // Runs task(thread, i) for every i < tasks, on the lent threads when there are any and
  // more than one task, else on the calling thread in order; task may throw: once every
  // task has run, the exception of the first that threw, in the tasks' order, is rethrown.
  void each(std::size_t tasks, const std::function<void(unsigned, std::size_t)>& task) const;
};

// What a writer receives, in session order.
class Sink {
 public:
  virtual ~Sink() = default;
  // The run's threads, lent for as long as the run lasts, its finish() included; an empty
  // run takes them back.
  virtual void lend(const Helpers&) {}
  virtual void assessor(const AssessorEntry&) {}
  virtual void factor(const Factor&) {}
  virtual void levels(const PercentLevels&) {}
  virtual void report(const Report&) {}
  virtual void total(const Total&) {}
  virtual void unmatched_pairs(const UnmatchedPairs&) {}
  // The run was cut short by a signal (its name, "SIGINT"): the record of the run says so.
  // finish() follows.
  virtual void interrupted(std::string_view) {}
  // The end of the run, after the stop, an input error or a signal: the file is complete.
  virtual void finish() {}
};

}  // namespace endow::results
