// The judgements file: the three-point judgements of a whole assessment, one row per
// judgement, so that several assessors can judge the factors of several regions and the
// session can be run from the file.
//
// A CSV table (RFC 4180: fields separated by commas, a field may be quoted with double
// quotes and a doubled quote stands for one; UTF-8 with or without a byte order mark; LF
// or CR LF line ends). The head row names the columns, in any order, case-insensitively:
//
//   region      the region's name as it would be typed (required)
//   factor      A, F, T, G, P, or area, fraction, tonnage, grade, occurrence (required)
//   assessor    who judges (optional; empty: an assessor without a name)
//   weight      the assessor's weight, > 0 (optional; default 1)
//   low level   the per cent level of the low point, 0 < low < 50 (optional; default 5)
//   high level  the per cent level of the high point, 50 < high < 100 (optional; default 95)
//   low, mode, high   the three points X(low level), mode, X(high level) (required)
//   class       a size class of the tonnage, 1 to 20 (optional; empty: no size class)
//   class low, class high   the limits of that size class (on every size-class row)
//
// Blank lines and rows of empty fields are skipped. Unquoted fields lose their
// surrounding blanks; names lose their trailing blanks as well. A region's name is cut to
// 20 bytes as the console's A20 field cuts it (never inside a UTF-8 character); rows whose
// names agree after the cut are one region, and regions come in the order of their first
// row. Numbers are decimal: an optional sign, digits with an optional point, an optional
// exponent (e or E), finite. A tonnage judged by size classes has one row per class; its
// rows share the assessor's weight and levels, and its classes are numbered from 1 on
// without a gap. The assessors of one factor of a region judge at the same levels: the
// dialogue's one entry of the factor reads all their points at the levels in force.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace endow::assessment {

// The five factors in task order: A F T G P.
enum class Factor { kArea, kFraction, kTonnage, kGrade, kOccurrence };
inline constexpr int kFactors = 5;
inline constexpr int kMaxClasses = 20;
inline constexpr std::size_t kNameWidth = 20;  // the A20 field of the region name

// The columns of the file, in the order the writer writes them.
inline constexpr std::array<std::string_view, 12> kColumns{
    "region", "factor", "assessor", "weight", "low level", "high level",
    "low",    "mode",   "high",     "class",  "class low", "class high"};

// The task letter of a factor, and its word in the file.
char factor_letter(Factor f);
std::string_view factor_word(Factor f);

// X(low level), the mode and X(high level).
struct Points {
  double low = 0, mode = 0, high = 0;
  bool operator==(const Points&) const = default;
};

// One deposit size class of a tonnage: its limits (the points are tons per square mile of
// a deposit of the class, multiplied by the geometric mean of the limits when entered).
struct SizeClass {
  int number = 0;  // 1 to kMaxClasses
  double lower = 0, upper = 0;
  Points points;
  int line = 0;  // line of the file where its row starts
  bool operator==(const SizeClass&) const = default;
};

// One assessor's judgement of one factor of a region.
struct Judgement {
  std::string assessor;  // "" when the file names none
  double weight = 1;     // as written: greater than 0, not normalised
  double low_level = 5, high_level = 95;
  Points points;                   // of a factor without size classes
  std::vector<SizeClass> classes;  // a tonnage by size classes, in order of number; or none
  int line = 0;                    // line of its (first) row
  bool operator==(const Judgement&) const = default;
};

struct Region {
  std::string name;  // as typed, cut to 20 bytes, without trailing blanks
  // A, F, T, G, P in that order: the judgements of each in the order of their first rows;
  // empty when the factor is not judged.
  std::array<std::vector<Judgement>, kFactors> factors;
  int line = 0;  // line of its first row
  bool operator==(const Region&) const = default;
};

struct Assessment {
  std::vector<Region> regions;  // in the order of their first rows
  bool operator==(const Assessment&) const = default;
};

// A malformed file: the line, the column (the 1-based number of the field, 0 when the fault
// is not in one field) and the column's name where it is known, and what is wrong.
class JudgementsError : public std::runtime_error {
 public:
  JudgementsError(int line, int column, const std::string& name, const std::string& what);
  int line() const noexcept { return line_; }
  int column() const noexcept { return column_; }
  const std::string& column_name() const noexcept { return name_; }

 private:
  int line_, column_;
  std::string name_;
};

// The assessment of the file's text. Throws JudgementsError.
Assessment read_judgements(std::string_view text);

// Whether a and b hold the same judgements, whatever lines they came from: what a file
// written from a reads back as.
bool same_judgements(const Assessment& a, const Assessment& b);

// The weights of the judgements of one factor, over their sum.
std::vector<double> normalised_weights(const std::vector<Judgement>& judgements);

}  // namespace endow::assessment
