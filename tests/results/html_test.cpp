// The report page and its SVG files against the CSV written beside them: every number the
// page shows carries a value of the CSV, and every percentile and total of the CSV is on the
// page; text from the input is escaped; nothing is loaded from elsewhere; an input error
// still leaves a page of what was reported; the charts show what they must.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/command_line.h"
#include "support/files.h"
#include "support/results_csv.h"
#include "results/chart.h"
#include "results/csv.h"
#include "results/html.h"
#include "results/markup.h"

namespace endow {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

const std::string kGolden = ENDOW_GOLDEN_DIR;

// A session with --csv and --html in a directory of its own.
struct Session {
  fs::path dir;
  int status = 0;
  std::string console, err, csv, page;

  Session(const std::string& input, std::vector<std::string> options, const std::string& name,
          const Settings& settings = Settings{}) {
    dir = fs::temp_directory_path() / ("endow_html_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    options.push_back("--csv=" + (dir / "results.csv").string());
    options.push_back("--html=" + (dir / "page.html").string());
    const std::vector<std::string_view> args(options.begin(), options.end());
    std::istringstream in(input);
    std::ostringstream out, e;
    status = main_program(args, settings, in, out, e);
    console = out.str();
    err = e.str();
    csv = read_file(dir / "results.csv");
    page = read_file(dir / "page.html");
  }
  ~Session() { fs::remove_all(dir); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dir)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::multiset<std::string> data_values(const std::string& page) {
  static const std::regex attribute(R"~(data-value="([^"]*)")~");
  std::multiset<std::string> out;
  for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it) {
    out.insert((*it)[1].str());
  }
  return out;
}

const std::string kDependenceOptions[] = {
    "--simulate=2000", "--seed=5", "--sensitivity", "--pearson-check", "--correlation=0,0.5",
    "--correlation-pairs=" + kGolden + "/dependence_pairs.csv"};

// The numbers the page shows with the key of their CSV row: (key, value) in page order.
std::vector<std::pair<std::string, std::string>> keyed_values(const std::string& page) {
  static const std::regex element(R"~(data-value="([^"]*)" data-key="([^"]*)")~");
  std::vector<std::pair<std::string, std::string>> out;
  for (std::sregex_iterator it(page.begin(), page.end(), element), end; it != end; ++it) {
    out.emplace_back((*it)[2].str(), (*it)[1].str());
  }
  return out;
}

// Every number of the page that is a result is keyed by its CSV row and shows that row's
// value; every percentile, interval, moment, share and total of the CSV is on the page by
// its key; every other data-value is a value of the CSV (a level).
TEST(HtmlResults, EveryPageNumberIsItsCsvRow) {
  const Session s(read_file(kGolden + "/dependence.in"),
                  std::vector<std::string>(std::begin(kDependenceOptions), std::end(kDependenceOptions)),
                  "numbers");
  ASSERT_EQ(s.status, 0) << s.err;
  std::map<std::string, std::string> by_key;
  std::set<std::string> csv_values;
  const auto rows = testing::parse_csv(s.csv);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), testing::kColumns);
    by_key[testing::key_of(row)] = row[testing::kValue];
    csv_values.insert(row[testing::kLevel]);
    csv_values.insert(row[testing::kValue]);
  }
  const auto keyed = keyed_values(s.page);
  ASSERT_GT(keyed.size(), 500u);
  std::set<std::string> shown;
  for (const auto& [key, value] : keyed) {
    const auto it = by_key.find(key);
    if (it == by_key.end()) {
      ADD_FAILURE() << "no CSV row " << key;
      continue;
    }
    EXPECT_EQ(it->second, value) << key;
    shown.insert(key);
  }
  for (const std::string& v : data_values(s.page)) {
    EXPECT_TRUE(csv_values.count(v)) << v << " is not in the CSV";
  }
  const std::set<std::string> tables{"pearson percentiles", "simulated percentiles",
                                     "totals pearson percentiles",
                                     "totals simulated", "endowment moments", "summary",
                                     "sensitivity shares", "totals moments", "pearson check",
                                     "figures", "totals figures", "totals regions",
                                     "mean swings", "correlation matrix"};
  int checked = 0;
  for (const auto& row : rows) {
    if (!tables.count(row[testing::kTable])) continue;
    // The Pearson check's worst level shows as a level, not a value, and a difference from
    // a simulated value of 0 has no size to show.
    if (row[testing::kQuantity] == "worst level") continue;
    if (row[testing::kValue] == "Inf" || row[testing::kValue] == "-Inf") continue;
    if (row[testing::kQuantity] == "j-shaped curve") continue;
    // The simulated density of log10 tons is a curve to draw, not a number to show.
    if (row[testing::kQuantity].starts_with("density of log10 tons")) continue;
    EXPECT_TRUE(shown.count(testing::key_of(row))) << testing::key_of(row) << " is not on the page";
    ++checked;
  }
  EXPECT_GT(checked, 550);
  // The fitted laws' own values of the entries reported (those of region 1), each under
  // its point, and the note of the tonnage whose truncation moves its 5 % point.
  int fitted = 0;
  for (const auto& row : rows) {
    if (row[testing::kTable] != "factor" || row[testing::kRegion] != "1") continue;
    const std::string& q = row[testing::kQuantity];
    if (q == "fitted x lower" || q == "fitted mode" || q == "fitted x upper") {
      EXPECT_TRUE(shown.count(testing::key_of(row))) << testing::key_of(row) << " is not on the page";
      ++fitted;
    }
    if (q == "truncation moves a point") {
      EXPECT_NE(s.page.find("<p class=\"note moved\" data-key=\"" + testing::key_of(row) + "\""),
                std::string::npos)
          << testing::key_of(row);
    }
  }
  EXPECT_EQ(fitted, 15) << "five laws fitted in region 1";
}

// The value of CSV rows by their table, item and quantity, in the CSV's order.
std::vector<std::string> csv_values_of(const std::string& csv, const std::string& table,
                                       const std::string& item, const std::string& quantity) {
  std::vector<std::string> out;
  for (const auto& f : testing::parse_csv(csv)) {
    if (f[testing::kTable] == table && f[testing::kItem] == item && f[testing::kQuantity] == quantity) {
      out.push_back(f[testing::kValue]);
    }
  }
  return out;
}

// The coordinates of the first polyline of a chart whose stroke is the colour.
std::vector<std::pair<double, double>> polyline(const std::string& svg, const std::string& colour) {
  const std::size_t at = svg.find("<polyline class=\"curve\" fill=\"none\" stroke=\"" + colour);
  EXPECT_NE(at, std::string::npos) << colour;
  std::vector<std::pair<double, double>> out;
  if (at == std::string::npos) return out;
  const std::size_t from = svg.find("points=\"", at) + 8;
  std::istringstream list(svg.substr(from, svg.find('"', from) - from));
  for (std::string point; list >> point;) {
    const std::size_t comma = point.find(',');
    out.emplace_back(std::stod(point.substr(0, comma)), std::stod(point.substr(comma + 1)));
  }
  return out;
}

// The text a reader sees: the page without its style, its tags and its entities' markup.
std::string visible_text(std::string page) {
  if (const std::size_t at = page.find("<style>"); at != std::string::npos) {
    page.erase(at, page.find("</style>") - at);
  }
  static const std::regex tag("<[^>]*>");
  return std::regex_replace(page, tag, " ");
}

// The page leads with one summary table, before the totals and the regions: every region
// and each total on the unconditional basis, by the simulation when there is one and by the
// Pearson approximation otherwise; every figure the page labels as where a deposit occurs
// is on a row that says so; the units are named, never "t" alone.
TEST(HtmlResults, TheSummaryFirstOnOneBasis) {
  const struct {
    std::vector<std::string> options;
    std::string item;
  } cases[] = {{{}, "pearson, unconditional"},
               {{"--simulate=1000", "--seed=3"}, "simulated, unconditional"}};
  for (const auto& c : cases) {
    const Session s(read_file(kGolden + "/dependence.in"), c.options, "summary");
    ASSERT_EQ(s.status, 0) << s.err;
    const std::size_t summary = s.page.find("<section class=\"summary\"");
    const std::size_t end = s.page.find("</section>", summary);
    ASSERT_NE(summary, std::string::npos);
    EXPECT_GT(s.page.find("<table"), summary);
    EXPECT_LT(s.page.find("<table"), end);
    EXPECT_LT(end, s.page.find("<section class=\"totals\""));
    EXPECT_LT(s.page.find("<section class=\"totals\""), s.page.find("<section class=\"report\""));
    const std::string part = s.page.substr(summary, end - summary);
    for (const char* region : {"1", "2", "3"}) {
      EXPECT_NE(part.find("data-key=\"" + std::string(region) + "|||totals regions|" + c.item + "|mean|\""),
                std::string::npos)
          << region << " " << c.item;
    }
    EXPECT_NE(part.find("|||totals figures|pearson|mean|"), std::string::npos);
    EXPECT_EQ(part.find("where a deposit occurs|"), std::string::npos) << "one basis";
    EXPECT_EQ(part.find("conditional|"), part.find("unconditional|") + 2) << "no figure of U";
    // A row holding a figure where a deposit occurs says so.
    static const std::regex row("<tr[ >].*?</tr>");
    for (std::sregex_iterator it(s.page.begin(), s.page.end(), row), stop; it != stop; ++it) {
      const std::string r = it->str();
      if (r.find("where a deposit occurs|") == std::string::npos) continue;
      EXPECT_NE(visible_text(r).find("where a deposit occurs"), std::string::npos) << r.substr(0, 300);
    }
    const std::string text = visible_text(s.page);
    EXPECT_NE(text.find("tons of U3O8"), std::string::npos);
    static const std::regex alone(R"((^|[^\w'.])t([^\w']|$))");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(text, m, alone)) << "\"t\" alone: ..." << m.prefix().str().substr(
        m.prefix().length() > 80 ? m.prefix().length() - 80 : 0);
  }
}

