// The CSV file of the results against the console it was written beside: every number the
// console prints is in the file, equal to it after the printed rounding; the file is a
// proper RFC 4180 table, complete after an input error, and never half written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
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
#include "pearson/pearson.h"
#include "results/csv.h"
#include "support/files.h"
#include "support/results_csv.h"

namespace endow {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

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

// A number as the console prints it: E and F forms (the exponent may stand without its E
// past 99), or the asterisks of a value its field cannot show.
const std::regex kNumber(R"((-?\d*\.\d+)(E[+-]\d+|[+-]\d{3})?|\*{3,})");

std::vector<std::string> numbers_in(const std::string& line) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(line.begin(), line.end(), kNumber), end; it != end; ++it) {
    out.push_back(it->str());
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

double csv_number(const std::string& text) {
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Inf") return HUGE_VAL;
  if (text == "-Inf") return -HUGE_VAL;
  return std::stod(text);
}

// The CSV by key, and its records of factor entries and of task % in their order (the
// console's blocks of them come in the same order).
struct CsvByKey {
  // region|report|table|item|quantity -> (level, value) of every row with it.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> rows;
  std::vector<std::map<std::string, std::string>> factors, levels;  // quantity -> value

  explicit CsvByKey(const std::string& csv) {
    std::string last_factor;
    std::size_t lines = 0;
    for (const auto& row : testing::parse_csv(csv)) {
      if (lines++ == 0) continue;
      EXPECT_EQ(row.size(), testing::kColumns);
      if (row.size() != testing::kColumns) continue;
      using namespace testing;
      rows[row[kRegion] + "|" + row[kReport] + "|" + row[kTable] + "|" + row[kItem] + "|" +
           row[kQuantity]]
          .emplace_back(row[kLevel], row[kValue]);
      if (row[kTable] == "factor") {
        const std::string id = row[kEntry] + "|" + row[kItem];
        if (id != last_factor) factors.emplace_back();
        last_factor = id;
        factors.back()[row[kQuantity]] = row[kValue];
      } else if (row[kTable] == "percent levels") {
        if (row[kQuantity] == "lower") levels.emplace_back();
        levels.back()[row[kQuantity]] = row[kValue];
      }
    }
  }
};

// Every number of the console that is a result, read record by record from the layouts,
// is looked up in the CSV by its key (region, report, table, item, quantity and level) or,
// for a factor entry and a task %, in the record of the same place in the session, and
// equals the CSV's value to the digits printed. A line with a number that no record
// explains fails.
class ConsoleReader {
 public:
  explicit ConsoleReader(const CsvByKey& csv) : csv_(csv) {}

  int checked() const { return checked_; }

  void read(const std::string& console) {
    std::istringstream s(console);
    std::vector<std::string> lines;
    for (std::string line; std::getline(s, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) i = line(lines, i);
  }

 private:
  struct Place {
    std::string region, report, table, item;
  };

  // Checks a printed token against the CSV's value at the key, at the given level (any
  // level when none; the 19 levels of a table by their index).
  void expect(const Place& p, const std::string& quantity, const std::string& token,
              std::optional<std::size_t> level = {}) {
    const std::string key = p.region + "|" + p.report + "|" + p.table + "|" + p.item + "|" + quantity;
    const auto it = csv_.rows.find(key);
    if (it == csv_.rows.end()) {
      ADD_FAILURE() << "no CSV row " << key << " for " << token;
      return;
    }
    const std::string wanted = level ? results::number_text(results::decimal_level(*level)) : std::string();
    const std::string* value = nullptr;
    for (const auto& [lv, v] : it->second) {
      if (!level || lv == wanted) value = &v;
    }
    if (value == nullptr) {
      ADD_FAILURE() << "no CSV row " << key << " at level " << wanted;
      return;
    }
    compare(key + "|" + wanted, token, *value);
  }

  void compare(const std::string& what, const std::string& token, const std::string& value) {
    ++checked_;
    if (token.find('*') != std::string::npos) return;  // the field cannot show it
    const double v = csv_number(value), t = token_value(token), h = half_unit(token) * (1 + 1e-9);
    EXPECT_TRUE(std::fabs(v - t) <= h) << what << ": console " << token << ", CSV " << value;
  }

  void expect_factor(const std::string& quantity, const std::string& token) {
    if (factor_ < 0 || static_cast<std::size_t>(factor_) >= csv_.factors.size()) {
      ADD_FAILURE() << "no CSV record of factor entry " << factor_ + 1;
      return;
    }
    const auto& record = csv_.factors[static_cast<std::size_t>(factor_)];
    const auto it = record.find(quantity);
    if (it == record.end()) {
      ADD_FAILURE() << "factor entry " << factor_ + 1 << " has no " << quantity;
      return;
    }
    compare("factor entry " + std::to_string(factor_ + 1) + " " + quantity, token, it->second);
  }

  static bool starts(const std::string& line, std::string_view text) { return line.rfind(text, 0) == 0; }
  static bool has(const std::string& line, std::string_view text) {
    return line.find(text) != std::string::npos;
  }

  // Reads the record at lines[i]; returns the index of its last line.
  std::size_t line(const std::vector<std::string>& lines, std::size_t i) {
    const std::string& l = lines[i];
    const std::vector<std::string> n = numbers_in(l);
    const Place report{std::to_string(region_), std::to_string(report_), "", ""};
    const Place totals{"", "", "", ""};
    if (has(l, "ENTER NAME OF REGION")) {
      ++region_;
    } else if (has(l, "ENTER ") || starts(l, "ERROR") || has(l, "URANIUM ENDOWMENT")) {
      // A prompt, or a message with the levels in force.
    } else if (has(l, "SUMMARY OF INPUT FACTORS")) {
      ++report_;
      in_totals_ = false;
    } else if (const auto q = summary_quantity(l)) {
      Place p{std::to_string(region_), std::to_string(report_), "summary", ""};
      static const char* kItems[] = {"AREA", "FRACTION", "TONNAGE", "% GRADE"};
      EXPECT_EQ(n.size(), 4u) << l;
      for (std::size_t k = 0; k < n.size() && k < 4; ++k) {
        p.item = kItems[k];
        expect(p, *q, n[k]);
      }
    } else if (has(l, "CONDITIONAL ENDOWMENT : U")) {
      moments_ = report;
      moments_.table = "endowment moments";
      moments_.item = "conditional";
    } else if (has(l, "UNCONDITIONAL ENDOWMENT : E(PO)")) {
      moments_ = report;
      moments_.table = "endowment moments";
      moments_.item = "unconditional";
      expect(moments_, "probability of occurrence", n.at(0));
    } else if (has(l, "UNCONDITIONAL ENDOWMENT : E(P0) = 1.0")) {
      moments_ = totals;
      moments_.table = "totals moments";
      moments_.item = "unconditional";
    } else if (has(l, "TOTAL UNCONDITIONAL ENDOWMENT FOR")) {
      in_totals_ = true;
      // The region names follow, one a line: whatever they hold is no number.
      return i + static_cast<std::size_t>(std::stoi(l.substr(l.find("FOR") + 3)));
    } else if (starts(l, " MEAN    :") || starts(l, "                        KURTOSIS:")) {
      const bool mean = starts(l, " MEAN    :");
      const char* const names[] = {"mean", "cv", "skewness"};
      for (std::size_t k = 0; k < n.size(); ++k) {
        const std::string q = mean ? names[k] : "kurtosis";
        if (in_block_) {
          expect_factor(q, n[k]);
        } else {
          expect(moments_, q, n[k]);
        }
      }
      if (!mean) in_block_ = false;
    } else if (factor_rule(l)) {
      ++factor_;
      in_block_ = true;
    } else if (starts(l, " X(")) {
      const char* const names[] = {"lower level", "x lower", "mode", "upper level", "x upper"};
      EXPECT_EQ(n.size(), 5u) << l;
      for (std::size_t k = 0; k < n.size() && k < 5; ++k) expect_factor(names[k], n[k]);
    } else if (l.size() > 12 && l.compare(9, 3, " = ") == 0) {
      ++factor_;  // a constant
      expect_factor("x lower", n.at(0));
    } else if (starts(l, "LOGNORMAL TRUNCATED TO INTERVAL FROM")) {
      expect_factor("truncated from", n.at(0));
      expect_factor("truncated to", n.at(1));
    } else if (starts(l, "WARNING : PROBABILITY OF NEGATIVE")) {
      expect_factor("probability of a negative value", n.at(0));
    } else if (starts(l, "LOWER :")) {
      ++levels_record_;
      const auto& record = csv_.levels.at(static_cast<std::size_t>(levels_record_));
      const char* const names[] = {"lower", "c1", "upper", "c2"};
      for (std::size_t k = 0; k < 4; ++k) compare(names[k], n.at(k), record.at(names[k]));
    } else if (has(l, "PEARSON PERCENTILES FOR ENDOWMENT")) {
      table_ = in_totals_ ? totals : report;
      table_.table = in_totals_ ? "totals pearson percentiles" : "pearson percentiles";
      return rows(lines, i);
    } else if (has(l, "SIMULATED PERCENTILES FOR ENDOWMENT") || has(l, "SIMULATED TOTAL,")) {
      table_ = in_totals_ ? totals : report;
      table_.table = in_totals_ ? "totals simulated" : "simulated percentiles";
      if (in_totals_) table_.item = dependence_item(l);
      return rows(lines, i + 1);  // the trials below the rule
    } else if (starts(l, "PROBABILITY OF A ZERO TOTAL")) {
      expect(table_, "probability of zero", n.at(0));
      expect(table_, "mean", n.at(1));
    } else if (starts(l, "NOT POSITIVE SEMI-DEFINITE")) {
      expect(table_, "largest change of a correlation", n.at(0));
    } else if (starts(l, "WARNING : PEARSON OFF BY OVER 10 %")) {
      Place p = in_totals_ ? totals : report;
      p.table = "pearson check";
      p.item = in_totals_ ? "totals simulated: " + table_.item : "simulated percentiles";
      const std::size_t at = l.find(" AT ") + 4;
      compare("levels off", l.substr(at, 2) + ".0", csv_value(p, "levels off"));
      expect(p, "worst level", n.at(0));
      expect(p, "worst difference per cent", n.at(1));
    } else if (const auto label = shares_label(l)) {
      Place p = report;
      p.table = "sensitivity shares";
      // The column tells which side a share is of: U from column 18, E from column 36.
      for (std::sregex_iterator it(l.begin(), l.end(), kNumber), end; it != end; ++it) {
        p.item = it->position() < 25 ? "conditional" : "unconditional";
        expect(p, *label, it->str());
      }
    } else if (!n.empty()) {
      ADD_FAILURE() << "a number no record explains: " << l;
    }
    return i;
  }

  // The ten rows of a percentile table after its head (lines[i] is the rule's last line).
  std::size_t rows(const std::vector<std::string>& lines, std::size_t i) {
    std::size_t row = 0;
    for (std::size_t k = i + 1; k < lines.size() && row < 10; ++k) {
      const std::vector<std::string> n = numbers_in(lines[k]);
      if (n.empty()) continue;  // the head lines
      // X, level and (in a region's table) the unconditional probability, twice.
      const std::size_t width = in_totals_ ? 2 : 3;
      for (std::size_t half = 0; half * width < n.size(); ++half) {
        const std::size_t j = row + 10 * half;
        expect(table_, "tons", n[half * width], j);
        if (!in_totals_ && table_.table == "pearson percentiles") {
          expect(table_, "unconditional probability", n[half * width + 2], j);
        }
      }
      ++row;
      i = k;
    }
    EXPECT_EQ(row, 10u) << table_.table;
    return i;
  }

  std::string dependence_item(const std::string& rule) const {
    if (has(rule, "SIMULATED PERCENTILES") || has(rule, "FULLY DEPENDENT")) return "fully dependent";
    if (has(rule, "INDEPENDENT")) return "independent";
    if (has(rule, "BY PAIRS")) return "pairs file";
    // One correlation: the item whose value the rule shows to two decimals.
    const double shown = token_value(numbers_in(rule).at(0));
    for (const auto& [key, values] : csv_.rows) {
      const std::string prefix = "||totals simulated|correlation ";
      if (key.rfind(prefix, 0) != 0) continue;
      const std::string item = key.substr(prefix.size(), key.find('|', prefix.size()) - prefix.size());
      if (std::fabs(std::stod(item) - shown) <= 0.005) return "correlation " + item;
    }
    ADD_FAILURE() << "no correlation total in the CSV for " << rule;
    return "";
  }

  std::string csv_value(const Place& p, const std::string& quantity) const {
    const auto it = csv_.rows.find(p.region + "|" + p.report + "|" + p.table + "|" + p.item + "|" + quantity);
    return it == csv_.rows.end() || it->second.empty() ? std::string("NaN") : it->second.back().second;
  }

  // The rule of a factor block: its label in the rule from column 30.
  static bool factor_rule(const std::string& l) {
    for (const char* label : {"AREA     ", "FRACTION ", "TONNAGE  ", "% GRADE  ", "PR(OCCUR)"}) {
      if (l.size() > 37 && starts(l, "-----") && l.compare(28, 9, label) == 0) return true;
    }
    return false;
  }

  static std::optional<std::string> summary_quantity(const std::string& l) {
    static const std::pair<const char*, const char*> kRows[] = {
        {"LOWER %  :", "lower level"}, {"LOWER X  :", "x lower"}, {"MODE     :", "mode"},
        {"UPPER %  :", "upper level"}, {"UPPER X  :", "x upper"}, {"MEAN     :", "mean"},
        {"CO.VAR'N :", "cv"},          {"SKEWNESS :", "skewness"}, {"KURTOSIS :", "kurtosis"}};
    for (const auto& [head, quantity] : kRows) {
      if (starts(l, head)) return std::string(quantity);
    }
    return std::nullopt;
  }

  static std::optional<std::string> shares_label(const std::string& l) {
    static const std::pair<const char*, const char*> kRows[] = {
        {"AREA     :", "AREA"},      {"FRACTION :", "FRACTION"}, {"TONNAGE  :", "TONNAGE"},
        {"% GRADE  :", "% GRADE"},   {"PR(OCCUR):", "PR(OCCUR)"}, {"INTERACT.:", "interaction"}};
    for (const auto& [head, quantity] : kRows) {
      if (starts(l, head)) return std::string(quantity);
    }
    return std::nullopt;
  }

  const CsvByKey& csv_;
  int region_ = 0, report_ = 0, factor_ = -1, levels_record_ = -1, checked_ = 0;
  bool in_totals_ = false, in_block_ = false;
  Place moments_, table_;
};

// The numbers checked.
int expect_console_in_csv(const Outcome& r, const std::string& what) {
  SCOPED_TRACE(what);
  const CsvByKey csv(r.csv);
  ConsoleReader reader(csv);
  reader.read(r.console);
  return reader.checked();
}

const std::string kGolden = ENDOW_GOLDEN_DIR;

// Every golden session, plain and simulated with the shares and the check, and the
// totals under every kind of dependence.
TEST(CsvResults, EveryConsoleNumberIsItsCsvRow) {
  struct Case {
    std::string input;
    std::vector<std::string> options;
  };
  std::vector<Case> cases{
      {"dependence.in", {"--simulate=2000", "--seed=3", "--sensitivity", "--pearson-check",
                         "--correlation=0,0.4,1", "--correlation-pairs=" + kGolden + "/dependence_pairs.csv"}}};
  for (const auto& file : fs::directory_iterator(kGolden)) {
    if (file.path().extension() != ".in") continue;
    const std::string name = file.path().filename().string();
    cases.push_back({name, {}});
    cases.push_back({name, {"--simulate=1000", "--sensitivity", "--pearson-check"}});
  }
  int checked = 0, first = 0;
  for (const Case& c : cases) {
    const Outcome r = run_with_csv(read_file(kGolden + "/" + c.input), c.options);
    ASSERT_TRUE(r.csv_exists) << c.input;
    checked += expect_console_in_csv(r, c.input + (c.options.empty() ? "" : " " + c.options.front()));
    if (first == 0) first = checked;
  }
  EXPECT_GT(first, 300) << "the session with every kind of total";
  EXPECT_GT(checked, 8000);
}

TEST(CsvResults, ATidyTableWithTheRunRecord) {
  const Outcome r = run_with_csv("R\nSAN JUAN, \"NM\"\nA\n100 250 600\nU\nS\n", {"--simulate=1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.csv.find('\r'), std::string::npos) << "LF line ends only";
  const auto rows = testing::parse_csv(r.csv);
  ASSERT_GT(rows.size(), 50u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"region", "region_name", "report", "entry", "table",
                                               "item", "quantity", "level", "unit", "value",
                                               "text"}));
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(rows[1][testing::kTable], "run");
  EXPECT_EQ(rows[1][testing::kQuantity], "version");
  std::map<std::string, std::string> by_key, unit_of;
  for (const auto& row : std::vector(rows.begin() + 1, rows.end())) {
    // A number or a text, never both; a unit for every number.
    EXPECT_NE(row[testing::kValue].empty(), row[testing::kText].empty()) << testing::key_of(row);
    if (!row[testing::kValue].empty()) EXPECT_FALSE(row[testing::kUnit].empty()) << testing::key_of(row);
    const std::string value = row[testing::kValue].empty() ? row[testing::kText] : row[testing::kValue];
    EXPECT_TRUE(by_key.emplace(testing::key_of(row), value).second)
        << "one row per key: " << testing::key_of(row);
    unit_of[testing::key_of(row)] = row[testing::kUnit];
  }
  bool named = false;
  for (const auto& row : rows) named = named || (row[0] == "1" && row[1] == "SAN JUAN, \"NM\"");
  const bool law = by_key["1||1|factor|AREA|law|"] == "lognormal";
  // The values computed, not the console's rounding, at the decimal levels.
  const std::string pearson = by_key["1|1||pearson percentiles||tons|0.05"];
  EXPECT_NE(pearson, "");
  EXPECT_NE(pearson, "1.0199");
  EXPECT_NEAR(std::stod(pearson), 1.0199, 0.00005);
  EXPECT_EQ(unit_of["1|1||pearson percentiles||tons|0.05"], "tons of U3O8");
  EXPECT_EQ(unit_of["1||1|factor|AREA|x lower|0.05"], "square miles");
  const bool interval = by_key.count("1|1||simulated percentiles||ci low|0.05") == 1;
  EXPECT_TRUE(named) << "the name as entered, quoted where it must be";
  EXPECT_TRUE(law);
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
    for (const auto& row : testing::parse_csv(r.csv)) {
      if (row[testing::kTable] == "run" && row[testing::kQuantity] == "threads") {
        found = static_cast<unsigned>(std::stoul(row[testing::kValue]));
      }
    }
    EXPECT_EQ(found, c.recorded) << c.threads;
  }
}

// Names typed by the user reach the CSV as valid UTF-8 (the console keeps their bytes), and
// a name a spreadsheet would take for a formula begins with an apostrophe.
TEST(CsvResults, NamesAreValidTextAndNeverFormulas) {
  const struct {
    std::string typed, cell;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
      {"+1", "'+1"},
      {"-2 NORTH", "'-2 NORTH"},
      {"@SUM", "'@SUM"},
      {"NORTH", "NORTH"},
      {"A\xFF" "B", "A\xEF\xBF\xBD" "B"},
      // Cut to 20 bytes inside the two bytes of an e acute.
      {"0123456789012345678\xC3\xA9", "0123456789012345678"},
  };
  for (const auto& c : cases) {
    // Two regions: the totals show the names on the console.
    const Outcome r = run_with_csv("R\n" + c.typed + "\nU\nR\nTWO\nS\n", {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string cell;
    std::size_t named = 0;
    for (const auto& row : testing::parse_csv(r.csv)) {
      if (row[testing::kTable] == "summary" && row[testing::kRegion] == "1") cell = row[testing::kRegionName];
      // Every row of a region, the totals' rows of both at the stop among them, by its own.
      if (row[testing::kRegion] == "1" || row[testing::kRegion] == "2") {
        ++named;
        EXPECT_EQ(row[testing::kRegionName], row[testing::kRegion] == "1" ? c.cell : "TWO")
            << c.typed << ": " << testing::key_of(row);
      }
    }
    EXPECT_EQ(cell, c.cell) << c.typed;
    EXPECT_GT(named, 0u);
    EXPECT_NE(r.console.find(c.typed.substr(0, 20)), std::string::npos) << "the console keeps the bytes";
  }
}

// A Pearson curve whose mode lies at an end of its support is flagged: the skewed region of
// the golden sessions is J-shaped, a region of three tight, symmetric factors is not.
TEST(CsvResults, AJShapedPearsonCurveIsFlagged) {
  const struct {
    std::string input;
    std::string flag;
  } cases[] = {
      {"R\nNORTH\nA\n100 250 600\nF\n0.05 0.1 0.3\nT\n0\n10000 50000 300000\nG\n0.05 0.12 0.3\nU\nS\n", "1"},
      {"R\nEVEN\nA\n90 100 110\nF\n0.45 0.5 0.55\nG\n0.9 1 1.1\nU\nS\n", "0"},
  };
  for (const auto& c : cases) {
    const Outcome r = run_with_csv(c.input, {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string flag;
    for (const auto& row : testing::parse_csv(r.csv)) {
      if (row[testing::kQuantity] == "j-shaped curve") flag = row[testing::kValue];
    }
    EXPECT_EQ(flag, c.flag) << c.input;
  }
}

TEST(CsvResults, AnInputErrorKeepsWhatWasReported) {
  const Outcome r = run_with_csv("R\nONE\nA\n100 250 600\nU\nR\nTWO\nA\n1 2 x\n", {});
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(r.csv_exists);
  EXPECT_NE(r.csv.find("1,ONE,1,,pearson percentiles,,tons,"), std::string::npos);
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
