#include "dialogue/run.h"

#include <unistd.h>

#include <cstdlib>
#include <istream>
#include <ostream>

#include "console/console.h"
#include "dialogue/program.h"
#include "results/records.h"

namespace endow {

Settings settings_from_environment() {
  Settings s;
  // An unset or empty variable keeps the built-in code; otherwise its first three
  // characters, padded with blanks, are the code.
  const char* code = std::getenv("ENDOW_ACCESS_CODE");
  if (code != nullptr && code[0] != '\0') {
    std::string c(code);
    c.resize(3, ' ');
    s.access_code = c;
  }
  s.progress = isatty(STDERR_FILENO) == 1;
  return s;
}

int run(std::istream& in, std::ostream& out, const Settings& settings, std::ostream* save,
        std::span<results::Sink* const> sinks, std::ostream* err) {
  Console con(in, out,
              ConsoleOptions{.echo = settings.echo && !settings.terminal,
                             .retry = settings.terminal,
                             .save = save});
  int status = 1;
  try {
    Program program(con, settings, std::vector<results::Sink*>(sinks.begin(), sinks.end()), err);
    status = program.run();
  } catch (const ConsoleError& e) {
    con.report_error(e.what());
  }
  // The files of results are complete at the end of the run, an input error included.
  for (results::Sink* sink : sinks) sink->finish();
  return status;
}

}  // namespace endow
