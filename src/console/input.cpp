// Console input: lines, formatted reads of A and I fields, and the free-form reader.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <streambuf>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/edit.h"

namespace endow {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

using Fault = ConsoleError::Fault;

[[noreturn]] void fail(const char* name) { throw ConsoleError(name); }
[[noreturn]] void fail(const char* name, Fault fault, std::string_view typed) {
  throw ConsoleError(name, fault, typed);
}

// The typed text as the retry record quotes it: at most 40 characters (then "...", the cut
// kept off the middle of a UTF-8 sequence), shown as printable() shows a text.
std::string quoted(std::string_view typed) {
  constexpr std::size_t kShown = 40;
  std::size_t cut = std::min(typed.size(), kShown);
  if (cut < typed.size()) {
    while (cut > 0 && (static_cast<unsigned char>(typed[cut]) & 0xc0) == 0x80) --cut;
  }
  return "\"" + printable(typed.substr(0, cut)) + (cut < typed.size() ? "...\"" : "\"");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A comma with a digit on each side: typed as a thousands separator, or as a decimal point.
bool comma_between_digits(std::string_view line) {
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (line[i] == ',' && is_digit(line[i - 1]) && is_digit(line[i + 1])) return true;
  }
  return false;
}

// The retry records (column 1 is the carriage-control column): the fault and what was
// typed, and for a line of too many values with a comma between digits, what a comma is.
std::vector<std::string> retry_records(const ConsoleError& e) {
  const std::string q = quoted(e.typed());
  std::string what;
  switch (e.fault()) {
    case Fault::Integer: what = q + " IS NOT A WHOLE NUMBER"; break;
    case Fault::Number: what = q + " IS NOT A NUMBER"; break;
    case Fault::RepeatCount: what = q + " DOES NOT START WITH A REPEAT COUNT OF 1 OR MORE"; break;
    case Fault::NumberLength: what = q + " IS LONGER THAN 100 CHARACTERS"; break;
    case Fault::Range: what = q + " IS OUT OF RANGE"; break;
    case Fault::LineLength: what = "THE LINE " + q + " IS LONGER THAN 1048576 CHARACTERS"; break;
    case Fault::Values:
      what = "THE LINE " + q + " HOLDS " + std::to_string(e.held()) + " VALUES, NOT " +
             std::to_string(e.taken());
      break;
    case Fault::Other: what = e.what(); break;
  }
  std::vector<std::string> records{" ERROR : " + what + " - TYPE IT AGAIN"};
  if (e.fault() == Fault::Values && comma_between_digits(e.typed())) {
    records.emplace_back(" NOTE : A COMMA SEPARATES VALUES, AS A BLANK DOES; A NUMBER HAS NONE");
  }
  return records;
}

std::string_view trimmed(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') + 1 - first);
}

// Iw field text: blanks ignored, then an optional sign and digits; nothing at all is 0.
std::int32_t integer_field(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (c != ' ') text.push_back(c);
  }
  if (text.empty()) return 0;
  const std::size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (first == text.size()) fail("INVALID INTEGER", Fault::Integer, trimmed(field));  // a sign alone
  for (std::size_t i = first; i < text.size(); ++i) {
    if (!is_digit(text[i])) fail("INVALID INTEGER", Fault::Integer, trimmed(field));
  }
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);  // from_chars takes no plus
  std::int32_t value = 0;
  const auto res = std::from_chars(begin, text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    fail("NUMBER OUT OF RANGE", Fault::Range, trimmed(field));
  }
  return value;
}

