// libFuzzer target: arbitrary bytes as a pairs file. The reader either gives rows that keep
// its promises (two different non-empty names of at most the 20 characters a region keeps,
// without trailing blanks; a correlation from 0 to 1, never a negative zero; a line within
// the file; one correlation for every pair however often it is listed) or refuses the file
// with a line number and a whole message without control characters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>

#include "correlation/pairs.h"

namespace {

bool bare_name(std::string_view s) {
  return !s.empty() && s.size() <= endow::kNameLength && s.back() != ' ' && s.back() != '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  try {
    std::map<std::pair<std::string_view, std::string_view>, double> pairs;
    for (const endow::PairRow& row : endow::parse_pairs(text)) {
      const bool names_ok = bare_name(row.A) && bare_name(row.B) && row.A != row.B;
      if (!names_ok || !(row.R >= 0.0 && row.R <= 1.0) || std::signbit(row.R) || row.LINE < 1 ||
          row.LINE > lines) {
        std::abort();
      }
      const auto key = row.A < row.B ? std::make_pair(row.A, row.B) : std::make_pair(row.B, row.A);
      const auto [it, fresh] = pairs.emplace(key, row.R);
      if (!fresh && it->second != row.R) std::abort();
    }
  } catch (const endow::PairsError& e) {
    const std::string_view what = e.what();
    if (e.line() < 1 || e.line() > lines || what.size() < 8) std::abort();
    for (const char c : what) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    }
  }
  return 0;
}
