// Reading the pairs file: the encoding checked first, then a small RFC 4180 record splitter
// that hands out one record at a time, the checks of each row as it comes, and at the end
// the check that the rows which give the same pair agree.
#include "correlation/pairs.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "csv/fields.h"

namespace endow {

void PairRows::push_back(std::string_view A, std::string_view B, double R, int line) {
  if (A.size() > kNameLength || B.size() > kNameLength) {
    throw std::invalid_argument("PairRows: a name longer than a region keeps");
  }
  if (names_.size() + A.size() + B.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("PairRows: names beyond 4 GiB");
  }
  Row r;
  r.R = R;
  r.at = static_cast<std::uint32_t>(names_.size());
  r.line = line;
  r.a = static_cast<std::uint8_t>(A.size());
  r.b = static_cast<std::uint8_t>(B.size());
  names_.append(A);
  names_.append(B);
  rows_.push_back(r);
}

void PairRows::reserve(std::size_t rows, std::size_t names) {
  rows_.reserve(rows);
  names_.reserve(names);
}

namespace {

// The text of a file that the parser accepts: line numbers stay within an int.
constexpr std::size_t kMaxText = std::size_t{1} << 30;

using csv::Field;
using csv::trim;

// A piece of the file as a message quotes it: at most 40 characters (then "...", the cut
// kept off the middle of a UTF-8 sequence), a control character shown as "?".
std::string shown(std::string_view s) {
  constexpr std::size_t kShown = 40;
  std::size_t cut = std::min(s.size(), kShown);
  if (cut < s.size()) {
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80) --cut;
  }
  std::string out(s.substr(0, cut));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  if (cut < s.size()) out += "...";
  return out;
}

// The name as a region keeps it: its first kNameLength characters, without trailing blanks.
std::string_view region_name(std::string_view name) {
  return trim(name.substr(0, kNameLength), false);
}

// Index of the first byte that is not part of a well-formed UTF-8 sequence (RFC 3629: no
// overlong form, no surrogate, nothing above U+10FFFF), or npos.
std::size_t first_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return i;
    }
    if (i + len > s.size()) return i;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

// Text in UTF-16 without a byte order mark: in its first bytes the NULs that the high (or
// low) bytes of ASCII characters are, all at one parity and at least a quarter of it.
bool looks_utf16(std::string_view s) {
  const std::size_t n = std::min<std::size_t>(s.size(), 1024) & ~std::size_t{1};
  if (n < 2) return false;
  std::size_t zero[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) zero[i % 2] += s[i] == '\0';
  const std::size_t quarter = (n / 2 + 3) / 4;
  return (zero[0] == 0 && zero[1] >= quarter) || (zero[1] == 0 && zero[0] >= quarter);
}

// Refuses a file that is not UTF-8 (ASCII included) text; returns where its text starts,
// after a UTF-8 byte order mark.
std::size_t text_start(std::string_view text) {
  constexpr std::string_view kText = "; save it as UTF-8 (CSV UTF-8) or ASCII text";
  if (text.starts_with(std::string_view("\xff\xfe\0\0", 4)) ||
      text.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
    throw PairsError(1, "the file is UTF-32 text, not UTF-8" + std::string(kText));
  }
  if (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff") || looks_utf16(text)) {
    throw PairsError(1, "the file is UTF-16 text, not UTF-8" + std::string(kText));
  }
  const std::size_t start = text.starts_with("\xef\xbb\xbf") ? 3 : 0;
  std::size_t bad = first_invalid_utf8(text.substr(start));
  const std::size_t nul = text.find('\0', start);
  if (bad == std::string_view::npos && nul == std::string_view::npos) return start;
  bad = std::min(bad == std::string_view::npos ? nul : start + bad, nul);
  const std::string_view before = text.substr(0, bad);
  const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::string column = std::to_string(bad - line_start + 1);
  if (text[bad] == '\0') {
    throw PairsError(line, "the file is not text: byte " + column + " of the line is a NUL" +
                               std::string(kText));
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto c = static_cast<unsigned char>(text[bad]);
  throw PairsError(line, "the file is not UTF-8 text: byte " + column + " of the line, 0x" +
                             kHex[c >> 4] + kHex[c & 15] + ", is not UTF-8" + std::string(kText));
}

// Hands out the records of the text one at a time.
class Splitter {
 public:
  Splitter(std::string_view text, std::size_t start) : reader_(text, start) {}

  // The next record: its first three fields, the number of its fields and the line where
  // it starts; false at the end of the text.
  bool next(std::array<Field, 3>& fields, std::size_t& count, int& line) {
    if (reader_.done()) return false;
    line = reader_.line();
    count = 0;
    for (bool more = true; more; ++count) {
      try {
        more = reader_.field(count < fields.size() ? fields[count] : rest_);
      } catch (const csv::Fault& fault) {
        // A quote never closed is the fault of the record it opens in.
        throw PairsError(fault.kind == csv::Fault::Kind::open_quote ? line : fault.line, fault.what);
      }
    }
    return true;
  }

 private:
  csv::Reader reader_;
  Field rest_;  // the fields of a record past its third
};

bool is_header_word(std::string_view s) {
  constexpr std::string_view word = "correlation";
  if (s.size() != word.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char c = s[k] >= 'A' && s[k] <= 'Z' ? static_cast<char>(s[k] - 'A' + 'a') : s[k];
    if (c != word[k]) return false;
  }
  return true;
}

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// The correlation of a row: a decimal number (a leading plus sign allowed) from 0 to 1. A
// number too small for a double is the correlation it rounds to, 0 (or a subnormal); one
// too large is out of the range, as is a negative one however small.
double correlation(const Field& f, int line) {
  const std::string_view s = trim(f.text, true);
  std::string_view digits = s;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '+' && digits[1] != '-') {
    digits.remove_prefix(1);
  }
  double r = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), r);
  const bool whole = end == digits.data() + digits.size();
  if (digits.empty() || !whole || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    throw PairsError(line, "the correlation \"" + shown(s) + "\" is not a number");
  }
  if (ec == std::errc::result_out_of_range) {
    // Beyond a double: strtod in the C locale tells overflow (infinity) from underflow.
    r = strtod_l(std::string(digits).c_str(), nullptr, c_locale());
  }
  if (!(r >= 0.0 && r <= 1.0) || (r == 0.0 && std::signbit(r) && ec != std::errc())) {
    throw PairsError(line, "the correlation " + shown(s) + " is not from 0 to 1");
  }
  return r + 0.0;  // no negative zero
}

}  // namespace

