#include "results/markup.h"

#include <algorithm>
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

// Trailing zeros of the decimals, and a decimal point left alone, dropped.
void trim_decimals(std::string& s) {
  const std::size_t point = s.find('.');
  if (point == std::string::npos) return;
  std::size_t end = s.size();
  while (end > point + 1 && s[end - 1] == '0') --end;
  if (end == point + 1) --end;
  s.erase(end);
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

std::string escaped(std::string_view raw) {
  // Printable ASCII without a character markup reserves (the program's own labels, most
  // names) stands for itself.
  if (std::all_of(raw.begin(), raw.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' &&
                c != '\'') || c == '\t' || c == '\n' || c == '\r';
      })) {
    return std::string(raw);
  }
  const std::string text = utf8_text(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = utf8_length(text, i);
    if (n > 1) {
      out.append(text.substr(i, n));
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
  return out;
}

std::string rounded(double v, int digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  if (v == 0) return "0";
  char buf[64];
  const double a = std::fabs(v);
  std::to_chars_result res{};
  if (a >= 1e-4 && a < 1e9) {
    const int exponent = static_cast<int>(std::floor(std::log10(a)));  // -4 to 8
    const int decimals = std::max(0, digits - 1 - exponent);
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    trim_decimals(s);
    return s == "-0" ? "0" : s;
  }
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
  std::string s(buf, res.ptr);
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  trim_decimals(mantissa);
  return mantissa + s.substr(e);
}

std::string value_attribute(double v) { return "data-value=\"" + number_text(v) + "\""; }

std::string number_element(std::string_view tag, double v, int digits,
                           std::string_view css_class, std::string_view key) {
  std::string out = "<";
  out += tag;
  if (!css_class.empty()) {
    out += " class=\"";
    out += css_class;
    out += '"';
  }
  out += ' ';
  out += value_attribute(v);
  if (!key.empty()) {
    out += " data-key=\"";
    out += escaped(key);
    out += '"';
  }
  out += '>';
  out += rounded(v, digits);
  out += "</";
  out += tag;
  out += '>';
  return out;
}

std::string level_element(std::string_view tag, double level) {
  std::string out = "<";
  out += tag;
  out += ' ';
  out += value_attribute(level);
  out += '>';
  out += rounded(level * 100, 4);
  out += "</";
  out += tag;
  out += '>';
  return out;
}

}  // namespace endow::results
