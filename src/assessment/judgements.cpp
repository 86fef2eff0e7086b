// Reading the judgements file: an RFC 4180 record splitter that knows the line and column
// of every field, the head row, then the checks of each row and the grouping of the rows
// into regions, factors, assessors and size classes.
#include "assessment/judgements.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "csv/fields.h"
#include "laws/normal.h"

namespace endow::assessment {

namespace {

// The columns by their place in kColumns.
enum Column : int {
  kRegion,
  kFactor,
  kAssessor,
  kWeight,
  kLowLevel,
  kHighLevel,
  kLow,
  kMode,
  kHigh,
  kClass,
  kClassLow,
  kClassHigh,
  kColumnCount
};
static_assert(kColumnCount == static_cast<int>(kColumns.size()));

constexpr std::array<Column, 5> kRequired{kRegion, kFactor, kLow, kMode, kHigh};

constexpr std::array<std::string_view, kFactors> kWords{"area", "fraction", "tonnage", "grade",
                                                        "occurrence"};
constexpr std::string_view kLetters = "AFTGP";

constexpr double kDefaultWeight = 1.0;
constexpr double kDefaultLow = 5.0;
constexpr double kDefaultHigh = 95.0;

struct Field {
  std::string text;
  bool quoted = false;
  int line = 0;  // where the field starts
};

struct Record {
  std::vector<Field> fields;
  int line = 0;
};

using csv::trim;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The length of the well-formed UTF-8 sequence that starts at s[i] (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A region's name as the A20 field keeps it: its first 20 bytes, less a character that the
// cut would split, without trailing blanks.
std::string region_name(std::string_view typed) {
  std::size_t n = std::min(typed.size(), kNameWidth);
  if (n < typed.size()) {
    while (n > 0 && (static_cast<unsigned char>(typed[n]) & 0xC0) == 0x80) --n;
  }
  return std::string(trim(typed.substr(0, n), false));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

enum class NumberFault { kNone, kNotANumber, kOutOfRange };

// A decimal number: [sign] digits with an optional point (at least one digit), then an
// optional exponent, e or E and an optionally signed integer. Converted by std::from_chars;
// where that reports a value out of range, strtod in the C locale tells overflow (a fault)
// from underflow (the correctly rounded subnormal or zero).
NumberFault decimal(std::string_view s, double& value) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return NumberFault::kNotANumber;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return NumberFault::kNotANumber;
  }
  if (i != s.size()) return NumberFault::kNotANumber;
  const std::string_view v = s[0] == '+' ? s.substr(1) : s;  // from_chars takes no plus sign
  const auto res = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    const std::string nul_ended(v);
    value = strtod_l(nul_ended.c_str(), nullptr, c_locale());
    if (!std::isfinite(value)) return NumberFault::kOutOfRange;
  } else if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(value)) {
    return NumberFault::kNotANumber;
  }
  return NumberFault::kNone;
}

// Splits the text into records of fields, one record at a time. A record ends at LF (a CR
// before it belongs to the line end) outside quotes. Faults are thrown with the field's
// column number; the reader adds the column's name.
class Splitter {
 public:
  struct Fault {
    int line, column;
    std::string what;
  };

  explicit Splitter(std::string_view text) : reader_(text) {}

  bool next(Record& rec) {
    if (reader_.done()) return false;
    rec.fields.clear();
    rec.line = reader_.line();
    for (bool more = true; more;) {
      Field f;
      const int column = static_cast<int>(rec.fields.size()) + 1;
      csv::Field field;
      try {
        more = reader_.field(field);
      } catch (const csv::Fault& fault) {
        // A quote never closed is the fault of the field it opens.
        throw Fault{fault.kind == csv::Fault::Kind::open_quote ? field.line : fault.line, column,
                    fault.what};
      }
      f.text = std::move(field.text);
      f.quoted = field.quoted;
      f.line = field.line;
      if (!is_utf8(f.text)) throw Fault{f.line, column, "the text is not UTF-8"};
      rec.fields.push_back(std::move(f));
    }
    return true;
  }

 private:
  csv::Reader reader_;
};

bool is_blank_record(const Record& rec) {
  return std::all_of(rec.fields.begin(), rec.fields.end(),
                     [](const Field& f) { return !f.quoted && f.text.empty(); });
}

// What a fault is about: "the grade of region "EAST"", with " by assessor "X"" when named.
std::string subject(Factor factor, const std::string& region, const std::string& assessor) {
  std::string s = "the " + std::string(factor_word(factor)) + " of region " + quote(region);
  if (!assessor.empty()) s += " by assessor " + quote(assessor);
  return s;
}

