// Command-line conventions around the interactive program: --help, --version, --echo.
// Without options the program is exactly the interactive dialogue.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "dialogue/run.h"

namespace endow {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Settings settings;
  std::string error;  // one-line usage error when action is Error
};

// Parses the arguments after the program name. The settings start from `base` (the
// environment's), and options change them.
CommandLine parse_command_line(std::span<const std::string_view> args, const Settings& base);

// The whole program as main() runs it: parses the arguments, then prints help or version
// text (exit 0), a usage error to err (exit 2), or runs the session (exit 0 or 1).
int main_program(std::span<const std::string_view> args, const Settings& base, std::istream& in,
                 std::ostream& out, std::ostream& err);

}  // namespace endow
