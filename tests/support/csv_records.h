// RFC 4180 records of a text with LF line ends, for the tests and the fuzz targets that read
// the CSV the program wrote: fields separated by commas, a field quoted with double quotes
// where a doubled quote stands for one.
#pragma once

#include <string>
#include <vector>

namespace endow::testing {

// `whole` is false when the text does not end with a whole record (a quote left open, or
// a last line without its line end).
inline std::vector<std::vector<std::string>> csv_records(const std::string& text, bool& whole) {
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
  whole = !quoted && field.empty() && row.empty();
  return rows;
}

}  // namespace endow::testing
