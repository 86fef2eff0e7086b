// The main program: start-up, the task loop and the tasks. One Program is one run.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialogue/settings.h"
#include "dialogue/state.h"
#include "correlation/nearest.h"
#include "moments/endowment.h"
#include "results/console_writer.h"
#include "results/records.h"
#include "simulation/crew.h"
#include "simulation/simend.h"

namespace endow {

class Program {
 public:
  // The writers of results receive every record of the session as it is made; err is where
  // a long simulation shows its progress when settings.progress asks for it. The crew is
  // the run's: the simulations run on it, and the writers are lent it to render on.
  Program(Console& con, const Settings& settings, LazyCrew& crew,
          std::vector<results::Sink*> sinks = {}, std::ostream* err = nullptr);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up, then tasks until S. Returns the exit status of the stop (0); input errors
  // propagate as ConsoleError.
  int run();

 private:
  void startup();
  void instructions();
  void new_region();           // task R
  void enter_factor(int k);    // tasks A F T G P (k = 1 to 5)
  void keep_class_moments(FACTOR& f, const MOMENTS& sum, std::vector<SIMFAC> classes);
  // A factor task that several assessors judge: each assessor's entry as enter_factor makes
  // it, then the factor is the pool of their laws.
  const Settings::PooledEntry* pooled_entry(int task) const;
  void enter_pooled(int k, const Settings::PooledEntry& entry);
  void pool_factor(int k, std::vector<FACTOR> laws, std::vector<results::Factor::Share> shares);
  bool out_of_range(int k, const std::array<double, 3>& entered) const;
  void report();               // task U
  results::Shares variance_shares() const;  // with the sensitivity option
  std::array<std::array<double, 2>, 5> mean_swings() const;
  void percent_levels();       // task %
  void toggle_switch();        // task * with the access code
  void totals();               // task S with two or more regions
  void addreg(int region);     // the region just closed (its number) enters TOTAL
  using Levels = std::array<double, 19>;
  // The endowment moments and the simulation of the factors as they stand.
  EndowmentMoments endowment() const;
  SimulatedPercentiles simulate() const;
  // How the simulations of this run go: the crew of the run, and the progress line when
  // asked for.
  SimulationOptions simulation_options() const;
  // The simulated totals at the stop, the totals under dependence among them.
  std::vector<results::Dependence> simulated_totals(const Levels& PEARSON) const;
  bool dependence_asked() const;
  void close_simulated_region();
  results::Dependence fully_dependent(bool asked, const Levels& PEARSON) const;
  results::Dependence joint(results::Dependence::Kind kind, double R,
                            const Correlations& C) const;
  void unmatched_pairs();
  // The records of the results.
  results::RegionId region_id(int region) const;
  results::RegionId region_id() const { return region_id(st_.NREG); }
  // With the fitted law's own values at the points (an entry's record, when a writer of
  // files receives it) or without (a report's summary of its factors, which no writer shows
  // them in, and every record of a session on the console alone): inverting a truncated law
  // twice for each factor is most of the cost of an entry or a report.
  results::Factor factor_record(int k, int size_class, bool class_sum,
                                bool with_fitted = true) const;
  static results::Factor::Fitted fitted_values(const FACTOR& f);
  static results::Moments moments_record(const MOMENTS& m, const Shape& shape);
  results::Simulated simulated_record(const SimulatedPercentiles& sim) const;
  // The record of an entry of factor k (1 to 5) goes to every writer, the console first.
  // PNEG is the probability of a negative value when its warning is shown, else negative.
  void emit_factor(int k, int size_class, bool class_sum, double PNEG = -1.0,
                   bool out_of_range = false);

  // While an assessor's entry of a pooled task is made: who the assessor is, and whether
  // a record of the task has begun the factor's entry in force.
  struct PooledTask {
    results::Factor::Share assessor;
    bool begun = false;
    int records = 0;  // of the assessor's entry so far
  };
  PooledTask* pooled_task_ = nullptr;

  Console& con_;
  const Settings& settings_;
  results::ConsoleWriter console_;
  // Every writer of results, the console first.
  std::vector<results::Sink*> writers_;
  std::ostream* err_;
  ProgramState st_;
  // The threads every simulation of the run works on, and the writers of files render on,
  // started when first asked for.
  Crew& crew() const { return crew_.get(); }
  LazyCrew& crew_;
};

}  // namespace endow
