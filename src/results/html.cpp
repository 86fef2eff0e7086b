#include "results/html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <tuple>
#include <memory>
#include <mutex>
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
p.moved, small.moved { color: #842029; }
p.j-shaped { color: #842029; }
nav ol { margin: 4px 0 8px; padding-left: 22px; }
table { border-collapse: collapse; margin: 4px 0 12px; font-size: 13px; max-width: 100%; }
caption { text-align: left; font-size: 12px; color: #495057; caption-side: bottom; padding-top: 2px; }
th, td { padding: 2px 8px; border-bottom: 1px solid #dee2e6; text-align: left; vertical-align: top; }
thead th { border-bottom: 2px solid #adb5bd; }
thead th.n { white-space: normal; }
th.label { min-width: 9em; }
.row { display: flex; flex-wrap: wrap; gap: 0 16px; align-items: flex-start; }
thead tr.group th { border-bottom: 1px solid #adb5bd; text-align: center; }
tr.lead td, tr.lead th { font-weight: bold; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.na { color: #adb5bd; text-align: center; }
td small, th small { color: #495057; font-weight: normal; }
dl.figures { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 8px 0; }
dl.figures dt { color: #495057; }
dl.figures dd { margin: 0; font-variant-numeric: tabular-nums; }
figure { margin: 8px 0 12px; }
figure svg { display: block; width: 100%; max-width: 640px; height: auto; }
figcaption { font-size: 12px; color: #495057; }
.charts { display: grid; grid-template-columns: 1fr 1fr; gap: 0 16px; align-items: start; }
.charts figure.main { grid-column: 1 / -1; }
.charts figure svg { max-width: none; }
.side { grid-column: 1 / -1; display: grid; grid-template-columns: 1fr 1fr; gap: 0 16px; }
code { font-size: 12px; }
@page { margin: 15mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 8pt; print-color-adjust: exact;
    -webkit-print-color-adjust: exact; }
  nav { display: none; }
  h1 { font-size: 14pt; }
  h2 { font-size: 11.5pt; margin: 8px 0 4px; }
  h3 { font-size: 9pt; }
  h2, h3 { break-after: avoid; }
  figure, dl, tr, .side { break-inside: avoid; }
  figure svg { max-width: 120mm; }
  .charts figure.main { grid-column: auto; }
  .side { grid-column: auto; display: block; }
  td.method { white-space: nowrap; }
  figure { margin: 2px 0 6px; }
  figcaption, caption, .note, p.run { font-size: 6.5pt; line-height: 1.2; margin: 1px 0 4px; }
  dl.figures { gap: 0 12px; margin: 2px 0; }
  figcaption .file { display: none; }
  h3 { margin: 6px 0 2px; }
  table { font-size: 6.5pt; line-height: 1.1; margin: 2px 0 4px; }
  th, td { padding: 0 3px; }
}
)";

// Numbers in a cell or a span, with the key of their row of the CSV.
// Room for the element at once (its key and digits are rarely more), not grown as it is made.
constexpr std::size_t kElementRoom = 192;
// And room for a table of a report, and for its section, most of the time.
constexpr std::size_t kTableRoom = 4096;
constexpr std::size_t kSectionRoom = std::size_t{1} << 16;
std::string td(double v, const Key& key, int digits = 5) {
  std::string s;
  s.reserve(kElementRoom);
  append_number_element(s, "td", v, digits, "n", key);
  return s;
}
std::string span(double v, const Key& key, int digits = 5) {
  std::string s;
  s.reserve(kElementRoom);
  append_number_element(s, "span", v, digits, {}, key);
  return s;
}
// A whole number (a count, a report's number) in all its digits, with its value as the CSV
// writes it.
std::string whole(double v, const Key& key) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 0).ptr;
  return "<span " + value_attribute(v) + " data-key=\"" + escaped(key_text(key)) + "\">" +
         std::string(digits, end) + "</span>";
}
std::string level_cell(double level) {
  return "<td class=\"n\">" + level_element("span", level) + " %</td>";
}
constexpr std::string_view kAbsent = "<td class=\"na\">–</td>";

// The keys of a report's rows, of a region's as it enters the totals, of the totals' and
// of the run's.
Key report_key(const Report& r, Table table, std::string item, std::string quantity,
               std::optional<double> level = {}) {
  return Key{r.region.number, r.number, 0, table, std::move(item), std::move(quantity), level};
}
Key region_key(const RegionFigures& g, std::string item, std::string quantity,
               std::optional<double> level = {}) {
  return Key{g.region.number, 0, 0, Table::totals_regions, std::move(item), std::move(quantity), level};
}
Key totals_key(Table table, std::string item, std::string quantity,
               std::optional<double> level = {}) {
  return Key{std::nullopt, 0, 0, table, std::move(item), std::move(quantity), level};
}
Key entry_key(const Factor& f, std::string quantity) {
  return Key{f.region.number, 0, f.entry, Table::factor, factor_name(f), std::move(quantity), {}};
}

// The items of the figures' rows: the method and the basis, as the CSV names them.
std::string figures_item(bool simulated, bool unconditional) {
  return std::string(simulated ? "simulated, " : "pearson, ") +
         (unconditional ? "unconditional" : "where a deposit occurs");
}

// The names the page gives the methods: the simulation is the model's own answer, the
// Pearson curve fitted to the four moments its approximation.
constexpr std::string_view kPearsonMethod = "Pearson approximation";
std::string simulated_method(std::uint64_t trials, const Key& key) {
  return "simulated, " + whole(static_cast<double>(trials), key) + " trials";
}

// The names of the 5, 50 and 95 % points in both conventions: cumulative, and the
// exceedance F95, F50, F5 (the amount exceeded with probability 0.95 is the 5 % point).
std::string exceedance_name(double level) {
  return "F" + rounded((1.0 - level) * 100, 4);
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

// A row of a table of headline figures: what it is, by which method, on which basis, under
// which dependence, and the key of each of its numbers (by quantity and level).
struct FiguresRow {
  std::string label, method, basis, dependence;  // markup
  const Figures* figures = nullptr;
  std::function<Key(std::string, std::optional<double>)> key;
  bool lead = false;
};

// The columns a table of figures shows besides its numbers: a label (headed label_head)
// when that is not empty, the method always, the basis and the dependence when asked.
struct FiguresColumns {
  std::string label_head;
  bool basis = false, dependence = false;
};

// The table of headline figures: mean and standard deviation, the chance of no endowment
// and of exceeding the mean, and the 5, 50 and 95 % points named in both conventions; a
// figure the method does not give shows as a dash.
std::string figures_table(const std::vector<FiguresRow>& rows, const FiguresColumns& c,
                          const std::string& caption, const std::string& css_class = {}) {
  const int before = (c.label_head.empty() ? 0 : 1) + 1 + c.basis + c.dependence;
  std::string s = "<table" + (css_class.empty() ? std::string() : " class=\"" + css_class + "\"") +
                  "><thead><tr class=\"group\"><th colspan=\"" + std::to_string(before) +
                  "\"></th><th colspan=\"2\">tons of U3O8</th><th colspan=\"2\">chance</th>"
                  "<th colspan=\"3\">points, tons of U3O8</th></tr><tr>";
  if (!c.label_head.empty()) s += "<th>" + c.label_head + "</th>";
  s += "<th>method</th>";
  if (c.basis) s += "<th>basis</th>";
  if (c.dependence) s += "<th>dependence assumed</th>";
  s += "<th class=\"n\">mean</th><th class=\"n\">standard deviation</th>"
       "<th class=\"n\">of nothing</th><th class=\"n\">of exceeding the mean</th>";
  for (const double p : kFigureLevels) {
    s += "<th class=\"n\">" + level_element("span", p) + " % · " + exceedance_name(p) + "</th>";
  }
  s += "</tr></thead><tbody>";
  for (const FiguresRow& row : rows) {
    const Figures& f = *row.figures;
    s += row.lead ? "<tr class=\"lead\">" : "<tr>";
    if (!c.label_head.empty()) s += "<th class=\"label\">" + row.label + "</th>";
    s += "<td class=\"method\">" + row.method + "</td>";
    if (c.basis) s += "<td class=\"method\">" + row.basis + "</td>";
    if (c.dependence) s += "<td>" + row.dependence + "</td>";
    s += td(f.mean, row.key("mean", {}));
    s += f.sd ? td(*f.sd, row.key("standard deviation", {})) : std::string(kAbsent);
    s += f.prob_none ? td(*f.prob_none, row.key("probability of no endowment", {}), kChanceDigits)
                     : std::string(kAbsent);
    s += f.prob_above_mean
             ? td(*f.prob_above_mean, row.key("probability of exceeding the mean", {}), kChanceDigits)
             : std::string(kAbsent);
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      s += td(f.points[i], row.key("tons", kFigureLevels[i]));
    }
    s += "</tr>";
  }
  s += "</tbody>";
  if (!caption.empty()) s += "<caption>" + caption + "</caption>";
  return s + "</table>\n";
}

// What a dash in a table of figures means, and the conventions of its points.
constexpr std::string_view kFiguresConventions =
    "F95 is the amount exceeded with probability 0.95, the cumulative 5 % point; F5 the "
    "95 % point. A dash: not given by the method.";

// The rows of a region's figures: the leading method first (the simulation, when there is
// one), each unconditional and then where a deposit occurs.
std::vector<FiguresRow> region_rows(const Basis& pearson, const Basis* simulated,
                                    const std::string& simulated_name,
                                    const std::function<Key(std::string, std::string,
                                                            std::optional<double>)>& key) {
  std::vector<FiguresRow> rows;
  const auto add = [&](const Basis& b, bool sim, const std::string& method) {
    for (const bool unconditional : {true, false}) {
      FiguresRow row;
      row.method = method;
      row.basis = unconditional ? "unconditional" : "where a deposit occurs";
      row.figures = unconditional ? &b.unconditional : &b.conditional;
      row.key = [key, item = figures_item(sim, unconditional)](std::string q, std::optional<double> l) {
        return key(item, std::move(q), l);
      };
      row.lead = rows.empty();
      rows.push_back(std::move(row));
    }
  };
  if (simulated) add(*simulated, true, simulated_name);
  add(pearson, false, std::string(kPearsonMethod));
  return rows;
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
    return s + " Pearson approximation is within 10 % of the simulated table at every level.</p>";
  }
  s += " Pearson approximation is off the simulated table by more than 10 % at " +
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
std::string figure(const std::string& svg, const std::string& file, const std::string& caption,
                   bool main = false) {
  return std::string(main ? "<figure class=\"main\">" : "<figure>") + svg + "<figcaption>" +
         caption + "<span class=\"file\"> Also in <code>" + escaped(file) +
         "</code>.</span></figcaption></figure>\n";
}

std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The marks of a curve's 5, 50 and 95 % points, by their exceedance names.
void mark_points(ExceedanceChart& c, const Figures& f, const char* colour) {
  for (std::size_t i = 0; i < f.points.size(); ++i) {
    c.marks.push_back({f.points[i], 1.0 - kFigureLevels[i], exceedance_name(kFigureLevels[i]), colour});
  }
}

// The chance of at least x tons of a region: U's percentiles at the unconditional chance
// PO (1 - p) of exceeding them, the leading curve (the simulation's, when there is one)
// first, with the chance of any endowment, the mean and the points of the leading figures.
ExceedanceChart region_chart(const Report& r) {
  ExceedanceChart c;
  c.title = "Chance of at least x tons, " + region_text(r.region);
  const bool sim = r.simulated && r.simulated_figures;
  if (sim) {
    Curve k{"simulated, " + std::to_string(r.simulated->trials) + " trials", kSimulatedColour, "", {}, {}};
    for (std::size_t j = 0; j < r.simulated->x.size(); ++j) {
      k.x.push_back(r.simulated->x[j]);
      k.y.push_back(r.po * (1.0 - decimal_level(j)));
    }
    c.curves.push_back(std::move(k));
  }
  Curve p{std::string(kPearsonMethod), kPearsonColour, sim ? "6 3" : "", {}, {}};
  p.x.assign(r.pearson.begin(), r.pearson.end());
  for (const double u : r.unconditional_levels) p.y.push_back(1.0 - u);
  c.curves.push_back(std::move(p));

  const Figures& f = sim ? r.simulated_figures->unconditional : r.pearson_figures.unconditional;
  const char* colour = sim ? kSimulatedColour : kPearsonColour;
  const auto key = [&](const char* q) {
    return key_text(report_key(r, Table::figures, figures_item(sim, true), q));
  };
  const std::string method = sim ? "simulated" : std::string(kPearsonMethod);
  if (f.prob_none) c.any.push_back({method, colour, *f.prob_none, key("probability of no endowment")});
  c.means.push_back({"mean, " + method, colour, f.mean, key("mean")});
  mark_points(c, f, colour);
  return c;
}

// The simulated density of log10 tons of a region, scaled by the chance of occurrence.
DensityChart density_chart(const Report& r) {
  const LogDensity& d = *r.simulated->log_density;
  DensityChart c;
  c.title = "Density of log10 tons, " + region_text(r.region) + ", simulated";
  c.colour = kSimulatedColour;
  c.log10_low = d.log10_low;
  c.log10_width = d.log10_width;
  c.density = d.density;
  if (r.simulated_figures) {
    c.means.push_back({"mean, simulated", kSimulatedColour, r.simulated_figures->unconditional.mean,
                       key_text(report_key(r, Table::figures, figures_item(true, true), "mean"))});
  }
  return c;
}

// The swing of the mean of E as each factor moves from its lower to its upper point, the
// widest first.
TornadoChart swings_chart(const Report& r) {
  TornadoChart c;
  c.title = "Swing of the mean, " + region_text(r.region);
  c.base = r.unconditional.mean;
  c.base_name = "mean with every factor at its mean";
  c.base_key = key_text(report_key(r, Table::endowment_moments, "unconditional", "mean"));
  for (std::size_t k = 0; k < r.swings.size(); ++k) {
    const std::string item = label_name(input_label(kInputs[k]));
    c.swings.push_back({item, r.swings[k][0], r.swings[k][1],
                        key_text(report_key(r, Table::mean_swings, item, "mean at the lower point")),
                        key_text(report_key(r, Table::mean_swings, item, "mean at the upper point"))});
  }
  const auto width = [](const Swing& w) {
    const double d = std::fabs(w.high - w.low);
    return std::isfinite(d) ? d : -1.0;  // one that cannot be drawn last
  };
  std::stable_sort(c.swings.begin(), c.swings.end(),
                   [&](const Swing& a, const Swing& b) { return width(a) > width(b); });
  return c;
}

// The first-order shares of the variance, the factors by their share (of E where it has
// shares, else of U), the largest first, and their interaction last.
BarChart shares_chart(const Report& r) {
  static const std::array<std::string, 6> kItems{"AREA", "FRACTION", "TONNAGE", "% GRADE",
                                                 "PR(OCCUR)", "interaction"};
  const Shares& s = *r.shares;
  std::array<std::optional<double>, 6> u{}, e{};
  if (s.conditional) {
    for (std::size_t k = 0; k < 4; ++k) u[k] = (*s.conditional)[k];
    u[5] = (*s.conditional)[4];
  }
  if (s.unconditional) {
    for (std::size_t k = 0; k < 6; ++k) e[k] = (*s.unconditional)[k];
  }
  std::vector<std::size_t> order{0, 1, 2, 3, 4};
  const auto share = [&](std::size_t k) {
    const std::optional<double>& v = s.unconditional ? e[k] : u[k];
    return v && std::isfinite(*v) ? *v : -1.0;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return share(a) > share(b); });
  order.push_back(5);

  BarChart b;
  b.title = "First-order shares of the variance, " + region_text(r.region);
  BarSeries ue{"unconditional E", kSimulatedColour, {}, {}};
  BarSeries uu{"where a deposit occurs, U", kPearsonColour, {}, {}};
  for (const std::size_t k : order) {
    b.items.push_back(kItems[k]);
    ue.values.push_back(e[k]);
    ue.keys.push_back(e[k] ? key_text(report_key(r, Table::sensitivity_shares, "unconditional", kItems[k]))
                           : std::string());
    uu.values.push_back(u[k]);
    uu.keys.push_back(u[k] ? key_text(report_key(r, Table::sensitivity_shares, "conditional", kItems[k]))
                           : std::string());
  }
  b.series = {ue, uu};
  return b;
}

// The dependences of a total the page shows: a correlation of 1 asks for the fully
// dependent total every simulation shows, which is shown once.
std::vector<const Dependence*> shown_dependences(const Total& t) {
  std::vector<const Dependence*> out;
  for (const Dependence& d : t.simulated) {
    if (!(d.kind == Dependence::Kind::fully_dependent && d.asked)) out.push_back(&d);
  }
  return out;
}

// The chance of at least x tons of a total: one curve per simulated dependence, and the
// Pearson approximation of the fully dependent total; each simulated total's chance of
// any endowment; the mean and the points of the leading total (the mean of a total is the
// same under every dependence).
ExceedanceChart totals_chart(const Total& t) {
  ExceedanceChart c;
  c.title = "Chance of at least x tons, total of " + std::to_string(t.regions.size()) + " regions";
  const std::vector<const Dependence*> shown = shown_dependences(t);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Dependence& d = *shown[i];
    const std::string name = dependence_name(d);
    Curve k{"simulated, " + name, dependence_colour(i), i % 2 == 0 ? "" : "6 3", {}, {}};
    for (std::size_t j = 0; j < d.table.x.size(); ++j) {
      k.x.push_back(d.table.x[j]);
      k.y.push_back(1.0 - decimal_level(j));
    }
    c.curves.push_back(std::move(k));
    if (d.figures.prob_none) {
      c.any.push_back({name, dependence_colour(i), *d.figures.prob_none,
                       key_text(totals_key(Table::totals_figures, "simulated, " + name,
                                           "probability of no endowment"))});
    }
  }
  Curve p{std::string(kPearsonMethod) + ", fully dependent", kPearsonColour,
          shown.empty() ? "" : "2 3", {}, {}};
  p.x.assign(t.pearson.begin(), t.pearson.end());
  for (const double l : t.levels) p.y.push_back(1.0 - l);
  c.curves.push_back(std::move(p));
  if (!shown.empty()) {
    const std::string item = "simulated, " + dependence_name(*shown[0]);
    c.means.push_back({"mean, " + item, dependence_colour(0), shown[0]->figures.mean,
                       key_text(totals_key(Table::totals_figures, item, "mean"))});
    mark_points(c, shown[0]->figures, dependence_colour(0));
  } else {
    c.means.push_back({"mean, " + std::string(kPearsonMethod), kPearsonColour, t.pearson_figures.mean,
                       key_text(totals_key(Table::totals_figures, "pearson", "mean"))});
    mark_points(c, t.pearson_figures, kPearsonColour);
  }
  return c;
}

// The names of a report's charts beside its own: the density, the swings and the shares.
std::string density_name(const std::string& chart) { return chart + "-density"; }
std::string swings_name(const std::string& chart) { return chart + "-swings"; }
std::string shares_name(const std::string& chart) { return chart + "-shares"; }
std::string assessors_name(const std::string& chart, Input input) {
  return chart + "-assessors-" + input_letter(input);
}
std::string totals_name(std::size_t n) { return n == 1 ? "totals" : "totals-" + std::to_string(n); }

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
  if (take("-assessors-")) return chart.size() == 1 && std::string_view("AFTGP").find(chart[0]) != std::string_view::npos;
  return chart.empty() || chart == "-shares" || chart == "-swings" || chart == "-density";
}

std::string HtmlWriter::longest_chart_file_name(std::string_view page) {
  return chart_file_name(page, "region-50-9999-assessors-A");
}

HtmlWriter::HtmlWriter(std::string path, const Run& run)
    : file_(std::move(path)), run_(run), spool_(file_.path()) {}

void HtmlWriter::report(const Report& r) {
  Entry e;
  e.report = r;
  // The charts are named after the region, and after the report's place among the
  // region's reports from the second one on.
  const int earlier = reports_by_region_[r.region.number]++;
  e.chart = "region-" + std::to_string(r.region.number);
  if (earlier > 0) e.chart += "-" + std::to_string(earlier + 1);
  const bool sim = r.simulated_figures.has_value();
  Digest d{r.region, r.number, sim,
           sim ? r.simulated_figures->unconditional : r.pearson_figures.unconditional};
  const auto last = std::find_if(last_reports_.begin(), last_reports_.end(),
                                 [&](const Digest& o) { return o.region.number == r.region.number; });
  if (last == last_reports_.end()) {
    last_reports_.push_back(std::move(d));
  } else {
    *last = std::move(d);
  }
  const auto same = [&](const RegionId& id) {
    return id.number == r.region.number && id.name == r.region.name;
  };
  std::size_t place = report_regions_.empty() ? 0 : report_regions_.back();
  if (regions_.empty() || !same(regions_[place])) {
    place = static_cast<std::size_t>(std::find_if(regions_.begin(), regions_.end(), same) - regions_.begin());
    if (place == regions_.size()) regions_.push_back(r.region);
  }
  report_regions_.push_back(static_cast<std::uint32_t>(place));
  pending_.push_back(Pending{std::move(e), report_regions_.size(), {}});
  // A report a thread in each batch: a batch holds its reports and their sections, some
  // tens of KiB each, and the session's peak memory grows with it.
  if (pending_.size() >= std::max<std::size_t>(2, helpers_.count)) render_pending();
}

// The sections of the reports held, drawn on the lent threads when there are any (each
// report's section and charts depend on that report alone), each spooled by the thread that
// drew it; the page takes them in their order.
void HtmlWriter::render_pending() {
  if (pending_.empty()) return;
  try {
    helpers_.each(pending_.size(), [&](unsigned thread, std::size_t i) {
      Pending& p = pending_[i];
      Drawn drawn;
      const std::string section = report_section(p.entry, p.number, drawn);
      p.spooled = spool_drawn(drawn, section, thread);
    });
  } catch (...) {
    pending_.clear();
    throw;
  }
  for (const Pending& p : pending_) spooled_.push_back(p.spooled);
  pending_.clear();
}

void HtmlWriter::lend(const Helpers& helpers) {
  helpers_ = helpers;
  spool_.lanes(helpers.count);  // a lane for each thread that draws
}

void HtmlWriter::total(const Total& t) { totals_.push_back(t); }

std::string HtmlWriter::chart_file(const std::string& chart) const {
  return base_name(chart_file_name(file_.path(), chart));
}

std::string HtmlWriter::chart_figure(Drawn& drawn, const std::string& chart, std::string svg,
                                     const std::string& caption, bool wide) const {
  std::string s = figure(svg, chart_file(chart), caption, wide);
  drawn.emplace_back(chart, std::move(svg));
  return s;
}

namespace {
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}  // namespace

// Each chart's file is the XML declaration and the SVG.
HtmlWriter::Spooled HtmlWriter::spool_drawn(Drawn& drawn, std::string_view section, unsigned lane) {
  std::vector<std::string> heads;  // "name size\n" of each chart
  heads.reserve(drawn.size());
  std::vector<std::string_view> texts;
  texts.reserve(3 * drawn.size() + 1);
  std::uint64_t charts = 0;
  for (const auto& [name, svg] : drawn) {
    heads.push_back(name + ' ' + std::to_string(kXmlDeclaration.size() + svg.size()) + '\n');
    charts += heads.back().size() + kXmlDeclaration.size() + svg.size();
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    texts.insert(texts.end(), {heads[i], kXmlDeclaration, drawn[i].second});
  }
  texts.push_back(section);
  const Spool::Piece all = spool_.write(texts, lane);
  drawn.clear();
  return {Spool::Piece{all.at, static_cast<std::uint32_t>(charts), all.lane},
          static_cast<std::uint32_t>(section.size())};
}

void HtmlWriter::put_charts(const Spool::Piece& charts,
                            const std::function<void(OutputFile&)>& commit) const {
  const std::string stretch = spool_.read(charts);
  for (std::string_view rest = stretch; !rest.empty();) {
    // The stretch is this writer's own: a head it cannot read is a fault of the program.
    const std::size_t end = rest.find('\n');
    const std::size_t blank = rest.rfind(' ', end);
    std::size_t size = 0;
    if (end == std::string_view::npos || blank == std::string_view::npos ||
        std::from_chars(rest.data() + blank + 1, rest.data() + end, size).ptr != rest.data() + end ||
        size > rest.size() - end - 1) {
      throw OutputError("cannot write the charts of '" + file_.path() + "': their spool is damaged");
    }
    OutputFile f(chart_file_name(file_.path(), rest.substr(0, blank)), file_);
    f.write(rest.substr(end + 1, size));
    commit(f);
    rest.remove_prefix(end + 1 + size);
  }
}

std::string HtmlWriter::page() {
  render_pending();
  std::string s = head() + contents() + summary_section();
  Drawn drawn;  // the totals' charts are drawn again at finish()
  for (std::size_t i = 0; i < totals_.size(); ++i) s += totals_section(totals_[i], i + 1, drawn);
  for (const Spooled& r : spooled_) s += spool_.read(r.section());
  return s + run_section() + "</body>\n</html>\n";
}

std::string HtmlWriter::head() const {
  std::string s;
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>Uranium endowment report</title>\n<style>";
  s += kStyle;
  s += "</style>\n</head>\n<body>\n<header>\n<h1>Uranium endowment report</h1>\n";
  s += "<p class=\"run\">endow " + escaped(run_.version) + ", started " + escaped(run_.started);
  if (run_.trials > 0) {
    s += ", " + simulated_method(run_.trials, totals_key(Table::run, "", "trials")).substr(11);
  }
  s += ". Every endowment in tons of U3O8.</p>\n</header>\n";
  return s;
}

std::string HtmlWriter::contents() const {
  std::string s = "<nav><ol><li><a href=\"#summary\">Summary</a></li>";
  for (std::size_t i = 0; i < totals_.size(); ++i) {
    s += "<li><a href=\"#totals-" + std::to_string(i + 1) + "\">Totals</a></li>";
  }
  for (std::size_t i = 0; i < report_regions_.size(); ++i) {
    s += "<li><a href=\"#report-" + std::to_string(i + 1) + "\">" +
         escaped(region_text(regions_[report_regions_[i]])) + "</a></li>";
  }
  s += "<li><a href=\"#run\">The run</a></li></ol></nav>\n";
  return s;
}

// Every region (as it enters the last total, or as last reported when no total was, or
// when it is not among the total's regions) and every total, on one basis, unconditional,
// by the leading method.
std::string HtmlWriter::summary_section() const {
  std::string s = "<section class=\"summary\" id=\"summary\">\n<h2>Summary</h2>\n";
  std::vector<FiguresRow> rows;
  const Total* last = totals_.empty() ? nullptr : &totals_.back();
  std::vector<int> regions;
  if (last != nullptr) {
    for (const RegionFigures& g : last->regions) {
      regions.push_back(g.region.number);
      const bool sim = g.simulated.has_value();
      FiguresRow row;
      row.label = region_heading(g.region) + "<br><small>at its close";
      if (g.report > 0) {
        row.label += ", as in report " + whole(g.report, region_key(g, "", "report"));
      }
      row.label += "</small>";
      row.method = sim ? "simulated" : std::string(kPearsonMethod);
      row.figures = sim ? &g.simulated->unconditional : &g.pearson.unconditional;
      row.key = [&g, item = figures_item(sim, true)](std::string q, std::optional<double> l) {
        return region_key(g, item, std::move(q), l);
      };
      row.dependence = "–";
      rows.push_back(std::move(row));
    }
  }
  // The regions reported that the total does not hold (all of them, without a total), each
  // as last reported, in the order of their first reports.
  std::vector<const Digest*> others;
  for (const Digest& e : last_reports_) {
    if (std::find(regions.begin(), regions.end(), e.region.number) == regions.end()) {
      others.push_back(&e);
    }
  }
  for (const Digest* r : others) {
    const bool sim = r->simulated;
    FiguresRow row;
    row.label = region_heading(r->region) + "<br><small>as in report " +
                std::to_string(r->number) + "</small>";
    row.method = sim ? "simulated" : std::string(kPearsonMethod);
    row.figures = &r->figures;
    row.key = [r, item = figures_item(sim, true)](std::string q, std::optional<double> l) {
      return Key{r->region.number, r->number, 0, Table::figures, item, std::move(q), l};
    };
    row.dependence = "–";
    rows.push_back(std::move(row));
  }
  for (std::size_t n = 0; n < totals_.size(); ++n) {
    const Total& t = totals_[n];
    const std::string label = "Total of " + std::to_string(t.regions.size()) + " regions" +
                              (totals_.size() > 1 ? " (" + std::to_string(n + 1) + ")" : "");
    for (const Dependence* d : shown_dependences(t)) {
      const std::string name = dependence_name(*d);
      FiguresRow row{label, "simulated", "", escaped(name), &d->figures,
                     [item = "simulated, " + name](std::string q, std::optional<double> l) {
                       return totals_key(Table::totals_figures, item, std::move(q), l);
                     }};
      rows.push_back(std::move(row));
    }
    FiguresRow row{label, std::string(kPearsonMethod), "", "fully dependent", &t.pearson_figures,
                   [](std::string q, std::optional<double> l) {
                     return totals_key(Table::totals_figures, "pearson", std::move(q), l);
                   }};
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    return s + "<p class=\"note\">No region was reported in this session.</p>\n</section>\n";
  }
  s += figures_table(
      rows, {"region or total", false, true},
      "Every figure is of the unconditional endowment E, with its atom at zero where no "
      "deposit occurs, in tons of U3O8. " +
          std::string(run_.trials > 0
                          ? "The simulated figures are the model's own answer; the Pearson "
                            "approximation of a total is the sum of the regions' moments, "
                            "fully dependent. "
                          : "") +
          std::string(kFiguresConventions),
      "summary");
  if (totals_.empty()) s += "<p class=\"note\">No totals were reported in this session.</p>\n";
  return s + "</section>\n";
}

std::string HtmlWriter::totals_section(const Total& t, std::size_t n, Drawn& drawn) const {
  std::string s = "<section class=\"totals\" id=\"totals-" + std::to_string(n) + "\">\n";
  s += "<h2>Totals of " + std::to_string(t.regions.size()) + " regions</h2>\n";
  s += close_note(t);
  s += totals_figures_table(t);
  s += "<div class=\"charts\">";
  s += chart_figure(drawn, totals_name(n), exceedance_svg(totals_chart(t)),
              "The chance of at least x tons of the total: one curve per dependence, each "
              "with its chance of any endowment as a dotted line; the mean (the same under "
              "every dependence) dashed.",
              true);
  s += "<div><h3>Moments of the total</h3>\n<table><thead><tr><th></th><th class=\"n\">tons "
       "of U3O8,<br>and its powers</th></tr></thead><tbody>";
  moments_rows(s, t.moments,
               [](std::string q) { return totals_key(Table::totals_moments, "unconditional", std::move(q)); },
               nullptr, {});
  s += "</tbody></table>\n</div></div>\n";
  s += correlation_tables(t);
  s += totals_percentiles_table(t);
  for (const Dependence* d : shown_dependences(t)) {
    const std::string name = dependence_name(*d);
    if (d->table.largest_change) {
      s += "<p class=\"note\">" + escaped(name) +
           ": the correlations were replaced by the nearest correlation matrix, the largest "
           "change " +
           span(*d->table.largest_change,
                totals_key(Table::totals_simulated, name, "largest change of a correlation"), 3) +
           ".</p>";
    }
    s += check_note(
        d->check,
        [&](std::string q) {
          return totals_key(Table::pearson_check, "totals simulated: " + name, std::move(q));
        },
        "simulated, " + name);
  }
  return s + "</section>\n";
}

// Which factors each region enters the total with.
std::string HtmlWriter::close_note(const Total& t) {
  std::string s = "<p>Each region enters the total with its factors as they stand at its "
                  "close (when the next region is started, or at the stop)";
  std::vector<std::string> reported, unreported;
  for (const RegionFigures& g : t.regions) {
    if (g.report > 0) {
      reported.push_back(escaped(region_text(g.region)) + " with those of report " +
                         whole(g.report, region_key(g, "", "report")));
    } else {
      unreported.push_back(escaped(region_text(g.region)));
    }
  }
  const auto list = [](const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
      out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return out;
  };
  if (!reported.empty()) s += ": " + list(reported);
  if (!unreported.empty()) {
    s += (reported.empty() ? ": " : "; ") + list(unreported) +
         (unreported.size() == 1 ? " with its factors" : " with theirs") +
         " as last entered, not reported as they stand";
  }
  return s + ".</p>\n";
}

// The total under each dependence, the simulated ones first, then the Pearson
// approximation, whose moments add as those of fully dependent regions; under them the
// regions as they enter the total, on both bases, by each method.
std::string HtmlWriter::totals_figures_table(const Total& t) {
  std::vector<FiguresRow> rows;
  const std::string total = "Total";
  for (const Dependence* d : shown_dependences(t)) {
    const std::string name = dependence_name(*d);
    rows.push_back({rows.empty() ? total : "",
                    simulated_method(d->table.trials,
                                     totals_key(Table::totals_simulated, name, "trials")),
                    "unconditional", escaped(name), &d->figures,
                    [item = "simulated, " + name](std::string q, std::optional<double> l) {
                      return totals_key(Table::totals_figures, item, std::move(q), l);
                    }});
  }
  rows.push_back({rows.empty() ? total : "", std::string(kPearsonMethod), "unconditional",
                  "fully dependent", &t.pearson_figures,
                  [](std::string q, std::optional<double> l) {
                    return totals_key(Table::totals_figures, "pearson", std::move(q), l);
                  }});
  rows.front().lead = true;
  for (const RegionFigures& g : t.regions) {
    std::vector<FiguresRow> own =
        region_rows(g.pearson, g.simulated ? &*g.simulated : nullptr, "simulated",
                    [&g](std::string item, std::string q, std::optional<double> l) {
                      return region_key(g, std::move(item), std::move(q), l);
                    });
    own.front().label = region_heading(g.region);
    for (FiguresRow& row : own) {
      row.dependence = "–";
      rows.push_back(std::move(row));
    }
  }
  return figures_table(rows, {"total or region", true, true},
                       "The total endowment of the regions under each dependence, "
                       "unconditional; then each region with its factors at its close, "
                       "unconditional (E) and where a deposit occurs (U).");
}

// The correlations each simulated total joined the regions by, row by row.
std::string HtmlWriter::correlation_tables(const Total& t) {
  std::string s;
  const std::size_t n = t.regions.size();
  for (const Dependence* d : shown_dependences(t)) {
    if (d->correlations.size() != n * n || n == 0) continue;
    const std::string name = dependence_name(*d);
    s += "<table class=\"correlations\"><thead><tr><th>" + escaped(name) + "</th>";
    for (const RegionFigures& g : t.regions) {
      s += "<th class=\"n\">region " + std::to_string(g.region.number) + "</th>";
    }
    s += "</tr></thead><tbody>";
    for (std::size_t i = 0; i < n; ++i) {
      const RegionFigures& a = t.regions[i];
      s += "<tr><th>" + region_heading(a.region) + "</th>";
      for (std::size_t j = 0; j < n; ++j) {
        s += td(d->correlations[i * n + j],
                Key{a.region.number, 0, 0, Table::correlation_matrix, name,
                    "with region " + std::to_string(t.regions[j].region.number), std::nullopt},
                3);
      }
      s += "</tr>";
    }
    s += "</tbody></table>\n";
  }
  if (s.empty()) return s;
  return "<h3>The correlations used</h3>\n<div class=\"row\">" + s +
         "</div>\n<p class=\"note\">The correlation matrix of the regions' endowments each "
         "simulated total was drawn with, headed by its dependence.</p>\n";
}

std::string HtmlWriter::totals_percentiles_table(const Total& t) {
  const std::vector<const Dependence*> shown = shown_dependences(t);
  std::string s =
      "<h3>Percentiles of the total</h3>\n<table><thead><tr><th class=\"n\">level</th>";
  for (const Dependence* d : shown) {
    s += "<th class=\"n\">simulated, " + escaped(dependence_name(*d)) + "</th>";
  }
  s += "<th class=\"n\">" + std::string(kPearsonMethod) + ", fully dependent</th></tr></thead><tbody>";
  for (std::size_t j = 0; j < t.levels.size(); ++j) {
    const double p = decimal_level(j);
    s += "<tr>" + level_cell(p);
    for (const Dependence* d : shown) {
      const std::string name = dependence_name(*d);
      const auto key = [&](const char* q) { return totals_key(Table::totals_simulated, name, q, p); };
      s += "<td class=\"n\">" + span(d->table.x[j], key("tons")) + " <small>" +
           span(d->table.low[j], key("ci low")) + "–" + span(d->table.high[j], key("ci high")) +
           "</small></td>";
    }
    s += td(t.pearson[j], totals_key(Table::totals_pearson_percentiles, "", "tons", p)) + "</tr>";
  }
  // Under the levels each simulated total's mean and chance of zero, as its table has them.
  for (const auto& [name, quantity, digits] :
       {std::tuple{"mean", "mean", 5}, std::tuple{"chance of zero", "probability of zero", kChanceDigits}}) {
    s += std::string("<tr><th>") + name + "</th>";
    for (const Dependence* d : shown) {
      const std::optional<double>& v = quantity == std::string_view("mean") ? d->table.mean : d->table.prob_zero;
      s += v ? td(*v, totals_key(Table::totals_simulated, dependence_name(*d), quantity), digits)
             : std::string(kAbsent);
    }
    s += "<td></td></tr>";
  }
  s += "</tbody><caption>Tons of U3O8 at each cumulative level";
  if (!shown.empty()) {
    s += "; under each simulated total its 95 % interval, distribution-free, from the order "
         "statistics";
  }
  return s + ".</caption></table>\n";
}

std::string HtmlWriter::report_section(const Entry& e, std::size_t n, Drawn& drawn) const {
  const Report& r = e.report;
  const bool sim = r.simulated && r.simulated_figures;
  std::string s;
  s.reserve(kSectionRoom);
  s += "<section class=\"report\" id=\"report-" + std::to_string(n) + "\">\n";
  s += "<h2>" + region_heading(r.region) + "</h2>\n";
  s += report_figures(r);
  s += "<div class=\"charts\">";
  s += chart_figure(drawn, e.chart, exceedance_svg(region_chart(r)),
              "The chance of at least x tons (unconditional): " +
                  std::string(sim ? "simulated, the Pearson approximation dashed"
                                  : "the Pearson approximation") +
                  "; dotted, the chance of any endowment 1 − P(0); the mean dashed.",
              true);
  if (sim && r.simulated->log_density) {
    s += chart_figure(drawn, density_name(e.chart), density_svg(density_chart(r)),
                "The simulated density of log10 of the endowment where it is positive, scaled "
                "by the chance of occurrence: its area is the chance of any endowment.");
  }
  s += sensitivity_part(e, drawn);
  s += not_judged_note(r);
  s += factors_table(r);
  s += laws_table(r);
  s += assessors_part(e, drawn);
  s += "<div class=\"row\"><div>";
  s += moments_table(r);
  s += "</div><div>";
  s += percentiles_table(r);
  s += "</div></div>\n</section>\n";
  return s;
}

// The region's figures on both bases, the leading method first; beside them what to make
// of the Pearson approximation: its check against the simulation, and a J-shaped curve.
std::string HtmlWriter::report_figures(const Report& r) {
  const bool sim = r.simulated && r.simulated_figures;
  const std::vector<FiguresRow> rows = region_rows(
      r.pearson_figures, sim ? &*r.simulated_figures : nullptr,
      sim ? simulated_method(r.simulated->trials,
                             report_key(r, Table::simulated_percentiles, "", "trials"))
          : std::string(),
      [&r](std::string item, std::string q, std::optional<double> l) {
        return report_key(r, Table::figures, std::move(item), std::move(q), l);
      });
  std::string s = figures_table(
      rows, {"", true, false},
      "Unconditional: E, with its atom at zero where no deposit occurs; where a deposit "
      "occurs: U." +
          std::string(sim ? " The simulation is the model's own answer." : ""));
  if (r.pearson_j_shaped) {
    s += "<p class=\"note j-shaped\">The Pearson curve of U is J-shaped: its mode lies at an "
         "end of its range, and its table near that end is a straight line across the "
         "curve's steepest part. " +
         std::string(sim ? "The simulated figures do not rest on it."
                         : "Cite its low points with care, or run the simulation.") +
         "</p>\n";
  }
  s += check_note(r.check, [&](std::string q) {
    return report_key(r, Table::pearson_check, "simulated percentiles", std::move(q));
  });
  return s;
}

std::string HtmlWriter::factors_table(const Report& r) {
  std::string s;
  s.reserve(kTableRoom);
  s +=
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
      // A pool's middle value is its median, at its level.
      if (f.pooled && q == "mode") q = "median";
      Key k = report_key(r, Table::summary, label_name(f.label), std::move(q));
      if (k.quantity == "median") k.level = 0.5;
      if (k.quantity == "x lower") k.level = f.lower_level / 100.0;
      if (k.quantity == "x upper") k.level = f.upper_level / 100.0;
      return k;
    });
  }
  // The occurrence, which the summary leaves out, from its entry.
  for (const Factor& f : r.entries) {
    if (f.input != Input::occurrence || f.assessor.number > 0) continue;
    row(f, [&](std::string q) {
      if (f.pooled && q == "mode") q = "median";
      Key k = entry_key(f, std::move(q));
      if (k.quantity == "median") k.level = 0.5;
      if (k.quantity == "x lower") k.level = f.lower_level / 100.0;
      if (k.quantity == "x upper") k.level = f.upper_level / 100.0;
      return k;
    });
  }
  return s + "</tbody></table>\n";
}

// The laws of the entries in force: each with who entered it (an assessor and their
// weight, or the pool of the assessors), its parameters and truncation, and beside each of
// the points entered the fitted law's own value there after truncation; a note for each
// point the truncation moves by more than 10 %.
std::string HtmlWriter::laws_table(const Report& r) {
  if (r.entries.empty()) return {};
  std::string s;
  s.reserve(4 * kTableRoom);
  s +=
      "<table class=\"laws\"><caption>The laws of the last entries: X = μ + σZ "
      "(normal), X = τ ± exp(μ + σZ) (lognormal, reflected lognormal). Under each point "
      "entered, the fitted law's own value there after its truncation (its quantile at the "
      "level, its mode); a pool shows its own values at the levels and its median."
      "</caption><thead><tr>"
      "<th>entry</th><th>entered in</th><th>law</th><th class=\"n\">μ</th>"
      "<th class=\"n\">σ</th><th class=\"n\">τ</th><th>truncated to</th>"
      "<th class=\"n\">lower point</th><th class=\"n\">mode</th><th class=\"n\">upper point</th>"
      "</tr></thead><tbody>";
  std::string notes;
  for (const Factor& f : r.entries) {
    const bool normal = f.law == Law::normal;
    const bool lognormal = is_lognormal(f.law);
    std::string who;
    if (f.assessor.number > 0) {
      who = "assessor " + std::to_string(f.assessor.number) +
            (f.assessor.name.empty() ? "" : " " + escaped(f.assessor.name)) + ", weight " +
            span(f.assessor.weight, entry_key(f, "weight"), 3);
    }
    if (f.pooled) {
      who = "pool of " + whole(static_cast<double>(f.pool.size()), entry_key(f, "assessors")) +
            " assessors:";
      for (std::size_t j = 0; j < f.pool.size(); ++j) {
        const std::string n = std::to_string(f.pool[j].number);
        who += std::string(j == 0 ? " " : "; ") + n + " " + escaped(f.pool[j].name) + " " +
               span(f.pool[j].weight, entry_key(f, "weight of assessor " + n), 3);
      }
    }
    std::string name = escaped(label_name(f.label));
    if (f.size_class > 0) name += ", size class " + std::to_string(f.size_class);
    if (f.class_sum) name += ", sum of size classes";
    if (!who.empty()) name += "<br><small>" + who + "</small>";
    s += "<tr><th>" + name + "</th><td>" + escaped(region_text(f.region)) + "</td><td>" +
         escaped(law_name(f.law)) + "</td>";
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
    s += "</td>";
    // The points: x lower and x upper at their levels, the mode (a pool's median).
    const double levels[3] = {f.lower_level / 100.0, 0.5, f.upper_level / 100.0};
    const double entered[3] = {f.x_lower, f.mode, f.x_upper};
    const double fitted[3] = {f.fitted ? f.fitted->x_lower : 0, f.fitted ? f.fitted->mode : 0,
                              f.fitted ? f.fitted->x_upper : 0};
    const char* quantities[3] = {"x lower", f.pooled ? "median" : "mode", "x upper"};
    const char* fitted_quantities[3] = {"fitted x lower", "fitted mode", "fitted x upper"};
    const auto key = [&](const char* quantity, int i) {
      Key k = entry_key(f, quantity);
      if (i != 1 || f.pooled) k.level = levels[i];
      return k;
    };
    const auto fitted_key = [&](int i) {
      Key k = entry_key(f, fitted_quantities[i]);
      if (i != 1) k.level = levels[i];
      return k;
    };
    for (int i = 0; i < 3; ++i) {
      s += "<td class=\"n\">" + span(entered[i], key(quantities[i], i));
      if (i != 1) {
        s += " <small>at " +
             span(i == 0 ? f.lower_level : f.upper_level,
                  entry_key(f, i == 0 ? "lower level" : "upper level")) +
             " %</small>";
      }
      if (f.fitted) {
        const bool moved = f.fitted->moves[static_cast<std::size_t>(i)];
        s += std::string("<br><small") + (moved ? " class=\"moved\"" : "") + ">law " +
             span(fitted[i], fitted_key(i)) + "</small>";
      }
      s += "</td>";
    }
    s += "</tr>";
    // What the truncation does to the points it moves.
    if (f.fitted && f.fitted->truncation_moves) {
      std::string moved;
      for (int i = 0; i < 3; ++i) {
        if (!f.fitted->moves[static_cast<std::size_t>(i)]) continue;
        const std::string point =
            i == 1 ? std::string("mode")
                   : span(i == 0 ? f.lower_level : f.upper_level,
                          entry_key(f, i == 0 ? "lower level" : "upper level")) +
                         " % point";
        moved += std::string(moved.empty() ? "" : "; ") + "the truncated law's " + point +
                 " is " + span(fitted[i], fitted_key(i)) + ", not the " +
                 span(entered[i], key(quantities[i], i)) + " entered";
      }
      notes += "<p class=\"note moved\" data-key=\"" +
               escaped(key_text(entry_key(f, "truncation moves a point"))) + "\">" +
               escaped(factor_name(f)) + ", entry " + std::to_string(f.entry) + ": " + moved +
               ". The truncation to " + span(f.trunc_low, entry_key(f, "truncated from")) +
               " to " + span(f.trunc_high, entry_key(f, "truncated to")) +
               " moves it by more than 10 %.</p>\n";
    }
  }
  return s + "</tbody></table>\n" + notes;
}

// The factors the judgements file leaves out for the region: each keeps the value in force.
std::string HtmlWriter::not_judged_note(const Report& r) {
  if (r.not_judged.empty()) return {};
  std::string s = "<p class=\"note not-judged\">Not judged for this region, so kept as they "
                  "stood: ";
  for (std::size_t i = 0; i < r.not_judged.size(); ++i) {
    const NotJudged& n = r.not_judged[i];
    const std::string label = label_name(input_label(n.input));
    s += (i == 0 ? "" : ", ") + escaped(label) + " (<span data-key=\"" +
         escaped(key_text(report_key(r, Table::summary, label, "not judged"))) + "\">" +
         escaped(not_judged_text(n)) + "</span>)";
  }
  return s + ".</p>\n";
}

// For each factor of several assessors, their laws' cumulative curves and the pool's, with
// the points each assessor entered.
std::string HtmlWriter::assessors_part(const Entry& e, Drawn& drawn) const {
  const Report& r = e.report;
  std::string s;
  for (const Factor& pool : r.entries) {
    if (!pool.pooled || pool.curve.size() != kCurveLevels.size()) continue;
    const std::string label = label_name(pool.label);
    ExceedanceChart c;
    c.title = "The assessors' laws of " + label + ", " + region_text(r.region);
    c.y_label = "cumulative probability";
    c.x_label = std::string(factor_unit(pool.input));
    std::size_t i = 0;
    for (const Factor& a : r.entries) {
      if (a.entry != pool.entry || a.input != pool.input || a.assessor.number == 0 ||
          a.size_class > 0 || a.curve.size() != kCurveLevels.size()) {
        continue;
      }
      const char* colour = dependence_colour(i++);
      Curve k{"assessor " + std::to_string(a.assessor.number) +
                  (a.assessor.name.empty() ? "" : " " + a.assessor.name) + ", weight " +
                  rounded(a.assessor.weight, 3),
              colour, "", a.curve, std::vector<double>(kCurveLevels.begin(), kCurveLevels.end())};
      c.curves.push_back(std::move(k));
      const std::string n = std::to_string(a.assessor.number);
      c.marks.push_back({a.x_lower, a.lower_level / 100.0, n, colour});
      if (a.mode_level) c.marks.push_back({a.mode, *a.mode_level, n, colour});
      c.marks.push_back({a.x_upper, a.upper_level / 100.0, n, colour});
    }
    Curve p{"pool", kPoolColour, "", pool.curve,
            std::vector<double>(kCurveLevels.begin(), kCurveLevels.end())};
    p.width = 4.5;
    c.curves.push_back(std::move(p));
    s += chart_figure(drawn, assessors_name(e.chart, pool.input), exceedance_svg(c),
                      "The cumulative curves of the assessors' laws of " + escaped(label) +
                          " and of their pool (thick); the points each assessor entered "
                          "marked by their number, the mode at its law's probability.");
  }
  if (s.empty()) return s;
  return "<h3>Several assessors</h3>\n<div class=\"charts\">" + s + "</div>\n";
}

std::string HtmlWriter::moments_table(const Report& r) {
  std::string s;
  s.reserve(kTableRoom);
  s +=
      "<h3>Endowment moments</h3>\n<table><thead><tr><th></th><th class=\"n\">where a "
      "deposit<br>occurs, U</th><th class=\"n\">unconditional<br>E</th></tr></thead><tbody>";
  const auto side = [&](const char* item) {
    return [&r, item](std::string q) {
      return report_key(r, Table::endowment_moments, item, std::move(q));
    };
  };
  moments_rows(s, r.conditional, side("conditional"), &r.unconditional, side("unconditional"));
  s += "<tr><th>probability of<br>occurrence PO</th><td></td>" +
       td(r.po, report_key(r, Table::endowment_moments, "unconditional",
                           "probability of occurrence")) +
       "</tr>";
  s += "<tr><th>chance of nothing, 1 − PO</th><td></td>" +
       td(1.0 - r.po,
          report_key(r, Table::endowment_moments, "unconditional", "probability of no endowment"),
          kChanceDigits) +
       "</tr>";
  return s + "</tbody></table>\n";
}

std::string HtmlWriter::percentiles_table(const Report& r) {
  std::string s;
  s.reserve(2 * kTableRoom);
  s +=
      "<h3>Percentiles of U, where a deposit occurs</h3>\n<table><thead><tr><th class=\"n\">level</th>"
      "<th class=\"n\">unconditional<br>probability</th>";
  if (r.simulated) {
    s += "<th class=\"n\">simulated</th><th class=\"n\">95 % interval,<br>low</th>"
         "<th class=\"n\">high</th>";
  }
  s += "<th class=\"n\">Pearson<br>approximation</th></tr></thead><tbody>";
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    const double p = decimal_level(j);
    s += "<tr>" + level_cell(p) +
         td(r.unconditional_levels[j],
            report_key(r, Table::pearson_percentiles, "", "unconditional probability", p));
    if (r.simulated) {
      const auto key = [&](const char* q) {
        return report_key(r, Table::simulated_percentiles, "", q, p);
      };
      s += td(r.simulated->x[j], key("tons")) + td(r.simulated->low[j], key("ci low")) +
           td(r.simulated->high[j], key("ci high"));
    }
    s += td(r.pearson[j], report_key(r, Table::pearson_percentiles, "", "tons", p)) + "</tr>";
  }
  s += "</tbody><caption>Tons of U3O8; a level p of U is at 1 − PO + PO·p unconditionally";
  if (r.simulated) {
    const Key trials = report_key(r, Table::simulated_percentiles, "", "trials");
    s += "; " + whole(static_cast<double>(r.simulated->trials), trials) +
         " trials, the interval distribution-free";
  }
  return s + ".</caption></table>\n";
}