// The reader proper: the head row's columns, then one row at a time into the assessment.
class Reader {
 public:
  Assessment read(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    Splitter split(text);
    Record rec;
    bool head = false;
    try {
      while (split.next(rec)) {
        if (is_blank_record(rec)) continue;
        if (!head) {
          read_head(rec);
          head = true;
        } else {
          read_row(rec);
        }
      }
    } catch (const Splitter::Fault& f) {
      fail(f.line, f.column, f.what);
    }
    if (!head) throw JudgementsError(1, 0, "", "the head row is missing: the file is empty");
    finish();
    return std::move(out_);
  }

 private:
  // Throws the fault at a field, named by its column when the head has named it.
  [[noreturn]] void fail(int line, int column, const std::string& what) const {
    const bool named = column >= 1 && column <= static_cast<int>(kind_.size());
    const std::string name = named ? std::string(kColumns[kind_[column - 1]]) : std::string();
    throw JudgementsError(line, column, name, what);
  }
  [[noreturn]] void fail(const Field& f, Column c, const std::string& what) const {
    fail(f.line, place_[c] + 1, what);
  }

  void read_head(const Record& rec) {
    place_.fill(-1);
    for (std::size_t k = 0; k < rec.fields.size(); ++k) {
      const Field& f = rec.fields[k];
      const int column = static_cast<int>(k) + 1;
      const std::string name = lower(trim(f.text, true));
      const auto it = std::find(kColumns.begin(), kColumns.end(), name);
      if (it == kColumns.end()) {
        throw JudgementsError(f.line, column, "", "unknown column " + quote(f.text));
      }
      const auto c = static_cast<Column>(it - kColumns.begin());
      if (place_[c] >= 0) {
        throw JudgementsError(f.line, column, name,
                              "the column is given twice (also column " +
                                  std::to_string(place_[c] + 1) + ")");
      }
      place_[c] = static_cast<int>(k);
      kind_.push_back(c);
    }
    for (const Column c : kRequired) {
      if (place_[c] < 0) {
        throw JudgementsError(rec.line, 0, std::string(kColumns[c]),
                              "the column " + quote(kColumns[c]) + " is missing");
      }
    }
  }

  // The field of column c in the row, or none when the file has no such column.
  const Field* field(const Record& rec, Column c) const {
    return place_[c] < 0 ? nullptr : &rec.fields[static_cast<std::size_t>(place_[c])];
  }

  // The number in column c; `fallback` when the field is empty or absent, or a fault when
  // there is none.
  double number(const Record& rec, Column c, std::optional<double> fallback) const {
    const Field* f = field(rec, c);
    const std::string_view s = f == nullptr ? std::string_view() : trim(f->text, true);
    if (s.empty()) {
      if (fallback) return *fallback;
      const std::string what = "the " + std::string(kColumns[c]) + " is missing";
      if (f == nullptr) fail(rec.line, 0, what);
      fail(*f, c, what);
    }
    double value = 0;
    switch (decimal(s, value)) {
      case NumberFault::kNone: return value;
      case NumberFault::kNotANumber: fail(*f, c, quote(s) + " is not a number");
      case NumberFault::kOutOfRange: fail(*f, c, quote(s) + " is out of range");
    }
    return value;
  }

  Factor factor(const Record& rec) const {
    const Field& f = *field(rec, kFactor);
    const std::string word = lower(trim(f.text, true));
    if (word.empty()) fail(f, kFactor, "the factor is missing");
    for (int k = 0; k < kFactors; ++k) {
      const auto factor = static_cast<Factor>(k);
      if (word == kWords[k] || word == lower(kLetters.substr(k, 1))) return factor;
    }
    fail(f, kFactor,
         "unknown factor " + quote(f.text) +
             " (A, F, T, G, P, area, fraction, tonnage, grade or occurrence)");
  }

  // The percent level in column c: 0 < low < 50 < high < 100, and a normal deviate of the
  // side's sign, as the dialogue's task % asks of them.
  double level(const Record& rec, Column c) const {
    const bool low = c == kLowLevel;
    const double v = number(rec, c, low ? kDefaultLow : kDefaultHigh);
    const Field* given = field(rec, c);
    if (given == nullptr || trim(given->text, true).empty()) return v;
    const Field& f = *given;
    const bool in_range = low ? v > 0.0 && v < 50.0 : v > 50.0 && v < 100.0;
    const std::string s(trim(f.text, true));
    if (!in_range) {
      fail(f, c, "the " + std::string(kColumns[c]) + " " + s +
                     (low ? " is not between 0 and 50" : " is not between 50 and 100"));
    }
    const double z = ZNORM(v * 0.01);
    if (low ? !(z < 0.0) : !(z > 0.0)) {
      fail(f, c, "the " + std::string(kColumns[c]) + " " + s + " is too close to 50");
    }
    return v;
  }

