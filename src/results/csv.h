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
#include <vector>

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
  void lend(const Helpers& helpers) override { helpers_ = helpers; }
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
  // Rows as text, appended to `text`; the cell of the region name last written is kept
  // with the name it was made from (the rows of a record are of one region).
  struct Rows {
    std::string text;
    std::optional<std::string> name_cell;
    std::string name_raw;
    // A row of a number (value) or of a text (cell).
    void put(const Key& key, const std::string& region_name, std::string_view unit,
             std::optional<double> value, std::string_view cell = {});
    void put(const Row& key, const std::string& region_name, std::string_view unit,
             std::optional<double> value, std::string_view cell = {});
  };
  // The rows of a report; they depend on the report alone.
  static void report_rows(const Report& r, Rows& rows);
  // The rows of the reports held, rendered on the lent threads, then written in order.
  void render_pending();
  static constexpr std::size_t kChunk = std::size_t{1} << 18;
  void flush(bool all = false);

  OutputFile file_;
  Rows rows_;  // what the file does not hold yet
  Helpers helpers_;
  // With lent threads, the reports are rendered in batches, a report a thread: those held
  // until their batch is full or another record comes.
  std::vector<Report> pending_;
};

}  // namespace endow::results
