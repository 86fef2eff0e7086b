// Factor tasks judged by several assessors (Settings::pooled), through whole sessions and
// their CSV: the pool's moments and values against the mixture of the assessors' laws as
// the CSV records them, computed here from the laws' definitions; the simulated pool
// against the mixture; a pool of one that is the entry itself; and every fitted law's own
// values at its points against its distribution function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/command_line.h"
#include "support/files.h"
#include "support/results_csv.h"

namespace endow {
namespace {

namespace fs = std::filesystem;

struct Session {
  int status = 0;
  std::string console, err;
  // The CSV's rows by key; the value column as a number, or the text.
  std::map<std::string, std::vector<std::string>> rows;
  double value(const std::string& key) const {
    const auto it = rows.find(key);
    if (it == rows.end()) {
      ADD_FAILURE() << "no row " << key;
      return std::nan("");
    }
    return std::stod(it->second[testing::kValue]);
  }
  std::optional<double> maybe(const std::string& key) const {
    const auto it = rows.find(key);
    if (it == rows.end()) return std::nullopt;
    return std::stod(it->second[testing::kValue]);
  }
};

Session run_session(const std::string& input, const std::vector<Settings::PooledEntry>& pooled,
                    std::vector<std::string> options = {}) {
  const fs::path dir = fs::temp_directory_path() / ("endow_pooled_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path csv = dir / "results.csv";
  options.push_back("--csv=" + csv.string());
  const std::vector<std::string_view> args(options.begin(), options.end());
  Settings base;
  base.pooled = pooled;
  std::istringstream in(input);
  std::ostringstream out, err;
  Session s;
  s.status = main_program(args, base, in, out, err);
  s.console = out.str();
  s.err = err.str();
  const auto rows = testing::parse_csv(testing::read_file(csv));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(s.rows.emplace(testing::key_of(rows[i]), rows[i]).second)
        << "two rows of key " << testing::key_of(rows[i]);
  }
  fs::remove_all(dir);
  return s;
}

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// A fitted law as the CSV records it, in the factor's own units.
struct RecordedLaw {
  std::string law;
  double mu = 0, sigma = 0, tau = 0;
  bool truncated = false;
  double lo = 0, hi = 0;

