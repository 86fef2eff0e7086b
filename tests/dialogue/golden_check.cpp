// Runs one golden transcript through the in-process program: the .in file is the console
// input, the .out file the exact bytes expected on the console, and the exit status is
// given on the command line. On a mismatch the actual output is written next to the
// build's test files for inspection and the first difference is reported.
//
// Usage: golden_check IN OUT STATUS ACTUAL [PROGRAM ARGUMENTS...]
// The program arguments are those of the endow command line (for example --echo).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"

namespace {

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
  const std::vector<std::string_view> args(argv + 5, argv + argc);

  std::istringstream in(input);
  std::ostringstream out;
  // The built-in settings, whatever the environment holds.
  const int status = endow::main_program(args, endow::Settings{}, in, out, std::cerr);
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
