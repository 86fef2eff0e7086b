#include "dialogue/run.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "console/console.h"
#include "dialogue/program.h"

namespace endow {

namespace {

int run_session(std::istream& in, std::ostream& out, std::ostream* err, const Settings& settings) {
  Console con(in, out, settings.echo);
  try {
    Program program(con, settings, err);
    return program.run();
  } catch (const ConsoleError& e) {
    con.report_error(e.what());
    return 1;
  }
}

}  // namespace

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
  // ENDOW_THREADS: a whole number from 1 to 1024; anything else keeps the default.
  const char* threads = std::getenv("ENDOW_THREADS");
  if (threads != nullptr) {
    std::uint32_t n = 0;
    const char* end = threads + std::strlen(threads);
    const auto [ptr, ec] = std::from_chars(threads, end, n);
    if (ec == std::errc{} && ptr == end && n >= 1 &&
        n <= Settings::kMaxThreads) {
      s.threads = n;
    }
  }
  s.progress = isatty(STDERR_FILENO) == 1;
  return s;
}

int run(std::istream& in, std::ostream& out, const Settings& settings) {
  return run_session(in, out, nullptr, settings);
}

int run(std::istream& in, std::ostream& out, std::ostream& err, const Settings& settings) {
  return run_session(in, out, &err, settings);
}

}  // namespace endow
