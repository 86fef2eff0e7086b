// Field texts of the A, I, F and E fields. Decimal digits come from std::to_chars only; the
// rounding to the shown digits works on that digit string (half away from zero).
#include "console/edit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace endow {

namespace {

constexpr int kDigits = 16;  // significant digits taken from a double

// value = (negative ? -1 : 1) * 0.d[0]d[1]...d[15] * 10^x, d[0] != '0' unless zero.
struct Digits {
  bool negative = false;
  bool zero = false;
  char d[kDigits] = {};
  int x = 0;
};

Digits convert(double v) {
  Digits g;
  g.negative = std::signbit(v);
  if (v == 0.0) {
    g.zero = true;
    std::fill(g.d, g.d + kDigits, '0');
    return g;
  }
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                 kDigits - 1);
  // buf holds D.DDDDDDDDDDDDDDDe+XX (or three exponent digits)
  g.d[0] = buf[0];
  std::copy(buf + 2, buf + 2 + (kDigits - 1), g.d + 1);
  const char* e = buf + 2 + (kDigits - 1);  // at 'e'
  const char* exp_begin = e + 1;
  if (*exp_begin == '+') ++exp_begin;
  int exponent = 0;
  std::from_chars(exp_begin, res.ptr, exponent);
  g.x = exponent + 1;
  return g;
}

// The digits of recently converted values, by bit pattern. A session prints the same values
// over and over (the percent levels in every prompt and factor block, the 19 probability
// levels in every report, the factor statistics again in the report's summary), and the
// conversion to 16 digits is the costliest part of a field. Fixed size, one per thread.
struct DigitsCache {
  static constexpr std::size_t kSlots = 512;
  struct Slot {
    std::uint64_t bits = 0;
    bool used = false;
    Digits digits;
  };
  std::array<Slot, kSlots> slot;
};

Digits decimal_digits(double v) {
  constinit thread_local DigitsCache cache{};
  const auto bits = std::bit_cast<std::uint64_t>(v);
  // Fibonacci hashing: the top 9 bits of the product pick the slot.
  DigitsCache::Slot& s = cache.slot[(bits * 0x9E3779B97F4A7C15ULL) >> 55];
  if (!s.used || s.bits != bits) {
    s.digits = convert(v);
    s.bits = bits;
    s.used = true;
  }
  return s.digits;
}

// The digit string rounded to n significant digits; digits at index >= count are zeros.
struct Rounded {
  bool zero = false;
  char d[kDigits] = {};
  int count = 0;
  int x = 0;

  char at(std::int64_t j) const { return (j >= 0 && j < count) ? d[j] : '0'; }
};

Rounded round_to(const Digits& g, std::int64_t n) {
  Rounded r;
  if (g.zero || n < 0) {
    r.zero = true;
    return r;
  }
  r.x = g.x;
  if (n == 0) {  // everything lies below the last shown position
    if (g.d[0] >= '5') {
      r.d[0] = '1';
      r.count = 1;
      r.x = g.x + 1;
    } else {
      r.zero = true;
    }
    return r;
  }
  r.count = static_cast<int>(std::min<std::int64_t>(n, kDigits));
  std::copy(g.d, g.d + r.count, r.d);
  if (r.count < kDigits && g.d[r.count] >= '5') {
    int j = r.count - 1;
    while (j >= 0 && r.d[j] == '9') r.d[j--] = '0';
    if (j >= 0) {
      ++r.d[j];
    } else {  // 99..9 became 100..0: one more digit in front
      r.d[0] = '1';
      ++r.x;
    }
  }
  return r;
}

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

// Fields wider than this are taken as programming errors.
constexpr int kMaxWidth = 1 << 20;

void check_width(int w, int d) {
  if (w < 1 || w > kMaxWidth || d < 0 || d > kMaxWidth) {
    throw std::invalid_argument("field width or digit count out of range");
  }
}

}  // namespace

std::string edit_A(std::string_view v, int w) {
  check_width(w, 0);
  const std::size_t width = static_cast<std::size_t>(w);
  if (v.size() >= width) return printable(v.substr(0, width));
  return std::string(width - v.size(), ' ') + printable(v);
}

