// Runs one golden transcript through the in-process program: the .in file is the console
// input, the .out file the exact bytes expected on the console, and the exit status is
// given on the command line. On a mismatch the actual output is written next to the
// build's test files for inspection and the first difference is reported.
//
// Usage: golden_check IN OUT STATUS ACTUAL [--pooled=TASK:NAME=WEIGHT,...]... [PROGRAM ARGUMENTS...]
// The program arguments are those of the endow command line (for example --echo). Each
// --pooled option, which the driver takes for itself, names a factor task that several
// assessors judge (Settings::pooled): its number among the session's factor tasks, and its
// assessors with their weights in the order their lines follow the task.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"

namespace {

// TASK:NAME=WEIGHT,NAME=WEIGHT,...; false when it is not of that form.
bool pooled_entry(std::string_view text, endow::Settings::PooledEntry& entry) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  entry.task = std::stoi(std::string(text.substr(0, colon)));
  std::string_view rest = text.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t comma = std::min(rest.find(','), rest.size());
    const std::string_view one = rest.substr(0, comma);
    const std::size_t eq = one.rfind('=');
    if (eq == std::string_view::npos) return false;
    entry.assessors.emplace_back(one.substr(0, eq));
    entry.weights.push_back(std::stod(std::string(one.substr(eq + 1))));
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  return !entry.assessors.empty();
}

bool slurp(const char* path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: golden_check IN OUT STATUS ACTUAL [PROGRAM ARGUMENTS...]\n";
    return 2;
  }
  std::string input, expected;
  if (!slurp(argv[1], input) || !slurp(argv[2], expected)) {
    std::cerr << "cannot read " << argv[1] << " or " << argv[2] << "\n";
    return 2;
  }
  const int want_status = std::stoi(argv[3]);
  // The built-in settings, whatever the environment holds, and the pooled tasks.
  endow::Settings settings;
  std::vector<std::string_view> args;
  for (int i = 5; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--pooled=")) {
      args.push_back(arg);
      continue;
    }
    endow::Settings::PooledEntry entry;
    if (!pooled_entry(arg.substr(9), entry)) {
      std::cerr << "cannot read " << arg << "\n";
      return 2;
    }
    settings.pooled.push_back(entry);
  }

  std::istringstream in(input);
  std::ostringstream out;
  const int status = endow::main_program(args, settings, in, out, std::cerr);
  const std::string actual = out.str();

  bool ok = true;
  if (status != want_status) {
    std::cerr << "exit status " << status << ", expected " << want_status << "\n";
    ok = false;
  }
  if (actual != expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    std::size_t line = 1, col = 1;
    for (std::size_t j = 0; j < i; ++j) {
      if (expected[j] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::cerr << "output differs at byte " << i << " (line " << line << ", column " << col
              << "); actual output written to " << argv[4] << "\n";
    std::ofstream(argv[4], std::ios::binary) << actual;
    ok = false;
  }
  return ok ? 0 : 1;
}
