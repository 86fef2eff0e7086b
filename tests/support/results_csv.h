// The CSV file of the results as the tests read it: RFC 4180 records, the columns by name,
// and each row's key as the page's data-key attributes write it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/csv_records.h"

namespace endow::testing {

// The columns of the CSV, in their order.
enum Column {
  kRegion, kRegionName, kReport, kEntry, kTable, kItem, kQuantity, kLevel, kUnit, kValue, kText,
  kColumns
};

// RFC 4180 records of a text with LF line ends.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  bool whole = true;
  auto rows = csv_records(text, whole);
  EXPECT_TRUE(whole) << "the last line has no line end";
  return rows;
}

// The key of a row: region, report, entry, table, item, quantity and level, joined by "|".
inline std::string key_of(const std::vector<std::string>& row) {
  std::string k = row[kRegion];
  for (const Column c : {kReport, kEntry, kTable, kItem, kQuantity, kLevel}) k += "|" + row[c];
  return k;
}

}  // namespace endow::testing
