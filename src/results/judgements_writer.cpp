#include "results/judgements_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "results/markup.h"

namespace endow::results {

namespace {

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A region's name as a field of the file: valid UTF-8, no line end (the reader takes a name
// on one line), without the trailing blanks the reader drops; empty when nothing is left.
std::string file_name(std::string_view name) {
  std::string s = utf8_text(name);
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = '?';
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

double typed_point(double y, double g) {
  constexpr double kMax = std::numeric_limits<double>::max();
  if (g == 0.0) return y == 0.0 ? y : 0.0;  // only a zero is kept
  if (std::isinf(g)) return std::isnan(y) ? 0.0 : std::copysign(1.0, y);
  if (std::isnan(y) || std::isnan(g)) return 0.0;
  if (std::isinf(y)) return std::copysign(kMax, y);
  // The products x * g are monotone in x: the x that gives y lies within a few units in
  // the last place of the quotient.
  double x0 = y / g;
  if (std::isinf(x0)) x0 = std::copysign(kMax, x0);
  if (same_bits(x0 * g, y)) return x0;
  double up = x0, down = x0;
  for (int i = 0; i < 8; ++i) {
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    down = std::nextafter(down, -std::numeric_limits<double>::infinity());
    if (std::isfinite(up) && same_bits(up * g, y)) return up;
    if (std::isfinite(down) && same_bits(down * g, y)) return down;
  }
  return x0;
}

std::vector<assessment::JudgementRow> session_judgements(std::span<const RegionEntries> regions) {
  std::vector<assessment::JudgementRow> rows;
  std::set<int> written;  // the entries some region's rows hold
  for (const RegionEntries& r : regions) {
    const std::string name = file_name(r.region.name);
    if (r.region.number < 1 || name.empty()) continue;
    for (const Factor& f : r.entries) {
      // A pool is its assessors' rows; a class sum is its classes'.
      if (f.class_sum || f.pooled || written.contains(f.entry)) continue;
      assessment::JudgementRow row;
      row.region = name;
      row.factor = static_cast<assessment::Factor>(f.input);
      if (f.assessor.number > 0) {
        row.assessor = f.assessor.name;  // unnamed, as the file left them
        row.weight = f.assessor.weight;
      }
      row.low_level = f.lower_level;
      row.high_level = f.upper_level;
      double g = 1.0;
      if (f.class_limits) {
        row.size_class = f.size_class;
        row.class_low = (*f.class_limits)[0];
        row.class_high = (*f.class_limits)[1];
        g = std::sqrt(row.class_low * row.class_high);
      }
      row.points = {typed_point(f.x_lower, g), typed_point(f.mode, g), typed_point(f.x_upper, g)};
      rows.push_back(std::move(row));
    }
    for (const Factor& f : r.entries) written.insert(f.entry);
  }
  return rows;
}

JudgementsWriter::JudgementsWriter(std::string path) : file_(std::move(path)) {}

void JudgementsWriter::report(const Report& r) {
  last_[r.region.number] = RegionEntries{r.region, r.entries};
}

void JudgementsWriter::finish() {
  std::vector<RegionEntries> regions;
  regions.reserve(last_.size());
  for (const auto& [number, entries] : last_) regions.push_back(entries);
  file_.write(assessment::write_judgements(session_judgements(regions)));
  file_.commit();
}

}  // namespace endow::results
