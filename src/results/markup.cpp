#include "results/markup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "results/csv.h"

namespace endow::results {

namespace {

// The length of the UTF-8 sequence that starts at s[i], or 0 when it is not a well-formed
// one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

// Whether s[i..] is the beginning of a well-formed sequence cut short by the end of s: a
// name cut to its 20 bytes inside a character.
bool cut_sequence(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n <= s.size()) return false;
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// Whether a code point of n bytes at s[i] is a character XML allows: U+FFFE and U+FFFF are
// not (the surrogates and the controls are dealt with elsewhere).
bool xml_character(std::string_view s, std::size_t i, std::size_t n) {
  return !(n == 3 && s.compare(i, 2, "\xEF\xBF") == 0 &&
           (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF));
}

// The length of buf[0, n) without the trailing zeros of its decimals, and without a
// decimal point they leave alone.
std::size_t trimmed(const char* buf, std::size_t n) {
  const std::size_t point = static_cast<std::size_t>(std::find(buf, buf + n, '.') - buf);
  if (point == n) return n;
  std::size_t end = n;
  while (end > point + 1 && buf[end - 1] == '0') --end;
  if (end == point + 1) --end;
  return end;
}

// Printable ASCII without a character markup reserves (the program's own labels, most
// names) stands for itself.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = true;
  for (const char c : {'&', '<', '>', '"', '\''}) t[static_cast<unsigned char>(c)] = false;
  for (const char c : {'\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool plain(std::string_view raw) {
  for (const char c : raw) {
    if (!kPlain[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace

bool is_utf8(std::string_view text, bool xml) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_length(text, i);
    if (n == 0) return false;
    const auto c = static_cast<unsigned char>(text[i]);
    if (xml && ((n == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
                !xml_character(text, i, n))) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string utf8_text(std::string_view text) {
  // ASCII is valid UTF-8 and every ASCII character an XML one: most text is copied whole.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_length(text, i);
    if (n == 0) {
      if (cut_sequence(text, i)) break;
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    if (xml_character(text, i, n)) {
      out.append(text.substr(i, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += n;
  }
  return out;
}

void append_escaped(std::string& out, std::string_view raw) {
  if (plain(raw)) {
    out += raw;
    return;
  }
  const std::string text = utf8_text(raw);
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = utf8_length(text, i);
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': case '\n': case '\r': out += c; break;
      default:
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    ++i;
  }
}

std::string escaped(std::string_view raw) {
  std::string out;
  append_escaped(out, raw);
  return out;
}

char* fixed_chars(char* buf, double v, int decimals) {
  return std::to_chars(buf, buf + kFixedChars, v, std::chars_format::fixed, decimals).ptr;
}

void append_rounded(std::string& out, double v, int digits) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "Inf" : "-Inf";
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
  char buf[kFixedChars];
  const double a = std::fabs(v);
  if (a >= 1e-4 && a < 1e9) {
    const int exponent = static_cast<int>(std::floor(std::log10(a)));  // -4 to 8
    const int decimals = std::max(0, digits - 1 - exponent);
    char* end = fixed_chars(buf, v, decimals);
    const std::size_t n = trimmed(buf, static_cast<std::size_t>(end - buf));
    if (n == 2 && buf[0] == '-' && buf[1] == '0') {
      out += '0';
    } else {
      out.append(buf, n);
    }
    return;
  }
  const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1).ptr;
  const char* e = std::find(static_cast<const char*>(buf), end, 'e');
  out.append(buf, trimmed(buf, static_cast<std::size_t>(e - buf)));
  out.append(e, end);
}

std::string rounded(double v, int digits) {
  std::string s;
  append_rounded(s, v, digits);
  return s;
}

std::string value_attribute(double v) { return "data-value=\"" + number_text(v) + "\""; }

void append_number_element(std::string& out, std::string_view tag, double v, int digits,
                           std::string_view css_class, std::string_view key) {
  out += '<';
  out += tag;
  if (!css_class.empty()) {
    out += " class=\"";
    out += css_class;
    out += '"';
  }
  out += " data-value=\"";
  append_number_text(out, v);
  out += '"';
  if (!key.empty()) {
    out += " data-key=\"";
    append_escaped(out, key);
    out += '"';
  }
  out += '>';
  append_rounded(out, v, digits);
  out += "</";
  out += tag;
  out += '>';
}

void append_number_element(std::string& out, std::string_view tag, double v, int digits,
                           std::string_view css_class, const Key& key) {
  // The key's text is made in a buffer kept from number to number, then escaped.
  thread_local std::string text;
  text.clear();
  append_key_text(text, key);
  append_number_element(out, tag, v, digits, css_class, text);
}

std::string number_element(std::string_view tag, double v, int digits,
                           std::string_view css_class, std::string_view key) {
  std::string out;
  append_number_element(out, tag, v, digits, css_class, key);
  return out;
}

std::string level_element(std::string_view tag, double level) {
  std::string out = "<";
  out += tag;
  out += " data-value=\"";
  append_number_text(out, level);
  out += "\">";
  append_rounded(out, level * 100, 4);
  out += "</";
  out += tag;
  out += '>';
  return out;
}

}  // namespace endow::results
