// The CSV file of the results as the tests read it: RFC 4180 records, the columns by name,
// and each row's key as the page's data-key attributes write it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace endow::testing {

// The columns of the CSV, in their order.
enum Column {
  kRegion, kRegionName, kReport, kEntry, kTable, kItem, kQuantity, kLevel, kUnit, kValue, kText,
  kColumns
};

// RFC 4180 records of a text with LF line ends.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last line has no line end";
  return rows;
}

// The key of a row: region, report, entry, table, item, quantity and level, joined by "|".
inline std::string key_of(const std::vector<std::string>& row) {
  std::string k = row[kRegion];
  for (const Column c : {kReport, kEntry, kTable, kItem, kQuantity, kLevel}) k += "|" + row[c];
  return k;
}

}  // namespace endow::testing