PairRows parse_pairs(std::string_view text) {
  if (text.size() > kMaxText) throw PairsError(1, "the file is larger than 1 GiB");
  const std::size_t start = text_start(text);
  PairRows rows;
  // A row takes at least 6 bytes of the file ("a,b,0" and its line end) and its names no
  // more than they do there: room for all at once, so that the rows are never copied to
  // grow (room reserved is not memory used until the rows fill it).
  constexpr std::size_t kRoom = std::size_t{1} << 22;
  rows.reserve(std::min((text.size() - start + 1) / 6 + 1, kRoom),
               std::min(text.size() - start, kRoom * 2 * kNameLength));
  std::array<Field, 3> f;
  std::size_t count = 0;
  int line = 0;
  bool first = true;
  Splitter records(text, start);
  while (records.next(f, count, line)) {
    const bool blank = count == 1 && !f[0].quoted && f[0].text.empty();
    if (blank) continue;
    if (count != 3) {
      throw PairsError(line, "expected 3 fields (region,region,correlation), found " +
                                 std::to_string(count));
    }
    if (first) {
      first = false;
      if (is_header_word(trim(f[2].text, true))) continue;
    }
    const std::string_view A = trim(f[0].text, false), B = trim(f[1].text, false);
    if (A.empty() || B.empty()) throw PairsError(line, "a region name is empty");
    const std::string_view a = region_name(A), b = region_name(B);
    if (a.empty() || b.empty()) {
      throw PairsError(line, "a region name is blank in its first " + std::to_string(kNameLength) +
                                 " characters, all of it that a region keeps");
    }
    if (a == b) {
      if (A == B) throw PairsError(line, "a region is paired with itself");
      throw PairsError(line, "\"" + shown(A) + "\" and \"" + shown(B) +
                                 "\" are one region, whose name keeps its first " +
                                 std::to_string(kNameLength) + " characters");
    }
    rows.push_back(a, b, correlation(f[2], line), line);
  }

  // The same pair twice (in either order) must agree: the rows sorted by their pair, and in
  // file order within it; the first row in the file that differs from its pair's first row
  // is the fault.
  const auto pair_of = [&rows](std::uint32_t k) {
    const PairRow r = rows[k];
    return r.A < r.B ? std::make_pair(r.A, r.B) : std::make_pair(r.B, r.A);
  };
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const auto px = pair_of(x), py = pair_of(y);
    return px != py ? px < py : x < y;
  });
  std::size_t fault = rows.size(), against = 0;
  for (std::size_t g = 0; g < order.size();) {
    std::size_t k = g + 1;
    const auto pair = pair_of(order[g]);
    for (; k < order.size() && pair_of(order[k]) == pair; ++k) {
      if (rows[order[k]].R != rows[order[g]].R && order[k] < fault) {
        fault = order[k];
        against = order[g];
      }
    }
    g = k;
  }
  if (fault < rows.size()) {
    const PairRow r = rows[fault], o = rows[against];
    const bool cut = std::max({r.A.size(), r.B.size(), o.A.size(), o.B.size()}) == kNameLength;
    throw PairsError(r.LINE, "the pair is listed on line " + std::to_string(o.LINE) +
                                 " with another correlation" +
                                 (cut ? " (a region name keeps its first " +
                                            std::to_string(kNameLength) + " characters)"
                                      : std::string()));
  }
  return rows;
}

}  // namespace endow
