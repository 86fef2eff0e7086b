#include "results/csv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "results/markup.h"

namespace endow::results {

namespace {

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line end.
void append_field(std::string& out, std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
  });
  if (plain) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A name typed by the user (a region's, a pairs file's) as a cell: valid UTF-8 (utf8_text),
// and a name that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab
// or a carriage return) begun with an apostrophe, which spreadsheets read as "text
// follows" and do not show. The program's own texts (options, laws, the run) are not names.
std::string text_cell(std::string_view raw) {
  std::string text = utf8_text(raw);
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  return text;
}

// The units of the rows.
constexpr std::string_view kTons = "tons of U3O8";
constexpr std::string_view kProbability = "probability";
constexpr std::string_view kPerCent = "per cent";
constexpr std::string_view kNoUnit = "dimensionless";
constexpr std::string_view kCount = "count";
constexpr std::string_view kFlag = "flag";
constexpr std::string_view kShare = "share of the pool";

// A writer of the numbers of one table and item: quantity, unit, value, level.
using Put = std::function<void(std::string_view quantity, std::string_view unit, double v,
                               std::optional<double> level)>;

void append_whole(std::string& out, long long v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

void moments_rows(const Put& num, const Moments& m) {
  num("mean", kTons, m.mean, {});
  num("variance", "(tons of U3O8)^2", m.variance, {});
  num("third central moment", "(tons of U3O8)^3", m.third, {});
  num("fourth central moment", "(tons of U3O8)^4", m.fourth, {});
  num("cv", kNoUnit, m.cv, {});
  num("skewness", kNoUnit, m.skewness, {});
  num("kurtosis", kNoUnit, m.kurtosis, {});
}

// A simulated table: its trials, and the value and interval at each decimal level.
void simulated_rows(const Put& num, const Simulated& s) {
  num("trials", kCount, static_cast<double>(s.trials), {});
  if (s.log_density) {
    const LogDensity& d = *s.log_density;
    for (std::size_t i = 0; i < d.density.size(); ++i) {
      // Each bin by its lower end in log10 tons.
      const double from = d.log10_low + d.log10_width * static_cast<double>(i);
      num("density of log10 tons from " + number_text(from), "per log10 ton", d.density[i], {});
    }
  }
  for (std::size_t j = 0; j < s.x.size(); ++j) {
    const double level = decimal_level(j);
    num("tons", kTons, s.x[j], level);
    num("ci low", kTons, s.low[j], level);
    num("ci high", kTons, s.high[j], level);
  }
}

void check_rows(const Put& num, const PearsonCheck& c) {
  num("levels off", kCount, c.levels_off, {});
  num("worst level", kProbability, c.worst_level, {});
  num("worst difference per cent", kPerCent, c.worst_percent, {});
}

void figures_rows(const Put& num, const Figures& f) {
  num("mean", kTons, f.mean, {});
  if (f.sd) num("standard deviation", kTons, *f.sd, {});
  if (f.prob_none) num("probability of no endowment", kProbability, *f.prob_none, {});
  if (f.prob_above_mean) {
    num("probability of exceeding the mean", kProbability, *f.prob_above_mean, {});
  }
  for (std::size_t i = 0; i < f.points.size(); ++i) num("tons", kTons, f.points[i], kFigureLevels[i]);
}

// The items of a region's figures: the method and the basis.
constexpr std::string_view kPearsonUnconditional = "pearson, unconditional";
constexpr std::string_view kPearsonConditional = "pearson, where a deposit occurs";
constexpr std::string_view kSimulatedUnconditional = "simulated, unconditional";
constexpr std::string_view kSimulatedConditional = "simulated, where a deposit occurs";

}  // namespace

namespace {

// The shortest digits of the doubles written last, by their bits: the same values recur (the
// levels of every key, and each number of the page that its CSV row holds too), and a
// lookup costs less than finding the digits again. Direct-mapped, 40 KiB.
struct Digits {
  std::uint64_t bits = 0;
  std::uint8_t size = 0;  // 0: empty
  char text[31];
};
thread_local std::array<Digits, 1024> recent_digits{};

}  // namespace

void append_number_text(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "Inf" : "-Inf";
  } else {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Digits& d = recent_digits[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 54)];
    if (d.size == 0 || d.bits != bits) {
      const auto end = std::to_chars(d.text, d.text + sizeof d.text, v).ptr;  // 24 at most
      d.bits = bits;
      d.size = static_cast<std::uint8_t>(end - d.text);
    }
    out.append(d.text, d.size);
  }
}

