#include "results/html.h"

#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <memory>
#include <utility>

#include "results/chart.h"
#include "results/csv.h"
#include "results/key.h"
#include "results/markup.h"

namespace endow::results {

namespace {

constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px;
  line-height: 1.4; color: #212529; background: #ffffff; margin: 0 auto; max-width: 980px;
  padding: 16px 24px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 8px; padding-bottom: 2px; border-bottom: 2px solid #343a40; }
h2 .number { color: #495057; font-weight: normal; margin-right: 6px; }
h3 { font-size: 15px; margin: 16px 0 4px; }
p.run, .note { color: #495057; font-size: 12px; margin: 2px 0 8px; }
nav ol { margin: 4px 0 8px; padding-left: 22px; }
table { border-collapse: collapse; margin: 4px 0 12px; font-size: 13px; max-width: 100%; }
caption { text-align: left; font-size: 12px; color: #495057; caption-side: bottom; padding-top: 2px; }
th, td { padding: 2px 8px; border-bottom: 1px solid #dee2e6; text-align: left; vertical-align: top; }
thead th { border-bottom: 2px solid #adb5bd; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td small { color: #495057; }
dl.figures { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 8px 0; }
dl.figures dt { color: #495057; }
dl.figures dd { margin: 0; font-variant-numeric: tabular-nums; }
figure { margin: 8px 0 12px; }
figure svg { display: block; width: 100%; max-width: 640px; height: auto; }
figcaption { font-size: 12px; color: #495057; }
code { font-size: 12px; }
@page { margin: 15mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; print-color-adjust: exact;
    -webkit-print-color-adjust: exact; }
  nav { display: none; }
  section.report, section.totals, section.run { break-before: page; }
  h2, h3 { break-after: avoid; }
  figure, table, dl { break-inside: avoid; }
  figure svg { max-width: 165mm; }
  table { font-size: 8pt; }
  th, td { padding: 1px 4px; }
}
)";

// Numbers in a cell or a span, with the key of their row of the CSV.
std::string td(double v, const Key& key, int digits = 5) {
  return number_element("td", v, digits, "n", key_text(key));
}
std::string span(double v, const Key& key, int digits = 5) {
  return number_element("span", v, digits, {}, key_text(key));
}
std::string level_cell(double level) {
  return "<td class=\"n\">" + level_element("span", level) + " %</td>";
}

// The keys of a report's rows, of the totals' and of the run's.
Key report_key(const Report& r, Table table, std::string item, std::string quantity,
               std::optional<double> level = {}) {
  return Key{r.region.number, r.number, 0, table, std::move(item), std::move(quantity), level};
}
Key totals_key(Table table, std::string item, std::string quantity,
               std::optional<double> level = {}) {
  return Key{std::nullopt, 0, 0, table, std::move(item), std::move(quantity), level};
}
Key entry_key(const Factor& f, std::string quantity) {
  return Key{f.region.number, 0, f.entry, Table::factor, factor_name(f), std::move(quantity), {}};
}

// The index of the level nearest to p (the levels are 0.05 to 0.95 by 0.05 in single
// precision), or none when no level lies within a thousandth of it.
std::optional<std::size_t> level_index(const Levels& levels, double p) {
  std::optional<std::size_t> best;
  for (std::size_t j = 0; j < levels.size(); ++j) {
    if (std::fabs(levels[j] - p) < 1e-3 &&
        (!best || std::fabs(levels[j] - p) < std::fabs(levels[*best] - p))) {
      best = j;
    }
  }
  return best;
}

constexpr double kPoints[] = {0.05, 0.5, 0.95};

// "a, b and c t" for the 5, 50 and 95 % points of a table, each keyed by `key` at its level.
std::string three_points(const Levels& levels, const Levels& x,
                         const std::function<Key(double)>& key) {
  std::string s;
  for (const double p : kPoints) {
    if (!s.empty()) s += " · ";
    const auto j = level_index(levels, p);
    s += level_element("span", p) + " %: ";
    s += j ? span(x[*j], key(decimal_level(*j))) : std::string("–");
  }
  return s + " t";
}

std::string region_heading(const RegionId& id) {
  if (id.number == 0) return "<span class=\"number\">Before the first region</span>";
  std::string s = "<span class=\"number\">Region " + std::to_string(id.number) + "</span> ";
  s += id.name.empty() ? std::string("<i>(no name)</i>") : escaped(id.name);
  return s;
}

std::string region_text(const RegionId& id) {
  if (id.number == 0) return "before the first region";
  return "region " + std::to_string(id.number) + (id.name.empty() ? "" : " " + id.name);
}

// The rows of a moments table: one column of a, and one of b when there is one, each
// number keyed by its column's key maker.
void moments_rows(std::string& s, const Moments& a, const std::function<Key(std::string)>& key_a,
                  const Moments* b, const std::function<Key(std::string)>& key_b) {
  const std::tuple<const char*, const char*, double Moments::*> rows[] = {
      {"mean", "mean", &Moments::mean},
      {"variance", "variance", &Moments::variance},
      {"third central moment", "third central moment", &Moments::third},
      {"fourth central moment", "fourth central moment", &Moments::fourth},
      {"coefficient of variation", "cv", &Moments::cv},
      {"skewness", "skewness", &Moments::skewness},
      {"kurtosis", "kurtosis", &Moments::kurtosis}};
  for (const auto& [name, quantity, member] : rows) {
    s += "<tr><th>";
    s += name;
    s += "</th>" + td(a.*member, key_a(quantity));
    if (b != nullptr) s += td(b->*member, key_b(quantity));
    s += "</tr>";
  }
}

// The Pearson check of a simulated table; `what` names the table when there are several.
std::string check_note(const std::optional<PearsonCheck>& check, const std::function<Key(std::string)>& key,
                       const std::string& what = {}) {
  if (!check) return {};
  std::string s = "<p class=\"note\">" + (what.empty() ? "The" : escaped(what) + ": the");
  if (check->levels_off == 0) {
    return s + " Pearson table is within 10 % of the simulated one at every level.</p>";
  }
  s += " Pearson table is off the simulated one by more than 10 % at " +
       span(check->levels_off, key("levels off")) + " levels; the worst ";
  // Where the simulated value is 0 the difference has no finite size.
  s += std::isfinite(check->worst_percent)
           ? "by " + span(check->worst_percent, key("worst difference per cent"), 3) +
                 " %, at the "
           : "at the ";
  s += level_element("span", check->worst_level) + " % level";
  if (!std::isfinite(check->worst_percent)) s += ", where the simulated value is 0";
  return s + ".</p>";
}

// The figure of a chart, with the name of its file beside the page.
std::string figure(const std::string& svg, const std::string& file, const std::string& caption) {
  return "<figure>" + svg + "<figcaption>" + caption + " Also in <code>" + escaped(file) +
         "</code>.</figcaption></figure>\n";
}

std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

CumulativeChart region_chart(const Report& r) {
  CumulativeChart c;
  c.title = "Endowment, " + region_text(r.region);
  c.y_label = "unconditional cumulative probability";
  const auto curve = [&](std::string name, const char* colour, const Levels& x, bool squares) {
    Curve k;
    k.name = std::move(name);
    k.colour = colour;
    k.x.assign(x.begin(), x.end());
    k.y.assign(r.unconditional_levels.begin(), r.unconditional_levels.end());
    for (const double p : kPoints) {
      if (const auto j = level_index(r.levels, p)) k.marks.push_back({*j, decimal_level(*j)});
    }
    k.square_marks = squares;
    k.label_marks = !squares;
    if (squares) k.dash = "6 3";
    return k;
  };
  c.curves.push_back(curve("Pearson curve", kPearsonColour, r.pearson, false));
  if (r.simulated) {
    c.curves.push_back(curve("simulated, " + std::to_string(r.simulated->trials) + " trials",
                             kSimulatedColour, r.simulated->x, true));
  }
  c.masses.push_back({"no endowment (1 - PO)", kMassColour, 1.0 - r.po,
                      key_text(report_key(r, Table::endowment_moments, "unconditional",
                                          "probability of no endowment"))});
  return c;
}

BarChart shares_chart(const Report& r) {
  BarChart b;
  b.title = "First-order shares of the variance, " + region_text(r.region);
  b.items = {"AREA", "FRACTION", "TONNAGE", "% GRADE", "PR(OCCUR)", "interaction"};
  const Shares& s = *r.shares;
  BarSeries u{"conditional U", kPearsonColour, std::vector<std::optional<double>>(6),
              std::vector<std::string>(6)};
  BarSeries e{"unconditional E", kSimulatedColour, std::vector<std::optional<double>>(6),
              std::vector<std::string>(6)};
  const auto key = [&](const char* side, std::size_t item) {
    return key_text(report_key(r, Table::sensitivity_shares, side, b.items[item]));
  };
  if (s.conditional) {
    for (std::size_t k = 0; k < 4; ++k) {
      u.values[k] = (*s.conditional)[k];
      u.keys[k] = key("conditional", k);
    }
    u.values[5] = (*s.conditional)[4];
    u.keys[5] = key("conditional", 5);
  }
  if (s.unconditional) {
    for (std::size_t k = 0; k < 6; ++k) {
      e.values[k] = (*s.unconditional)[k];
      e.keys[k] = key("unconditional", k);
    }
  }
  b.series = {u, e};
  return b;
}

CumulativeChart totals_chart(const Total& t) {
  CumulativeChart c;
  c.title = "Total endowment of " + std::to_string(t.regions.size()) + " regions";
  c.y_label = "cumulative probability";
  Curve p;
  p.name = "Pearson curve of the total";
  p.colour = kPearsonColour;
  p.x.assign(t.pearson.begin(), t.pearson.end());
  p.y.assign(t.levels.begin(), t.levels.end());
  for (const double q : kPoints) {
    if (const auto j = level_index(t.levels, q)) p.marks.push_back({*j, decimal_level(*j)});
  }
  p.label_marks = true;
  c.curves.push_back(p);
  for (std::size_t i = 0; i < t.simulated.size(); ++i) {
    const Dependence& d = t.simulated[i];
    Curve k;
    k.name = "simulated, " + dependence_name(d);
    k.colour = dependence_colour(i);
    k.dash = i % 2 == 0 ? "6 3" : "2 3";
    k.x.assign(d.table.x.begin(), d.table.x.end());
    k.y.assign(t.levels.begin(), t.levels.end());
    for (const double q : kPoints) {
      if (const auto j = level_index(t.levels, q)) k.marks.push_back({*j, decimal_level(*j)});
    }
    k.square_marks = true;
    c.curves.push_back(k);
    if (d.table.prob_zero) {
      c.masses.push_back({"chance of zero, " + dependence_name(d), k.colour, *d.table.prob_zero,
                          key_text(totals_key(Table::totals_simulated, dependence_name(d),
                                              "probability of zero"))});
    }
  }
  return c;
}

}  // namespace

std::string HtmlWriter::chart_file_name(std::string_view page, std::string_view chart) {
  const std::size_t slash = page.rfind('/');
  const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = page.rfind('.');
  if (dot == std::string_view::npos || dot <= from) dot = page.size();  // no extension
  std::string s(page.substr(0, dot));
  s += '-';
  s += chart;
  s += ".svg";
  return s;
}

bool HtmlWriter::is_chart_file_name(std::string_view page, std::string_view name) {
  std::string prefix = chart_file_name(page, "");
  prefix.resize(prefix.size() - 4);  // without ".svg"
  prefix.erase(0, prefix.rfind('/') + 1);
  if (!name.starts_with(prefix) || !name.ends_with(".svg")) return false;
  std::string_view chart = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  // Takes a word, then a dash and digits: true when they were there.
  const auto take = [&chart](std::string_view word) {
    if (!chart.starts_with(word)) return false;
    chart.remove_prefix(word.size());
    return true;
  };
  const auto number = [&chart, &take] {
    if (!take("-")) return false;
    const std::size_t digits = chart.find_first_not_of("0123456789");
    const std::size_t n = digits == std::string_view::npos ? chart.size() : digits;
    chart.remove_prefix(n);
    return n > 0;
  };
  if (take("totals")) return chart.empty() || (number() && chart.empty());
  if (!take("region") || !number()) return false;
  if (chart.empty()) return true;
  const std::string_view rest = chart;
  if (!number()) chart = rest;  // the K of a later report, or none
  return chart.empty() || chart == "-shares";
}

std::string HtmlWriter::longest_chart_file_name(std::string_view page) {
  return chart_file_name(page, "region-50-9999-shares");
}

HtmlWriter::HtmlWriter(std::string path, const Run& run) : file_(std::move(path)), run_(run) {}

void HtmlWriter::report(const Report& r) {
  Entry e;
  e.report = r;
  // The charts are named after the region, and after the report's place among the
  // region's reports from the second one on.
  int earlier = 0;
  for (const Entry& other : reports_) earlier += other.report.region.number == r.region.number;
  e.chart = "region-" + std::to_string(r.region.number);
  if (earlier > 0) e.chart += "-" + std::to_string(earlier + 1);
  if (r.shares) e.shares_chart = e.chart + "-shares";
  reports_.push_back(std::move(e));
}

void HtmlWriter::total(const Total& t) { totals_.push_back(t); }

std::string HtmlWriter::chart_file(const std::string& chart) const {
  return base_name(chart_file_name(file_.path(), chart));
}

std::string HtmlWriter::page() const {
  std::string s = head() + contents();
  for (std::size_t i = 0; i < reports_.size(); ++i) s += report_section(reports_[i], i + 1);
  for (std::size_t i = 0; i < totals_.size(); ++i) s += totals_section(totals_[i], i + 1);
  if (totals_.empty()) s += "<p class=\"note\">No totals were reported in this session.</p>\n";
  return s + run_section() + "</body>\n</html>\n";
}

std::string HtmlWriter::head() const {
  std::string s;
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>Uranium endowment report</title>\n<style>";
  s += kStyle;
  s += "</style>\n</head>\n<body>\n<header>\n<h1>Uranium endowment report</h1>\n";
  s += "<p class=\"run\">endow " + escaped(run_.version) + ", started " + escaped(run_.started) +
       (run_.trials > 0 ? ", " + std::to_string(run_.trials) + " simulated trials" : "") +
       "</p>\n</header>\n";
  return s;
}

std::string HtmlWriter::contents() const {
  std::string s = "<nav><ol>";
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    s += "<li><a href=\"#report-" + std::to_string(i + 1) + "\">" +
         escaped(region_text(reports_[i].report.region)) + "</a></li>";
  }
  for (std::size_t i = 0; i < totals_.size(); ++i) {
    s += "<li><a href=\"#totals-" + std::to_string(i + 1) + "\">Totals</a></li>";
  }
  s += "<li><a href=\"#run\">The run</a></li></ol></nav>\n";
  if (reports_.empty()) s += "<p class=\"note\">No region was reported in this session.</p>\n";
  return s;
}

std::string HtmlWriter::report_section(const Entry& e, std::size_t n) const {
  const Report& r = e.report;
  std::string s = "<section class=\"report\" id=\"report-" + std::to_string(n) + "\">\n";
  s += "<h2>" + region_heading(r.region) + "</h2>\n";
  s += report_figures(r);
  s += figure(cumulative_svg(region_chart(r)), chart_file(e.chart),
              "Cumulative probability of the endowment: the Pearson curve" +
                  std::string(r.simulated ? " and the simulated one" : "") +
                  ", the 5, 50 and 95 % points marked, the chance of no endowment as the "
                  "bar at zero.");
  s += factors_table(r) + laws_table(r) + moments_table(r) + percentiles_table(r);
  s += check_note(r.check, [&](std::string q) {
    return report_key(r, Table::pearson_check, "simulated percentiles", std::move(q));
  });
  if (r.shares) s += shares_part(r, e.shares_chart);
  return s + "</section>\n";
}

std::string HtmlWriter::report_figures(const Report& r) {
  const auto points = [&](Table table) {
    return [&r, table](double level) { return report_key(r, table, "", "tons", level); };
  };
  std::string s = "<dl class=\"figures\">";
  s += "<dt>mean of the unconditional endowment</dt><dd>" +
       span(r.unconditional.mean, report_key(r, Table::endowment_moments, "unconditional", "mean")) +
       " t</dd>";
  s += "<dt>chance of no endowment (1 − PO)</dt><dd>" +
       span(1.0 - r.po, report_key(r, Table::endowment_moments, "unconditional",
                                   "probability of no endowment")) +
       "</dd>";
  s += "<dt>points of U, Pearson percentiles</dt><dd>" +
       three_points(r.levels, r.pearson, points(Table::pearson_percentiles)) + "</dd>";
  if (r.simulated) {
    s += "<dt>points of U, simulated percentiles</dt><dd>" +
         three_points(r.levels, r.simulated->x, points(Table::simulated_percentiles)) + "</dd>";
  }
  s += "</dl>\n";
  s += "<p class=\"note\">U is the endowment where the deposit occurs; its p % point lies at "
       "the unconditional cumulative probability 1 − PO + PO·p.</p>\n";
  return s;
}

std::string HtmlWriter::factors_table(const Report& r) {
  std::string s =
      "<h3>Input factors</h3>\n<table><thead><tr><th>factor</th><th class=\"n\">lower "
      "level</th><th class=\"n\">x lower</th><th class=\"n\">mode</th><th class=\"n\">upper "
      "level</th><th class=\"n\">x upper</th><th class=\"n\">mean</th><th class=\"n\">CV</th>"
      "<th class=\"n\">skewness</th><th class=\"n\">kurtosis</th></tr></thead><tbody>";
  const auto row = [&](const Factor& f, const std::function<Key(std::string)>& key) {
    s += "<tr><th>" + escaped(label_name(f.label)) + "</th>" +
         td(f.lower_level, key("lower level")) + td(f.x_lower, key("x lower")) +
         td(f.mode, key("mode")) + td(f.upper_level, key("upper level")) +
         td(f.x_upper, key("x upper")) + td(f.mean, key("mean")) + td(f.cv, key("cv")) +
         td(f.skewness, key("skewness")) + td(f.kurtosis, key("kurtosis")) + "</tr>";
  };
  for (const Factor& f : r.factors) {
    row(f, [&](std::string q) {
      Key k = report_key(r, Table::summary, label_name(f.label), std::move(q));
      if (k.quantity == "x lower") k.level = f.lower_level / 100.0;
      if (k.quantity == "x upper") k.level = f.upper_level / 100.0;
      return k;
    });
  }
  // The occurrence, which the summary leaves out, from its entry.
  for (const Factor& f : r.entries) {
    if (f.input != Input::occurrence) continue;
    row(f, [&](std::string q) {
      Key k = entry_key(f, std::move(q));
      if (k.quantity == "x lower") k.level = f.lower_level / 100.0;
      if (k.quantity == "x upper") k.level = f.upper_level / 100.0;
      return k;
    });
  }
  return s + "</tbody></table>\n";
}

std::string HtmlWriter::laws_table(const Report& r) {
  if (r.entries.empty()) return {};
  std::string s =
      "<table><caption>The laws fitted to the last entry of each factor: X = μ + σZ "
      "(normal), X = τ ± exp(μ + σZ) (lognormal, reflected lognormal).</caption><thead><tr>"
      "<th>entry</th><th>entered in</th><th>law</th><th class=\"n\">μ</th>"
      "<th class=\"n\">σ</th><th class=\"n\">τ</th><th>truncated to</th></tr></thead><tbody>";
  for (const Factor& f : r.entries) {
    const bool normal = f.law == Law::normal;
    const bool lognormal = is_lognormal(f.law);
    s += "<tr><th>" + escaped(factor_name(f)) + "</th><td>" + escaped(region_text(f.region)) +
         "</td><td>" + escaped(law_name(f.law)) + "</td>";
    s += normal || lognormal ? td(f.mu, entry_key(f, "mu")) + td(f.sigma, entry_key(f, "sigma"))
                             : "<td></td><td></td>";
    s += lognormal ? td(f.tau, entry_key(f, "tau")) : "<td></td>";
    s += "<td>";
    if (f.truncated) {
      s += span(f.trunc_low, entry_key(f, "truncated from")) + " to " +
           span(f.trunc_high, entry_key(f, "truncated to")) +
           (f.truncation_applied ? "" : " (not applied: no probability in it)");
    }
    if (f.prob_negative) {
      const Key key = entry_key(f, "probability of a negative value");
      s += std::string(f.truncated ? "; " : "") + "chance of a negative value " +
           span(*f.prob_negative, key, 3);
    }
    s += "</td></tr>";
  }
  return s + "</tbody></table>\n";
}

std::string HtmlWriter::moments_table(const Report& r) {
  std::string s =
      "<h3>Endowment moments</h3>\n<table><thead><tr><th></th><th class=\"n\">conditional "
      "U</th><th class=\"n\">unconditional E</th></tr></thead><tbody>";
  const auto side = [&](const char* item) {
    return [&r, item](std::string q) {
      return report_key(r, Table::endowment_moments, item, std::move(q));
    };
  };
  moments_rows(s, r.conditional, side("conditional"), &r.unconditional, side("unconditional"));
  s += "<tr><th>probability of occurrence PO</th><td></td>" +
       td(r.po, report_key(r, Table::endowment_moments, "unconditional",
                           "probability of occurrence")) +
       "</tr>";
  return s + "</tbody></table>\n";
}

std::string HtmlWriter::percentiles_table(const Report& r) {
  std::string s =
      "<h3>Percentiles of U</h3>\n<table><thead><tr><th class=\"n\">level</th>"
      "<th class=\"n\">unconditional probability</th><th class=\"n\">Pearson, tons</th>";
  if (r.simulated) {
    s += "<th class=\"n\">simulated, tons</th><th class=\"n\">95 % interval, low</th>"
         "<th class=\"n\">high</th>";
  }
  s += "</tr></thead><tbody>";
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    const double p = decimal_level(j);
    s += "<tr>" + level_cell(p) +
         td(r.unconditional_levels[j],
            report_key(r, Table::pearson_percentiles, "", "unconditional probability", p)) +
         td(r.pearson[j], report_key(r, Table::pearson_percentiles, "", "tons", p));
    if (r.simulated) {
      const auto key = [&](const char* q) {
        return report_key(r, Table::simulated_percentiles, "", q, p);
      };
      s += td(r.simulated->x[j], key("tons")) + td(r.simulated->low[j], key("ci low")) +
           td(r.simulated->high[j], key("ci high"));
    }
    s += "</tr>";
  }
  s += "</tbody>";
  if (r.simulated) {
    const Key trials = report_key(r, Table::simulated_percentiles, "", "trials");
    s += "<caption>Simulated from " +
         number_element("span", static_cast<double>(r.simulated->trials), 5, {}, key_text(trials)) +
         " trials; the interval is distribution-free, from the order statistics.</caption>";
  }
  return s + "</table>\n";
}

std::string HtmlWriter::shares_part(const Report& r, const std::string& chart) const {
  std::string s = "<h3>Shares of the variance</h3>\n";
  s += figure(bar_svg(shares_chart(r)), chart_file(chart),
              "The share of the variance each input explains alone, and what is left to "
              "their interaction.");
  if (!r.shares->conditional) s += "<p class=\"note\">No shares of U: it has no variance.</p>";
  if (!r.shares->unconditional) {
    s += r.shares->occurrence_not_a_probability
             ? "<p class=\"note\">No shares of E: PR(OCCUR) is not a probability.</p>"
             : "<p class=\"note\">No shares of E: it has no variance.</p>";
  }
  return s;
}

std::string HtmlWriter::totals_section(const Total& t, std::size_t n) const {
  const std::string chart = n == 1 ? "totals" : "totals-" + std::to_string(n);
  std::string s = "<section class=\"totals\" id=\"totals-" + std::to_string(n) + "\">\n";
  s += "<h2>Totals of " + std::to_string(t.regions.size()) + " regions</h2>\n";
  s += totals_regions_table(t);
  s += figure(cumulative_svg(totals_chart(t)), chart_file(chart),
              "Cumulative probability of the total: the Pearson curve and one simulated "
              "curve per dependence; a simulated total's chance of zero as its bar at zero.");
  s += "<h3>Moments of the total</h3>\n<table><tbody>";
  moments_rows(s, t.moments,
               [](std::string q) { return totals_key(Table::totals_moments, "unconditional", std::move(q)); },
               nullptr, {});
  s += "</tbody></table>\n";
  s += totals_percentiles_table(t);
  for (const Dependence& d : t.simulated) {
    const std::string name = dependence_name(d);
    if (d.table.largest_change) {
      s += "<p class=\"note\">" + escaped(name) +
           ": the correlations were replaced by the nearest correlation matrix, the largest "
           "change " +
           span(*d.table.largest_change,
                totals_key(Table::totals_simulated, name, "largest change of a correlation"), 3) +
           ".</p>";
    }
    s += check_note(
        d.check,
        [&](std::string q) {
          return totals_key(Table::pearson_check, "totals simulated: " + name, std::move(q));
        },
        "simulated, " + name);
  }
  return s + "</section>\n";
}

std::string HtmlWriter::totals_regions_table(const Total& t) {
  std::string s =
      "<table><thead><tr><th></th><th class=\"n\">mean, t</th><th class=\"n\">chance of "
      "none</th><th class=\"n\">5 %</th><th class=\"n\">50 %</th><th class=\"n\">95 %</th>"
      "</tr></thead><tbody>";
  for (const RegionFigures& g : t.regions) {
    // The simulated figures when there are any, else those of the Pearson curve.
    const bool simulated = g.simulated.has_value();
    const Figures& f = simulated ? g.simulated->unconditional : g.pearson.unconditional;
    const std::string item = simulated ? "simulated, unconditional" : "pearson, unconditional";
    const auto key = [&](const char* q, std::optional<double> level = {}) {
      return Key{g.region.number, 0, 0, Table::totals_regions, item, q, level};
    };
    s += "<tr><th>" + region_heading(g.region) + "</th>" + td(f.mean, key("mean")) +
         (f.prob_none ? td(*f.prob_none, key("probability of no endowment")) : "<td></td>");
    for (std::size_t i = 0; i < 3; ++i) s += td(f.points[i], key("tons", kFigureLevels[i]));
    s += "</tr>";
  }
  const auto points = [&](const Levels& x, Table table, const std::string& item) {
    std::string cells;
    for (const double p : kPoints) {
      const auto j = level_index(t.levels, p);
      cells += j ? td(x[*j], totals_key(table, item, "tons", decimal_level(*j))) : "<td></td>";
    }
    return cells;
  };
  s += "<tr><th>total, Pearson</th>" +
       td(t.moments.mean, totals_key(Table::totals_moments, "unconditional", "mean")) +
       "<td></td>" + points(t.pearson, Table::totals_pearson_percentiles, "") + "</tr>";
  for (const Dependence& d : t.simulated) {
    const std::string name = dependence_name(d);
    const auto key = [&](const char* q) { return totals_key(Table::totals_simulated, name, q); };
    s += "<tr><th>total, simulated, " + escaped(name) + "</th>" +
         (d.table.mean ? td(*d.table.mean, key("mean")) : "<td></td>") +
         (d.table.prob_zero ? td(*d.table.prob_zero, key("probability of zero")) : "<td></td>") +
         points(d.table.x, Table::totals_simulated, name) + "</tr>";
  }
  s += "</tbody><caption>A region's chance of none is 1 − PO and its points are the Pearson "
       "percentiles of U; the total's points are those of its table, its chance of zero "
       "that of the simulated totals.</caption></table>\n";
  return s;
}

std::string HtmlWriter::totals_percentiles_table(const Total& t) {
  std::string s =
      "<h3>Percentiles of the total</h3>\n<table><thead><tr><th class=\"n\">level</th>"
      "<th class=\"n\">Pearson, tons</th>";
  for (const Dependence& d : t.simulated) {
    const Key trials = totals_key(Table::totals_simulated, dependence_name(d), "trials");
    s += "<th class=\"n\">" + escaped(dependence_name(d)) + "<br><small>" +
         number_element("span", static_cast<double>(d.table.trials), 5, {}, key_text(trials)) +
         " trials</small></th>";
  }
  s += "</tr></thead><tbody>";
  for (std::size_t j = 0; j < t.levels.size(); ++j) {
    const double p = decimal_level(j);
    s += "<tr>" + level_cell(p) +
         td(t.pearson[j], totals_key(Table::totals_pearson_percentiles, "", "tons", p));
    for (const Dependence& d : t.simulated) {
      const std::string name = dependence_name(d);
      const auto key = [&](const char* q) { return totals_key(Table::totals_simulated, name, q, p); };
      s += "<td class=\"n\">" + span(d.table.x[j], key("tons")) + "<br><small>" +
           span(d.table.low[j], key("ci low")) + " – " + span(d.table.high[j], key("ci high")) +
           "</small></td>";
    }
    s += "</tr>";
  }
  s += "</tbody>";
  if (!t.simulated.empty()) {
    s += "<caption>Under each simulated total its 95 % interval, distribution-free, from the "
         "order statistics.</caption>";
  }
  return s + "</table>\n";
}

std::string HtmlWriter::run_section() const {
  const auto whole = [](std::uint64_t v, const char* quantity) {
    const std::string text = std::to_string(v);
    return "<span data-value=\"" + text + "\" data-key=\"" +
           escaped(key_text(totals_key(Table::run, "", quantity))) + "\">" + text + "</span>";
  };
  std::string s = "<section class=\"run\" id=\"run\">\n<h2>The run</h2>\n<dl class=\"figures\">";
  s += "<dt>version</dt><dd>" + escaped(run_.version) + "</dd>";
  s += "<dt>started</dt><dd>" + escaped(run_.started) + "</dd>";
  s += "<dt>options</dt><dd>";
  if (run_.options.empty()) s += "none";
  for (std::size_t i = 0; i < run_.options.size(); ++i) {
    s += (i > 0 ? " " : "") + std::string("<code>") + escaped(run_.options[i]) + "</code>";
  }
  s += "</dd>";
  s += "<dt>seed</dt><dd>" + whole(run_.seed, "seed") + "</dd>";
  s += "<dt>simulated trials</dt><dd>" + whole(run_.trials, "trials") + "</dd>";
  s += "<dt>threads</dt><dd>" + whole(run_.threads, "threads") + "</dd>";
  if (!interrupted_.empty()) {
    s += "<dt>interrupted</dt><dd>by " + escaped(interrupted_) +
         ": the page holds what was reported before</dd>";
  }
  return s + "</dl>\n</section>\n";
}

void HtmlWriter::finish() {
  if (finished_) return;
  finished_ = true;
  std::vector<std::pair<std::string, std::string>> charts;  // file name, SVG
  for (const Entry& e : reports_) {
    charts.emplace_back(e.chart, cumulative_svg(region_chart(e.report)));
    if (e.report.shares) charts.emplace_back(e.shares_chart, bar_svg(shares_chart(e.report)));
  }
  for (std::size_t i = 0; i < totals_.size(); ++i) {
    charts.emplace_back(i == 0 ? "totals" : "totals-" + std::to_string(i + 1),
                        cumulative_svg(totals_chart(totals_[i])));
  }
  // The charts and the page are all written before any is put in place: a chart that
  // cannot be written fails the page (its caption names it), and the page its charts.
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const auto& [name, svg] : charts) {
    files.push_back(std::make_unique<OutputFile>(chart_file_name(file_.path(), name)));
    files.back()->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    files.back()->write(svg);
  }
  file_.write(page());
  for (const auto& f : files) f->commit();
  file_.commit();
}

}  // namespace endow::results
