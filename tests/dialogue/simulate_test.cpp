// The simulation check as the dialogue runs it: the laws that factor entry keeps are the
// laws the trials are drawn from (fitted, refitted, truncated to the printed interval, or
// constant), and the simulated total of fully dependent regions adds their percentiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"
#include "laws/fit.h"
#include "laws/normal.h"
#include "simulation/exact_law.h"
#include "support/levels.h"

namespace endow {
namespace {

using testing::binomial_bound;
using testing::binomial_center;
using testing::factor_cdf;

std::string session(const std::string& input, std::vector<std::string_view> args) {
  std::istringstream in(input);
  std::ostringstream out, err;
  EXPECT_EQ(main_program(args, Settings{}, in, out, err), 0) << err.str();
  std::string text = out.str();
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// The 19 percentiles of the n-th simulated table (0 first) as printed: the rows start six
// lines below the rule; record columns 6-17 and 36-47 are the characters from 4 and 34.
std::vector<double> simulated_table(const std::string& text, int n) {
  const std::vector<std::string> lines = lines_of(text);
  std::size_t at = 0;
  for (int seen = -1; at < lines.size(); ++at) {
    if (lines[at].find(" SIMULATED PERCENTILES FOR ENDOWMENT ") != std::string::npos &&
        ++seen == n) {
      break;
    }
  }
  std::vector<double> left, right;
  for (std::size_t r = at + 6; r < at + 16 && r < lines.size(); ++r) {
    left.push_back(std::stod(lines[r].substr(4, 12)));
    if (lines[r].size() > 34) right.push_back(std::stod(lines[r].substr(34, 12)));
  }
  left.insert(left.end(), right.begin(), right.end());
  EXPECT_EQ(left.size(), 19u) << "table " << n;
  return left;
}

// The numbers after "X( 5.0) :", "MODE    :", "X(95.0) :" in the last factor block, and the
// last truncation interval printed, if any.
struct Printed {
  double x1 = 0, mode = 0, x2 = 0;
  bool truncated = false;
  double lo = 0, hi = 0;
};
Printed last_factor(const std::string& text) {
  Printed p;
  const std::size_t block = text.rfind(" X( 5.0) :");
  p.x1 = std::stod(text.substr(block + 10, 12));
  p.mode = std::stod(text.substr(block + 33, 12));
  p.x2 = std::stod(text.substr(block + 56, 12));
  const std::string kTrunc = "LOGNORMAL TRUNCATED TO INTERVAL FROM ";
  const std::size_t t = text.rfind(kTrunc);
  if (t != std::string::npos && t > block) {
    p.truncated = true;
    p.lo = std::stod(text.substr(t + kTrunc.size(), 12));
    p.hi = std::stod(text.substr(t + kTrunc.size() + 16, 12));
  }
  return p;
}

// One random factor, the others at their start-up value 1 and PO = 1: U is the factor over
// 100, so the simulated percentiles times 100 must be the quantiles of the law refitted
// here from the printed points, truncated to the printed interval.
TEST(SimulatedReport, DrawsFromTheLawFactorEntryPrinted) {
  struct Case {
    std::string name;
    std::string input;  // factor entry, before "U"
  };
  const Case cases[] = {
      {"lognormal area, switch off", "*QJW\nA\n100 250 600\n"},
      {"lognormal area, switch on", "A\n100 250 600\n"},
      {"reflected fraction cut at 1", "F\n0.2 0.9 1.0\n"},
      {"normal grade", "G\n0.1 0.2 0.3\n"},
      {"refitted tonnage of two classes", "T\n2\n1 1\n10000 50000 300000\n1 4\n5000 20000 60000\n"},
  };
  constexpr double N = 100000;
  const std::array<double, 19> P = testing::table_levels();
  for (const Case& c : cases) {
    const std::string text = session(c.input + "U\nS\n", {"--simulate=100000", "--seed=3"});
    const Printed f = last_factor(text);
    const double s = std::max({std::fabs(f.x1), std::fabs(f.mode), std::fabs(f.x2)});
    SIMFAC law;
    law.law = FITLAW(f.x1 / s, f.mode / s, f.x2 / s, ZNORM(0.05), ZNORM(0.95));
    ASSERT_LT(law.law.LTYPE, 2) << c.name;
    if (f.truncated) law = SIMFAC{law.law, 1, f.lo / s, f.hi / s, s, {}, {}, {}};
    const std::vector<double> x = simulated_table(text, 0);
    ASSERT_EQ(x.size(), 19u);
    for (std::size_t j = 0; j < 19; ++j) {
      EXPECT_NEAR(factor_cdf(law, 100.0 * x[j] / s), binomial_center(P[j], N),
                  binomial_bound(P[j], N))
          << c.name << " at level " << P[j];
    }
  }
}

TEST(SimulatedReport, ConstantAfterAFittedEntryStaysConstant) {
  const std::string text = session("A\n100 250 600\nA\n5000 0 0\nF\n0.5,0,0\nU\nS\n",
                                   {"--simulate=1000"});
  for (const double x : simulated_table(text, 0)) EXPECT_EQ(x, 25.0);  // 5000 * 0.5 / 100
}

// Two identical regions: the simulated total at every level is twice the region's
// percentile (PO = 1, so the unconditional percentiles are the conditional ones; the
// region's table is rounded to 5 digits before printing, the total's is not).
TEST(SimulatedTotals, IdenticalRegionsAddUp) {
  const std::string region = "A\n100 250 600\nF\n0.05 0.1 0.3\nT\n0\n10000 50000 300000\nU\n";
  const std::string text =
      session("R\nONE\n" + region + "R\nTWO\n" + region + "S\n", {"--simulate=20000"});
  const std::vector<double> one = simulated_table(text, 0);
  const std::vector<double> two = simulated_table(text, 1);
  const std::vector<double> total = simulated_table(text, 2);
  ASSERT_EQ(total.size(), 19u);
  for (std::size_t j = 0; j < 19; ++j) {
    EXPECT_EQ(one[j], two[j]) << "the same seed draws the same trials";
    // Half a unit of the fifth digit of the total, and twice half a unit of the region's.
    const auto unit = [](double v) { return std::pow(10.0, std::floor(std::log10(v)) - 4); };
    EXPECT_NEAR(total[j], 2.0 * one[j], 0.5 * unit(total[j]) + unit(one[j]) + 1e-9 * total[j])
        << "level " << j + 1;
  }
}

TEST(SimulatedReport, OnlyWithTheOptionAndReproducible) {
  const std::string input = "A\n100 250 600\nU\nR\nX\nU\nR\nY\nS\n";
  const std::string plain = session(input, {});
  EXPECT_EQ(plain.find("SIMULATED"), std::string::npos);
  EXPECT_EQ(session(input, {"--simulate=2000", "--threads=3"}),
            session(input, {"--simulate=2000", "--threads=1"}))
      << "the number of threads changes nothing";

  const std::string a = session(input, {"--simulate=2000", "--seed=42"});
  EXPECT_EQ(session(input, {"--seed=42", "--simulate=2000"}), a);
  EXPECT_NE(session(input, {"--simulate=2000", "--seed=43"}), a);
  // Two reports and the totals, each table under its own head with the number of trials.
  std::size_t count = 0;
  for (std::size_t at = a.find(" SIMULATED PERCENTILES FOR ENDOWMENT "); at != std::string::npos;
       at = a.find(" SIMULATED PERCENTILES FOR ENDOWMENT ", at + 1)) {
    ++count;
    const std::size_t next = a.find('\n', at) + 1;
    EXPECT_EQ(a.substr(next, a.find('\n', next) - next), std::string(32, ' ') + "2000 TRIALS");
  }
  EXPECT_EQ(count, 3u);
  // Taking the simulated statements out leaves the plain session.
  std::string stripped;
  const std::vector<std::string> lines = lines_of(a);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" SIMULATED PERCENTILES FOR ENDOWMENT ") != std::string::npos) {
      stripped.erase(stripped.size() - 1);  // the empty line the statement starts with
      i += 15;
      continue;
    }
    // The simulated total's record of its zero chance and mean, under its rows.
    if (lines[i].starts_with("PROBABILITY OF A ZERO TOTAL :")) continue;
    stripped += lines[i] + "\n";
  }
  EXPECT_EQ(stripped, plain);
}