// The swing of the mean as each factor moves, and the variance shares (when asked), side
// by side, each sorted, closing the region's charts.
std::string HtmlWriter::sensitivity_part(const Entry& e, Drawn& drawn) const {
  const Report& r = e.report;
  std::string s = "<div class=\"side\">";
  s += chart_figure(drawn, swings_name(e.chart), tornado_svg(swings_chart(r)),
              "The mean of E, each factor at its lower or upper point, the rest at their means.");
  if (r.shares) {
    s += chart_figure(drawn, shares_name(e.chart), bar_svg(shares_chart(r)),
                "The variance share of each input alone, and of their interaction.");
  }
  s += "</div></div>\n";  // the pair, the charts
  if (r.shares) {
    if (!r.shares->conditional) s += "<p class=\"note\">No shares of U: it has no variance.</p>";
    if (!r.shares->unconditional) {
      s += r.shares->occurrence_not_a_probability
               ? "<p class=\"note\">No shares of E: PR(OCCUR) is not a probability.</p>"
               : "<p class=\"note\">No shares of E: it has no variance.</p>";
    }
  }
  return s;
}

std::string HtmlWriter::run_section() const {
  const auto number = [](std::uint64_t v, const char* quantity) {
    return whole(static_cast<double>(v), totals_key(Table::run, "", quantity));
  };
  std::string s = "<section class=\"run\" id=\"run\">\n<h2>The run</h2>\n<p class=\"record\">";
  s += "version " + escaped(run_.version) + " · started " + escaped(run_.started) + " · seed " +
       number(run_.seed, "seed") + " · simulated trials " + number(run_.trials, "trials") +
       " · threads " + number(run_.threads, "threads") + "<br>options ";
  if (run_.options.empty()) s += "none";
  for (std::size_t i = 0; i < run_.options.size(); ++i) {
    s += (i > 0 ? " " : "") + std::string("<code>") + escaped(run_.options[i]) + "</code>";
  }
  if (!interrupted_.empty()) {
    s += "<br>interrupted by " + escaped(interrupted_) + ": the page holds what was reported before";
  }
  s += "</p>\n";
  // The pairs file's names that match no region, bounded as on the console.
  if (!unmatched_.shown.empty()) {
    s += "<p class=\"note\">The pairs file names no region of the session";
    for (std::size_t i = 0; i < unmatched_.shown.size(); ++i) {
      const UnmatchedPairs::Name& n = unmatched_.shown[i];
      s += std::string(i == 0 ? ": " : "; ") + "line " + std::to_string(n.line) + ", <q>" +
           escaped(n.name) + "</q>";
    }
    if (unmatched_.more > 0) {
      s += "; and " +
           whole(static_cast<double>(unmatched_.more),
                 totals_key(Table::pairs_file, "", "more names of no region")) +
           " more";
    }
    s += ". Their pairs take no part in the totals.</p>\n";
  }
  return s + "</section>\n";
}

