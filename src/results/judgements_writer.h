// The judgements of a session as a judgements file (assessment/judgements.h), so that an
// assessment typed at the console becomes a table to edit and run again with --judgements.
//
// Each region is written from its last report: the factor entries in force at it that no
// earlier region's rows hold, one row per entry or size class, at the levels the entry was
// made at, with the points as they were typed (a size class's entry keeps its points times
// the geometric mean of the class limits; the writer divides it out again). An entry
// made before the first region belongs to the first region reported with it. A region
// never reported, one before the first task R, and one whose name is blank have no rows.
// Regions go out in the order of their numbers, factors A F T G P, classes in order. The
// file is written at the end of the run (an input error or a signal included), under the
// rules of output_file.h.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "assessment/write_judgements.h"
#include "results/output_file.h"
#include "results/records.h"

namespace endow::results {

// The point typed for a size class whose limits have the geometric mean g, from the point y
// its entry kept (the typed point times g): a finite x whose product x * g is y to the bit,
// the one nearest y / g, which an entry of the same class then keeps as y again. A zero
// g keeps the sign of y; an infinite g gives +-1 (0 for a NaN y).
double typed_point(double y, double g);

// The factor entries in force at a region's last report.
struct RegionEntries {
  RegionId region;
  std::vector<Factor> entries;
};

// The rows of the file from the regions' last reports, in the order of region numbers.
std::vector<assessment::JudgementRow> session_judgements(std::span<const RegionEntries> regions);

class JudgementsWriter : public Sink {
 public:
  // Creates the temporary file; throws FileError when the file cannot be created.
  explicit JudgementsWriter(std::string path);

  void report(const Report& r) override;
  void finish() override;

 private:
  OutputFile file_;
  std::map<int, RegionEntries> last_;  // by region number
};

}  // namespace endow::results
