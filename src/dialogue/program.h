// The main program: start-up, the task loop and the tasks. One Program is one run.
#pragma once

#include <array>
#include <vector>

#include "console/console.h"
#include "dialogue/run.h"
#include "dialogue/state.h"
#include "correlation/nearest.h"
#include "moments/endowment.h"
#include "simulation/simend.h"

namespace endow {

class Program {
 public:
  Program(Console& con, const Settings& settings);

  // Start-up, then tasks until S. Returns the exit status of the stop (0); input errors
  // propagate as ConsoleError.
  int run();

 private:
  void startup();
  void instructions();
  void new_region();           // task R
  void enter_factor(int k);    // tasks A F T G P (k = 1 to 5)
  void keep_class_moments(FACTOR& f, const MOMENTS& sum, std::vector<SIMFAC> classes);
  void warn_if_out_of_range(int k, const std::array<double, 3>& entered);
  void report();               // task U
  void variance_shares();      // after a report, with the sensitivity option
  void percent_levels();       // task %
  void toggle_switch();        // task * with the access code
  void totals();               // task S with two or more regions
  void addreg();               // the region just closed enters TOTAL
  // The simulation check after a report (keeping ESIM) and after the totals.
  using Levels = std::array<double, 19>;
  void simulated_report(const Levels& PEARSON, const Levels& PLEV, const Levels& QLEV);
  EndowmentMoments endowment() const;
  SimulatedPercentiles simulate(const std::array<double, 19>& PLEV) const;
  void simulated_totals(const Levels& PEARSON, const Levels& PLEV);
  // The totals under dependence.
  bool dependence_asked() const;
  void close_simulated_region();
  void write_fully_dependent(const Levels& PEARSON, const Levels& PLEV);
  void write_joint(const Correlations& C, const Levels& PEARSON, const Levels& PLEV,
                   const double* adjusted = nullptr);
  void unmatched_pairs();

  Console& con_;
  const Settings& settings_;
  ProgramState st_;
};

}  // namespace endow