std::string number_text(double v) {
  std::string s;
  append_number_text(s, v);
  return s;
}

CsvWriter::CsvWriter(std::string path, const Run& run) : file_(std::move(path)) {
  // Room for a chunk and the rows of the record that fills it, so that the buffer does not
  // grow (a string's growth holds its old and its new array at once).
  rows_.text.reserve(kChunk + kChunk / 4);
  rows_.text += kHead;
  rows_.text += '\n';
  const auto key = [](std::string quantity, std::string item = {}) {
    return Key{std::nullopt, 0, 0, Table::run, std::move(item), std::move(quantity), std::nullopt};
  };
  rows_.put(key("version"), "", "", std::nullopt, run.version);
  rows_.put(key("started"), "", "", std::nullopt, run.started);
  // The options in their order, each numbered.
  for (std::size_t i = 0; i < run.options.size(); ++i) {
    rows_.put(key("option", std::to_string(i + 1)), "", "", std::nullopt, run.options[i]);
  }
  rows_.put(key("seed"), "", kNoUnit, static_cast<double>(run.seed));
  rows_.put(key("trials"), "", kCount, static_cast<double>(run.trials));
  rows_.put(key("threads"), "", kCount, static_cast<double>(run.threads));
  flush();
}

void CsvWriter::Rows::put(const Key& key, const std::string& region_name, std::string_view unit,
                          std::optional<double> value, std::string_view cell) {
  put(Row{key.region, key.report, key.entry, key.table, key.item, key.quantity, key.level},
      region_name, unit, value, cell);
}

void CsvWriter::Rows::put(const Row& key, const std::string& region_name, std::string_view unit,
                          std::optional<double> value, std::string_view cell) {
  if (key.region) append_whole(text, *key.region);
  text += ',';
  if (key.region) {
    // The rows of a record are of one region: its name's cell is made once.
    if (!name_cell || region_name != name_raw) {
      name_raw = region_name;
      name_cell.emplace();
      append_field(*name_cell, text_cell(region_name));
    }
    text += *name_cell;
  }
  text += ',';
  if (key.report > 0) append_whole(text, key.report);
  text += ',';
  if (key.entry > 0) append_whole(text, key.entry);
  text += ',';
  append_field(text, table_name(key.table));
  text += ',';
  append_field(text, key.item);
  text += ',';
  append_field(text, key.quantity);
  text += ',';
  if (key.level) append_number_text(text, *key.level);
  text += ',';
  append_field(text, unit);
  text += ',';
  if (value) append_number_text(text, *value);
  text += ',';
  if (!cell.empty()) append_field(text, utf8_text(cell));
  text += '\n';
}

// The rows reach the file a chunk at a time, not a write per record; finish() writes the
// rest, after the stop, an input error or a signal alike.
void CsvWriter::flush(bool all) {
  if (!all && rows_.text.size() < kChunk) return;
  file_.write(rows_.text);
  rows_.text.clear();
}