// Without the simulation the Pearson curve is the page's answer: a J-shaped one (the region
// of dependence.in) has its note beside the figures, one that is not (one_region.in) none.
TEST(HtmlResults, AJShapedCurveIsFlagged) {
  const struct {
    const char* session;
    int notes;
  } cases[] = {{"dependence", 1}, {"one_region", 0}};
  for (const auto& c : cases) {
    const Session s(read_file(kGolden + "/" + c.session + ".in"), {}, "jshaped");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(csv_values_of(s.csv, "pearson percentiles", "", "j-shaped curve"),
              std::vector<std::string>{c.notes ? "1" : "0"})
        << c.session;
    int notes = 0;
    for (std::size_t at = s.page.find("class=\"note j-shaped\""); at != std::string::npos;
         at = s.page.find("class=\"note j-shaped\"", at + 1)) {
      ++notes;
      EXPECT_NE(s.page.find("Cite its low points with care", at), std::string::npos);
    }
    EXPECT_EQ(notes, c.notes) << c.session;
  }
}

// Each chance (of no endowment, of zero, of exceeding the mean) reads the same wherever the
// page or a chart shows it.
TEST(HtmlResults, OneChanceReadsTheSameEverywhere) {
  const Session s(read_file(kGolden + "/dependence.in"),
                  std::vector<std::string>(std::begin(kDependenceOptions), std::end(kDependenceOptions)),
                  "chances");
  ASSERT_EQ(s.status, 0) << s.err;
  std::string all = s.page;
  for (const std::string& name : s.files()) {
    if (name.ends_with(".svg")) all += read_file(s.dir / name);
  }
  static const std::regex element(R"~(data-value="([^"]*)" data-key="[^"]*\|(probability of no endowment|probability of zero|probability of exceeding the mean)\|">([^<]*)<)~");
  std::map<std::string, std::set<std::string>> shown;
  int count = 0;
  for (std::sregex_iterator it(all.begin(), all.end(), element), end; it != end; ++it) {
    shown[(*it)[1].str()].insert((*it)[3].str());
    ++count;
  }
  EXPECT_GT(count, 30);
  for (const auto& [value, texts] : shown) {
    EXPECT_EQ(texts.size(), 1u) << value << ": " << *texts.begin() << " and " << *texts.rbegin();
  }
  // The region's chance of nothing, in its figures, its moments, the summary, the totals
  // and its chart.
  int n = 0;
  for (std::size_t at = all.find(">0.263<"); at != std::string::npos; at = all.find(">0.263<", at + 1)) ++n;
  EXPECT_GE(n, 5);
}

// Each region enters the total with its factors at its close: the sentence names the
// report equal to them, or says there is none.
TEST(HtmlResults, TheTotalsNameWhatEachRegionEntersWith) {
  const Session s(read_file(kGolden + "/dependence.in"), {}, "close");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.page.find("region 1 NORTH BASIN with those of report <span data-value=\"1\" "
                        "data-key=\"1|||totals regions||report|\">1</span>; region 2 SOUTH RANGE "
                        "and region 3 WEST with theirs as last entered"),
            std::string::npos);
}

