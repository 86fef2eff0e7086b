// The totals under dependence as the session shows them: the warnings about the names of
// the pairs file that match no region (bounded, each line number whole, no control
// character reaching the terminal), and the rules of the totals, labelled and centred.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"
#include "support/files.h"
#include "support/targets.h"

namespace endow {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome session(const std::string& input, const std::vector<std::string>& arguments) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const int status = main_program(args, Settings{}, in, out, err);
  return {status, out.str(), err.str()};
}

// The records of the output (its CR LF line ends taken off) that hold `word`.
std::vector<std::string> records_with(const std::string& out, std::string_view word) {
  std::vector<std::string> found;
  std::size_t from = 0;
  while (from < out.size()) {
    std::size_t end = out.find("\r\n", from);
    if (end == std::string::npos) end = out.size();
    const std::string record = out.substr(from, end - from);
    if (record.find(word) != std::string::npos) found.push_back(record);
    from = end + 2;
  }
  return found;
}

// A session of one region, NORTH BASIN, with the simulation and the pairs file `pairs`.
Outcome one_region(const std::string& pairs) {
  // One file for each test: the tests may run at once, each in a process of its own.
  const std::string path = ::testing::TempDir() + "endow_pairs_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
  std::ofstream(path, std::ios::binary) << pairs;
  Outcome o = session("R\nNORTH BASIN\nA\n100 250 600\nS\n",
                      {"--simulate=1000", "--seed=3", "--correlation-pairs=" + path});
  std::remove(path.c_str());
  return o;
}

std::string warning(int line, const std::string& name) {
  std::string l = std::to_string(line);
  l.insert(0, (l.size() < 4 ? 4 : 10) - l.size(), ' ');
  std::string n = name;
  n.resize(20, ' ');
  return "WARNING : PAIRS FILE LINE " + l + " NAMES NO REGION : " + n;
}

TEST(UnmatchedPairs, TheFirstTenNamesThenHowManyMore) {
  std::string pairs = "region,region,correlation\n";
  for (int k = 1; k <= 25; ++k) pairs += "NORTH BASIN,X" + std::to_string(k) + ",0.5\n";
  pairs += "Y1,Y2,0.1\n";  // two names on one line, both counted
  const Outcome o = one_region(pairs);
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> expected;
  for (int k = 1; k <= 10; ++k) expected.push_back(warning(k + 1, "X" + std::to_string(k)));
  expected.push_back("WARNING : PAIRS FILE NAMES NO REGION        17 MORE TIMES");
  EXPECT_EQ(records_with(o.out, "WARNING"), expected);
}

TEST(UnmatchedPairs, FewNamesAreAllShown) {
  for (const int n : {1, 9, 10}) {
    std::string pairs;
    for (int k = 1; k <= n; ++k) pairs += "X" + std::to_string(k) + ",NORTH BASIN,0.5\n";
    const Outcome o = one_region(pairs);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> expected;
    for (int k = 1; k <= n; ++k) expected.push_back(warning(k, "X" + std::to_string(k)));
    EXPECT_EQ(records_with(o.out, "WARNING"), expected) << n;
  }
}

TEST(UnmatchedPairs, ALineNumberIsShownWhole) {
  const Outcome o = one_region(std::string(12344, '\n') + "NORTH BASIN,FAR,0.5\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(records_with(o.out, "WARNING"), std::vector<std::string>{warning(12345, "FAR")});
}

// A name with escape sequences, a line end or a tab in it cannot act on the terminal or split
// the record: each control character shows as "?", in the region's own name too.
TEST(UnmatchedPairs, ControlCharactersOfANameShowAsQuestionMarks) {
  const Outcome o =
      one_region("NORTH BASIN,\"X\x1b]0;T\x07\x1b[2J\",0.5\nNORTH BASIN,\"L1\nL2\tT\",0.5\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(records_with(o.out, "WARNING"),
            (std::vector<std::string>{warning(1, "X?]0;T??[2J"), warning(2, "L1?L2?T")}));
  for (std::size_t i = 0; i < o.out.size(); ++i) {
    const auto c = static_cast<unsigned char>(o.out[i]);
    const bool line_end = c == '\r' && i + 1 < o.out.size() && o.out[i + 1] == '\n';
    const bool after_cr = c == '\n' && i > 0 && o.out[i - 1] == '\r';
    ASSERT_FALSE((c < 0x20 || c == 0x7f) && !line_end && !after_cr) << "byte " << int(c) << " at " << i;
  }
}

TEST(RegionNames, ControlCharactersShowAsQuestionMarksAndUtf8Passes) {
  // The totals of two regions list their names.
  const Outcome o =
      session("R\nNORTH\nA\n100 250 600\nR\nS\xc3\xa3O\x1b[2J\x07\nA\n100 250 600\nS\n", {});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.out.find('\x07'), std::string::npos);
  EXPECT_EQ(records_with(o.out, "S\xc3\xa3O"), std::vector<std::string>{"S\xc3\xa3O?[2J?           "});
}