void HtmlWriter::finish() {
  if (finished_) return;
  finished_ = true;
  render_pending();
  // The totals' sections next, so that their charts are spooled with the reports'.
  std::string totals;
  Drawn drawn;
  for (std::size_t i = 0; i < totals_.size(); ++i) totals += totals_section(totals_[i], i + 1, drawn);
  const Spooled totals_charts = spool_drawn(drawn, {}, 0);
  // Each chart is put in place once it is whole (a session of many reports has more charts
  // than a process may hold files open), while the page is written beside them; the page
  // is put in place last, so that its captions never name a chart that is not there. With
  // lent threads, one writes the page and kChartThreads the charts, each the charts of
  // every kChartThreads-th report: more would mostly wait, since the kernel makes and
  // renames the files of one folder one at a time (a session of 10,000 reports on 15
  // threads: 2.8 s with one chart thread, 2.3 s with three).
  //
  // A failure is told the same whatever the threads: the first report, in the page's
  // order, whose charts failed, else the page's. The commits and the failures are told
  // apart under one lock: once a chart has failed, no chart of a later report is begun or
  // put in place (those of earlier reports still are, as one thread would have).
  constexpr std::size_t kChartThreads = 3;
  const std::size_t stretches = spooled_.size() + 1;  // the reports', then the totals'
  std::mutex commits;
  std::size_t first_failed = SIZE_MAX;  // the stretch, under `commits`
  std::exception_ptr chart_failed, page_failed;
  const auto put = [&](std::size_t i) {
    {
      const std::lock_guard<std::mutex> lock(commits);
      if (i > first_failed) return;
    }
    try {
      put_charts(i < spooled_.size() ? spooled_[i].charts : totals_charts.charts, [&](OutputFile& f) {
        const std::lock_guard<std::mutex> lock(commits);
        if (i < first_failed) f.commit();  // else dropped with f
      });
    } catch (...) {
      const std::lock_guard<std::mutex> lock(commits);
      if (i < first_failed) {
        first_failed = i;
        chart_failed = std::current_exception();
      }
    }
  };
  // Each part written as it is made, so that no two of them are held at once.
  const auto write_page = [&] {
    try {
      file_.write(head());
      file_.write(contents());
      file_.write(summary_section());
      file_.write(totals);
      for (const Spooled& r : spooled_) spool_.copy(r.section(), file_);
      file_.write(run_section() + "</body>\n</html>\n");
    } catch (...) {
      page_failed = std::current_exception();
    }
  };
  if (helpers_.run && helpers_.count > 1) {
    helpers_.run(1 + kChartThreads, [&](unsigned, std::size_t task) {
      if (task == 0) {
        write_page();
      } else {
        for (std::size_t i = task - 1; i < stretches; i += kChartThreads) put(i);
      }
    });
  } else {
    for (std::size_t i = 0; i < stretches; ++i) put(i);
    if (!chart_failed) write_page();
  }
  if (chart_failed) std::rethrow_exception(chart_failed);
  if (page_failed) std::rethrow_exception(page_failed);
  file_.commit();
}

}  // namespace endow::results