  // X at the standard normal deviate z, rising with z.
  double at(double z) const {
    if (law == "normal") return mu + sigma * z;
    if (law == "lognormal") return tau + std::exp(mu + sigma * z);
    return tau - std::exp(mu - sigma * z);
  }
  double z_of(double x) const {
    if (law == "normal") return (x - mu) / sigma;
    if (law == "lognormal") return x <= tau ? -INFINITY : (std::log(x - tau) - mu) / sigma;
    return x >= tau ? INFINITY : -(std::log(tau - x) - mu) / sigma;
  }
  // The deviates the law is conditioned to.
  double zlo() const { return truncated ? std::fmax(z_of(lo), -12.0) : -12.0; }
  double zhi() const { return truncated ? std::fmin(z_of(hi), 12.0) : 12.0; }
  double cdf(double x) const {
    const double a = Phi(zlo()), b = Phi(zhi());
    return std::fmin(std::fmax((Phi(z_of(x)) - a) / (b - a), 0.0), 1.0);
  }
  // E X^k of the law conditioned on its interval, by Simpson's rule over z.
  double raw(int k) const {
    const int n = 20000;
    const double a = zlo(), b = zhi(), h = (b - a) / n;
    double s = 0, mass = 0;
    for (int i = 0; i <= n; ++i) {
      const double z = a + h * i;
      const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      const double phi = std::exp(-0.5 * z * z);
      s += w * phi * std::pow(at(z), k);
      mass += w * phi;
    }
    return s / mass;
  }
};

RecordedLaw recorded(const Session& s, const std::string& prefix) {
  RecordedLaw l;
  const auto it = s.rows.find(prefix + "law|");
  if (it == s.rows.end()) {
    ADD_FAILURE() << "no law at " << prefix;
    return l;
  }
  l.law = it->second[testing::kText];
  l.mu = s.value(prefix + "mu|");
  l.sigma = s.value(prefix + "sigma|");
  if (l.law != "normal") l.tau = s.value(prefix + "tau|");
  if (const auto applied = s.maybe(prefix + "truncation applied|")) {
    l.truncated = *applied == 1.0;
    l.lo = s.value(prefix + "truncated from|");
    l.hi = s.value(prefix + "truncated to|");
  }
  return l;
}

struct Mixture {
  std::vector<RecordedLaw> laws;
  std::vector<double> weights;  // normalised
  double cdf(double x) const {
    double F = 0;
    for (std::size_t j = 0; j < laws.size(); ++j) F += weights[j] * laws[j].cdf(x);
    return F;
  }
  // Mean, cv, skewness and kurtosis from the mixture's raw moments.
  std::array<double, 4> shape() const {
    double m[5] = {1, 0, 0, 0, 0};
    for (int k = 1; k <= 4; ++k) {
      for (std::size_t j = 0; j < laws.size(); ++j) m[k] += weights[j] * laws[j].raw(k);
    }
    const double mu = m[1];
    const double v = m[2] - mu * mu;
    const double t = m[3] - 3 * mu * m[2] + 2 * mu * mu * mu;
    const double q = m[4] - 4 * mu * m[3] + 6 * mu * mu * m[2] - 3 * mu * mu * mu * mu;
    return {mu, std::sqrt(v) / mu, t / std::pow(v, 1.5), q / (v * v)};
  }
};

// Region EAST: the area judged by two assessors (weights 3 and 1), the tonnage by three
// (weights 1, 1 and 2), the second of them by two size classes.
const char* const kPooledInput =
    "R\nEAST\n"
    "A\n100 250 600\n150 300 500\n"
    "F\n0.05 0.1 0.3\n"
    "T\n0\n10000 50000 300000\n2\n1 4\n100 200 400\n4 9\n150 250 500\n0\n20000 40000 90000\n"
    "G\n0.05 0.12 0.3\nP\n0.5 0.8 0.9\nU\nS\n";

std::vector<Settings::PooledEntry> pooled_area_and_tonnage() {
  return {{1, {"SMITH", "JONES"}, {3, 1}}, {3, {"ADAMS", "BAKER", "CHEN"}, {1, 1, 2}}};
}

TEST(PooledEntry, PoolOfTwoAndOfThreeIsTheMixtureOfTheAssessorsLaws) {
  const Session s = run_session(kPooledInput, pooled_area_and_tonnage());
  ASSERT_EQ(s.status, 0) << s.err;
  const struct {
    const char* name;
    std::string entry;
    std::vector<std::string> laws;  // the items of the assessors' laws
    std::vector<double> weights;
  } cases[] = {
      {"area", "1||1|factor|AREA", {"AREA, assessor 1 SMITH", "AREA, assessor 2 JONES"},
       {0.75, 0.25}},
      {"tonnage",
       "1||3|factor|TONNAGE",
       {"TONNAGE, assessor 1 ADAMS", "TONNAGE, assessor 2 BAKER, sum of size classes",
        "TONNAGE, assessor 3 CHEN"},
       {0.25, 0.25, 0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry of every record is the one of the task: 1 for the area, 3 for the tonnage.
    const std::string entry = c.entry.substr(0, c.entry.rfind('|'));
    const std::string label = c.entry.substr(c.entry.rfind('|') + 1);
    Mixture mix;
    for (std::size_t j = 0; j < c.laws.size(); ++j) {
      mix.laws.push_back(recorded(s, entry + "|" + c.laws[j] + "|"));
        EXPECT_EQ(s.value(entry + "|" + c.laws[j] + "|weight|"), c.weights[j]);
      EXPECT_EQ(s.value(entry + "|" + label + ", pool|weight of assessor " +
                        std::to_string(j + 1) + "|"),
                c.weights[j]);
    }
    mix.weights = c.weights;
    const std::string pool = entry + "|" + label + ", pool|";
    EXPECT_EQ(s.rows.at(pool + "law|")[testing::kText], "pool of assessors");
    EXPECT_EQ(s.value(pool + "assessors|"), static_cast<double>(c.laws.size()));
    const auto shape = mix.shape();
    // The truncated moments rest on the program's normal approximation (7.5e-8).
    EXPECT_NEAR(s.value(pool + "mean|") / shape[0], 1.0, 1e-6);
    EXPECT_NEAR(s.value(pool + "cv|") / shape[1], 1.0, 1e-5);
    EXPECT_NEAR(s.value(pool + "skewness|") / shape[2], 1.0, 1e-5);
    EXPECT_NEAR(s.value(pool + "kurtosis|") / shape[3], 1.0, 1e-5);
    // Its own values at the levels and its median solve the mixture's distribution function.
    EXPECT_NEAR(mix.cdf(s.value(pool + "x lower|0.05")), 0.05, 1e-6);
    EXPECT_NEAR(mix.cdf(s.value(pool + "median|0.5")), 0.5, 1e-6);
    EXPECT_NEAR(mix.cdf(s.value(pool + "x upper|0.95")), 0.95, 1e-6);
    // The report's summary shows the pool's values in the same places, the median for the
    // mode.
    const std::string summary = "1|1||summary|" + label.substr(0, label.find(' ')) + "|";
    EXPECT_EQ(s.value(summary + "x lower|0.05"), s.value(pool + "x lower|0.05"));
    EXPECT_EQ(s.value(summary + "median|0.5"), s.value(pool + "median|0.5"));
    EXPECT_EQ(s.value(summary + "x upper|0.95"), s.value(pool + "x upper|0.95"));
    EXPECT_EQ(s.value(summary + "mean|"), s.value(pool + "mean|"));
    EXPECT_FALSE(s.rows.count(summary + "mode|"));
  }
  // The unpooled fraction keeps its entry and its mode.
  EXPECT_EQ(s.value("1||2|factor|FRACTION|mode|"), 0.1);
  EXPECT_EQ(s.value("1|1||summary|FRACTION|mode|"), 0.1);
}

// The session's console without the head of the one assessor (and the blank line before it).
std::string without_assessor_head(const std::string& console) {
  std::string out = console;
  const std::size_t at = out.find("\r\n\r\nASSESSOR  1 OF  1");
  if (at == std::string::npos) return out;
  const std::size_t end = out.find("\r\n", at + 4);
  out.erase(at, end - at);
  return out;
}

TEST(PooledEntry, OneAssessorIsTheEntryItself) {
  // The tonnage judged by one assessor: the same console but for the head, the same CSV but
  // for the assessor's name in its items and its rows of name and weight, the same bits of
  // the simulation.
  const std::string input =
      "R\nNORTH\nA\n100 250 600\nF\n0.05 0.1 0.3\nT\n0\n10000 50000 300000\nG\n0.05 0.12 0.3\n"
      "P\n0.5 0.8 0.9\nU\nS\n";
  const std::vector<std::string> options{"--simulate=3000", "--seed=3"};
  const Session plain = run_session(input, {}, options);
  const Session one = run_session(input, {{3, {"SOLO"}, {0.4}}}, options);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(one.status, 0);
  EXPECT_NE(one.console.find("ASSESSOR  1 OF  1 FOR TONNAGE   : SOLO"), std::string::npos);
  EXPECT_EQ(one.console.find("POOL OF"), std::string::npos);
  EXPECT_EQ(without_assessor_head(one.console), plain.console);
  std::map<std::string, std::string> renamed;
  for (const auto& [key, row] : one.rows) {
    std::string k = key;
    const std::size_t at = k.find(", assessor 1 SOLO");
    if (at != std::string::npos) k.erase(at, std::string(", assessor 1 SOLO").size());
    if (k.ends_with("|assessor|")) {
      EXPECT_EQ(row[testing::kText], "SOLO");
      continue;
    }
    if (k.ends_with("|weight|")) {
      EXPECT_EQ(row[testing::kValue], "1");
      continue;
    }
    renamed[k] = row[testing::kValue] + "|" + row[testing::kText];
  }
  for (const auto& [key, row] : plain.rows) {
    if (key.find("|run|") != std::string::npos) continue;
    EXPECT_EQ(renamed[key], row[testing::kValue] + "|" + row[testing::kText]) << key;
  }
}

TEST(PooledEntry, EachAssessorStartsFromTheFactorAsItStoodAndOneWithoutALawIsLeftOut) {
  // The area: the second assessor's line ends with a slash, so X(95) keeps its value from
  // before the task (1, as at start-up), not the first assessor's 600, and that assessor's
  // entry is the constant 150. The tonnage: the second assessor asks for no entry at all (a
  // negative number of classes) and the third for too many; the first is left alone and the
  // tonnage is its law, as if entered by one judge.
  const std::string input =
      "R\nMID\nA\n100 250 600\n150 300/\nT\n0\n10000 50000 300000\n-1\n21\nU\nS\n";
  const Session s =
      run_session(input, {{1, {"P", "Q"}, {1, 1}}, {2, {"X", "Y", "Z"}, {1, 1, 2}}});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.rows.at("1||1|factor|AREA, assessor 2 Q|law|")[testing::kText], "constant");
  EXPECT_EQ(s.value("1||1|factor|AREA, assessor 2 Q|x lower|0.05"), 150);
  EXPECT_EQ(s.value("1||1|factor|AREA, pool|weight of assessor 2|"), 0.5);
  EXPECT_NE(s.console.find("ERROR : NO MORE THAN 20 SIZE CLASSES"), std::string::npos);
  EXPECT_FALSE(s.rows.count("1||2|factor|TONNAGE, pool|law|"));
  EXPECT_EQ(s.rows.at("1||2|factor|TONNAGE, assessor 1 X|law|")[testing::kText], "lognormal");
  EXPECT_EQ(s.value("1|1||summary|TONNAGE|x lower|0.05"), 10000);
  EXPECT_EQ(s.value("1|1||summary|TONNAGE|mean|"),
            s.value("1||2|factor|TONNAGE, assessor 1 X|mean|"));
}

TEST(PooledEntry, SimulatedPoolFollowsTheMixtureOnAnyThreads) {
  // U = A F T G / 100 with F, T constant 1 and G constant 100 is the area alone: its
  // simulated percentiles are sample quantiles of the pooled area, which must sit at their
  // levels of the mixture's distribution function.
  const std::string input =
      "R\nWEST\nA\n100 250 600\n40 60 90\nF\n1 1 1\nT\n0\n1 1 1\nG\n100 100 100\nP\n1 1 1\nU\nS\n";
  const std::vector<Settings::PooledEntry> pooled{{1, {"LOW", "HIGH"}, {0.3, 0.7}}};
  const std::uint64_t N = 40000;
  const Session s = run_session(input, pooled, {"--simulate=40000", "--seed=8", "--threads=1"});
  ASSERT_EQ(s.status, 0) << s.err;
  Mixture mix;
  mix.laws = {recorded(s, "1||1|factor|AREA, assessor 1 LOW|"),
              recorded(s, "1||1|factor|AREA, assessor 2 HIGH|")};
  mix.weights = {0.3, 0.7};
  for (int j = 0; j < 19; ++j) {
    const double p = (j + 1) / 20.0;
    std::ostringstream level;
    level << p;
    const double x = s.value("1|1||simulated percentiles||tons|" + level.str());
    // The k-th smallest of N, k = ceil(N p): its level under the mixture is within a few
    // standard errors of p.
    EXPECT_NEAR(mix.cdf(x), p, 5 * std::sqrt(p * (1 - p) / N)) << "level " << p;
  }
  // The same trials on several threads.
  const Session t = run_session(input, pooled, {"--simulate=40000", "--seed=8", "--threads=3"});
  for (const auto& [key, row] : s.rows) {
    if (key.find("|run|") != std::string::npos) continue;
    EXPECT_EQ(t.rows.at(key)[testing::kValue], row[testing::kValue]) << key;
  }
}

TEST(FittedValues, AreTheLawsOwnValuesAtTheEnteredPoints) {
  // Every fitted entry of a session, truncated or not: the fitted values against the law's
  // distribution function computed here, the mode against the law's, and the flag where a
  // truncation moves a point by more than 10 %.
  const std::string input =
      "R\nNORTH\nA\n100 250 600\nF\n0.05 0.1 0.3\nT\n0\n10000 50000 300000\nG\n10 20 30\n"
      "P\n0.2 0.9 0.95\n*QJW\nA\n100 250 600\nG\n0.0001 5 9.9999\nS\n";
  const Session s = run_session(input, {});
  ASSERT_EQ(s.status, 0) << s.err;
  const struct {
    std::string prefix;
    bool moves;
    bool given_back = true;  // an untruncated law gives its points back to 0.2 %
  } cases[] = {
      {"1||1|factor|AREA|", false},
      {"1||2|factor|FRACTION|", false},
      {"1||3|factor|TONNAGE|", true},  // the 5 % point goes from 10,000 to about 14,650
      {"1||4|factor|% GRADE|", false},  // a normal law
      {"1||5|factor|PR(OCCUR)|", true},  // cut at 0: the 5 % point from .2 to about .33
      {"1||6|factor|AREA|", false},  // the switch off: untruncated
      // A normal law whose 5 % point, next to 0, the fit misses by more than 10 % of it: no
      // truncation moved it.
      {"1||7|factor|% GRADE|", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    const RecordedLaw law = recorded(s, c.prefix);
    const double lower = s.value(c.prefix + "fitted x lower|0.05");
    const double mode = s.value(c.prefix + "fitted mode|");
    const double upper = s.value(c.prefix + "fitted x upper|0.95");
    EXPECT_NEAR(law.cdf(lower), 0.05, 1e-6);
    EXPECT_NEAR(law.cdf(upper), 0.95, 1e-6);
    double m = law.law == "normal" ? law.mu : law.at(0) - law.tau;
    if (law.law != "normal") {
      const double e = std::exp(law.mu - law.sigma * law.sigma);
      m = law.law == "lognormal" ? law.tau + e : law.tau - e;
    }
    if (law.truncated) m = std::fmin(std::fmax(m, law.lo), law.hi);
    EXPECT_NEAR(mode, m, 1e-9 * std::fabs(m));
    EXPECT_EQ(s.maybe(c.prefix + "truncation moves a point|").has_value(), c.moves);
    const auto moved = [&](double fitted, const std::string& entered) {
      const double x = s.value(c.prefix + entered);
      return std::fabs(fitted - x) > 0.1 * std::fabs(x);
    };
    EXPECT_EQ(c.moves, law.truncated && (moved(lower, "x lower|0.05") || moved(mode, "mode|") ||
                                         moved(upper, "x upper|0.95")));
    // Beside the entered points, an untruncated law gives them back up to its fit.
    if (!law.truncated && c.given_back) {
      EXPECT_NEAR(lower / s.value(c.prefix + "x lower|0.05"), 1.0, 2e-3);
      EXPECT_NEAR(upper / s.value(c.prefix + "x upper|0.95"), 1.0, 2e-3);
    }
  }
  EXPECT_NEAR(s.value("1||3|factor|TONNAGE|fitted x lower|0.05"), 14650, 1);
}

}  // namespace
}  // namespace endow
