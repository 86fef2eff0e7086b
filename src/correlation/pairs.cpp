// Reading the pairs file: a small RFC 4180 record splitter, then the checks of each row.
#include "correlation/pairs.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace endow {

namespace {

struct Field {
  std::string text;
  bool quoted = false;
};

struct Record {
  std::vector<Field> fields;
  int line = 0;
};

std::string_view trim(std::string_view s, bool leading) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  while (leading && !s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

// Splits the text into records of fields. A record ends at LF (a CR before it belongs to
// the line end) outside quotes.
std::vector<Record> split(std::string_view text) {
  std::vector<Record> records;
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    Record rec;
    rec.line = line;
    for (;;) {
      Field f;
      // Blanks before an opening quote do not count.
      std::size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '"') {
        f.quoted = true;
        i = j + 1;
        for (;;) {
          if (i >= text.size()) throw PairsError(rec.line, "a quoted field is not closed");
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              f.text += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          f.text += c;
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
          throw PairsError(line, "characters after the closing quote of a field");
        }
      } else {
        const std::size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != '\n') {
          if (text[i] == '"') throw PairsError(line, "a quote inside an unquoted field");
          ++i;
        }
        std::string_view raw = text.substr(start, i - start);
        if (i < text.size() && text[i] == '\n' && !raw.empty() && raw.back() == '\r') {
          raw.remove_suffix(1);
        }
        f.text = std::string(trim(raw, true));
      }
      rec.fields.push_back(std::move(f));
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;  // CR LF after a quoted field
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    records.push_back(std::move(rec));
  }
  return records;
}

bool is_header_word(std::string_view s) {
  constexpr std::string_view word = "correlation";
  if (s.size() != word.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char c = s[k] >= 'A' && s[k] <= 'Z' ? static_cast<char>(s[k] - 'A' + 'a') : s[k];
    if (c != word[k]) return false;
  }
  return true;
}

double correlation(const Field& f, int line) {
  const std::string_view s = trim(f.text, true);
  double r = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    throw PairsError(line, "the correlation \"" + std::string(s) + "\" is not a number");
  }
  if (!(r >= 0.0 && r <= 1.0)) {
    throw PairsError(line, "the correlation " + std::string(s) + " is not from 0 to 1");
  }
  return r;
}

}  // namespace

std::vector<PairRow> parse_pairs(std::string_view text) {
  std::vector<PairRow> rows;
  std::map<std::pair<std::string, std::string>, const PairRow*> seen;
  bool first = true;
  for (const Record& rec : split(text)) {
    const bool blank = rec.fields.size() == 1 && !rec.fields[0].quoted && rec.fields[0].text.empty();
    if (blank) continue;
    if (rec.fields.size() != 3) {
      throw PairsError(rec.line, "expected 3 fields (region,region,correlation), found " +
                                     std::to_string(rec.fields.size()));
    }
    if (first && !rec.fields[2].quoted && is_header_word(rec.fields[2].text)) {
      first = false;
      continue;
    }
    first = false;
    PairRow row;
    row.A = std::string(trim(rec.fields[0].text, false));
    row.B = std::string(trim(rec.fields[1].text, false));
    row.LINE = rec.line;
    if (row.A.empty() || row.B.empty()) throw PairsError(rec.line, "a region name is empty");
    if (row.A == row.B) throw PairsError(rec.line, "a region is paired with itself");
    row.R = correlation(rec.fields[2], rec.line);
    rows.push_back(std::move(row));
  }
  // The same pair twice (in either order) must agree.
  for (const PairRow& row : rows) {
    auto key = row.A < row.B ? std::make_pair(row.A, row.B) : std::make_pair(row.B, row.A);
    const auto [it, fresh] = seen.emplace(std::move(key), &row);
    if (!fresh && it->second->R != row.R) {
      throw PairsError(row.LINE, "the pair is listed on line " + std::to_string(it->second->LINE) +
                                     " with another correlation");
    }
  }
  return rows;
}

}  // namespace endow
