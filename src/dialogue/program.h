// The main program: start-up, the task loop and the tasks. One Program is one run.
#pragma once

#include <array>
#include <iosfwd>

#include "console/console.h"
#include "dialogue/run.h"
#include "dialogue/state.h"

namespace endow {

class Program {
 public:
  // err: where a long simulation shows its progress when settings.progress asks for it.
  Program(Console& con, const Settings& settings, std::ostream* err = nullptr);

  // Start-up, then tasks until S. Returns the exit status of the stop (0); input errors
  // propagate as ConsoleError.
  int run();

 private:
  void startup();
  void instructions();
  void new_region();           // task R
  void enter_factor(int k);    // tasks A F T G P (k = 1 to 5)
  void report();               // task U
  void percent_levels();       // task %
  void toggle_switch();        // task * with the access code
  void totals();               // task S with two or more regions
  void addreg();               // TOTAL = SUMMO(TOTAL, EMOM)
  // The simulation check after a report (keeping ESIM) and after the totals.
  void simulated_report(const std::array<double, 19>& PLEV, const std::array<double, 19>& QLEV,
                        double PO);
  void simulated_totals(const std::array<double, 19>& PLEV);

  Console& con_;
  const Settings& settings_;
  std::ostream* err_;
  ProgramState st_;
};

}  // namespace endow
