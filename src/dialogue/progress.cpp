/*
 * Rewrites one progress line in place, starting each update with a carriage return. The percentage
 * last shown both marks that a line exists, for the destructor to blank, and filters out repeats.
 */
#include "dialogue/progress.h"

#include <algorithm>
#include <ostream>

namespace endow {

SimulationProgress::SimulationProgress(std::ostream& err, std::uint64_t trials,
                                       std::chrono::duration<double> wait,
                                       std::chrono::duration<double> expected)
    : err_(err), trials_(trials), wait_(wait), expected_(expected),
      start_(std::chrono::steady_clock::now()) {}

SimulationProgress::~SimulationProgress() {
  if (percent_ < 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

void SimulationProgress::operator()(double fraction) {
  // Zero would be a divisor below; the negated test also turns away NaN.
  if (!(fraction > 0.0)) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // With 0.25 done after 0.3 s, the estimate is 1.2 s, enough for the default of 1 s. Once shown,
  // the line is not held back again.
  if (percent_ < 0 && (elapsed < wait_ || elapsed / fraction < expected_)) return;
  const int percent = static_cast<int>(std::min(fraction, 1.0) * 100.0);
  if (percent == percent_) return;
  percent_ = percent;
  const std::string line =
      "endow: simulating " + std::to_string(trials_) + " trials, " + std::to_string(percent) + " %";
  width_ = std::max(width_, line.size());
  err_ << '\r' << line << std::flush;
}

}  // namespace endow
