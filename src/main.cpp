// Console entry point: the program itself lives in endow::main_program.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "dialogue/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  endow::Settings settings = endow::settings_from_environment();
  settings.terminal = isatty(STDIN_FILENO) == 1;
  return endow::main_program(args, settings, std::cin, std::cout, std::cerr);
}
