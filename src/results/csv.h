// The results as one tidy CSV table (RFC 4180, a head row, UTF-8, LF line ends): one row per
// number or text, with its key (results/key.h: the region, number and name as entered, the
// report, the factor entry, the table, the item of the table it belongs to, the quantity,
// the level where there is one), its unit, and its value: a number in the value column, in
// full precision (the shortest digits that read back to the same double; NaN, Inf and -Inf
// for values that are not finite), or a text in the text column. Levels are the decimal
// levels the user reads (0.05, 0.1, ...). The rows go out as the session makes them, to a
// temporary file beside the one named, which finish() renames over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "results/key.h"
#include "results/output_file.h"
#include "results/records.h"

namespace endow::results {

// The shortest decimal text of a double that reads back to it; and the same appended.
std::string number_text(double v);
void append_number_text(std::string& out, double v);

class CsvWriter : public Sink {
 public:
  static constexpr std::string_view kHead =
      "region,region_name,report,entry,table,item,quantity,level,unit,value,text";

  // Creates the temporary file and writes the head row and the run record; throws
  // FileError when the file cannot be created.
  CsvWriter(std::string path, const Run& run);

  void factor(const Factor& f) override;
  void levels(const PercentLevels& l) override;
  void report(const Report& r) override;
  void total(const Total& t) override;
  void unmatched_pairs(const UnmatchedPairs& u) override;
  void interrupted(std::string_view signal) override;
  void finish() override;

 private:
  // A key whose texts are the caller's, for the rows written many at a time.
  struct Row {
    std::optional<int> region;
    int report = 0, entry = 0;
    Table table = Table::run;
    std::string_view item, quantity;
    std::optional<double> level;
  };
  void put(const Key& key, const std::string& region_name, std::string_view unit,
           std::optional<double> value, std::string_view text = {});
  void put(const Row& key, const std::string& region_name, std::string_view unit,
           std::optional<double> value, std::string_view text = {});
  static constexpr std::size_t kChunk = std::size_t{1} << 18;
  void flush(bool all = false);

  OutputFile file_;
  std::string buffer_;
  // The cell of the region name last written, and the name it was made from.
  std::optional<std::string> name_cell_;
  std::string name_raw_;
};

}  // namespace endow::results