std::string printable(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      s.push_back('?');
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      s.push_back('?');  // one character, one column, as the code it stands for
      ++i;
    } else {
      s.push_back(text[i]);
    }
  }
  return s;
}

std::string edit_I(std::int32_t v, int w) {
  check_width(w, 0);
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  const std::size_t len = static_cast<std::size_t>(res.ptr - buf);
  if (len > static_cast<std::size_t>(w)) return stars(w);
  return std::string(static_cast<std::size_t>(w) - len, ' ') + std::string(buf, len);
}

std::string edit_F(double v, int w, int d, int k) {
  check_width(w, d);
  if (!std::isfinite(v)) return stars(w);
  // v * 10^k: shift the decimal exponent (a larger shift than this only adds more digits
  // than any field can hold, or leaves nothing but zeros).
  Digits g = decimal_digits(v);
  if (!g.zero) g.x += std::clamp(k, -(kMaxWidth + 400), kMaxWidth + 400);
  const std::int64_t x = g.x;
  const Rounded r = round_to(g, x + d);
  // Magnitude at least 10^-(d+1): the leading digit's place x-1 is at least -(d+1).
  const bool sign = g.negative && !g.zero && (!r.zero || x - 1 >= -(static_cast<std::int64_t>(d) + 1));
  const std::int64_t rx = r.zero ? 0 : static_cast<std::int64_t>(r.x);
  const std::int64_t int_digits = rx > 0 ? rx : 0;
  const bool lead_zero = int_digits == 0 && d == 0;
  const std::int64_t len = (sign ? 1 : 0) + int_digits + (lead_zero ? 1 : 0) + 1 + d;
  if (len > w) return stars(w);
  // The field is built in place: blanks, then the len characters of the number.
  std::string text(static_cast<std::size_t>(w), ' ');
  char* p = text.data() + (w - len);
  if (sign) *p++ = '-';
  for (std::int64_t j = 0; j < int_digits; ++j) *p++ = r.at(j);
  if (lead_zero) *p++ = '0';
  *p++ = '.';
  for (std::int64_t f = 1; f <= d; ++f) *p++ = r.zero ? '0' : r.at(rx - 1 + f);
  return text;
}

std::string edit_E(double v, int w, int d, int k) {
  check_width(w, d);
  if (!std::isfinite(v)) return stars(w);
  if (!(-d < k && k < d + 2)) return stars(w);
  const int n = k <= 0 ? d + k : d + 1;  // significant digits shown, at least 1
  const Digits g = decimal_digits(v);
  const Rounded r = round_to(g, n);
  const std::int64_t exponent = r.zero ? 0 : static_cast<std::int64_t>(r.x) - k;
  const std::int64_t mag = exponent < 0 ? -exponent : exponent;
  if (mag > 999) return stars(w);
  const bool sign = g.negative && !r.zero;
  const std::int64_t mantissa_len = k <= 0 ? 1 + static_cast<std::int64_t>(d) : 2 + static_cast<std::int64_t>(d);
  const std::int64_t len = (sign ? 1 : 0) + mantissa_len + 4;
  if (len > w) return stars(w);
  // The field is built in place: blanks, then the len characters of the number.
  std::string text(static_cast<std::size_t>(w), ' ');
  char* p = text.data() + (w - len);
  if (sign) *p++ = '-';
  if (k <= 0) {
    *p++ = '.';
    for (int j = 0; j < -k; ++j) *p++ = '0';
    for (int j = 0; j < n; ++j) *p++ = r.at(j);
  } else {
    for (int j = 0; j < k; ++j) *p++ = r.at(j);
    *p++ = '.';
    for (int j = k; j < n; ++j) *p++ = r.at(j);
  }
  const char exp_sign = exponent < 0 ? '-' : '+';
  const int m = static_cast<int>(mag);
  if (mag <= 99) {
    *p++ = 'E';
    *p++ = exp_sign;
    *p++ = static_cast<char>('0' + m / 10);
    *p++ = static_cast<char>('0' + m % 10);
  } else {
    *p++ = exp_sign;
    *p++ = static_cast<char>('0' + m / 100);
    *p++ = static_cast<char>('0' + m / 10 % 10);
    *p++ = static_cast<char>('0' + m % 10);
  }
  return text;
}

}  // namespace endow
