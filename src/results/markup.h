// The pieces of markup the report page and its charts share: text escaped for HTML and
// XML alike, and numbers shown rounded for reading while their element keeps the full
// value, written as the CSV writes it, in a data-value attribute.
#pragma once

#include <string>
#include <string_view>

#include "results/key.h"

namespace endow::results {

// The significant digits of every chance shown (of no endowment, of zero, of exceeding the
// mean), on the page and in its charts alike, so that one chance reads the same everywhere.
inline constexpr int kChanceDigits = 3;

// Text from outside (region names, options, the pairs file's names) as valid UTF-8 that XML
// allows: bytes that are not UTF-8, and U+FFFE and U+FFFF, as U+FFFD; a character cut short
// by the end of the text (a name cut to 20 bytes inside it) left out. The console keeps the
// bytes as typed; the CSV and the page show this.
std::string utf8_text(std::string_view text);

// Whether the text is well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF) and, with `xml`, holds only characters XML allows (tab, line ends, U+0020 on,
// not U+FFFE or U+FFFF).
bool is_utf8(std::string_view text, bool xml = false);

// Text from outside as HTML and XML character data or attribute value: utf8_text, with
// & < > " ' escaped and each control character but tab and line ends shown as "?", so that
// the page and the SVG files stay well formed.
std::string escaped(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// A number rounded to `digits` significant digits for reading: plain decimals from 1e-4 to
// below 1e9 without trailing zeros, otherwise scientific (1.2346e+12); NaN, Inf, -Inf.
std::string rounded(double v, int digits = 5);
void append_rounded(std::string& out, double v, int digits = 5);

// v with `decimals` decimals (0 to 9) into buf (kFixedChars bytes at least) by
// std::to_chars(fixed, decimals) (the exact binary value rounded half to even, the sign of
// -0 kept); the end of the text.
inline constexpr std::size_t kFixedChars = 330;  // 309 digits, the sign, the point and 9
char* fixed_chars(char* buf, double v, int decimals);

// The attribute that carries a shown number's full value: data-value="number_text(v)".
std::string value_attribute(double v);

// An element showing v rounded with its full value: <TAG data-value="...">rounded</TAG>,
// with a class when one is given, and the key of the value's row of the CSV
// (results/key.h) in data-key when one is given.
std::string number_element(std::string_view tag, double v, int digits = 5,
                           std::string_view css_class = {}, std::string_view key = {});
// The same appended to `out`, the key given as text or as the key itself.
void append_number_element(std::string& out, std::string_view tag, double v, int digits,
                           std::string_view css_class, std::string_view key);
void append_number_element(std::string& out, std::string_view tag, double v, int digits,
                           std::string_view css_class, const Key& key);

// A level (a probability) shown in per cent, its element carrying the level itself as the
// CSV's level column writes it: <TAG data-value="0.05000000074505806">5</TAG>.
std::string level_element(std::string_view tag, double level);

}  // namespace endow::results
