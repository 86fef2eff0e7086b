// The pairs file of the totals under dependence: one row per pair of regions, as an
// assessment team rates them, "region,region,correlation" (RFC 4180: fields separated by
// commas, a field may be quoted with double quotes and a doubled quote stands for one).
// Blank lines are skipped, and so is a first row whose third field is the word
// "correlation". Unquoted fields lose their surrounding blanks; every name loses its
// trailing blanks, so that it compares with a region name as entered.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace endow {

struct PairRow {
  std::string A, B;  // the two region names
  double R = 0;      // their correlation, from 0 to 1
  int LINE = 0;      // line of the file where the row starts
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

// The rows of the file's text, in file order. A pair may be listed more than once only with
// the same correlation. Throws PairsError.
std::vector<PairRow> parse_pairs(std::string_view text);

}  // namespace endow
