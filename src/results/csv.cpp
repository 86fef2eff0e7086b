#include "results/csv.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace endow::results {

namespace {

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line end.
void append_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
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

using Put = std::function<void(const std::string& quantity, double v, std::optional<double> level)>;

void moments_rows(const Put& num, const Moments& m) {
  num("mean", m.mean, {});
  num("variance", m.variance, {});
  num("third central moment", m.third, {});
  num("fourth central moment", m.fourth, {});
  num("cv", m.cv, {});
  num("skewness", m.skewness, {});
  num("kurtosis", m.kurtosis, {});
}

// A simulated table: its trials, and the value and interval at each level.
void simulated_rows(const Put& num, const Simulated& s, const Levels& levels) {
  num("trials", static_cast<double>(s.trials), {});
  for (std::size_t j = 0; j < levels.size(); ++j) {
    num("tons", s.x[j], levels[j]);
    num("ci low", s.low[j], levels[j]);
    num("ci high", s.high[j], levels[j]);
  }
}

void check_rows(const Put& num, const PearsonCheck& c) {
  num("levels off", c.levels_off, {});
  num("worst level", c.worst_level, {});
  num("worst difference per cent", c.worst_percent, {});
}

}  // namespace

std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

CsvWriter::CsvWriter(std::string path, const Run& run) : file_(std::move(path)) {
  buffer_ += kHead;
  buffer_ += '\n';
  const auto text = [&](std::string quantity, const std::string& value, std::string item = {}) {
    put(Key{std::nullopt, 0, 0, Table::run, std::move(item), std::move(quantity), std::nullopt}, "",
        value);
  };
  text("version", run.version);
  text("started", run.started);
  // The options in their order, each numbered.
  for (std::size_t i = 0; i < run.options.size(); ++i) {
    text("option", run.options[i], std::to_string(i + 1));
  }
  text("seed", std::to_string(run.seed));
  text("trials", std::to_string(run.trials));
  text("threads", std::to_string(run.threads));
  flush();
}

void CsvWriter::put(const Key& key, const std::string& region_name, std::string_view value) {
  if (key.region) buffer_ += std::to_string(*key.region);
  buffer_ += ',';
  if (key.region) append_field(buffer_, region_name);
  buffer_ += ',';
  if (key.report > 0) buffer_ += std::to_string(key.report);
  buffer_ += ',';
  if (key.entry > 0) buffer_ += std::to_string(key.entry);
  buffer_ += ',';
  append_field(buffer_, table_name(key.table));
  buffer_ += ',';
  append_field(buffer_, key.item);
  buffer_ += ',';
  append_field(buffer_, key.quantity);
  buffer_ += ',';
  if (key.level) buffer_ += number_text(*key.level);
  buffer_ += ',';
  append_field(buffer_, value);
  buffer_ += '\n';
}

// Everything written so far reaches the file, so that an input error loses nothing.
void CsvWriter::flush() {
  file_.write(buffer_);
  buffer_.clear();
}

void CsvWriter::factor(const Factor& f) {
  const std::string item = factor_name(f);
  const auto key = [&](const std::string& quantity, std::optional<double> level = {}) {
    return Key{f.region.number, 0, f.entry, Table::factor, item, quantity, level};
  };
  const auto num = [&](const std::string& quantity, double v, std::optional<double> level = {}) {
    put(key(quantity, level), f.region.name, number_text(v));
  };
  num("lower level", f.lower_level);
  num("x lower", f.x_lower, f.lower_level / 100.0);
  num("mode", f.mode);
  num("upper level", f.upper_level);
  num("x upper", f.x_upper, f.upper_level / 100.0);
  num("mean", f.mean);
  num("cv", f.cv);
  num("skewness", f.skewness);
  num("kurtosis", f.kurtosis);
  put(key("law"), f.region.name, law_name(f.law));
  if (f.law == Law::normal) {
    num("mu", f.mu);
    num("sigma", f.sigma);
  } else if (is_lognormal(f.law)) {
    num("mu", f.mu);
    num("sigma", f.sigma);
    num("tau", f.tau);
  }
  if (f.truncated) {
    num("truncated from", f.trunc_low);
    num("truncated to", f.trunc_high);
    num("truncation applied", f.truncation_applied ? 1.0 : 0.0);
  }
  if (f.prob_negative) num("probability of a negative value", *f.prob_negative);
  if (f.out_of_range) num("out of range", 1.0);
  flush();
}