// The swing of the mean and the variance shares are drawn sorted: the widest swing first,
// the largest share of E first and the interaction last.
TEST(HtmlResults, SwingsAndSharesSorted) {
  const Session s(read_file(kGolden + "/dependence.in"), {"--simulate=1000", "--sensitivity"}, "sorted");
  ASSERT_EQ(s.status, 0) << s.err;
  const auto labels = [](const std::string& svg) {
    static const std::regex label(R"~(text-anchor="end" font-size="11">([^<]*)</text>)~");
    std::vector<std::string> out;
    for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it) {
      out.push_back((*it)[1].str());
    }
    return out;
  };
  const auto unescape = [](std::string t) {
    for (std::size_t at; (at = t.find("&amp;")) != std::string::npos;) t.replace(at, 5, "&");
    return t;
  };
  std::vector<std::pair<double, std::string>> swings, shares;
  for (const char* item : {"AREA", "FRACTION", "TONNAGE", "% GRADE", "PR(OCCUR)"}) {
    const double low = std::stod(csv_values_of(s.csv, "mean swings", item, "mean at the lower point").at(0));
    const double high = std::stod(csv_values_of(s.csv, "mean swings", item, "mean at the upper point").at(0));
    swings.emplace_back(-std::fabs(high - low), item);
    shares.emplace_back(-std::stod(csv_values_of(s.csv, "sensitivity shares", "unconditional", item).at(0)), item);
  }
  std::sort(swings.begin(), swings.end());
  std::sort(shares.begin(), shares.end());
  std::vector<std::string> swing_order, share_order;
  for (const auto& w : swings) swing_order.push_back(w.second);
  for (const auto& w : shares) share_order.push_back(w.second);
  share_order.push_back("interaction");
  std::vector<std::string> drawn;
  for (const std::string& l : labels(read_file(s.dir / "page-region-1-swings.svg"))) drawn.push_back(unescape(l));
  EXPECT_EQ(drawn, swing_order);
  drawn.clear();
  for (const std::string& l : labels(read_file(s.dir / "page-region-1-shares.svg"))) drawn.push_back(unescape(l));
  EXPECT_EQ(drawn, share_order);
}

// The simulated density of log tons is drawn when the records carry it, as a chart on the
// page and a file beside it, and not otherwise.
TEST(HtmlResults, TheDensityWhenTheSimulationGivesIt) {
  const fs::path dir = fs::temp_directory_path() / ("endow_html_density_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const bool density : {false, true}) {
    results::Report r;
    r.number = 1;
    r.region = {1, "ONE"};
    r.po = 0.5;
    for (std::size_t j = 0; j < 19; ++j) {
      r.levels[j] = static_cast<float>((j + 1) / 20.0);
      r.pearson[j] = 100.0 * static_cast<double>(j + 1);
      r.unconditional_levels[j] = 0.5 + 0.5 * r.levels[j];
    }
    results::Simulated sim;
    sim.trials = 1000;
    sim.x = r.pearson;
    sim.low = r.pearson;
    sim.high = r.pearson;
    if (density) sim.log_density = results::LogDensity{1.0, 0.5, {0.1, 0.4, 0.3, 0.05}};
    r.simulated = sim;
    r.simulated_figures = results::Basis{};
    r.simulated_figures->unconditional.mean = 500;
    const std::string page = (dir / "page.html").string();
    {
      results::HtmlWriter w(page, results::Run{});
      w.report(r);
      w.finish();
    }
    const std::string html = read_file(page);
    EXPECT_EQ(html.find("<polyline class=\"density\"") != std::string::npos, density);
    EXPECT_EQ(fs::exists(dir / "page-region-1-density.svg"), density);
    if (density) {
      // Four bins from 10^1 in steps of half a decade: a closed step line of 10 points.
      const std::string svg = read_file(dir / "page-region-1-density.svg");
      const std::size_t at = svg.find("<polyline class=\"density\"");
      const std::size_t from = svg.find("points=\"", at) + 8;
      const std::string list = svg.substr(from, svg.find('"', from) - from);
      EXPECT_EQ(std::count(list.begin(), list.end(), ','), 10);
      EXPECT_NE(html.find(svg.substr(svg.find("<svg"), 200)), std::string::npos);
    }
  }
  fs::remove_all(dir);
}

// The y of a probability on the charts' probability axis (from 270 at 0 to 40 at 1).
double y_of(double p) { return 270 - p * 230; }