void CsvWriter::factor(const Factor& f) {
  render_pending();  // the reports before it come first
  const std::string item = utf8_text(factor_name(f));
  const std::string_view unit = factor_unit(f.input);
  const auto key = [&](std::string_view quantity, std::optional<double> level = {}) {
    return Row{f.region.number, 0, f.entry, Table::factor, item, quantity, level};
  };
  const auto num = [&](std::string_view quantity, std::string_view u, double v,
                       std::optional<double> level = {}) {
    rows_.put(key(quantity, level), f.region.name, u, v);
  };
  num("lower level", kPerCent, f.lower_level);
  num("x lower", unit, f.x_lower, f.lower_level / 100.0);
  // A pool's middle value is its median.
  if (f.pooled) {
    num("median", unit, f.mode, 0.5);
  } else {
    num("mode", unit, f.mode);
  }
  num("upper level", kPerCent, f.upper_level);
  num("x upper", unit, f.x_upper, f.upper_level / 100.0);
  // What the fitted law, truncated, gives at the points it was fitted to.
  if (f.fitted) {
    num("fitted x lower", unit, f.fitted->x_lower, f.lower_level / 100.0);
    num("fitted mode", unit, f.fitted->mode);
    num("fitted x upper", unit, f.fitted->x_upper, f.upper_level / 100.0);
    if (f.fitted->truncation_moves) num("truncation moves a point", kFlag, 1.0);
  }
  // The law's cumulative curve (an entry of a pooled task), and where the mode entered
  // lies on it.
  if (f.mode_level) num("probability at the mode", kProbability, *f.mode_level);
  for (std::size_t j = 0; j < f.curve.size() && j < kCurveLevels.size(); ++j) {
    num("curve x", unit, f.curve[j], kCurveLevels[j]);
  }
  num("mean", unit, f.mean);
  num("cv", kNoUnit, f.cv);
  num("skewness", kNoUnit, f.skewness);
  num("kurtosis", kNoUnit, f.kurtosis);
  rows_.put(key("law"), f.region.name, "", std::nullopt, law_name(f.law));
  if (f.law == Law::normal) {
    num("mu", unit, f.mu);
    num("sigma", unit, f.sigma);
  } else if (is_lognormal(f.law)) {
    num("mu", "ln(" + std::string(unit) + ")", f.mu);
    num("sigma", kNoUnit, f.sigma);
    num("tau", unit, f.tau);
  }
  if (f.truncated) {
    num("truncated from", unit, f.trunc_low);
    num("truncated to", unit, f.trunc_high);
    num("truncation applied", kFlag, f.truncation_applied ? 1.0 : 0.0);
  }
  if (f.prob_negative) num("probability of a negative value", kProbability, *f.prob_negative);
  if (f.out_of_range) num("out of range", kFlag, 1.0);
  if (f.assessor.number > 0) {
    rows_.put(key("assessor"), f.region.name, "", std::nullopt, text_cell(f.assessor.name));
    num("weight", kShare, f.assessor.weight);
  }
  if (f.pooled) {
    num("assessors", kCount, static_cast<double>(f.pool.size()));
    for (const Factor::Share& a : f.pool) {
      const std::string j = std::to_string(a.number);
      rows_.put(key("assessor " + j), f.region.name, "", std::nullopt, text_cell(a.name));
      num("weight of assessor " + j, kShare, a.weight);
    }
  }
  flush();
}

void CsvWriter::levels(const PercentLevels& l) {
  render_pending();  // the reports before it come first
  const auto num = [&](std::string_view quantity, std::string_view unit, double v) {
    rows_.put(Row{std::nullopt, 0, 0, Table::percent_levels, "", quantity, std::nullopt}, "", unit, v);
  };
  num("lower", kPerCent, l.lower);
  num("upper", kPerCent, l.upper);
  num("c1", "standard normal deviate", l.c1);
  num("c2", "standard normal deviate", l.c2);
  flush();
}

void CsvWriter::report(const Report& r) {
  if (!helpers_.run || helpers_.count < 2) {
    report_rows(r, rows_);
    flush();
    return;
  }
  pending_.push_back(r);
  if (pending_.size() >= helpers_.count) render_pending();
}

void CsvWriter::render_pending() {
  if (pending_.empty()) return;
  std::vector<Rows> rendered(pending_.size());
  try {
    helpers_.each(pending_.size(), [&](unsigned, std::size_t i) { report_rows(pending_[i], rendered[i]); });
  } catch (...) {
    pending_.clear();
    throw;
  }
  pending_.clear();
  for (const Rows& report : rendered) {
    rows_.text += report.text;
    flush();
  }
}

