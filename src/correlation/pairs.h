// The pairs file of the totals under dependence: one row per pair of regions, as an
// assessment team rates them, "region,region,correlation" (RFC 4180: fields separated by
// commas, a field may be quoted with double quotes and a doubled quote stands for one).
// The text is UTF-8 (ASCII among it); a leading byte order mark is skipped, and a file in
// UTF-16 or any other encoding is refused as such. Blank lines are skipped, and so is a first
// row whose third field, quoted or not, is the word "correlation". Unquoted fields lose
// their surrounding blanks; every name loses its trailing blanks and is then taken as a
// region keeps its name, its first kNameLength characters without trailing blanks, so
// that it compares with a region name as entered. Two rows that give the same pair (in
// either order) must agree on its correlation, and no row may pair a region with itself,
// both judged on the names so taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace endow {

// The characters of a region name that count (the width of the name as it is entered).
inline constexpr std::size_t kNameLength = 20;

struct PairRow {
  std::string_view A, B;  // the two region names, at most kNameLength characters each
  double R = 0;           // their correlation, from 0 to 1
  int LINE = 0;           // line of the file where the row starts
};

// The rows of a pairs file, in file order, held compactly: the names back to back in one
// text, and per row where its names are, its correlation and its line (24 bytes), so that
// a file of many rows takes little more than its names. A row is handed out as a PairRow
// whose names view this object's text: valid until it is changed or destroyed.
class PairRows {
 public:
  std::size_t size() const noexcept { return rows_.size(); }
  bool empty() const noexcept { return rows_.empty(); }
  PairRow operator[](std::size_t i) const noexcept {
    const Row& r = rows_[i];
    const std::string_view names(names_);
    return {names.substr(r.at, r.a), names.substr(r.at + r.a, r.b), r.R, r.line};
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PairRow;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PairRow;

    const_iterator() = default;
    PairRow operator*() const noexcept { return (*rows_)[i_]; }
    const_iterator& operator++() noexcept {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& other) const noexcept { return i_ == other.i_; }

   private:
    friend class PairRows;
    const_iterator(const PairRows* rows, std::size_t i) : rows_(rows), i_(i) {}
    const PairRows* rows_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, rows_.size()}; }

  void push_back(std::string_view A, std::string_view B, double R, int line);
  // Room for this many rows and characters of names (untouched until they are used).
  void reserve(std::size_t rows, std::size_t names);

 private:
  struct Row {
    double R = 0;
    std::uint32_t at = 0;  // where A starts in names_; B follows it
    std::int32_t line = 0;
    std::uint8_t a = 0, b = 0;  // lengths of A and B
  };
  std::string names_;
  std::vector<Row> rows_;
};

// A malformed file: the line where the fault is and what it is.
class PairsError : public std::runtime_error {
 public:
  PairsError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
  int line() const noexcept { return line_; }

 private:
  int line_;
};

// The rows of the file's text, in file order. Throws PairsError, whose message holds no
// control character (a quoted piece of the file shows each as "?", and at most 40
// characters of it).
PairRows parse_pairs(std::string_view text);

}  // namespace endow
