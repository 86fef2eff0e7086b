// libFuzzer target: arbitrary bytes as a pairs file. The reader either gives rows that keep
// its promises (two different non-empty names without trailing blanks, a correlation from 0
// to 1, a line within the file) or refuses the file with a line number and a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "correlation/pairs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  try {
    for (const endow::PairRow& row : endow::parse_pairs(text)) {
      const bool names_ok = !row.A.empty() && !row.B.empty() && row.A != row.B &&
                            row.A.back() != ' ' && row.B.back() != ' ';
      if (!names_ok || !(row.R >= 0.0 && row.R <= 1.0) || row.LINE < 1 || row.LINE > lines) {
        std::abort();
      }
    }
  } catch (const endow::PairsError& e) {
    if (e.line() < 1 || e.line() > lines || std::string_view(e.what()).size() < 8) std::abort();
  }
  return 0;
}
