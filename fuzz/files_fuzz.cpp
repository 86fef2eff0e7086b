// One fuzz input is the whole console input of a session run in-process with the simulation
// and both files of results, --csv and --html. Whatever was typed, the files hold valid
// UTF-8, the CSV is a table of one width, every SVG file is well-formed XML (only XML
// characters, every element closed in order, text without a bare < or &), and every keyed
// number of the page is the value of its CSV row. Sanitizer reports, crashes and hangs are
// failures too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"
#include "results/markup.h"
#include "support/csv_records.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "endow_files_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A well-formedness check of the SVG the program writes: the XML declaration, then
// elements properly nested, attribute values quoted without < or a bare &, text without a
// bare < or &.
bool well_formed(std::string_view s) {
  if (!endow::results::is_utf8(s, true)) return false;
  std::vector<std::string> open;
  const auto entity_ok = [&](std::size_t i) {
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 8) return false;
    const std::string_view e = s.substr(i + 1, semi - i - 1);
    return e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "#39" || e == "apos";
  };
  std::size_t i = 0;
  if (s.starts_with("<?xml")) i = s.find("?>") + 2;
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!entity_ok(i)) return false;
      ++i;
    } else if (s[i] != '<') {
      ++i;
    } else if (s.substr(i, 2) == "</") {
      const std::size_t end = s.find('>', i);
      if (end == std::string_view::npos || open.empty()) return false;
      if (s.substr(i + 2, end - i - 2) != open.back()) return false;
      open.pop_back();
      i = end + 1;
    } else {
      std::size_t k = i + 1;
      while (k < s.size() && s[k] != ' ' && s[k] != '>' && s[k] != '/') ++k;
      const std::string name(s.substr(i + 1, k - i - 1));
      if (name.empty()) return false;
      bool closed = false;
      while (k < s.size() && s[k] != '>') {
        if (s[k] == '"') {
          const std::size_t q = s.find('"', k + 1);
          if (q == std::string_view::npos) return false;
          for (std::size_t c = k + 1; c < q; ++c) {
            if (s[c] == '<' || (s[c] == '&' && !entity_ok(c))) return false;
          }
          k = q + 1;
        } else {
          closed = s[k] == '/';
          ++k;
        }
      }
      if (k >= s.size()) return false;
      if (!closed) open.push_back(name);
      i = k + 1;
    }
  }
  return open.empty();
}

// RFC 4180 records.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  bool whole = true;
  auto rows = endow::testing::csv_records(text, whole);
  if (!whole) fail("the CSV does not end with a whole record");
  return rows;
}

// The attribute values of an element's text: data-value="V" data-key="K" pairs.
std::vector<std::pair<std::string, std::string>> keyed(const std::string& page) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string v = "data-value=\"", k = "\" data-key=\"";
  for (std::size_t at = page.find(v); at != std::string::npos; at = page.find(v, at + 1)) {
    const std::size_t end = page.find('"', at + v.size());
    if (page.compare(end, k.size(), k) != 0) continue;
    const std::size_t kend = page.find('"', end + k.size());
    out.emplace_back(page.substr(end + k.size(), kend - end - k.size()),
                     page.substr(at + v.size(), end - at - v.size()));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = fs::temp_directory_path() / ("endow_files_fuzz_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // No total under dependence: each region's grid takes a million trials whatever the
  // trials of the session, too slow for an input of many regions under the sanitizers.
  const std::vector<std::string> options{"--simulate=1000", "--threads=1", "--sensitivity",
                                         "--csv=" + (dir / "r.csv").string(),
                                         "--html=" + (dir / "p.html").string()};
  const std::vector<std::string_view> args(options.begin(), options.end());
  std::istringstream in{std::string(reinterpret_cast<const char*>(data), size)};
  std::ostringstream out, err;
  const int status = endow::main_program(args, endow::Settings{}, in, out, err);
  if (status != 0 && status != 1) fail("exit status " + std::to_string(status) + ": " + err.str());

  const std::string csv = read_file(dir / "r.csv");
  if (!endow::results::is_utf8(csv)) fail("the CSV is not UTF-8");
  std::map<std::string, std::string> by_key;
  const auto rows = parse_csv(csv);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.size() != rows[0].size()) fail("a CSV row of another width");
    std::string key = row[0];
    for (std::size_t c = 2; c <= 7; ++c) key += "|" + row[c];
    by_key[key] = row[9].empty() ? row[10] : row[9];
  }
  const std::string page = read_file(dir / "p.html");
  if (!endow::results::is_utf8(page, true)) fail("the page is not UTF-8 of XML characters");
  for (const auto& [key, value] : keyed(page)) {
    const auto it = by_key.find(key);
    if (it == by_key.end() || it->second != value) fail("the page's " + key + " is not its CSV row");
  }
  for (const auto& f : fs::directory_iterator(dir)) {
    if (f.path().extension() == ".svg" && !well_formed(read_file(f.path()))) {
      fail("not well-formed: " + f.path().filename().string());
    }
  }
  fs::remove_all(dir);
  return 0;
}
