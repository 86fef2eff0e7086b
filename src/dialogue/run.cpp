#include "dialogue/run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "console/console.h"
#include "dialogue/interrupt.h"
#include "dialogue/program.h"
#include "results/output_file.h"
#include "results/records.h"
#include "simulation/simend.h"

namespace endow {

namespace {

// The save stream of the console over the file of --save: a write that fails fails the
// stream, and the file keeps the message.
class SaveBuf : public std::streambuf {
 public:
  explicit SaveBuf(results::OutputFile* file) : file_(file) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    try {
      file_->write(std::string_view(s, static_cast<std::size_t>(n)));
      return n;
    } catch (const results::OutputError&) {
      return 0;
    }
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  results::OutputFile* file_;
};

// A message as one line: a control character (from a file name) shows as "?".
std::string one_line(std::string text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return text;
}

int stop_signal(const Settings& settings) {
  return settings.stop != nullptr ? settings.stop->load(std::memory_order_relaxed) : 0;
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
  s.progress = isatty(STDERR_FILENO) == 1;
  return s;
}

int run(std::istream& in, std::ostream& out, const Settings& settings, results::OutputFile* save,
        std::span<results::Sink* const> sinks, std::ostream* err) {
  SaveBuf save_buf(save);
  std::ostream save_stream(&save_buf);
  Console con(in, out,
              ConsoleOptions{.echo = settings.echo && !settings.terminal,
                             .retry = settings.terminal,
                             .save = save != nullptr ? &save_stream : nullptr,
                             .stop = settings.stop});
  int status = 1;
  int signal = 0;       // the signal that ended the run
  std::string failure;  // the output that failed, and why
  // A failure while the run was being stopped (a pipe closed, a terminal gone) belongs to
  // the stop.
  const auto failed = [&](std::string what, int error) {
    if (stop_signal(settings) != 0 || error == EPIPE) {
      signal = stop_signal(settings) != 0 ? stop_signal(settings) : SIGPIPE;
    } else {
      failure = std::move(what);
    }
  };
  const auto console_failed = [&](const OutputFailure& e) {
    if (e.stream() == OutputFailure::Stream::Save) {
      failed(save->failure(), 0);
    } else {
      failed("cannot write the standard output" +
                 (e.error() != 0 ? ": " + std::string(std::strerror(e.error())) : std::string()),
             e.error());
    }
  };
  // The crew outlives the dialogue, so that the writers of files finish on it too; they
  // give it back when the run ends, whatever way it ends.
  LazyCrew crew(thread_count(settings.threads));
  struct TakeBack {
    std::span<results::Sink* const> sinks;
    ~TakeBack() {
      for (results::Sink* sink : sinks) sink->lend({});
    }
  } take_back{sinks};
  try {
    try {
      Program program(con, settings, crew, std::vector<results::Sink*>(sinks.begin(), sinks.end()), err);
      status = program.run();
    } catch (const ConsoleError& e) {
      con.report_error(e.what());
    }
  } catch (const Interrupted& e) {
    signal = e.signal();
  } catch (const SimulationStopped&) {
    signal = stop_signal(settings);
  } catch (const OutputFailure& e) {
    console_failed(e);
  } catch (const results::OutputError& e) {
    failed(e.what(), 0);
  }

  if (signal != 0) {
    status = kInterrupted + signal;
    try {
      con.flush();
    } catch (const OutputFailure&) {
      // The console that went (a terminal hung up, a pipe closed) is what ended the run.
    }
    for (results::Sink* sink : sinks) sink->interrupted(signal_name(signal));
  }
  // The files of results are complete at the end of the run, an input error or an
  // interruption included; after a failure none is committed.
  if (failure.empty()) {
    try {
      if (save != nullptr) save->commit();
      for (results::Sink* sink : sinks) sink->finish();
    } catch (const results::OutputError& e) {
      failure = e.what();
    } catch (const results::FileError& e) {
      failure = e.what();  // a chart of the page
    }
  }
  if (!failure.empty()) {
    if (save != nullptr) save->abort();
    if (err != nullptr) *err << "endow: " << one_line(failure) << '\n' << std::flush;
    return kOutputFailure;
  }
  if (signal != 0 && signal != SIGPIPE && err != nullptr) {
    *err << "endow: interrupted by " << signal_name(signal) << '\n' << std::flush;
  }
  return status;
}

}  // namespace endow
