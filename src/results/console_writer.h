// The console as a writer of results: every record of a factor entry, a task %, a report and
// the totals is printed from its record, in the fixed layouts of the dialogue. The dialogue
// prints its prompts and messages itself; the numbers it reports reach the console only
// through here, as they reach the CSV table and the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "results/records.h"

namespace endow::results {

// A name as an A field of `width` columns shows it: blank-padded, or cut to `width` bytes
// where a UTF-8 character begins, so that no character is shown in part.
std::string name_field(std::string_view name, std::size_t width);

class ConsoleWriter : public Sink {
 public:
  explicit ConsoleWriter(Console& con) : con_(con) {}

  void assessor(const AssessorEntry& a) override;
  void factor(const Factor& f) override;
  void levels(const PercentLevels& l) override;
  void report(const Report& r) override;
  void total(const Total& t) override;
  void unmatched_pairs(const UnmatchedPairs& u) override;

 private:
  void pool(const Factor& f);
  void shares(const Shares& v);
  void dependence(const Dependence& d, const Levels& levels);
  void simulated_head(const Layout& rule, std::initializer_list<Value> values,
                      std::uint64_t trials);
  void pearson_check(const PearsonCheck& check);
  void report_rows(const Levels& x, const Levels& levels, const Levels& unconditional);
  void totals_rows(const Levels& x, const Levels& levels);

  Console& con_;
};

}  // namespace endow::results
