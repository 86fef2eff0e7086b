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

}  // namespace

std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

struct CsvWriter::Row {
  const RegionId* region = nullptr;  // none for the run and the totals
  std::string table, item, quantity;
  std::optional<double> level;
  std::string value;
};

CsvWriter::CsvWriter(std::string path, const Run& run) : file_(std::move(path)) {
  buffer_ += kHead;
  buffer_ += '\n';
  const auto text = [&](std::string quantity, std::string value) {
    put(Row{nullptr, "run", "", std::move(quantity), std::nullopt, std::move(value)});
  };
  text("version", run.version);
  text("started", run.started);
  for (const std::string& option : run.options) text("option", option);
  text("seed", std::to_string(run.seed));
  text("trials", std::to_string(run.trials));
  text("threads", std::to_string(run.threads));
  flush();
}

void CsvWriter::put(const Row& row) {
  if (row.region != nullptr) {
    buffer_ += std::to_string(row.region->number);
    buffer_ += ',';
    append_field(buffer_, row.region->name);
  } else {
    buffer_ += ',';
  }
  buffer_ += ',';
  append_field(buffer_, row.table);
  buffer_ += ',';
  append_field(buffer_, row.item);
  buffer_ += ',';
  append_field(buffer_, row.quantity);
  buffer_ += ',';
  if (row.level) buffer_ += number_text(*row.level);
  buffer_ += ',';
  append_field(buffer_, row.value);
  buffer_ += '\n';
}

// Everything written so far reaches the file, so that an input error loses nothing.
void CsvWriter::flush() {
  file_.write(buffer_);
  buffer_.clear();
}