  // The size class of the row, 0 when it is none.
  int size_class(const Record& rec) const {
    const Field* f = field(rec, kClass);
    const std::string_view s = f == nullptr ? std::string_view() : trim(f->text, true);
    if (s.empty()) return 0;
    int n = 0;
    const bool digits = std::all_of(s.begin(), s.end(), is_digit);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (!digits || ec != std::errc() || end != s.data() + s.size() || n < 1 || n > kMaxClasses) {
      fail(*f, kClass, "the size class " + quote(s) + " is not a whole number from 1 to " +
                           std::to_string(kMaxClasses));
    }
    return n;
  }

  void read_row(const Record& rec) {
    if (rec.fields.size() != kind_.size()) {
      throw JudgementsError(rec.line, 0, "",
                            "expected " + std::to_string(kind_.size()) +
                                " fields as in the head row, found " +
                                std::to_string(rec.fields.size()));
    }
    // The region.
    const Field& rf = *field(rec, kRegion);
    if (rf.text.find_first_of("\r\n") != std::string::npos) {
      fail(rf, kRegion, "a region name holds no line end");
    }
    const std::string name = region_name(rf.text);
    if (name.empty()) fail(rf, kRegion, "the region name is empty");

    const Factor k = factor(rec);
    const Field* af = field(rec, kAssessor);
    const std::string assessor = af == nullptr ? std::string() : std::string(trim(af->text, false));
    Judgement j;
    j.assessor = assessor;
    j.weight = number(rec, kWeight, kDefaultWeight);
    if (!(j.weight > 0.0)) {  // only a weight from the file can be
      const Field& wf = *field(rec, kWeight);
      fail(wf, kWeight, "the weight " + std::string(trim(wf.text, true)) + " is not greater than 0");
    }
    j.low_level = level(rec, kLowLevel);
    j.high_level = level(rec, kHighLevel);
    j.line = rec.line;
    Points points;
    points.low = number(rec, kLow, std::nullopt);
    points.mode = number(rec, kMode, std::nullopt);
    points.high = number(rec, kHigh, std::nullopt);

    // A size class, or class limits that belong to none.
    const int cls = size_class(rec);
    SizeClass sc;
    if (cls > 0) {
      if (k != Factor::kTonnage) fail(*field(rec, kClass), kClass, "only the tonnage has size classes");
      if (place_[kClassLow] < 0 || place_[kClassHigh] < 0) {
        fail(*field(rec, kClass), kClass,
             "a size class needs the columns \"class low\" and \"class high\"");
      }
      sc.number = cls;
      sc.lower = number(rec, kClassLow, std::nullopt);
      sc.upper = number(rec, kClassHigh, std::nullopt);
      if (sc.lower * sc.upper < 0.0) {
        fail(*field(rec, kClassLow), kClassLow, "the class limits have a negative product");
      }
      sc.points = points;
      sc.line = rec.line;
    } else {
      for (const Column c : {kClassLow, kClassHigh}) {
        const Field* f = field(rec, c);
        if (f != nullptr && !trim(f->text, true).empty()) {
          fail(*f, c, "a class limit on a row that is not a size class");
        }
      }
      j.points = points;
    }

    // Into its region, factor and assessor.
    const auto [rit, fresh_region] = region_of_.emplace(name, out_.regions.size());
    if (fresh_region) {
      Region r;
      r.name = name;
      r.line = rec.line;
      out_.regions.push_back(std::move(r));
    }
    Region& region = out_.regions[rit->second];
    std::vector<Judgement>& list = region.factors[static_cast<std::size_t>(k)];
    const auto key = std::make_tuple(rit->second, static_cast<int>(k), assessor);
    const auto [jit, fresh] = judgement_of_.emplace(key, list.size());
    if (fresh) {
      // One entry of the factor takes every assessor's points at the levels in force: the
      // assessors judge at the levels of the first.
      if (!list.empty()) {
        const Judgement& other = list.front();
        for (const auto& [c, mine, theirs] :
             {std::tuple{kLowLevel, j.low_level, other.low_level},
              std::tuple{kHighLevel, j.high_level, other.high_level}}) {
          if (mine != theirs) {
            fail(*field(rec, c), c,
                 "the " + std::string(kColumns[c]) + " differs from that of " +
                     subject(k, region.name, other.assessor) + " on line " +
                     std::to_string(other.line) + ": the assessors of a factor judge at the same levels");
          }
        }
      }
      if (cls > 0) j.classes.push_back(sc);
      list.push_back(std::move(j));
      return;
    }
    Judgement& first = list[jit->second];
    const Field& who = af != nullptr ? *af : *field(rec, kFactor);
    const Column who_column = af != nullptr ? kAssessor : kFactor;
    const std::string what = subject(k, region.name, assessor);
    const std::string on = " on line " + std::to_string(first.line);
    if (first.classes.empty() != (cls == 0)) {
      fail(*field(rec, kClass), kClass,
           what + (first.classes.empty() ? " is judged without size classes" + on
                                         : " is judged by size classes" + on +
                                               ", and this row has no size class"));
    }
    if (cls == 0) fail(who, who_column, "a second row for " + what + " (the first is" + on + ")");
    // One more size class: the tonnage's weight and levels are those of its first class.
    for (const auto& [c, mine, theirs] : {std::tuple{kWeight, j.weight, first.weight},
                                          std::tuple{kLowLevel, j.low_level, first.low_level},
                                          std::tuple{kHighLevel, j.high_level, first.high_level}}) {
      if (mine != theirs) {
        fail(*field(rec, c), c,
             "the " + std::string(kColumns[c]) + " differs from that of the size classes of " +
                 what + on);
      }
    }
    for (const SizeClass& other : first.classes) {
      if (other.number == cls) {
        fail(who, who_column,
             "a second row for size class " + std::to_string(cls) + " of " + what +
                 " (the first is on line " + std::to_string(other.line) + ")");
      }
    }
    first.classes.push_back(sc);
  }