void CsvWriter::report_rows(const Report& r, Rows& out) {
  const auto rows = [&](Table table, std::string_view item) -> Put {
    return [&r, &out, table, item = std::string(item)](std::string_view quantity,
                                                       std::string_view unit, double v,
                                                       std::optional<double> level) {
      out.put(Row{r.region.number, r.number, 0, table, item, quantity, level}, r.region.name, unit, v);
    };
  };
  for (const Factor& f : r.factors) {
    const Put num = rows(Table::summary, label_name(f.label));
    const std::string_view unit = factor_unit(f.input);
    num("lower level", kPerCent, f.lower_level, {});
    num("x lower", unit, f.x_lower, f.lower_level / 100.0);
    // A pool of assessors shows its own values at the levels and its median.
    if (f.pooled) {
      num("median", unit, f.mode, 0.5);
      num("assessors", kCount, static_cast<double>(f.pool.size()), {});
    } else {
      num("mode", unit, f.mode, {});
    }
    num("upper level", kPerCent, f.upper_level, {});
    num("x upper", unit, f.x_upper, f.upper_level / 100.0);
    num("mean", unit, f.mean, {});
    num("cv", kNoUnit, f.cv, {});
    num("skewness", kNoUnit, f.skewness, {});
    num("kurtosis", kNoUnit, f.kurtosis, {});
  }
  // The factors the judgements file leaves out for the region, and where their values
  // come from.
  for (const NotJudged& n : r.not_judged) {
    out.put(Key{r.region.number, r.number, 0, Table::summary, label_name(input_label(n.input)),
            "not judged", std::nullopt},
        r.region.name, "", std::nullopt, not_judged_text(n));
  }
  moments_rows(rows(Table::endowment_moments, "conditional"), r.conditional);
  const Put unconditional = rows(Table::endowment_moments, "unconditional");
  moments_rows(unconditional, r.unconditional);
  unconditional("probability of occurrence", kProbability, r.po, {});
  unconditional("probability of no endowment", kProbability, 1.0 - r.po, {});

  figures_rows(rows(Table::figures, kPearsonUnconditional), r.pearson_figures.unconditional);
  figures_rows(rows(Table::figures, kPearsonConditional), r.pearson_figures.conditional);
  if (r.simulated_figures) {
    figures_rows(rows(Table::figures, kSimulatedUnconditional), r.simulated_figures->unconditional);
    figures_rows(rows(Table::figures, kSimulatedConditional), r.simulated_figures->conditional);
  }

  const Put pearson = rows(Table::pearson_percentiles, "");
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    pearson("tons", kTons, r.pearson[j], decimal_level(j));
    pearson("unconditional probability", kProbability, r.unconditional_levels[j], decimal_level(j));
  }
  pearson("j-shaped curve", kFlag, r.pearson_j_shaped ? 1.0 : 0.0, {});
  for (std::size_t k = 0; k < r.swings.size(); ++k) {
    const Put num = rows(Table::mean_swings, label_name(input_label(kInputs[k])));
    num("mean at the lower point", kTons, r.swings[k][0], {});
    num("mean at the upper point", kTons, r.swings[k][1], {});
  }
  if (r.simulated) simulated_rows(rows(Table::simulated_percentiles, ""), *r.simulated);
  if (r.check) check_rows(rows(Table::pearson_check, "simulated percentiles"), *r.check);
  if (r.shares) {
    if (r.shares->conditional) {
      const auto& c = *r.shares->conditional;
      const Put num = rows(Table::sensitivity_shares, "conditional");
      for (int k = 0; k < 4; ++k) num(label_name(input_label(kInputs[k])), "share of the variance", c[k], {});
      num("interaction", "share of the variance", c[4], {});
    }
    if (r.shares->unconditional) {
      const auto& c = *r.shares->unconditional;
      const Put num = rows(Table::sensitivity_shares, "unconditional");
      for (int k = 0; k < 5; ++k) num(label_name(input_label(kInputs[k])), "share of the variance", c[k], {});
      num("interaction", "share of the variance", c[5], {});
    }
  }
}

