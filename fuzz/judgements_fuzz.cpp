// libFuzzer target: arbitrary bytes as a judgements file. The reader either gives an
// assessment that keeps its promises, which written out reads back as the same assessment,
// or refuses the file with a line within it, a column within its widest row and a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assessment/judgements.h"
#include "assessment/write_judgements.h"

namespace {

using namespace endow::assessment;

bool keeps_promises(const Assessment& a, int lines) {
  for (const Region& r : a.regions) {
    if (r.name.empty() || r.name.size() > kNameWidth || r.name.back() == ' ') return false;
    if (r.line < 1 || r.line > lines) return false;
    for (const auto& list : r.factors) {
      for (const Judgement& j : list) {
        if (!(j.weight > 0.0) || !(j.low_level > 0.0 && j.low_level < 50.0) ||
            !(j.high_level > 50.0 && j.high_level < 100.0) || j.line < r.line || j.line > lines) {
          return false;
        }
        for (std::size_t n = 0; n < j.classes.size(); ++n) {
          if (j.classes[n].number != static_cast<int>(n) + 1) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  Assessment a;
  try {
    a = read_judgements(text);
  } catch (const JudgementsError& e) {
    const bool placed = e.line() >= 1 && e.line() <= lines && e.column() >= 0 &&
                        static_cast<std::size_t>(e.column()) <= size + 1;
    if (!placed || std::string_view(e.what()).size() < 8) std::abort();
    return 0;
  }
  if (!keeps_promises(a, lines)) std::abort();
  // The round trip: written and read again, the same judgements (on other lines).
  const std::string written = write_judgements(judgement_rows(a));
  try {
    if (!same_judgements(read_judgements(written), a)) std::abort();
  } catch (const JudgementsError&) {
    std::abort();
  }
  return 0;
}