// The charts draw the numbers of the records: the region's exceedance curves at the
// unconditional chance of exceeding the tons of its tables (1 minus the unconditional
// level for the Pearson table, PO (1 - p) for the simulated one), its line of the chance of
// any endowment at 1 - P(0) with P(0) in the legend; the totals' curves and each simulated
// total's P(0).
TEST(HtmlResults, TheChartsDrawTheRecords) {
  const Session s(read_file(kGolden + "/dependence.in"),
                  std::vector<std::string>(std::begin(kDependenceOptions), std::end(kDependenceOptions)),
                  "charts");
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string region = read_file(s.dir / "page-region-1.svg");
  const auto uncond = csv_values_of(s.csv, "pearson percentiles", "", "unconditional probability");
  const auto pearson = csv_values_of(s.csv, "pearson percentiles", "", "tons");
  const auto simulated = csv_values_of(s.csv, "simulated percentiles", "", "tons");
  const auto po = csv_values_of(s.csv, "endowment moments", "unconditional", "probability of occurrence");
  ASSERT_EQ(uncond.size(), 19u);
  ASSERT_EQ(po.size(), 1u);
  std::vector<double> pearson_chance, simulated_chance;
  for (std::size_t j = 0; j < 19; ++j) {
    pearson_chance.push_back(1 - std::stod(uncond[j]));
    simulated_chance.push_back(std::stod(po[0]) * (1 - (j + 1) / 20.0));
  }
  for (const auto& [colour, tons, chance] :
       {std::tuple{results::kPearsonColour, pearson, pearson_chance},
        std::tuple{results::kSimulatedColour, simulated, simulated_chance}}) {
    const auto points = polyline(region, colour);
    ASSERT_EQ(points.size(), 19u) << colour;
    for (std::size_t j = 0; j < 19; ++j) {
      EXPECT_NEAR(points[j].second, y_of(chance[j]), 0.01) << colour << " " << j;
      if (j > 0) {  // the log axis: further right exactly where the tons are larger
        EXPECT_EQ(points[j].first > points[j - 1].first, std::stod(tons[j]) > std::stod(tons[j - 1]));
      }
    }
  }
  const auto none = csv_values_of(s.csv, "figures", "simulated, unconditional", "probability of no endowment");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_NE(region.find("P(0) = <tspan data-value=\"" + none[0] + "\""), std::string::npos);
  const std::size_t any = region.find("<line class=\"any\"");
  ASSERT_NE(any, std::string::npos);
  const std::string line = region.substr(any, region.find('>', any) - any);
  char y[32];
  std::snprintf(y, sizeof y, "y1=\"%.2f\"", y_of(1 - std::stod(none[0])));
  EXPECT_NE(line.find(y), std::string::npos) << "the line at 1 - P(0): " << line;
  // The mean of E marked, with its value and key.
  const auto mean = csv_values_of(s.csv, "figures", "simulated, unconditional", "mean");
  ASSERT_EQ(mean.size(), 1u);
  EXPECT_NE(region.find("<line class=\"mean\""), std::string::npos);
  EXPECT_NE(region.find("<tspan data-value=\"" + mean[0] + "\" data-key=\"1|1||figures|simulated, "
                        "unconditional|mean|\""),
            std::string::npos);

  const std::string totals = read_file(s.dir / "page-totals.svg");
  EXPECT_EQ(polyline(totals, results::kPearsonColour).size(), 19u);
  for (const char* dependence : {"fully dependent", "independent", "correlation 0.5", "pairs file"}) {
    const auto zero = csv_values_of(s.csv, "totals figures", std::string("simulated, ") + dependence,
                                    "probability of no endowment");
    ASSERT_EQ(zero.size(), 1u) << dependence;
    EXPECT_NE(totals.find(std::string(dependence) + "; P(0) = <tspan data-value=\"" + zero[0] + "\""),
              std::string::npos)
        << dependence;
  }
}

// Every golden session, plain and simulated with the shares: the console is the same with
// the files as without them, and the page and its charts are complete (the goldens hold
// the odd cases: failed curves, constant factors, occurrence at 0 and 1, limits near the
// largest double).
TEST(HtmlResults, EveryGoldenSessionLeavesTheConsoleAsItWas) {
  int sessions = 0;
  for (const auto& file : fs::directory_iterator(kGolden)) {
    if (file.path().extension() != ".in") continue;
    const std::string input = read_file(file.path());
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--simulate=1000", "--sensitivity"}}) {
      SCOPED_TRACE(file.path().filename().string() + (options.empty() ? "" : " simulated"));
      std::istringstream in(input);
      std::ostringstream out, err;
      const std::vector<std::string_view> args(options.begin(), options.end());
      const int status = main_program(args, Settings{}, in, out, err);
      const Session s(input, options, "golden");
      EXPECT_EQ(s.status, status);
      EXPECT_EQ(s.console, out.str());
      EXPECT_TRUE(s.page.ends_with("</body>\n</html>\n"));
      for (const std::string& name : s.files()) {
        if (!name.ends_with(".svg")) continue;
        EXPECT_TRUE(read_file(s.dir / name).ends_with("</svg>\n")) << name;
      }
      ++sessions;
    }
  }
  EXPECT_GT(sessions, 70);
}

TEST(HtmlResults, TextFromTheInputShowsAsTyped) {
  const std::string name = "<b>&\"x'";
  const Session s("R\n" + name + "\nA\n100 250 600\nU\nR\nTWO\nS\n", {"--simulate=1000"}, "escape");
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string shown = "&lt;b&gt;&amp;&quot;x&#39;";
  EXPECT_EQ(s.page.find(name), std::string::npos);
  EXPECT_EQ(s.page.find("<b>"), std::string::npos);
  // The heading, the contents, the totals and the chart's title all name it.
  std::size_t count = 0;
  for (std::size_t at = s.page.find(shown); at != std::string::npos; at = s.page.find(shown, at + 1)) {
    ++count;
  }
  EXPECT_GE(count, 4u);
  const std::string svg = read_file(s.dir / "page-region-1.svg");
  EXPECT_NE(svg.find(shown), std::string::npos);
  EXPECT_EQ(svg.find(name), std::string::npos);
}

TEST(HtmlResults, EscapedText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"<b>&\"x'", "&lt;b&gt;&amp;&quot;x&#39;"},
      {"NORTH BASIN", "NORTH BASIN"},
      // Each reserved character alone in plain text.
      {"A & B", "A &amp; B"},
      {"x<y", "x&lt;y"},
      {"x>y", "x&gt;y"},
      {"say \"so\"", "say &quot;so&quot;"},
      {"it's", "it&#39;s"},
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {"a\x1f" "b", "a?b"},
      {"a\x01" "b\x7f", "a?b?"},                              // control characters
      {"caf\xC3\xA9", "caf\xC3\xA9"},                          // UTF-8 kept
      {"\xFF\xC3x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},              // not UTF-8
      {"caf\xC3", "caf"},                                     // cut inside a character
      {"a\xE2\x82", "a"},                                     // the same, three bytes
      {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},  // not XML characters
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(results::escaped(c.in), c.out) << c.in;
}