// The same session, byte for byte, on one thread and on eight, and with progress asked for
// on standard error: none of it reaches the output, and a run slow enough to show it (under
// a sanitizer) erases its line at the end.
TEST(SimulatedReport, SameBytesForAnyNumberOfThreads) {
  const std::string input =
      "R\nNORTH BASIN\nA\n100 250 600\nF\n0.05 0.1 0.3\nT\n0\n10000 50000 300000\n"
      "G\n0.05 0.12 0.3\nP\n0.5 0.8 0.9\nU\nR\nSOUTH RIDGE\nA\n20 90 400\nU\nS\n";
  const auto bytes = [&](std::string_view threads, bool progress, std::string& err_text) {
    std::istringstream in(input);
    std::ostringstream out, err;
    Settings base;
    base.progress = progress;
    const std::vector<std::string_view> args = {"--simulate=300000", "--seed=5", threads};
    EXPECT_EQ(main_program(args, base, in, out, err), 0) << err.str();
    err_text = err.str();
    return out.str();
  };
  std::string err1, err8, err3;
  const std::string one = bytes("--threads=1", false, err1);
  const std::string eight = bytes("--threads=8", false, err8);
  EXPECT_NE(one.find(" SIMULATED PERCENTILES FOR ENDOWMENT "), std::string::npos);
  EXPECT_EQ(eight, one);
  EXPECT_EQ(bytes("--threads=3", true, err3), one);
  EXPECT_EQ(err1 + err8, "");
  EXPECT_EQ(err3.find('\n'), std::string::npos) << err3;
  if (!err3.empty()) EXPECT_TRUE(err3.ends_with(std::string(38, ' ') + "\r")) << err3;
}

}  // namespace
}  // namespace endow