// Repeat count r of the item r*v: unsigned digits, at least 1; a huge count just means "all".
std::uint64_t repeat_count(std::string_view r, std::string_view item) {
  if (r.empty()) fail("INVALID REPEAT COUNT", Fault::RepeatCount, item);
  for (const char c : r) {
    if (!is_digit(c)) fail("INVALID REPEAT COUNT", Fault::RepeatCount, item);
  }
  std::uint64_t value = 0;
  const auto res = std::from_chars(r.data(), r.data() + r.size(), value);
  if (res.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (value == 0) fail("INVALID REPEAT COUNT", Fault::RepeatCount, item);
  return value;
}

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// A free-form number: [sign] digits with an optional point (at least one digit), then an
// optional exponent: E, e, D or d followed by an optionally signed integer, or a sign
// followed by an integer. Converted by std::from_chars; where that reports a value out of
// range, strtod in the C locale tells overflow (an error) from underflow (the correctly
// rounded subnormal or zero).
double real_value(std::string_view v) {
  if (v.size() > Console::kMaxNumber) {
    fail("NUMBER LONGER THAN 100 CHARACTERS", Fault::NumberLength, v);
  }
  char buf[Console::kMaxNumber + 2];  // the value with "e" inserted, and a terminating NUL
  std::size_t n = 0;
  std::size_t i = 0;
  // Copies a run of digits into buf and returns how many there were.
  const auto copy_digits = [&] {
    const std::size_t start = i;
    while (i < v.size() && is_digit(v[i])) buf[n++] = v[i++];
    return i - start;
  };
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    if (v[i] == '-') buf[n++] = '-';  // from_chars takes no plus sign
    ++i;
  }
  std::size_t digits = copy_digits();
  if (i < v.size() && v[i] == '.') {
    buf[n++] = v[i++];
    digits += copy_digits();
  }
  if (digits == 0) fail("INVALID NUMBER", Fault::Number, v);
  if (i < v.size()) {
    const char c = v[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
    } else if (c != '+' && c != '-') {  // a sign alone starts an exponent
      fail("INVALID NUMBER", Fault::Number, v);
    }
    buf[n++] = 'e';
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) buf[n++] = v[i++];
    if (copy_digits() == 0 || i != v.size()) fail("INVALID NUMBER", Fault::Number, v);
  }
  buf[n] = '\0';
  double value = 0.0;
  const auto res = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    value = strtod_l(buf, nullptr, c_locale());
    if (std::isinf(value)) fail("NUMBER OUT OF RANGE", Fault::Range, v);
  } else if (res.ec != std::errc() || res.ptr != buf + n) {
    fail("INVALID NUMBER", Fault::Number, v);
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines

void Console::read_raw_line() {
  using traits = std::streambuf::traits_type;
  line_.clear();
  line_cut_ = false;
  std::streambuf* sb = in_.rdbuf();
  if (sb == nullptr) fail("END OF INPUT");
  traits::int_type c = sb->sbumpc();
  if (traits::eq_int_type(c, traits::eof())) fail("END OF INPUT");
  bool ended_by_lf = false;
  for (; !traits::eq_int_type(c, traits::eof()); c = sb->sbumpc()) {
    const char ch = traits::to_char_type(c);
    if (ch == '\n') {
      ended_by_lf = true;
      break;
    }
    // kMaxLine + 1 characters held (the last may be the CR of a CR LF) and one more that is
    // not the LF: the line is too long. Nothing more of it is read.
    if (line_.size() == kMaxLine + 1) {
      line_cut_ = true;
      fail("INPUT LINE LONGER THAN 1048576 CHARACTERS", Fault::LineLength, line_);
    }
    line_.push_back(ch);
  }
  if (ended_by_lf && !line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.size() > kMaxLine) {
    fail("INPUT LINE LONGER THAN 1048576 CHARACTERS", Fault::LineLength, line_);
  }
}

void Console::next_line() {
  // What was written reaches the user before the program waits for input. When the next
  // line is already at hand (input typed ahead, or a script on a pipe), the read does not
  // wait, and the text stays buffered: it goes out in large pieces, not a write per prompt.
  std::streambuf* sb = in_.rdbuf();
  if (sb == nullptr || sb->in_avail() <= 0) {
    flush();
  } else {
    spill();
  }
  check_stop();
  try {
    read_raw_line();
  } catch (const ConsoleError&) {
    check_stop();  // a read a signal cut short is no end of the input
    throw;
  }
  check_stop();  // nor is a line it cut short a line
  if (echo_) {
    buffer_.append(line_);
    buffer_.append(kLineEnd);
  }
  if (save_ != nullptr) {
    lines_.append(line_);
    lines_.push_back('\n');
  }
  line_open_ = false;  // the user's own line end has ended the line
}

void Console::begin_read() {
  end_open_line();  // the user types on the line below the prompt
  next_line();
}

void Console::accept() {
  if (save_ != nullptr && !lines_.empty()) {
    errno = 0;
    save_->write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
    save_->flush();
    if (!*save_) throw OutputFailure(OutputFailure::Stream::Save, errno);
  }
  lines_.clear();
  prompt_.clear();
}

void Console::retry_or_rethrow(const ConsoleError& e) {
  if (!retry_ || e.fault() == Fault::Other) throw e;
  if (line_cut_) {  // the rest of the over-long line, up to its line end, is not taken
    using traits = std::streambuf::traits_type;
    std::streambuf* sb = in_.rdbuf();
    for (traits::int_type c = sb->sbumpc(); !traits::eq_int_type(c, traits::eof()) &&
                                            traits::to_char_type(c) != '\n';
         c = sb->sbumpc()) {
    }
  }
  lines_.clear();
  std::vector<std::string> prompt = std::move(prompt_);
  prompt_.clear();
  for (const std::string& record : retry_records(e)) send_record(record);
  prompt_.clear();  // the records are not part of the prompt
  for (const std::string& record : prompt) send_record(record);
}

void Console::note(const Layout& layout, std::initializer_list<Value> values) {
  const std::size_t prompt = prompt_.size();
  write(layout, values);
  prompt_.resize(prompt);
}

// ---------------------------------------------------------------------------------------
// Formatted read

void Console::read(const Layout& fields, std::initializer_list<Target> targets) {
  read(fields, std::span<const Target>(targets.begin(), targets.size()));
}

void Console::read(const Layout& fields, std::span<const Target> targets) {
  if (!fields.only_a_and_i_fields()) throw std::invalid_argument("read layout with items other than A and I fields");
  if (!targets.empty() && !fields.reverts_to_field()) throw std::invalid_argument("read layout without fields");
  if (!retry_) {
    read_fields(fields, targets);
    accept();
    return;
  }
  // The targets as they were, to be put back before the read starts again.
  std::vector<std::variant<std::monostate, std::string, std::int32_t>> before;
  before.reserve(targets.size());
  for (const Target& target : targets) {
    if (const auto* s = std::get_if<std::string*>(&target); s != nullptr && *s != nullptr) {
      before.emplace_back(**s);
    } else if (const auto* i = std::get_if<std::int32_t*>(&target); i != nullptr && *i != nullptr) {
      before.emplace_back(**i);
    } else {
      before.emplace_back();
    }
  }
  for (;;) {
    try {
      read_fields(fields, targets);
      break;
    } catch (const ConsoleError& e) {
      retry_or_rethrow(e);
      for (std::size_t k = 0; k < targets.size(); ++k) {
        if (const auto* s = std::get_if<std::string>(&before[k])) *std::get<std::string*>(targets[k]) = *s;
        if (const auto* i = std::get_if<std::int32_t>(&before[k])) *std::get<std::int32_t*>(targets[k]) = *i;
      }
    }
  }
  accept();
}

void Console::read_fields(const Layout& fields, std::span<const Target> targets) {
  begin_read();
  LayoutWalker walker(fields);
  std::size_t pos = 0;  // read position in line_
  for (const Target& target : targets) {
    const LayoutItem* item = walker.next();
    if (item == nullptr) {  // more targets than fields: the next line, from the reversion point
      walker.revert();
      next_line();
      pos = 0;
      item = walker.next();
    }
    const std::size_t w = static_cast<std::size_t>(item->n);
    if (item->kind == LayoutItem::Kind::A) {
      std::string* const* s = std::get_if<std::string*>(&target);
      if (s == nullptr || *s == nullptr) throw std::invalid_argument("A field needs a string target");
      const std::size_t take = std::min(w, line_.size() - pos);
      (*s)->assign(line_, pos, take);
      (*s)->resize(w, ' ');
      pos += take;
    } else {
      std::int32_t* const* i = std::get_if<std::int32_t*>(&target);
      if (i == nullptr || *i == nullptr) throw std::invalid_argument("I field needs an integer target");
      const std::size_t limit = std::min(pos + w, line_.size());
      std::size_t end = pos;
      while (end < limit && line_[end] != ',') ++end;
      const std::int32_t value = integer_field(std::string_view(line_).substr(pos, end - pos));
      pos = (end < limit) ? end + 1 : end;  // a comma ends the field and is used up
      **i = value;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Free-form read
//
// Separators: blanks and tabs, a comma with blanks around it, or a line end, which acts as a
// blank (so a comma after it belongs to the same separator). A comma that is not the
// separator after a value stands for an empty value: two commas in a row, or a comma before
// the first value of the read. A slash ends the read.

class Console::ListReader {
 public:
  explicit ListReader(Console& console) : c_(console) {}

  void run(std::span<double* const> targets) {
    wanted_ = targets.size();
    std::uint64_t surplus = 0;  // values of the last item beyond the last target
    while (t_ < targets.size()) {
      std::string_view token;
      const Item item = next_item(token);
      if (item == Item::Slash) return;
      if (item == Item::Empty) {
        ++t_;
        ++taken_;
        continue;
      }
      std::uint64_t repeat = 1;
      std::string_view value = token;
      const std::size_t star = token.find('*');
      if (star != std::string_view::npos) {
        repeat = repeat_count(token.substr(0, star), token);
        value = token.substr(star + 1);
      }
      const bool empty = value.empty();  // r* alone: r empty values
      const double x = empty ? 0.0 : real_value(value);
      std::uint64_t k = 0;
      for (; k < repeat && t_ < targets.size(); ++k, ++t_, ++taken_) {
        if (targets[t_] == nullptr) throw std::invalid_argument("null target");
        if (!empty) *targets[t_] = x;
      }
      surplus = repeat - k;
    }
    if (c_.retry_) refuse_values_left(surplus);
  }

 private:
  enum class Item { Slash, Empty, Token };

  static bool ends_token(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }

  // Moves to the next character that is not a blank or tab, reading lines as needed. At a
  // terminal the console first says how many values it still wants, and the next line is
  // typed below that.
  void skip_blanks() {
    for (;;) {
      const std::string& line = c_.line_;
      while (pos_ < line.size() && is_blank(line[pos_])) ++pos_;
      if (pos_ < line.size()) return;
      if (c_.retry_) {
        static const Layout kWanted{R"(" VALUES STILL WANTED :" I2)"};
        const std::uint64_t left = std::min<std::uint64_t>(wanted_ - t_, 99);
        c_.note(kWanted, {static_cast<std::int32_t>(left)});
        c_.begin_read();
      } else {
        c_.next_line();
      }
      pos_ = 0;
      taken_ = 0;
    }
  }

  Item next_item(std::string_view& token) {
    skip_blanks();
    if (after_value_ && c_.line_[pos_] == ',') {  // the separator after the last value
      ++pos_;
      skip_blanks();
    }
    after_value_ = false;
    const std::string& line = c_.line_;
    if (line[pos_] == '/') return Item::Slash;
    if (line[pos_] == ',') {
      ++pos_;
      return Item::Empty;
    }
    const std::size_t start = pos_;
    while (pos_ < line.size() && !ends_token(line[pos_])) ++pos_;
    token = std::string_view(line).substr(start, pos_ - start);
    after_value_ = true;
    return Item::Token;
  }

  // The read has all its values: the values still on its last line, up to a slash (the rest
  // of an item r*v, empty values, and items whether they can be read or not), make the line
  // one to be typed again.
  void refuse_values_left(std::uint64_t surplus) const {
    const std::string& line = c_.line_;
    std::uint64_t left = surplus;
    const auto add = [&left](std::uint64_t n) {
      left = n > std::numeric_limits<std::uint64_t>::max() - left
                 ? std::numeric_limits<std::uint64_t>::max()
                 : left + n;
    };
    bool after_value = after_value_;
    for (std::size_t p = pos_;;) {
      while (p < line.size() && is_blank(line[p])) ++p;
      if (p == line.size() || line[p] == '/') break;
      if (line[p] == ',') {
        ++p;
        if (!after_value) add(1);  // else the separator after a value
        after_value = false;
        continue;
      }
      const std::size_t start = p;
      while (p < line.size() && !ends_token(line[p])) ++p;
      const std::string_view item = std::string_view(line).substr(start, p - start);
      std::uint64_t n = 1;
      if (const std::size_t star = item.find('*'); star != std::string_view::npos) {
        try {
          n = repeat_count(item.substr(0, star), item);
        } catch (const ConsoleError&) {
          n = 1;  // not a repeat count: one item, a value that cannot be read
        }
      }
      add(n);
      after_value = true;
    }
    if (left == 0) return;
    std::uint64_t held = taken_;
    held = left > std::numeric_limits<std::uint64_t>::max() - held
               ? std::numeric_limits<std::uint64_t>::max()
               : held + left;
    throw ConsoleError("LINE HOLDS MORE VALUES THAN THE READ TAKES", line, held, taken_);
  }

  Console& c_;
  std::size_t pos_ = 0;
  bool after_value_ = false;
  std::size_t t_ = 0;         // targets done
  std::size_t wanted_ = 0;    // targets of the read
  std::uint64_t taken_ = 0;   // values taken from the current line
};

void Console::read_list(std::initializer_list<double*> targets) {
  read_list(std::span<double* const>(targets.begin(), targets.size()));
}

void Console::read_list(std::span<double* const> targets) {
  if (!retry_) {
    begin_read();
    ListReader(*this).run(targets);
    accept();
    return;
  }
  // The targets as they were, to be put back before the read starts again.
  std::vector<double> before(targets.size(), 0.0);
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (targets[k] != nullptr) before[k] = *targets[k];
  }
  for (;;) {
    try {
      begin_read();
      ListReader(*this).run(targets);
      break;
    } catch (const ConsoleError& e) {
      retry_or_rethrow(e);
      for (std::size_t k = 0; k < targets.size(); ++k) {
        if (targets[k] != nullptr) *targets[k] = before[k];
      }
    }
  }
  accept();
}

}  // namespace endow
