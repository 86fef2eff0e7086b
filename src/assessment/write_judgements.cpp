// Writing the judgements file: every column on every row, in the order of kColumns.
#include "assessment/write_judgements.h"

#include <charconv>
#include <ostream>
#include <string_view>

namespace endow::assessment {

namespace {

// A field as the reader takes it back: quoted when it holds a comma, a quote or a line end,
// or starts or ends with a blank (which an unquoted field loses).
void put_text(std::string& out, std::string_view s) {
  // The empty test comes first because front() and back() are undefined on an empty string, which
  // is written as nothing between its commas.
  const bool blank_end = !s.empty() && (s.front() == ' ' || s.front() == '\t' ||
                                        s.back() == ' ' || s.back() == '\t');
  if (!blank_end && s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += s;
    return;
  }
  out += '"';
  // Doubling the inner quotes keeps them from ending the field: a"b,c goes out as "a""b,c".
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Without a format argument to_chars gives the shortest round-trip form, with a point whatever the
// locale. That takes at most 24 characters for a double, so the buffer cannot run out.
void put_number(std::string& out, double x) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, res.ptr);
}

// The order of the fields is fixed here and must change together with kColumns.
void put_row(std::string& out, const JudgementRow& r) {
  put_text(out, r.region);
  out += ',';
  out += factor_letter(r.factor);
  out += ',';
  put_text(out, r.assessor);
  for (const double x : {r.weight, r.low_level, r.high_level, r.points.low, r.points.mode,
                         r.points.high}) {
    out += ',';
    put_number(out, x);
  }
  out += ',';
  if (r.size_class > 0) {
    out += std::to_string(r.size_class);
    out += ',';
    put_number(out, r.class_low);
    out += ',';
    put_number(out, r.class_high);
  } else {
    // With the comma already written, these leave three empty class fields, so the row keeps its
    // eleven commas.
    out += ",,";
  }
  out += '\n';
}

}  // namespace

std::vector<JudgementRow> judgement_rows(const Assessment& a) {
  std::vector<JudgementRow> rows;
  for (const Region& region : a.regions) {
    // k serves as both array index and enumerator, so Factor must keep the order of
    // Region::factors.
    for (int k = 0; k < kFactors; ++k) {
      for (const Judgement& j : region.factors[static_cast<std::size_t>(k)]) {
        JudgementRow r;
        r.region = region.name;
        r.factor = static_cast<Factor>(k);
        r.assessor = j.assessor;
        r.weight = j.weight;
        r.low_level = j.low_level;
        r.high_level = j.high_level;
        if (j.classes.empty()) {
          r.points = j.points;
          rows.push_back(r);
        }
        // The rows of one tonnage reuse r, so they share assessor, weight and levels; j.points is
        // not written when there are classes.
        for (const SizeClass& c : j.classes) {
          r.points = c.points;
          r.size_class = c.number;
          r.class_low = c.lower;
          r.class_high = c.upper;
          rows.push_back(r);
        }
      }
    }
  }
  return rows;
}

// Without rows the result is the head row alone.
std::string write_judgements(std::span<const JudgementRow> rows) {
  std::string out;
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    if (c > 0) out += ',';
    out += kColumns[c];
  }
  out += '\n';
  for (const JudgementRow& r : rows) put_row(out, r);
  return out;
}

// The text is built whole and handed over in one write; flushing and checking the stream are left
// to the caller.
void write_judgements(std::ostream& out, std::span<const JudgementRow> rows) {
  const std::string text = write_judgements(rows);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace endow::assessment
