// One fuzz input is the whole console input of a session, run in-process with the built-in
// settings, once as from a file and once as typed at a terminal. Every input must end the
// run (end of input always does), with exit status 0 or 1, and the console must show how it
// ended: "Stop - Program terminated." as its last line exactly when the status is 0, an
// error report line otherwise. Sanitizer reports, crashes and hangs (libFuzzer's -timeout)
// are failures too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue/run.h"

namespace {

[[noreturn]] void fail(const char* what, int status, std::string_view output) {
  const std::size_t tail = output.size() < 200 ? output.size() : 200;
  std::fprintf(stderr, "endow_fuzz: %s (exit status %d); output ends with:\n%.*s\n", what, status,
               static_cast<int>(tail), output.data() + output.size() - tail);
  std::abort();
}

// The last line of the output, CR LF included; empty when the output does not end in CR LF.
std::string_view last_line(std::string_view out) {
  if (!out.ends_with("\r\n")) return {};
  const std::size_t lf = out.rfind('\n', out.size() - 2);
  return out.substr(lf == std::string_view::npos ? 0 : lf + 1);
}

// One session from the input; at a terminal no value that cannot be read ends it, only the
// end of the input or an arithmetic fault.
void check_session(std::string_view input, bool terminal) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  endow::Settings settings;
  settings.terminal = terminal;
  const int status = endow::run(in, out, settings);
  const std::string output = out.str();
  const std::string_view last = last_line(output);

  if (status != 0 && status != 1) fail("exit status neither 0 nor 1", status, output);
  const bool stopped = last == "Stop - Program terminated.\r\n";
  if (stopped != (status == 0)) fail("stop line and exit status disagree", status, output);
  if (status == 1 && !(last.starts_with("ERROR : ") && last.ends_with(" - PROGRAM TERMINATED\r\n"))) {
    fail("exit status 1 without an error report as the last line", status, output);
  }
  if (terminal && status == 1 && last != "ERROR : END OF INPUT - PROGRAM TERMINATED\r\n" &&
      last != "ERROR : SQUARE ROOT OF A NEGATIVE CLASS-LIMIT PRODUCT - PROGRAM TERMINATED\r\n") {
    fail("at a terminal a read fault ended the run", status, output);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_session(input, false);
  check_session(input, true);
  return 0;
}
