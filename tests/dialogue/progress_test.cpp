// The progress line of a long simulation: shown only once the run is expected to be long,
// updated in place when the percentage changes, and erased at the end.
#include "dialogue/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace endow {
namespace {

using std::chrono::duration;

TEST(SimulationProgress, OneLineInPlaceErasedAtTheEnd) {
  std::ostringstream err;
  {
    SimulationProgress p(err, 100000000, duration<double>(0), duration<double>(0));
    p(0.004);
    p(0.0049);  // the same percentage: nothing new
    p(0.42);
    p(1.0);
  }
  const std::string line0 = "endow: simulating 100000000 trials, 0 %";
  const std::string line1 = "endow: simulating 100000000 trials, 42 %";
  const std::string line2 = "endow: simulating 100000000 trials, 100 %";
  EXPECT_EQ(err.str(), "\r" + line0 + "\r" + line1 + "\r" + line2 + "\r" +
                           std::string(line2.size(), ' ') + "\r");
  EXPECT_EQ(err.str().find('\n'), std::string::npos);
}

TEST(SimulationProgress, NothingForAShortRun) {
  std::ostringstream err;
  {
    // Expected to take a day: shown, but only after the wait.
    SimulationProgress p(err, 1000, std::chrono::hours(1), duration<double>(0));
    p(0.5);
  }
  {
    // Past the wait, but at its pace done well within a second.
    SimulationProgress p(err, 1000, duration<double>(0), std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p(0.5);
    p(1.0);
  }
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace endow
