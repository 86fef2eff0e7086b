// The command line around the interactive program: --help, --version, --echo, --save and
// the options of the simulation check. Without options the program is exactly the
// interactive dialogue.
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
  std::string save;   // --save: the file every accepted line is also written to (empty: none)
  std::string pairs;  // --correlation-pairs: the pairs file, read before the session (empty: none)
  std::string csv;    // --csv: the CSV file of the results (empty: none)
  std::string html;   // --html: the report page (empty: none)
  // --judgements: the judgements file the session runs from instead of the standard input
  // (empty: none); --write-judgements: the file the session's judgements are written to.
  std::string judgements;
  std::string write_judgements;
};

// Parses the arguments after the program name. The settings start from `base` (the
// environment's), and options change them; `threads_environment` is the value of
// ENDOW_THREADS (empty when unset), the default of --threads.
CommandLine parse_command_line(std::span<const std::string_view> args, const Settings& base,
                               std::string_view threads_environment = {});

// The whole program as main() runs it: parses the arguments, then prints help or version
// text (exit 0), a usage error to err (exit 2), or runs the session (see run()). It reads
// ENDOW_THREADS, checks the files of the run together (run_files.h) and creates them
// before the session reads anything. With --judgements the file is read and checked
// first, and the session is the lines judged_session() types for it.
int main_program(std::span<const std::string_view> args, const Settings& base, std::istream& in,
                 std::ostream& out, std::ostream& err);

}  // namespace endow