void CsvWriter::factor(const Factor& f) {
  const std::string item = factor_name(f);
  const auto num = [&](const char* quantity, double v, std::optional<double> level = {}) {
    put(Row{&f.region, "factor", item, quantity, level, number_text(v)});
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
  put(Row{&f.region, "factor", item, "law", std::nullopt, f.law});
  if (f.law == "normal") {
    num("mu", f.mu);
    num("sigma", f.sigma);
  } else if (f.law == "lognormal" || f.law == "reflected lognormal") {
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
  flush();
}

void CsvWriter::levels(const PercentLevels& l) {
  const auto num = [&](const char* quantity, double v) {
    put(Row{nullptr, "percent levels", "", quantity, std::nullopt, number_text(v)});
  };
  num("lower", l.lower);
  num("upper", l.upper);
  num("c1", l.c1);
  num("c2", l.c2);
  flush();
}

namespace {

void moments_rows(const std::function<void(const char*, double)>& num, const Moments& m) {
  num("mean", m.mean);
  num("variance", m.variance);
  num("third central moment", m.third);
  num("fourth central moment", m.fourth);
  num("cv", m.cv);
  num("skewness", m.skewness);
  num("kurtosis", m.kurtosis);
}

}  // namespace

void CsvWriter::report(const Report& r) {
  const RegionId* id = &r.region;
  const auto row = [&](const std::string& table, const std::string& item, const char* quantity,
                       double v, std::optional<double> level = {}) {
    put(Row{id, table, item, quantity, level, number_text(v)});
  };
  for (const Factor& f : r.factors) {
    const std::string item = label_name(f.label);
    row("summary", item, "lower level", f.lower_level);
    row("summary", item, "x lower", f.x_lower, f.lower_level / 100.0);
    row("summary", item, "mode", f.mode);
    row("summary", item, "upper level", f.upper_level);
    row("summary", item, "x upper", f.x_upper, f.upper_level / 100.0);
    row("summary", item, "mean", f.mean);
    row("summary", item, "cv", f.cv);
    row("summary", item, "skewness", f.skewness);
    row("summary", item, "kurtosis", f.kurtosis);
  }
  moments_rows([&](const char* q, double v) { row("endowment moments", "conditional", q, v); },
               r.conditional);
  moments_rows([&](const char* q, double v) { row("endowment moments", "unconditional", q, v); },
               r.unconditional);
  row("endowment moments", "unconditional", "probability of occurrence", r.po);
  row("endowment moments", "unconditional", "probability of no endowment", 1.0 - r.po);
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    row("pearson percentiles", "", "tons", r.pearson[j], r.levels[j]);
    row("pearson percentiles", "", "unconditional probability", r.unconditional_levels[j],
        r.levels[j]);
  }
  if (r.simulated) simulated_rows(id, "simulated percentiles", "", *r.simulated, r.levels);
  if (r.check) check_rows(id, "simulated percentiles", *r.check);
  if (r.shares) {
    static constexpr const char* kInputs[] = {"AREA", "FRACTION", "TONNAGE", "% GRADE"};
    if (r.shares->conditional) {
      const auto& c = *r.shares->conditional;
      for (int k = 0; k < 4; ++k) row("sensitivity shares", "conditional", kInputs[k], c[k]);
      row("sensitivity shares", "conditional", "interaction", c[4]);
    }
    if (r.shares->unconditional) {
      const auto& c = *r.shares->unconditional;
      for (int k = 0; k < 4; ++k) row("sensitivity shares", "unconditional", kInputs[k], c[k]);
      row("sensitivity shares", "unconditional", "PR(OCCUR)", c[4]);
      row("sensitivity shares", "unconditional", "interaction", c[5]);
    }
  }
  flush();
}

void CsvWriter::total(const Total& t) {
  for (const RegionFigures& g : t.regions) {
    const auto row = [&](const char* quantity, double v, std::optional<double> level = {}) {
      put(Row{&g.region, "totals regions", "", quantity, level, number_text(v)});
    };
    row("mean", g.mean);
    row("probability of no endowment", g.prob_none);
    row("tons", g.p5, 0.05);
    row("tons", g.p50, 0.5);
    row("tons", g.p95, 0.95);
  }
  const auto row = [&](const std::string& table, const std::string& item, const char* quantity,
                       double v, std::optional<double> level = {}) {
    put(Row{nullptr, table, item, quantity, level, number_text(v)});
  };
  moments_rows([&](const char* q, double v) { row("totals moments", "unconditional", q, v); },
               t.moments);
  for (std::size_t j = 0; j < t.levels.size(); ++j) {
    row("totals pearson percentiles", "", "tons", t.pearson[j], t.levels[j]);
  }
  for (const Dependence& d : t.simulated) {
    const std::string item = d.name.empty() ? "fully dependent" : d.name;
    const Simulated& s = d.table;
    simulated_rows(nullptr, "totals simulated", item, s, t.levels);
    if (s.prob_zero) row("totals simulated", item, "probability of zero", *s.prob_zero);
    if (s.mean) row("totals simulated", item, "mean", *s.mean);
    if (s.largest_change) {
      row("totals simulated", item, "largest change of a correlation", *s.largest_change);
    }
    if (d.check) check_rows(nullptr, "totals simulated: " + item, *d.check);
  }
  flush();
}

// A simulated table: its trials, and the value and interval at each level.
void CsvWriter::simulated_rows(const RegionId* id, const std::string& table,
                               const std::string& item, const Simulated& s,
                               const Levels& levels) {
  const auto row = [&](const char* quantity, double v, std::optional<double> level = {}) {
    put(Row{id, table, item, quantity, level, number_text(v)});
  };
  row("trials", static_cast<double>(s.trials));
  for (std::size_t j = 0; j < levels.size(); ++j) {
    row("tons", s.x[j], levels[j]);
    row("ci low", s.low[j], levels[j]);
    row("ci high", s.high[j], levels[j]);
  }
}

void CsvWriter::check_rows(const RegionId* id, const std::string& item, const PearsonCheck& c) {
  const auto row = [&](const char* quantity, double v) {
    put(Row{id, "pearson check", item, quantity, std::nullopt, number_text(v)});
  };
  row("levels off", c.levels_off);
  row("worst level", c.worst_level);
  row("worst difference per cent", c.worst_percent);
}

// The last row of a run cut short: the run record's "interrupted" and the signal's name.
void CsvWriter::interrupted(std::string_view signal) {
  put(Row{nullptr, "run", "", "interrupted", std::nullopt, std::string(signal)});
}

void CsvWriter::finish() {
  flush();
  file_.commit();
}

}  // namespace endow::results