void CsvWriter::total(const Total& t) {
  render_pending();  // the reports before it come first
  for (const RegionFigures& g : t.regions) {
    const auto rows = [&](std::string_view item) -> Put {
      return [&g, this, item = std::string(item)](std::string_view quantity,
                                                  std::string_view unit, double v,
                                                  std::optional<double> level) {
        rows_.put(Row{g.region.number, 0, 0, Table::totals_regions, item, quantity, level},
            g.region.name, unit, v);
      };
    };
    // The report whose factors are those the region enters the total with, if one is.
    if (g.report > 0) rows("")("report", kNoUnit, g.report, {});
    figures_rows(rows(kPearsonUnconditional), g.pearson.unconditional);
    figures_rows(rows(kPearsonConditional), g.pearson.conditional);
    if (g.simulated) {
      figures_rows(rows(kSimulatedUnconditional), g.simulated->unconditional);
      figures_rows(rows(kSimulatedConditional), g.simulated->conditional);
    }
  }
  const auto rows = [this](Table table, std::string item) -> Put {
    return [this, table, item = std::move(item)](std::string_view quantity,
                                                 std::string_view unit, double v,
                                                 std::optional<double> level) {
      rows_.put(Row{std::nullopt, 0, 0, table, item, quantity, level}, "", unit, v);
    };
  };
  moments_rows(rows(Table::totals_moments, "unconditional"), t.moments);
  figures_rows(rows(Table::totals_figures, "pearson"), t.pearson_figures);
  const Put pearson = rows(Table::totals_pearson_percentiles, "");
  for (std::size_t j = 0; j < t.levels.size(); ++j) {
    pearson("tons", kTons, t.pearson[j], decimal_level(j));
  }
  for (const Dependence& d : t.simulated) {
    // A correlation of 1 asks for the fully dependent total every simulation shows: the
    // same table, written once.
    if (d.kind == Dependence::Kind::fully_dependent && d.asked) continue;
    const std::string item = dependence_name(d);
    const Simulated& s = d.table;
    const Put num = rows(Table::totals_simulated, item);
    simulated_rows(num, s);
    if (s.prob_zero) num("probability of zero", kProbability, *s.prob_zero, {});
    if (s.mean) num("mean", kTons, *s.mean, {});
    if (s.largest_change) {
      num("largest change of a correlation", kNoUnit, *s.largest_change, {});
    }
    figures_rows(rows(Table::totals_figures, "simulated, " + item), d.figures);
    if (d.check) check_rows(rows(Table::pearson_check, "totals simulated: " + item), *d.check);
    // The correlations the regions were joined by, pair by pair.
    const std::size_t n = t.regions.size();
    if (d.correlations.size() == n * n) {
      for (std::size_t i = 0; i < n; ++i) {
        const RegionFigures& a = t.regions[i];
        for (std::size_t j = 0; j < n; ++j) {
          rows_.put(Key{a.region.number, 0, 0, Table::correlation_matrix, item,
                  "with region " + std::to_string(t.regions[j].region.number), std::nullopt},
              a.region.name, kNoUnit, d.correlations[i * n + j]);
        }
      }
    }
  }
  flush();
}

void CsvWriter::unmatched_pairs(const UnmatchedPairs& u) {
  render_pending();  // the reports before it come first
  for (const UnmatchedPairs::Name& n : u.shown) {
    rows_.put(Key{std::nullopt, 0, 0, Table::pairs_file, "line " + std::to_string(n.line),
            "name " + std::to_string(n.field) + " of no region", std::nullopt},
        "", "", std::nullopt, text_cell(n.name));
  }
  if (u.more > 0) {
    rows_.put(Key{std::nullopt, 0, 0, Table::pairs_file, "", "more names of no region", std::nullopt},
        "", kCount, static_cast<double>(u.more));
  }
  flush();
}

// The last row of a run cut short: the run record's "interrupted" and the signal's name.
void CsvWriter::interrupted(std::string_view signal) {
  render_pending();  // the reports before it come first
  rows_.put(Key{std::nullopt, 0, 0, Table::run, "", "interrupted", std::nullopt}, "", "", std::nullopt,
      signal);
}

void CsvWriter::finish() {
  render_pending();
  flush(true);
  file_.commit();
}

}  // namespace endow::results