void CsvWriter::levels(const PercentLevels& l) {
  const auto num = [&](const std::string& quantity, double v) {
    put(Key{std::nullopt, 0, 0, Table::percent_levels, "", quantity, std::nullopt}, "",
        number_text(v));
  };
  num("lower", l.lower);
  num("upper", l.upper);
  num("c1", l.c1);
  num("c2", l.c2);
  flush();
}

void CsvWriter::report(const Report& r) {
  const auto rows = [&](Table table, const std::string& item) -> Put {
    return [&r, this, table, item](const std::string& quantity, double v,
                                   std::optional<double> level) {
      put(Key{r.region.number, r.number, 0, table, item, quantity, level}, r.region.name,
          number_text(v));
    };
  };
  for (const Factor& f : r.factors) {
    const Put num = rows(Table::summary, label_name(f.label));
    num("lower level", f.lower_level, {});
    num("x lower", f.x_lower, f.lower_level / 100.0);
    num("mode", f.mode, {});
    num("upper level", f.upper_level, {});
    num("x upper", f.x_upper, f.upper_level / 100.0);
    num("mean", f.mean, {});
    num("cv", f.cv, {});
    num("skewness", f.skewness, {});
    num("kurtosis", f.kurtosis, {});
  }
  moments_rows(rows(Table::endowment_moments, "conditional"), r.conditional);
  const Put unconditional = rows(Table::endowment_moments, "unconditional");
  moments_rows(unconditional, r.unconditional);
  unconditional("probability of occurrence", r.po, {});
  unconditional("probability of no endowment", 1.0 - r.po, {});
  const Put pearson = rows(Table::pearson_percentiles, "");
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    pearson("tons", r.pearson[j], r.levels[j]);
    pearson("unconditional probability", r.unconditional_levels[j], r.levels[j]);
  }
  if (r.simulated) simulated_rows(rows(Table::simulated_percentiles, ""), *r.simulated, r.levels);
  if (r.check) check_rows(rows(Table::pearson_check, "simulated percentiles"), *r.check);
  if (r.shares) {
    if (r.shares->conditional) {
      const auto& c = *r.shares->conditional;
      const Put num = rows(Table::sensitivity_shares, "conditional");
      for (int k = 0; k < 4; ++k) num(label_name(input_label(kInputs[k])), c[k], {});
      num("interaction", c[4], {});
    }
    if (r.shares->unconditional) {
      const auto& c = *r.shares->unconditional;
      const Put num = rows(Table::sensitivity_shares, "unconditional");
      for (int k = 0; k < 5; ++k) num(label_name(input_label(kInputs[k])), c[k], {});
      num("interaction", c[5], {});
    }
  }
  flush();
}

void CsvWriter::total(const Total& t) {
  for (const RegionFigures& g : t.regions) {
    const auto num = [&](const std::string& quantity, double v, std::optional<double> level = {}) {
      put(Key{g.region.number, 0, 0, Table::totals_regions, "", quantity, level}, g.region.name,
          number_text(v));
    };
    num("mean", g.mean);
    num("probability of no endowment", g.prob_none);
    num("tons", g.p5, 0.05);
    num("tons", g.p50, 0.5);
    num("tons", g.p95, 0.95);
  }
  const auto rows = [this](Table table, const std::string& item) -> Put {
    return [this, table, item](const std::string& quantity, double v, std::optional<double> level) {
      put(Key{std::nullopt, 0, 0, table, item, quantity, level}, "", number_text(v));
    };
  };
  moments_rows(rows(Table::totals_moments, "unconditional"), t.moments);
  const Put pearson = rows(Table::totals_pearson_percentiles, "");
  for (std::size_t j = 0; j < t.levels.size(); ++j) pearson("tons", t.pearson[j], t.levels[j]);
  for (const Dependence& d : t.simulated) {
    // A correlation of 1 asks for the fully dependent total every simulation shows: the
    // same table, written once.
    if (d.kind == Dependence::Kind::fully_dependent && d.asked) continue;
    const std::string item = dependence_name(d);
    const Simulated& s = d.table;
    const Put num = rows(Table::totals_simulated, item);
    simulated_rows(num, s, t.levels);
    if (s.prob_zero) num("probability of zero", *s.prob_zero, {});
    if (s.mean) num("mean", *s.mean, {});
    if (s.largest_change) num("largest change of a correlation", *s.largest_change, {});
    if (d.check) check_rows(rows(Table::pearson_check, "totals simulated: " + item), *d.check);
  }
  flush();
}

void CsvWriter::finish() {
  flush();
  file_.commit();
}

}  // namespace endow::results
