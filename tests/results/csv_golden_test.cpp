// The CSV of two whole sessions against golden files, row by row by key (region, report,
// entry, table, item, quantity, level): a value or a unit in the wrong row or at the wrong
// level, a row missing or one too many, fails. The run record's rows that differ between runs and
// machines (version, start, threads, the files' names) are left out of the comparison.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/command_line.h"
#include "support/files.h"
#include "support/results_csv.h"

namespace endow {
namespace {

namespace fs = std::filesystem;

const std::string kGolden = ENDOW_GOLDEN_DIR;

// The rows of a CSV by key; the rows that vary between runs left out.
std::map<std::string, std::string> rows_by_key(const std::string& csv, const std::string& what) {
  std::map<std::string, std::string> out;
  const auto rows = testing::parse_csv(csv);
  EXPECT_FALSE(rows.empty()) << what;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(row.size(), testing::kColumns) << what << " line " << i + 1;
    if (row.size() != testing::kColumns) continue;
    if (row[testing::kTable] == "run") {
      const std::string& q = row[testing::kQuantity];
      if (q == "version" || q == "started" || q == "threads") continue;
      if (q == "option" && (row[testing::kText].starts_with("--csv=") ||
                            row[testing::kText].starts_with("--html="))) {
        continue;
      }
    }
    // The unit, the number and the text of the row.
    const std::string content =
        row[testing::kUnit] + " | " + row[testing::kValue] + " | " + row[testing::kText];
    EXPECT_TRUE(out.emplace(testing::key_of(row), content).second)
        << what << ": two rows of key " << testing::key_of(row);
  }
  return out;
}

TEST(CsvGolden, SessionsRowByRow) {
  const struct {
    const char* input;
    const char* golden;
    std::vector<std::string> options;
  } cases[] = {
      {"two_regions.in", "csv/plain.csv", {}},
      // A region of size classes reported twice, two more regions, the simulation with the
      // totals under dependence, the shares and the Pearson check.
      {"csv/assessment.in",
       "csv/assessment.csv",
       {"--simulate=2000", "--seed=11", "--correlation=0,0.5", "--sensitivity", "--pearson-check"}},
  };
  const fs::path dir = fs::temp_directory_path() / ("endow_csv_golden_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> options = c.options;
    options.push_back("--csv=" + (dir / "results.csv").string());
    const std::vector<std::string_view> args(options.begin(), options.end());
    std::istringstream in(testing::read_file(kGolden + "/" + c.input));
    std::ostringstream out, err;
    ASSERT_EQ(main_program(args, Settings{}, in, out, err), 0) << err.str();
    const auto actual = rows_by_key(testing::read_file(dir / "results.csv"), "the run");
    const auto golden = rows_by_key(testing::read_file(kGolden + "/" + c.golden), c.golden);
    EXPECT_GT(golden.size(), 300u);
    for (const auto& [key, value] : golden) {
      const auto it = actual.find(key);
      if (it == actual.end()) {
        ADD_FAILURE() << "missing row " << key;
      } else {
        EXPECT_EQ(it->second, value) << key;
      }
    }
    for (const auto& [key, value] : actual) {
      EXPECT_TRUE(golden.count(key)) << "a row the golden file does not have: " << key << " = " << value;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace endow
