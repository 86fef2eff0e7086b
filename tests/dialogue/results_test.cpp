// The CSV file of the results against the console it was written beside: every number the
// console prints is in the file, equal to it after the printed rounding; the file is a
// proper RFC 4180 table, complete after an input error, and never half written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/command_line.h"
#include "support/files.h"

namespace endow {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// RFC 4180 records of a text with LF line ends.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last line has no line end";
  return rows;
}

struct Outcome {
  int status = 0;
  std::string console, err, csv;
  bool csv_exists = false;
};

Outcome run_with_csv(const std::string& input, std::vector<std::string> options) {
  const fs::path dir = fs::temp_directory_path() / ("endow_csv_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path csv = dir / "results.csv";
  fs::remove(csv);
  options.push_back("--csv=" + csv.string());
  std::vector<std::string_view> args(options.begin(), options.end());
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome r;
  r.status = main_program(args, Settings{}, in, out, err);
  r.console = out.str();
  r.err = err.str();
  r.csv_exists = fs::exists(csv);
  if (r.csv_exists) r.csv = read_file(csv);
  fs::remove_all(dir);
  return r;
}

// The numbers of the console that are results: every token with a decimal point, in E or
// F form (the exponent may stand without its E past 99), but not the literals of a few
// layouts.
std::vector<std::string> console_numbers(const std::string& console) {
  static const std::regex number(R"((-?\d*\.\d+)(E[+-]\d+|[+-]\d{3})?)");
  std::vector<std::string> out;
  std::istringstream s(console);
  for (std::string line; std::getline(s, line);) {
    if (line.find("E(P0) = 1.0") != std::string::npos) continue;   // the total's literal
    if (line.find("ENTER X(") != std::string::npos) continue;     // a prompt
    for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
      out.push_back(it->str());
    }
  }
  return out;
}

// The half unit of the last digit a number token shows.
double half_unit(const std::string& token) {
  const std::size_t point = token.find('.');
  std::size_t digits = 0;
  while (point + 1 + digits < token.size() && std::isdigit(static_cast<unsigned char>(token[point + 1 + digits]))) ++digits;
  int exponent = 0;
  const std::size_t e = token.find_first_of("E+", point);
  if (e != std::string::npos) {
    std::size_t from = token[e] == 'E' ? e + 1 : e;
    if (token[e] != 'E' && token.find('-', point) != std::string::npos) from = token.find('-', point);
    exponent = std::stoi(token.substr(from));
  } else if (const std::size_t minus = token.find('-', point + 1); minus != std::string::npos) {
    exponent = std::stoi(token.substr(minus));
  }
  return 0.5 * std::pow(10.0, exponent - static_cast<int>(digits));
}

double token_value(const std::string& token) {
  std::string t = token;
  const std::size_t point = t.find('.');
  // 1.00000+308: the E left out of an exponent past 99.
  const std::size_t sign = t.find_first_of("+-", point);
  if (sign != std::string::npos && t[sign - 1] != 'E') t.insert(sign, "E");
  return std::stod(t);
}

