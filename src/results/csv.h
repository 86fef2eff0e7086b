// The results as one tidy CSV table (RFC 4180, a head row, UTF-8, LF line ends): one row per
// number, with its region (number and name as entered), its table, the item of the table it
// belongs to, the quantity, the level where there is one, and the value. Numbers are written
// in full precision, the shortest digits that read back to the same double (NaN, Inf and
// -Inf for values that are not finite). The rows go out as the session makes them, to a
// temporary file beside the one named, which finish() renames over it.
#pragma once

#include <string>
#include <string_view>

#include "results/output_file.h"
#include "results/records.h"

namespace endow::results {

// The shortest decimal text of a double that reads back to it.
std::string number_text(double v);

class CsvWriter : public Sink {
 public:
  static constexpr std::string_view kHead = "region,region_name,table,item,quantity,level,value";

  // Creates the temporary file and writes the head row and the run record; throws
  // FileError when the file cannot be created.
  CsvWriter(std::string path, const Run& run);

  void factor(const Factor& f) override;
  void levels(const PercentLevels& l) override;
  void report(const Report& r) override;
  void total(const Total& t) override;
  void interrupted(std::string_view signal) override;
  void finish() override;

 private:
  struct Row;
  void put(const Row& row);
  void simulated_rows(const RegionId* id, const std::string& table, const std::string& item,
                      const Simulated& s, const Levels& levels);
  void check_rows(const RegionId* id, const std::string& item, const PearsonCheck& c);
  void flush();

  OutputFile file_;
  std::string buffer_;
};

}  // namespace endow::results
