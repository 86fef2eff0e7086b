// The sign of life of a long simulation: one line on standard error (a terminal), updated
// in place and erased at the end, so that nothing of it stays on the screen and nothing of
// it ever reaches the output stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace endow {

class SimulationProgress {
 public:
  // Shows nothing until `wait` has passed and the run, from its pace so far, is expected to
  // take at least `expected` in all.
  SimulationProgress(std::ostream& err, std::uint64_t trials,
                     std::chrono::duration<double> wait = std::chrono::milliseconds(200),
                     std::chrono::duration<double> expected = std::chrono::seconds(1));
  ~SimulationProgress();  // erases the line if it was shown
  SimulationProgress(const SimulationProgress&) = delete;
  SimulationProgress& operator=(const SimulationProgress&) = delete;

  // The fraction of the trials drawn so far, 0 to 1.
  void operator()(double fraction);

 private:
  std::ostream& err_;
  std::uint64_t trials_;
  std::chrono::duration<double> wait_, expected_;
  std::chrono::steady_clock::time_point start_;
  int percent_ = -1;       // percentage shown, -1: nothing shown
  std::size_t width_ = 0;  // characters of the line shown
};

}  // namespace endow