void expect_console_in_csv(const Outcome& r, const std::string& what) {
  SCOPED_TRACE(what);
  std::multiset<double> values;
  for (const auto& row : parse_csv(r.csv)) {
    for (const std::size_t col : {5u, 6u}) {
      if (row.size() < 7 || row[col].empty()) continue;
      char* end = nullptr;
      const double v = std::strtod(row[col].c_str(), &end);
      if (end != nullptr && *end == '\0') values.insert(v);
    }
  }
  int checked = 0;
  for (const std::string& token : console_numbers(r.console)) {
    const double t = token_value(token), h = half_unit(token) * (1 + 1e-9);
    const auto it = values.lower_bound(t - h);
    EXPECT_TRUE(it != values.end() && *it <= t + h) << token << " is not in the CSV";
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

const std::string kGolden = ENDOW_GOLDEN_DIR;

TEST(CsvResults, EveryConsoleNumberIsInTheCsv) {
  struct Case {
    std::string input;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"dependence.in", {"--simulate=2000", "--seed=3", "--sensitivity", "--pearson-check",
                         "--correlation=0,0.4", "--correlation-pairs=" + kGolden + "/dependence_pairs.csv"}},
      {"class_sums.in", {}},
      {"range_warnings.in", {"--sensitivity"}},
      {"percent_levels.in", {}},
      {"fitted_laws.in", {}},
      {"simulate_region_close.in", {"--simulate=2000"}},
  };
  for (const Case& c : cases) {
    const Outcome r = run_with_csv(read_file(kGolden + "/" + c.input), c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.csv_exists);
    expect_console_in_csv(r, c.input);
  }
}

TEST(CsvResults, ATidyTableWithTheRunRecord) {
  const Outcome r = run_with_csv("R\nSAN JUAN, \"NM\"\nA\n100 250 600\nU\nS\n", {"--simulate=1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.csv.find('\r'), std::string::npos) << "LF line ends only";
  const auto rows = parse_csv(r.csv);
  ASSERT_GT(rows.size(), 50u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"region", "region_name", "table", "item",
                                               "quantity", "level", "value"}));
  for (const auto& row : rows) EXPECT_EQ(row.size(), 7u);
  EXPECT_EQ(rows[1][2], "run");
  EXPECT_EQ(rows[1][4], "version");
  bool named = false, law = false, pearson = false, interval = false;
  for (const auto& row : rows) {
    named = named || (row[0] == "1" && row[1] == "SAN JUAN, \"NM\"");
    law = law || (row[2] == "factor" && row[4] == "law" && row[6] == "lognormal");
    pearson = pearson || (row[2] == "pearson percentiles" && row[4] == "tons" &&
                          row[5] == "0.05000000074505806" && row[6] == "1.0199");
    interval = interval || (row[2] == "simulated percentiles" && row[4] == "ci low");
  }
  EXPECT_TRUE(named) << "the name as entered, quoted where it must be";
  EXPECT_TRUE(law);
  EXPECT_TRUE(pearson) << "the level and the value in full precision";
  EXPECT_TRUE(interval);
  EXPECT_NE(r.csv.find("\"SAN JUAN, \"\"NM\"\"\""), std::string::npos);
}

// The run record names the threads that run: those asked for, at most 64 or the
// hardware's; with none asked for, the hardware's.
TEST(CsvResults, TheRunRecordNamesTheThreadsThatRun) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  struct Case {
    std::string threads;
    unsigned recorded;
  };
  for (const Case& c : {Case{"--threads=1024", std::max(64u, hardware)}, Case{"--threads=3", 3u},
                        Case{"--threads=64", 64u}, Case{"", hardware}}) {
    std::vector<std::string> options{"--simulate=1000"};
    if (!c.threads.empty()) options.push_back(c.threads);
    const Outcome r = run_with_csv("S\n", options);
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned found = 0;
    for (const auto& row : parse_csv(r.csv)) {
      if (row[2] == "run" && row[4] == "threads") found = static_cast<unsigned>(std::stoul(row[6]));
    }
    EXPECT_EQ(found, c.recorded) << c.threads;
  }
}

TEST(CsvResults, AnInputErrorKeepsWhatWasReported) {
  const Outcome r = run_with_csv("R\nONE\nA\n100 250 600\nU\nR\nTWO\nA\n1 2 x\n", {});
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(r.csv_exists);
  EXPECT_NE(r.csv.find("1,ONE,pearson percentiles,,tons,"), std::string::npos);
}

TEST(CsvResults, AFileThatCannotBeCreatedIsAUsageError) {
  std::istringstream in("S\n");
  std::ostringstream out, err;
  const std::vector<std::string_view> args{"--csv=/nonexistent-dir/results.csv"};
  EXPECT_EQ(main_program(args, Settings{}, in, out, err), 2);
  EXPECT_EQ(out.str(), "") << "nothing read, nothing written";
  EXPECT_NE(err.str().find("cannot create '/nonexistent-dir/results.csv'"), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace endow