TEST(HtmlResults, Utf8AndXmlCharacters) {
  const struct {
    std::string text;
    bool utf8, xml;
  } cases[] = {
      {"NORTH", true, true},         {"caf\xC3\xA9", true, true}, {"\xC3", false, false},
      {"\xC0\xAF", false, false},    {"a\x01" "b", true, false},  {"x\xEF\xBF\xBE", true, false},
      {"tab\tand\nline", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(results::is_utf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(results::is_utf8(c.text, true), c.xml) << c.text;
    // What the writers make of any text is both.
    EXPECT_TRUE(results::is_utf8(results::escaped(c.text), true)) << c.text;
  }
}

TEST(HtmlResults, NumbersRoundedForReading) {
  const struct {
    double v;
    int digits;
    const char* out;
  } cases[] = {
      {1943.7, 5, "1943.7"},      {300000, 5, "300000"},     {0.26302101489158836, 5, "0.26302"},
      {5.000000074505806, 4, "5"}, {0, 5, "0"},             {-209.09191100936664, 5, "-209.09"},
      {99999.96, 5, "100000"},     {1.5e-7, 3, "1.5e-07"},  {8.4743e17, 5, "8.4743e+17"},
      {-0.00001, 5, "-1e-05"},     {5.0000001e-5, 2, "5e-05"},
      {std::numeric_limits<double>::quiet_NaN(), 5, "NaN"},
      {-std::numeric_limits<double>::infinity(), 5, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(results::rounded(c.v, c.digits), c.out) << c.v;
  EXPECT_EQ(results::number_element("td", 1943.7000000000001, 5, "n"),
            "<td class=\"n\" data-value=\"1943.7\">1943.7</td>");
}

// Numbers with a fixed count of decimals (the charts' coordinates, the numbers rounded for
// reading) are written as std::to_chars writes them: the exact binary value rounded half to
// even, the sign of -0 kept, zeros before the point where the value is below 1; and past
// the integer range, as it does too.
TEST(HtmlResults, FixedDecimalsAsToChars) {
  const auto expected = [](double v, int decimals) {
    char buf[400];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    return std::string(buf, end);
  };
  const auto got = [](double v, int decimals) {
    char buf[400];
    return std::string(buf, results::fixed_chars(buf, v, decimals));
  };
  const struct {
    double v;
    int decimals;
    const char* out;
  } cases[] = {
      {0.125, 2, "0.12"},   {0.375, 2, "0.38"},     {2.5, 0, "2"},        {3.5, 0, "4"},
      {-0.0, 2, "-0.00"},   {-0.001, 2, "-0.00"},   {0.005, 2, "0.01"},   {1.005, 2, "1.00"},
      {640, 2, "640.00"},   {0.0001, 8, "0.00010000"}, {99999.995, 2, "99999.99"},
      {5e-324, 9, "0.000000000"}, {123456789.123456789, 9, "123456789.123456791"},
      {999999999999999.9, 0, "1000000000000000"}, {0.5, 0, "0"}, {1.5, 0, "2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(got(c.v, c.decimals), c.out) << c.v << " " << c.decimals;
    EXPECT_EQ(expected(c.v, c.decimals), c.out) << c.v << " " << c.decimals;
  }
  // Beyond the integer arithmetic: 10^15 and more, NaN and the infinities.
  for (const double v : {1e15, -3.7e20, 1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(got(v, 2), expected(v, 2)) << v;
  }
  // Every magnitude from 10^-12 to 10^15, and halves of the last place at each count of
  // decimals: values and their neighbours one ulp away.
  std::uint64_t state = 88172645463325252u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(next() % 10);
    const double magnitude = std::pow(10.0, static_cast<double>(next() % 28) - 12.0);
    double v = magnitude * (static_cast<double>(next() >> 11) / 9007199254740992.0);
    if (i % 3 == 0) {
      // A tie at the last decimal, as near as a double comes to one.
      const double unit = std::pow(10.0, -decimals);
      v = (std::floor(v / unit) + 0.5) * unit;
      if (i % 2 == 0) v = std::nextafter(v, 0.0);
    }
    if (i % 5 == 0) v = -v;
    ASSERT_EQ(got(v, decimals), expected(v, decimals)) << std::hexfloat << v << " " << decimals;
  }
}

// The shortest digits of a double, in the CSV's value and level columns and the page's
// data-value attributes, are those of std::to_chars for every value, written once or again
// after many others (the digits of recent values are kept and looked up by their bits).
TEST(HtmlResults, ShortestDigitsAsToChars) {
  const auto expected = [](double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  std::vector<double> values{0.05, 0.1, -0.0, 0.0, 5e-324, 1.7976931348623157e308,
                             -2.2250738585072014e-308, 1943.7, 1943.7000000000001};
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double v = std::bit_cast<double>(state);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      // Forwards, then backwards: each value again after all the others.
      const double v = values[pass == 0 ? k : values.size() - 1 - k];
      ASSERT_EQ(results::number_text(v), expected(v)) << std::hexfloat << v;
    }
  }
  EXPECT_EQ(results::number_text(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(results::number_text(-std::numeric_limits<double>::infinity()), "-Inf");
}

TEST(HtmlResults, SelfContained) {
  const Session s(read_file(kGolden + "/dependence.in"), {"--simulate=1000", "--sensitivity"},
                  "contained");
  ASSERT_EQ(s.status, 0) << s.err;
  for (const char* outside : {"<script", "<link", "<img", "<iframe", "src=", "url(", "@import",
                              "@font-face", "href=\"http", "href=\"//"}) {
    EXPECT_EQ(s.page.find(outside), std::string::npos) << outside;
  }
  std::string rest = s.page;
  for (std::size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) rest.erase(at, 26);
  EXPECT_EQ(rest.find("http"), std::string::npos) << "no address but the SVG namespace";
  EXPECT_NE(s.page.find("@page"), std::string::npos);
  EXPECT_NE(s.page.find("@media print"), std::string::npos);
}

TEST(HtmlResults, TheChartsBesideThePage) {
  const Session s(read_file(kGolden + "/dependence.in"), {"--simulate=1000", "--sensitivity"},
                  "files");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.files(), (std::vector<std::string>{"page-region-1-density.svg", "page-region-1-shares.svg",
                                                 "page-region-1-swings.svg", "page-region-1.svg",
                                                 "page-totals.svg", "page.html", "results.csv"}));
  for (const char* name : {"page-region-1.svg", "page-totals.svg", "page-region-1-shares.svg",
                           "page-region-1-swings.svg", "page-region-1-density.svg"}) {
    const std::string svg = read_file(s.dir / name);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=", 0), 0u) << name;
    // The file is the chart the page shows inline.
    const std::string inline_svg = svg.substr(svg.find("<svg"));
    EXPECT_NE(s.page.find(inline_svg.substr(0, inline_svg.size() - 1)), std::string::npos) << name;
    EXPECT_NE(s.page.find(std::string("<code>") + name + "</code>"), std::string::npos) << name;
  }
}

// The polylines of a chart: stroke colour, width and the number of points of each.
struct Polyline {
  std::string colour, width;
  std::size_t points = 0;
};
std::vector<Polyline> polylines(const std::string& svg) {
  static const std::regex element(
      R"~(<polyline class="curve" fill="none" stroke="([^"]*)" stroke-width="([^"]*)"[^>]* points="([^"]*)")~");
  std::vector<Polyline> out;
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    std::istringstream list((*it)[3].str());
    std::size_t n = 0;
    for (std::string point; list >> point;) ++n;
    out.push_back({(*it)[1].str(), (*it)[2].str(), n});
  }
  return out;
}

// A session from a judgements file: the area of region 1 judged by two assessors, the
// tonnage of the example (truncated: its 5 % point moves), P left out everywhere and
// region 2 judging its area alone. The page keys every number to its CSV row; the laws
// table names each assessor with their weight and the pool with its own; the assessors'
// chart draws one curve per assessor and the pool's, thicker, through the curves of the
// CSV, in its file and inline; the factors not judged are on the page and in the CSV.
TEST(HtmlResults, SeveralAssessorsAndWhatIsNotJudged) {
  const fs::path judgements =
      fs::temp_directory_path() / ("endow_html_judgements_" + std::to_string(::getpid()) + ".csv");
  {
    std::ofstream f(judgements);
    f << "region,factor,assessor,weight,low,mode,high\n"
         "NORTH BASIN,A,ANNA,3,100,250,600\n"
         "NORTH BASIN,A,BEN,1,150,300,900\n"
         "NORTH BASIN,F,,1,0.05,0.1,0.3\n"
         "NORTH BASIN,T,,1,10000,50000,300000\n"
         "NORTH BASIN,G,,1,0.05,0.12,0.3\n"
         "SOUTH RANGE,A,,1,50,120,400\n";
  }
  const Session s("", {"--judgements=" + judgements.string()}, "assessors");
  fs::remove(judgements);
  ASSERT_EQ(s.status, 0) << s.err;

  // Every keyed number of the page is its CSV row's value.
  std::map<std::string, std::vector<std::string>> by_key;
  for (const auto& row : testing::parse_csv(s.csv)) by_key[testing::key_of(row)] = row;
  const auto keyed = keyed_values(s.page);
  std::set<std::string> shown;
  for (const auto& [key, value] : keyed) {
    const auto it = by_key.find(key);
    if (it == by_key.end()) {
      ADD_FAILURE() << "no CSV row " << key;
      continue;
    }
    EXPECT_EQ(it->second[testing::kValue], value) << key;
    shown.insert(key);
  }
  const std::string anna = "1||1|factor|AREA, assessor 1 ANNA|";
  const std::string ben = "1||1|factor|AREA, assessor 2 BEN|";
  const std::string pool = "1||1|factor|AREA, pool|";
  for (const std::string& key : {anna + "weight|", ben + "weight|", pool + "assessors|",
                                 pool + "weight of assessor 1|", pool + "weight of assessor 2|",
                                 anna + "fitted x lower|0.05", ben + "fitted mode|",
                                 pool + "median|0.5", pool + "x upper|0.95"}) {
    EXPECT_TRUE(shown.count(key)) << key << " is not on the page";
  }
  EXPECT_EQ(by_key[anna + "weight|"][testing::kValue], "0.75");
  // The truncated tonnage's note, its numbers keyed.
  const std::string tonnage = "1||3|factor|TONNAGE|";
  EXPECT_NE(visible_text(s.page).find("the truncated law's  5  % point is  14650 , not the  10000  entered"),
            std::string::npos);
  EXPECT_NE(s.page.find("data-key=\"" + tonnage + "fitted x lower|0.05\">14650</span>, not the "
                        "<span data-value=\"10000\" data-key=\"" + tonnage + "x lower|0.05\">"),
            std::string::npos);

  // The curves: 33 quantiles of each assessor's law and of the pool, rising.
  const auto curve = [&](const std::string& item) {
    std::vector<double> x;
    for (const double p : results::kCurveLevels) {
      const auto it = by_key.find(item + "curve x|" + results::number_text(p));
      EXPECT_NE(it, by_key.end()) << item << p;
      if (it != by_key.end()) x.push_back(std::stod(it->second[testing::kValue]));
    }
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << item;
    return x;
  };
  const std::vector<double> a = curve(anna), b = curve(ben), m = curve(pool);
  ASSERT_EQ(m.size(), 33u);
  // The pool lies between its assessors at every level.
  for (std::size_t j = 0; j < m.size(); ++j) {
    EXPECT_LE(std::min(a[j], b[j]), m[j]) << j;
    EXPECT_GE(std::max(a[j], b[j]), m[j]) << j;
  }
  EXPECT_TRUE(by_key.count(anna + "probability at the mode|"));
  EXPECT_FALSE(by_key.count(pool + "probability at the mode|"));
  EXPECT_FALSE(by_key.count(tonnage + "curve x|0.5")) << "one judge: no curve";

  // The chart: in its file and inline, one curve per assessor and the pool's thicker.
  const std::string file = "page-region-1-assessors-A.svg";
  ASSERT_TRUE(fs::exists(s.dir / file));
  const std::string svg = read_file(s.dir / file);
  const std::string inline_svg = svg.substr(svg.find("<svg"));
  EXPECT_NE(s.page.find(inline_svg.substr(0, inline_svg.size() - 1)), std::string::npos);
  EXPECT_NE(s.page.find("<code>" + file + "</code>"), std::string::npos);
  const std::vector<Polyline> lines = polylines(svg);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].colour, results::kPoolColour);
  EXPECT_GT(std::stod(lines[2].width), std::stod(lines[0].width));
  EXPECT_NE(lines[0].colour, lines[1].colour);
  for (const Polyline& l : lines) EXPECT_EQ(l.points, 33u);
  EXPECT_NE(svg.find("cumulative probability"), std::string::npos);
  EXPECT_NE(svg.find("square miles (logarithmic scale)"), std::string::npos);
  EXPECT_EQ(svg.find("tons of U3O8"), std::string::npos);
  // The points each assessor entered, marked: three each.
  std::size_t marks = 0;
  for (std::size_t at = 0; (at = svg.find("<circle", at)) != std::string::npos; ++at) ++marks;
  EXPECT_EQ(marks, 6u);
  // Region 2 has one judge of its area: no chart of assessors for it.
  EXPECT_FALSE(fs::exists(s.dir / "page-region-2-assessors-A.svg"));

  // The factors not judged: a row each, and the note of the report, keyed.
  const struct {
    std::string key, text;
  } kept[] = {{"1|1||summary|PR(OCCUR)|not judged|", "start-up value"},
              {"2|2||summary|FRACTION|not judged|", "kept from region 1"},
              {"2|2||summary|TONNAGE|not judged|", "kept from region 1"},
              {"2|2||summary|% GRADE|not judged|", "kept from region 1"},
              {"2|2||summary|PR(OCCUR)|not judged|", "start-up value"}};
  std::size_t rows = 0;
  for (const auto& [key, row] : by_key) rows += row[testing::kQuantity] == "not judged";
  EXPECT_EQ(rows, std::size(kept));
  for (const auto& k : kept) {
    const auto it = by_key.find(k.key);
    ASSERT_NE(it, by_key.end()) << k.key;
    EXPECT_EQ(it->second[testing::kText], k.text) << k.key;
    EXPECT_EQ(it->second[testing::kValue], "") << k.key;
    EXPECT_NE(s.page.find("<span data-key=\"" + k.key + "\">" + k.text + "</span>"), std::string::npos)
        << k.key;
  }
  EXPECT_EQ(s.page.find("1|1||summary|AREA|not judged|"), std::string::npos);
}

// The names of the charts beside a page, and names that are not.
TEST(HtmlResults, WhichNamesAreCharts) {
  const struct {
    const char* name;
    bool chart;
  } cases[] = {
      {"page-region-1.svg", true},         {"page-region-1-2-shares.svg", true},
      {"page-region-1-assessors-A.svg", true}, {"page-region-3-2-assessors-P.svg", true},
      {"page-totals-2.svg", true},         {"page-region-1-assessors-.svg", false},
      {"page-region-1-assessors-X.svg", false}, {"page-region-1-assessors-AF.svg", false},
      {"page-region-assessors-A.svg", false}, {"page-totals-assessors-A.svg", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(results::HtmlWriter::is_chart_file_name("out/page.html", c.name), c.chart) << c.name;
  }
  const std::string longest = results::HtmlWriter::longest_chart_file_name("page.html");
  EXPECT_TRUE(results::HtmlWriter::is_chart_file_name("page.html", longest)) << longest;
  for (const char* other : {"region-50-9999-density", "region-50-9999-shares", "totals-9999"}) {
    EXPECT_GE(longest.size(), results::HtmlWriter::chart_file_name("page.html", other).size()) << other;
  }
}

TEST(HtmlResults, ChartFileNames) {
  const struct {
    const char* page;
    const char* chart;
    const char* out;
  } cases[] = {
      {"page.html", "region-1", "page-region-1.svg"},
      {"out/report.htm", "totals", "out/report-totals.svg"},
      {"dir.d/page", "region-2-2", "dir.d/page-region-2-2.svg"},
      {"/tmp/a.b.html", "region-0-shares", "/tmp/a.b-region-0-shares.svg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(results::HtmlWriter::chart_file_name(c.page, c.chart), c.out) << c.page;
  }
}

// More charts than a process may hold files open (its limit is 1024 here and commonly):
// each chart is put in place once whole, one at a time, and every one is there.
TEST(HtmlResults, ManyReportsLeaveEveryChart) {
  std::string input = "R\nONE\nA\n100 250 600\n";
  for (int i = 0; i < 600; ++i) input += "U\n";
  const Session s(input + "S\n", {}, "many");
  ASSERT_EQ(s.status, 0) << s.err;
  std::size_t charts = 0;
  for (const std::string& name : s.files()) charts += name.ends_with(".svg");
  EXPECT_EQ(charts, 1200u) << "an exceedance chart and a tornado a report";
  EXPECT_NE(s.page.find("id=\"report-600\""), std::string::npos);
  EXPECT_TRUE(s.page.ends_with("</body>\n</html>\n"));
}

// The sections and the CSV's rows of the reports are drawn a batch of reports at a time, a
// report a thread: the page, its charts and the CSV are the same bytes on any number of
// threads, and the sections stand in the order of the reports, each with its own report's
// numbers (every report of the first regions has its area entered anew, its lower point 10
// more than the last one's; the last region's reports follow one another, filling batches).
TEST(HtmlResults, TheSamePageOnAnyThreads) {
  std::string input;
  int report = 0;
  for (const char* region : {"ONE", "TWO", "THREE"}) {
    input += std::string("R\n") + region + "\nP\n0.5 0.8 0.9\n";
    for (int i = 0; i < 7; ++i) input += "A\n" + std::to_string(100 + 10 * report++) + " 250 600\nU\n";
  }
  constexpr int kInARow = 11;
  input += "R\nFOUR\nA\n1 2 3\n";
  for (int i = 0; i < kInARow; ++i) input += "U\n";
  input += "S\n";
  // The files by name, without the time the run started and the threads it ran on.
  const auto files = [](const Session& s) {
    static const std::regex run(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ|run,,threads,,count,\d+|threads <span[^/]*/span>)");
    std::map<std::string, std::string> out;
    for (const std::string& name : s.files()) {
      out[name] = std::regex_replace(read_file(s.dir / name), run, "RUN");
    }
    return out;
  };
  std::map<std::string, std::string> one;
  for (const std::uint32_t threads : {1u, 3u, 8u}) {
    Settings settings;
    settings.threads = threads;
    const Session s(input, {}, "threads", settings);
    ASSERT_EQ(s.status, 0) << s.err;
    for (int k = 1; k <= report; ++k) {
      const std::size_t at = s.page.find("id=\"report-" + std::to_string(k) + "\"");
      ASSERT_NE(at, std::string::npos) << k;
      const std::size_t end = s.page.find("</section>", at);
      // The lower point of its area, keyed to the report's region and number.
      const std::string lower = "data-value=\"" + std::to_string(100 + 10 * (k - 1)) +
                                "\" data-key=\"" + std::to_string((k - 1) / 7 + 1) + "|" +
                                std::to_string(k) + "||summary|AREA|x lower|0.05\"";
      EXPECT_LT(s.page.find(lower, at), end) << "report " << k << " on " << threads << " threads";
      EXPECT_GT(s.page.find("id=\"report-" + std::to_string(k + 1) + "\""), end) << k;
    }
    if (threads == 1) {
      one = files(s);
      EXPECT_EQ(one.size(), 2u * (report + kInARow) + 3)
          << "two charts a report, the totals', the page, the CSV";
    } else {
      EXPECT_EQ(files(s), one) << threads << " threads";
    }
  }
}

// The pairs file's names that match no region are on the page as on the console: the first
// ten with their lines, then the count of the others, keyed to its CSV row.
TEST(HtmlResults, ThePairsFilesNamesOfNoRegion) {
  const fs::path pairs = fs::temp_directory_path() / ("endow_html_pairs_" + std::to_string(::getpid()) + ".csv");
  {
    std::ofstream f(pairs);
    f << "ONE,TWO,0.5\n";
    for (int i = 1; i <= 12; ++i) f << "ONE,NOWHERE " << i << ",0.3\n";
  }
  const Session s("R\nONE\nA\n100 250 600\nU\nR\nTWO\nU\nS\n",
                  {"--simulate=1000", "--correlation-pairs=" + pairs.string()}, "pairs");
  fs::remove(pairs);
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.page.find("line 2, <q>NOWHERE 1</q>"), std::string::npos);
  EXPECT_NE(s.page.find("line 11, <q>NOWHERE 10</q>; and <span data-value=\"2\" "
                        "data-key=\"|||pairs file||more names of no region|\">2</span> more"),
            std::string::npos)
      << s.page.substr(s.page.find("The pairs file"), 600);
  EXPECT_EQ(s.page.find("NOWHERE 11"), std::string::npos) << "bounded as on the console";
}

TEST(HtmlResults, RepeatedReportsAndTheRegionBeforeTheFirst) {
  // A report before the first region, then two of region 1: three sections, three charts.
  const Session s("A\n100 250 600\nU\nR\nONE\nU\nP\n0.5 0.8 0.9\nU\nS\n", {}, "repeat");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.files(), (std::vector<std::string>{"page-region-0-swings.svg", "page-region-0.svg",
                                                 "page-region-1-2-swings.svg", "page-region-1-2.svg",
                                                 "page-region-1-swings.svg", "page-region-1.svg",
                                                 "page.html", "results.csv"}));
  EXPECT_NE(s.page.find("Before the first region"), std::string::npos);
  EXPECT_NE(s.page.find("id=\"report-3\""), std::string::npos);
  EXPECT_NE(s.page.find("No totals were reported"), std::string::npos);
}

TEST(HtmlResults, AnInputErrorKeepsWhatWasReported) {
  const Session s("R\nONE\nA\n100 250 600\nU\nR\nTWO\nA\n1 2 x\n", {}, "error");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.page.find("<span class=\"number\">Region 1</span> ONE</h2>"), std::string::npos);
  EXPECT_EQ(s.page.find("TWO"), std::string::npos);
  EXPECT_NE(s.page.find("</html>\n"), std::string::npos);
  EXPECT_NE(s.csv.find("1,ONE,1,,pearson percentiles,,tons,"), std::string::npos);
  EXPECT_EQ(s.files(), (std::vector<std::string>{"page-region-1-swings.svg", "page-region-1.svg",
                                                 "page.html", "results.csv"}));
}

TEST(HtmlResults, APageThatCannotBeCreatedIsAUsageError) {
  std::istringstream in("S\n");
  std::ostringstream out, err;
  const std::vector<std::string_view> args{"--html=/nonexistent-dir/page.html"};
  EXPECT_EQ(main_program(args, Settings{}, in, out, err), 2);
  EXPECT_EQ(out.str(), "") << "nothing read, nothing written";
  EXPECT_NE(err.str().find("cannot create '/nonexistent-dir/page.html'"), std::string::npos)
      << err.str();
}

// The CSV is created first; when the page cannot be, no file of the run is left behind.
TEST(HtmlResults, AUsageErrorLeavesNoFileBehind) {
  const fs::path dir = fs::temp_directory_path() / ("endow_html_usage_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string csv = "--csv=" + (dir / "results.csv").string();
  const std::vector<std::string_view> args{csv, "--html=/nonexistent-dir/page.html"};
  std::istringstream in("S\n");
  std::ostringstream out, err;
  EXPECT_EQ(main_program(args, Settings{}, in, out, err), 2);
  EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
  fs::remove_all(dir);
}

// The curve of the points that can sit on the chart, the line of the chance of any
// endowment at 1 - P(0), the decades labelled in one notation.
TEST(HtmlResults, ExceedanceChart) {
  results::ExceedanceChart c;
  c.title = "t";
  results::Curve k;
  k.name = "k";
  k.colour = "#123456";
  k.x = {0, -1, std::numeric_limits<double>::quiet_NaN(), 10, 1000, 100};
  k.y = {0.5, 0.4, 0.3, 0.2, 0.1, 1.5};
  c.curves.push_back(k);
  const auto points = [](const std::string& svg) {
    const std::size_t at = svg.find("points=\"");
    const std::string list = svg.substr(at + 8, svg.find('"', at + 8) - at - 8);
    return std::count(list.begin(), list.end(), ',');
  };
  std::string svg = results::exceedance_svg(c);
  EXPECT_EQ(points(svg), 2);
  EXPECT_EQ(svg.find("class=\"any\""), std::string::npos) << "no chance of zero, no line";
  c.any.push_back({"none", "#654321", 0.25, "k|"});
  svg = results::exceedance_svg(c);
  // At 0.75 of the probability axis (from y 270 at 0 to y 40 at 1).
  EXPECT_NE(svg.find("class=\"any\" x1=\"60.00\" y1=\"97.50\""), std::string::npos);
  EXPECT_NE(svg.find("P(0) = <tspan data-value=\"0.25\" data-key=\"k|\">0.25</tspan>"), std::string::npos);
  // The decades 10 to 1000 labelled in plain digits with thousands separated.
  EXPECT_NE(svg.find("class=\"tick\">10</text>"), std::string::npos);
  EXPECT_NE(svg.find("class=\"tick\">1,000</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<tspan dy="), std::string::npos) << "no power of ten";
  c.curves[0].x = {0, 0, 0, 0, 0, 0};
  EXPECT_NE(results::exceedance_svg(c).find("no positive tons to plot"), std::string::npos);
}

TEST(HtmlResults, TickTexts) {
  const struct {
    double v;
    const char* out;
  } cases[] = {{1, "1"},          {10, "10"},         {1000, "1,000"},     {100000, "100,000"},
               {1e7, "10,000,000"}, {0.01, "0.01"},   {std::pow(10.0, -3), "0.001"},
               {2500, "2,500"},     {0.30000000000000004, "0.3"}, {-5000, "−5,000"}, {0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(results::tick_text(c.v), c.out) << c.v;
}

}  // namespace
}  // namespace endow
