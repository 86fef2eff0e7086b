// Where a number of the results stands: the region and the report it belongs to, the entry
// of a factor it was entered by, its table, the item of the table, the quantity and the
// level. The CSV writes one row per key; the page marks every number it shows with the key
// of its row, so that a reader (or a test) finds each number's row without searching.
#pragma once

#include <optional>
#include <string>

#include "results/records.h"

namespace endow::results {

struct Key {
  std::optional<int> region;  // 0: before the first region; none: the run and the totals
  int report = 0;             // none: 0
  int entry = 0;              // none: 0
  Table table = Table::run;
  std::string item, quantity;
  std::optional<double> level;
};

// The key as one text, its fields in the order above separated by "|", an absent field
// empty and the level written as the CSV writes it: "1|2||pearson percentiles||tons|0.05".
std::string key_text(const Key& key);
void append_key_text(std::string& out, const Key& key);

}  // namespace endow::results
