// The fields of an RFC 4180 text, read one at a time, for the readers of the files the
// program takes (the pairs file, the judgements file): fields separated by commas, a
// record ending at LF (a CR before it belongs to the line end) outside quotes, a field
// quoted with double quotes in which a doubled quote stands for one and line ends are
// data. Blanks (space, tab) around an unquoted field and around the quotes of a quoted one
// do not count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace endow::csv {

struct Field {
  std::string text;
  bool quoted = false;
  int line = 1;  // where the field starts
};

// A malformed field: what is wrong and the line where the reader found it (the end of the
// text for a quote that is never closed).
struct Fault {
  enum class Kind { open_quote, after_quote, quote_inside };
  Kind kind;
  int line;
  const char* what;
};

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// Without trailing blanks, and without leading ones too when asked.
inline std::string_view trim(std::string_view s, bool leading) {
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  while (leading && !s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

class Reader {
 public:
  explicit Reader(std::string_view text, std::size_t start = 0) : text_(text), i_(start) {}

  bool done() const { return i_ >= text_.size(); }
  int line() const { return line_; }  // of the next field

  // Reads the next field into f; true when another field of the same record follows, false
  // at the end of the record (its line end taken) or of the text. Throws Fault.
  bool field(Field& f) {
    f.text.clear();
    f.quoted = false;
    f.line = line_;
    std::size_t j = i_;
    while (j < text_.size() && blank(text_[j])) ++j;
    if (j < text_.size() && text_[j] == '"') {
      f.quoted = true;
      i_ = j + 1;
      for (;;) {
        if (i_ >= text_.size()) {
          throw Fault{Fault::Kind::open_quote, line_, "a quoted field is not closed"};
        }
        const char c = text_[i_++];
        if (c == '"') {
          if (i_ < text_.size() && text_[i_] == '"') {
            f.text += '"';
            ++i_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        f.text += c;
      }
      while (i_ < text_.size() && blank(text_[i_])) ++i_;
      if (i_ < text_.size() && text_[i_] != ',' && text_[i_] != '\n' &&
          !(text_[i_] == '\r' && i_ + 1 < text_.size() && text_[i_ + 1] == '\n')) {
        throw Fault{Fault::Kind::after_quote, line_, "characters after the closing quote of a field"};
      }
    } else {
      const std::size_t start = i_;
      while (i_ < text_.size() && text_[i_] != ',' && text_[i_] != '\n') {
        if (text_[i_] == '"') {
          throw Fault{Fault::Kind::quote_inside, line_, "a quote inside an unquoted field"};
        }
        ++i_;
      }
      std::string_view raw = text_.substr(start, i_ - start);
      if (i_ < text_.size() && text_[i_] == '\n' && !raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
      }
      f.text.assign(trim(raw, true));
    }
    if (i_ < text_.size() && text_[i_] == ',') {
      ++i_;
      return true;
    }
    if (i_ < text_.size() && text_[i_] == '\r') ++i_;  // CR LF after a quoted field
    if (i_ < text_.size() && text_[i_] == '\n') {
      ++i_;
      ++line_;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t i_;
  int line_ = 1;
};

}  // namespace endow::csv
