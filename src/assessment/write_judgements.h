// Writing a judgements file (the schema of judgements.h): the head row, then one row per
// judgement or size class, LF line ends, numbers in the shortest form that reads back to
// the same double, fields quoted as RFC 4180 asks where the reader would not take them as
// they are. A file written from the rows of an assessment reads back as that assessment.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "assessment/judgements.h"

namespace endow::assessment {

// One row of the file. The numbers are finite (others would not read back).
struct JudgementRow {
  std::string region;
  Factor factor = Factor::kArea;
  std::string assessor;  // empty: not named
  double weight = 1;
  double low_level = 5, high_level = 95;
  Points points;
  int size_class = 0;  // 0: not a size class, and no limits written
  double class_low = 0, class_high = 0;
  bool operator==(const JudgementRow&) const = default;
};

// The rows of an assessment in its order: regions, factors A F T G P, judgements, a
// tonnage's size classes.
std::vector<JudgementRow> judgement_rows(const Assessment& a);

std::string write_judgements(std::span<const JudgementRow> rows);
void write_judgements(std::ostream& out, std::span<const JudgementRow> rows);

}  // namespace endow::assessment
