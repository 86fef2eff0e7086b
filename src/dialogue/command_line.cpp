#include "dialogue/command_line.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>

#include "dialogue/version.h"

namespace endow {

namespace {

constexpr std::string_view kHelp =
    "Usage: endow [--echo] [--simulate[=N]] [--seed=S] [--threads=N]\n"
    "       endow --help | --version\n"
    "\n"
    "Interactive estimate of the uranium endowment of geological regions. For each region\n"
    "the five factors (area A, fraction mineralized F, tons of ore per square mile T,\n"
    "grade G, probability of occurrence P) are entered as three points: the value at the\n"
    "lower percent level, the most likely value and the value at the upper percent level.\n"
    "Task U reports the moments of the endowment and 19 Pearson percentiles; task S\n"
    "stops and, after two or more regions (task R), prints their total. An empty line at\n"
    "the task prompt lists the tasks.\n"
    "\n"
    "Options:\n"
    "  --echo     write every line read back to the console, so that a session fed from\n"
    "             a file or a pipe (endow --echo < session.txt) shows what a person at a\n"
    "             terminal would have seen\n"
    "  --simulate[=N]\n"
    "             follow every endowment report, and the totals, by the same percentiles\n"
    "             estimated from N simulated trials of the same model (N from 1000 to\n"
    "             100000000, default 1000000)\n"
    "  --seed=S   seed of the simulated trials, a whole number from 0 to\n"
    "             18446744073709551615 (default 1); the same seed and N give the same\n"
    "             tables\n"
    "  --threads=N  threads of the simulation, 1 to 1024 (default: the machine's\n"
    "             hardware threads, or ENDOW_THREADS); the tables do not depend on it\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Setting:\n"
    "  ENDOW_ACCESS_CODE  access code of the truncation switch task (* followed by the\n"
    "                     code); its first three characters count, and when it is unset\n"
    "                     or empty the built-in code applies\n"
    "  ENDOW_THREADS      default of --threads\n"
    "\n"
    "Exit status:\n"
    "  0  the session ended with task S\n"
    "  1  an input error (not a number, end of input, a line too long) or a negative\n"
    "     product of size-class limits\n"
    "  2  a command-line usage error\n";

// A whole number in decimal digits only, within [lo, hi].
bool parse_count(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args, const Settings& base) {
  CommandLine cl;
  cl.settings = base;
  for (const std::string_view arg : args) {
    if (arg == "--help") {
      cl.action = CommandLine::Action::Help;
      return cl;
    }
    if (arg == "--version") {
      cl.action = CommandLine::Action::Version;
      return cl;
    }
    if (arg == "--echo") {
      cl.settings.echo = true;
      continue;
    }
    if (arg == "--simulate") {
      cl.settings.trials = Settings::kDefaultTrials;
      continue;
    }
    constexpr std::string_view kSimulate = "--simulate=";
    if (arg.starts_with(kSimulate)) {
      if (parse_count(arg.substr(kSimulate.size()), Settings::kMinTrials, Settings::kMaxTrials,
                      cl.settings.trials)) {
        continue;
      }
      cl.action = CommandLine::Action::Error;
      cl.error = "endow: the number of trials in '" + std::string(arg) +
                 "' must be a whole number from 1000 to 100000000 (try 'endow --help')";
      return cl;
    }
    constexpr std::string_view kSeed = "--seed=";
    if (arg.starts_with(kSeed)) {
      if (parse_count(arg.substr(kSeed.size()), 0, std::numeric_limits<std::uint64_t>::max(),
                      cl.settings.seed)) {
        continue;
      }
      cl.action = CommandLine::Action::Error;
      cl.error = "endow: the seed in '" + std::string(arg) +
                 "' must be a whole number from 0 to 18446744073709551615 (try 'endow --help')";
      return cl;
    }
    constexpr std::string_view kThreads = "--threads=";
    if (arg.starts_with(kThreads)) {
      std::uint64_t n = 0;
      if (parse_count(arg.substr(kThreads.size()), 1, Settings::kMaxThreads, n)) {
        cl.settings.threads = static_cast<std::uint32_t>(n);
        continue;
      }
      cl.action = CommandLine::Action::Error;
      cl.error = "endow: the number of threads in '" + std::string(arg) +
                 "' must be a whole number from 1 to 1024 (try 'endow --help')";
      return cl;
    }
    cl.action = CommandLine::Action::Error;
    cl.error = "endow: unrecognized argument '" + std::string(arg) + "' (try 'endow --help')";
    return cl;
  }
  return cl;
}

int main_program(std::span<const std::string_view> args, const Settings& base, std::istream& in,
                 std::ostream& out, std::ostream& err) {
  const CommandLine cl = parse_command_line(args, base);
  switch (cl.action) {
    case CommandLine::Action::Help:
      out << kHelp << std::flush;
      return 0;
    case CommandLine::Action::Version:
      out << "endow " << kVersion << '\n' << std::flush;
      return 0;
    case CommandLine::Action::Error:
      err << cl.error << '\n' << std::flush;
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  return run(in, out, err, cl.settings);
}

}  // namespace endow