  // Size classes in order of number, numbered from 1 without a gap.
  void finish() {
    for (Region& region : out_.regions) {
      for (std::size_t k = 0; k < kFactors; ++k) {
        for (Judgement& j : region.factors[k]) {
          std::sort(j.classes.begin(), j.classes.end(),
                    [](const SizeClass& a, const SizeClass& b) { return a.number < b.number; });
          for (std::size_t n = 0; n < j.classes.size(); ++n) {
            const SizeClass& c = j.classes[n];
            if (c.number != static_cast<int>(n) + 1) {
              fail(c.line, place_[kClass] + 1,
                   "size class " + std::to_string(c.number) + " of " +
                       subject(static_cast<Factor>(k), region.name, j.assessor) +
                       " comes without size class " + std::to_string(n + 1));
            }
          }
        }
      }
    }
  }

  std::array<int, kColumnCount> place_{};  // the field of each column, -1 when absent
  std::vector<Column> kind_;               // the column of each field
  Assessment out_;
  std::map<std::string, std::size_t> region_of_;
  std::map<std::tuple<std::size_t, int, std::string>, std::size_t> judgement_of_;
};

}  // namespace

char factor_letter(Factor f) { return kLetters[static_cast<std::size_t>(f)]; }

std::string_view factor_word(Factor f) { return kWords[static_cast<std::size_t>(f)]; }

JudgementsError::JudgementsError(int line, int column, const std::string& name,
                                 const std::string& what)
    : std::runtime_error("line " + std::to_string(line) +
                         (column > 0 ? ", column " + std::to_string(column) : std::string()) +
                         (column > 0 && !name.empty() ? " (" + name + ")" : std::string()) + ": " +
                         what),
      line_(line),
      column_(column),
      name_(name) {}

Assessment read_judgements(std::string_view text) { return Reader().read(text); }

bool same_judgements(const Assessment& a, const Assessment& b) {
  const auto strip = [](Assessment x) {
    for (Region& r : x.regions) {
      r.line = 0;
      for (auto& list : r.factors) {
        for (Judgement& j : list) {
          j.line = 0;
          for (SizeClass& c : j.classes) c.line = 0;
        }
      }
    }
    return x;
  };
  return strip(a) == strip(b);
}

std::vector<double> normalised_weights(const std::vector<Judgement>& judgements) {
  std::vector<double> w;
  double sum = 0.0;
  for (const Judgement& j : judgements) sum += j.weight;
  // A sum that overflows is formed from the weights over the largest.
  double scale = 1.0;
  if (std::isinf(sum)) {
    for (const Judgement& j : judgements) scale = std::max(scale, j.weight);
    sum = 0.0;
    for (const Judgement& j : judgements) sum += j.weight / scale;
  }
  for (const Judgement& j : judgements) w.push_back(j.weight / scale / sum);
  return w;
}

}  // namespace endow::assessment