// A total under one correlation is labelled with the digits that tell it apart from the
// others (the shortest decimal, at least two decimals), and every rule of the totals has its
// text centred as the others: as many dashes on the right as on the left, or one or two more.
TEST(DependenceRules, TheCorrelationInItsShortestDigitsCentred) {
  const Outcome o = session("R\nNORTH\nA\n100 250 600\nR\nSOUTH\nA\n50 120 400\nS\n",
                            {"--simulate=2000", "--seed=5",
                             "--correlation=0.5,0.995,0.004,1e-05,0.123456789,1e-30,0,1"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> rules = records_with(o.out, "SIMULATED TOTAL");
  const std::vector<std::string> labels = {
      "SIMULATED TOTAL, CORRELATION 0.50",
      "SIMULATED TOTAL, CORRELATION 0.995",
      "SIMULATED TOTAL, CORRELATION 0.004",
      "SIMULATED TOTAL, CORRELATION 0.00001",
      "SIMULATED TOTAL, CORRELATION 0.123456789",
      "SIMULATED TOTAL, CORRELATION 1E-30",
      "SIMULATED TOTAL, INDEPENDENT REGIONS",
      "SIMULATED TOTAL, FULLY DEPENDENT REGIONS",
  };
  ASSERT_EQ(rules.size(), labels.size()) << o.out;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const std::string& r = rules[k];
    EXPECT_EQ(r.size(), 70u) << r;
    const std::size_t left = r.find(" SIMULATED");
    const std::size_t right = r.size() - (r.find_last_not_of('-') + 1);
    EXPECT_EQ(r.substr(left + 1, r.size() - left - right - 2), labels[k]) << r;
    EXPECT_EQ(r.substr(0, left), std::string(left, '-')) << r;
    EXPECT_TRUE(right == left + 1 || right == left + 2) << r;
  }
  // The label of the golden session's rules: 0.5 left 17 dashes and 18 on the right.
  EXPECT_EQ(rules[0], std::string(17, '-') + " SIMULATED TOTAL, CORRELATION 0.50 " + std::string(18, '-'));
}

}  // namespace
}  // namespace endow

namespace endow {
namespace {

// The golden session of the totals under dependence, with a joint total at 0.5 and one by a
// pairs file, prints the same bytes on 1, 3 and 8 threads.
TEST(DependenceThreads, TheSameBytesOnAnyNumberOfThreads) {
  const std::string dir = ENDOW_GOLDEN_DIR;
  std::ifstream file(dir + "/dependence.in", std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string first;
  for (const char* threads : {"--threads=1", "--threads=3", "--threads=8"}) {
    const Outcome o = session(input, {"--simulate=30000", "--seed=4", "--correlation=0.5", threads,
                                      "--correlation-pairs=" + dir + "/dependence_pairs.csv"});
    EXPECT_EQ(o.status, 0) << threads;
    EXPECT_EQ(records_with(o.out, "CORRELATION 0.50").size(), 1u);
    EXPECT_EQ(records_with(o.out, "CORRELATIONS BY PAIRS").size(), 1u);
    if (first.empty()) {
      first = o.out;
    } else {
      EXPECT_EQ(o.out, first) << threads;
    }
  }
}

// The same session with the CSV, on every target the vector exponential and logarithm
// can be dispatched to on this processor: the same console bytes and the same CSV, whose
// numbers carry every digit (the run's own rows, its time and its options, left out).
TEST(DependenceTargets, TheSameBytesOnEveryTarget) {
  const std::string dir = ENDOW_GOLDEN_DIR;
  const std::string input = testing::read_file(dir + "/dependence.in");
  const std::string csv = ::testing::TempDir() + "endow_targets.csv";
  const auto run = [&] {
    const Outcome o =
        session(input, {"--simulate=30000", "--seed=4", "--correlation=0.5", "--threads=3",
                        "--correlation-pairs=" + dir + "/dependence_pairs.csv", "--sensitivity",
                        "--csv=" + csv});
    EXPECT_EQ(o.status, 0) << o.err;
    std::istringstream rows(testing::read_file(csv));
    std::string kept, row;
    while (std::getline(rows, row)) {
      if (row.find(",run,") == std::string::npos) kept += row + "\n";
    }
    return std::pair{o.out, kept};
  };
  ASSERT_GT(hwy::SupportedAndGeneratedTargets().size(), 1u);
  const auto first = run();
  EXPECT_GT(first.second.size(), 10000u);
  testing::on_every_target([&](const char* target) {
    const auto o = run();
    EXPECT_EQ(o.first, first.first) << target;
    EXPECT_EQ(o.second, first.second) << target;
  });
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace endow
