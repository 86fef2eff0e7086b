/*
 * Turns the program's arguments into a CommandLine and carries the run out from it.
 * parse_command_line only decides: it opens no file and reports a problem as an Error action with
 * a one-line message. main_program acts on the result: it prints a text or the error, or checks
 * the run's files together, reads the input files into the settings, creates the output files and
 * hands all of them to run(). That order matters, since a mistake in an argument or an input file
 * is then reported before any output file exists. The problems found on the way become exit
 * statuses here, and a session that starts gives the status run() returns.
 */
#include "dialogue/command_line.h"

#include <CLI/CLI.hpp>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <thread>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/edit.h"
#include "assessment/judgements.h"
#include "dialogue/judged_session.h"
#include "dialogue/run_files.h"
#include "dialogue/version.h"
#include "results/csv.h"
#include "results/html.h"
#include "results/judgements_writer.h"
#include "results/output_file.h"
#include "simulation/crew.h"

namespace endow {

namespace {

// Printed as it stands, so the ranges, defaults and exit statuses written in it are plain text. A
// change to the limits in Settings, or to a status returned below, has to be repeated here and in
// the error messages that spell out the same numbers.
constexpr std::string_view kHelp =
    "Usage: endow [--echo] [--save=FILE] [--sensitivity] [--csv=FILE] [--html=FILE]\n"
    "             [--simulate[=N] [--seed=S] [--pearson-check] [--correlation=R[,R...]]\n"
    "              [--correlation-pairs=FILE]] [--threads=N]\n"
    "             [--judgements=FILE] [--write-judgements=FILE]\n"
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
    "At a terminal, a value that cannot be read is reported and typed again; from a file\n"
    "or a pipe it ends the run.\n"
    "\n"
    "Options (a value follows its option after '=' or as the next argument):\n"
    "  --echo     write every line read back to the console, so that a session fed from\n"
    "             a file or a pipe (endow --echo < session.txt) shows what a person at a\n"
    "             terminal would have seen; at a terminal it adds nothing\n"
    "  --save=FILE\n"
    "             also write every line the program accepts to FILE, as typed, so that\n"
    "             endow --echo < FILE replays the session\n"
    "  --simulate[=N]\n"
    "             follow every endowment report, and the totals, by the same percentiles\n"
    "             estimated from N simulated trials of the same model (N from 1000 to\n"
    "             100000000, default 1000000)\n"
    "  --seed=S   seed of the simulated trials, a whole number from 0 to\n"
    "             18446744073709551615 (default 1); the same seed and N give the same\n"
    "             tables; only with --simulate\n"
    "  --pearson-check\n"
    "             after every simulated table, a warning when the Pearson table differs\n"
    "             from it by more than 10 % at some level; only with --simulate\n"
    "  --correlation=R[,R...]\n"
    "             at the stop with two or more regions, one more simulated total for each\n"
    "             R (0 to 1): every pair of regions correlated by R (0: independent,\n"
    "             1: fully dependent); only with --simulate\n"
    "  --correlation-pairs=FILE\n"
    "             one more simulated total with the correlations of the CSV file FILE,\n"
    "             rows region,region,correlation; pairs not listed take the first\n"
    "             --correlation (1 when none is given); only with --simulate\n"
    "  --sensitivity\n"
    "             after every report, the share of the variance of the endowment that\n"
    "             each factor (and the occurrence) explains alone\n"
    "  --csv=FILE  also write every number the session reports to FILE, one tidy CSV\n"
    "             table (region, table, item, quantity, level, value), with a record of\n"
    "             the run\n"
    "  --html=FILE\n"
    "             also write a report page to FILE (self-contained, with charts; the\n"
    "             charts also as SVG files beside it, named after it)\n"
    "  --judgements=FILE\n"
    "             run the session from the judgements file FILE (CSV: region, factor,\n"
    "             assessor, weight, levels, the three points, size classes) instead of\n"
    "             the standard input: each region is entered with the factors it judges\n"
    "             and reported, then the totals; a factor not judged keeps its value\n"
    "  --write-judgements=FILE\n"
    "             also write the judgements of the session to FILE in that form, each\n"
    "             region's entries at its last report\n"
    "  --threads=N\n"
    "             threads of the simulation, from 1 to 1024 (default ENDOW_THREADS, else\n"
    "             the machine's hardware threads); the tables do not depend on it; only\n"
    "             with --simulate\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Setting:\n"
    "  ENDOW_ACCESS_CODE  access code of the truncation switch task (* followed by the\n"
    "                     code); its first three characters count, and when it is unset\n"
    "                     or empty the built-in code applies\n"
    "  ENDOW_THREADS      threads of the simulation when --threads is not given, from 1\n"
    "                     to 1024; unset or empty: the machine's hardware threads; read\n"
    "                     only with --simulate\n"
    "\n"
    "Files: every file of --save, --csv, --html (and the page's charts) and\n"
    "--write-judgements is written under a temporary name in its folder and put in place\n"
    "complete at the end; one that could not be completed is removed and the file it\n"
    "would replace is left as it was. A device or a FIFO is written in place. A symbolic\n"
    "link, a file with other hard links, a read-only file, a file another run is\n"
    "writing, and two of the files (or one and an input) that are the same file are\n"
    "usage errors.\n"
    "\n"
    "Exit status:\n"
    "  0  the session ended with task S\n"
    "  1  the end of the input, an input error read from a file or a pipe (not a number,\n"
    "     a line too long) or a negative product of size-class limits\n"
    "  2  a command-line usage error\n"
    "  3  an output (the console, --save, --csv, --html, a chart or --write-judgements)\n"
    "     could not be written\n"
    "  128+N  the run was ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 141\n"
    "     SIGPIPE or a closed pipe); the files hold what was reported before, their run\n"
    "     record saying so\n";

// Starts with a blank because it is appended directly to the end of a message.
constexpr std::string_view kTryHelp = " (try 'endow --help')";

// A whole number in decimal digits only, within [lo, hi].
bool parse_count(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
  // out is written only on success, so a caller may pass a setting that already holds its default.
  // Leading zeros are accepted: "0001000" reads as 1000.
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::uint64_t v = 0;
  // A value beyond 64 bits, such as 18446744073709551616, comes back as an error code and not as a
  // wrapped number. With lo = 1000, "999" converts but fails the range test.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// An argument as a usage error quotes it: a control character (a line end above all) is
// shown as "?", so that the error stays one line.
std::string shown(std::string_view text) { return printable(text); }

// Takes the command line by value: the caller's copy stays as it was, and the one returned carries
// the settings gathered so far along with the error. The whole message passes through shown(), so
// callers can quote arguments in it as they were typed.
CommandLine usage_error(CommandLine cl, std::string message) {
  cl.action = CommandLine::Action::Error;
  cl.error = "endow: " + shown(message) + std::string(kTryHelp);
  return cl;
}

// An input file of the run, read whole (at most 16 MiB) before the session starts; `what`
// names it in the problem.
bool read_input_file(const std::string& path, const std::string& what, std::string& text,
                     std::string& problem) {
  // 16777216 bytes. A file of exactly this size is accepted, since the test below is for more.
  constexpr std::size_t kLimit = std::size_t{16} << 20;
  // Cleared so that a failed open does not report the reason of some earlier call. If it is still
  // 0 after the failure, the problem is given without a reason.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int error = errno;
    problem = "cannot read " + what + (error != 0 ? ": " + std::string(std::strerror(error)) : "");
    return false;
  }
  text.clear();
  char buf[65536];
  // The last block is usually short: read() then fails although bytes have arrived, and the test
  // of gcount() keeps them. A file of 100000 bytes gives 65536, then 34464 on a failed read, then
  // 0, which ends the loop.
  while (file.read(buf, sizeof buf) || file.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(file.gcount()));
    // Tested after every block, so that an endless input such as a device stops at most one buffer
    // beyond the limit instead of filling the memory.
    if (text.size() > kLimit) {
      problem = what + " is larger than 16 MiB";
      return false;
    }
  }
  // Reaching the end of the file also leaves the stream in a failed state, so only bad() tells a
  // read error from a normal end.
  if (file.bad()) {
    problem = "cannot read " + what;
    return false;
  }
  return true;
}

// The pairs file, read whole and checked before the session starts.
bool read_pairs_file(const std::string& path, PairRows& rows, std::string& problem) {
  const std::string what = "the pairs file '" + path + "'";
  std::string text;
  if (!read_input_file(path, what, text, problem)) return false;
  // A fault in the content becomes a problem text that names the file; rows is assigned only when
  // the whole text has been parsed. Other exceptions are not caught here.
  try {
    rows = parse_pairs(text);
  } catch (const PairsError& e) {
    problem = what + ", " + e.what();
    return false;
  }
  return true;
}

// The judgements file, read whole and checked before the session starts.
bool read_judgements_file(const std::string& path, assessment::Assessment& a,
                          std::string& problem) {
  const std::string what = "the judgements file '" + path + "'";
  std::string text;
  if (!read_input_file(path, what, text, problem)) return false;
  // As for the pairs file: the reader's exception becomes a problem text, and the assessment is
  // assigned only when the whole file has been read.
  try {
    a = assessment::read_judgements(text);
  } catch (const assessment::JudgementsError& e) {
    problem = what + ": " + e.what();
    return false;
  }
  return true;
}

// The run as the results record it: version, start (UTC), the arguments, and the settings
// of the simulation (the threads as they will run).
results::Run run_record(std::span<const std::string_view> args, const Settings& s) {
  results::Run r;
  r.version = std::string(kVersion);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  // The Z is a literal character, true only because the time was broken down by gmtime_r. With a
  // four-digit year the stamp takes 20 characters and its terminator, within the 32 of the buffer.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  r.started = stamp;
  for (const std::string_view a : args) r.options.emplace_back(a);
  r.seed = s.seed;
  r.trials = s.trials;
  r.threads = thread_count(s.threads);
  return r;
}

// Help or version text: a console that cannot take it is an output failure, a closed pipe
// an interruption.
int print(std::ostream& out, std::ostream& err, std::string_view text) {
  // Cleared so that the reason read after a failure belongs to this write.
  errno = 0;
  // The flush makes a full device or a closed pipe show up here, while the exit status can still
  // tell of it; without it the text might still sit in a buffer when success is returned.
  out << text << std::flush;
  if (out) return 0;
  const int error = errno;
  // A closed pipe ends quietly with the status of SIGPIPE, 141 in the help text. This line is
  // reached only when the signal itself has not ended the process.
  if (error == EPIPE) return kInterrupted + SIGPIPE;
  err << "endow: cannot write the standard output"
      << (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()) << '\n'
      << std::flush;
  return kOutputFailure;
}

}  // namespace

// Works in three stages: a look at the raw arguments for what must be settled before the parser,
// the parse by CLI11 into local strings, then the checks option by option. The first problem found
// is returned at once, so a command line with several mistakes reports one of them.
CommandLine parse_command_line(std::span<const std::string_view> args, const Settings& base,
                               std::string_view threads_environment) {
  CommandLine cl;
  cl.settings = base;
  // --help and --version win over every other argument, wherever they stand.
  for (const std::string_view arg : args) {
    // The comparison is with the raw argument, so even "--save --help" shows the help. When both
    // are given the first one wins, and mistakes in the other arguments go unreported.
    if (arg == "--help" || arg == "--version") {
      cl.action = arg == "--help" ? CommandLine::Action::Help : CommandLine::Action::Version;
      return cl;
    }
  }
  // Both helpers refer to cl and do not copy it until they are called, so the error carries the
  // settings as they are at that moment.
  const auto trials_error = [&](std::string_view value) {
    return usage_error(cl, "the number of trials in '--simulate=" + std::string(value) +
                               "' must be a whole number from 1000 to 100000000");
  };
  const auto needs_value = [&](std::string_view option) {
    return usage_error(cl, "the option '" + std::string(option) + "' needs a value");
  };
  // Two spellings the parser below would take for others: an empty number of trials
  // (it reads as --simulate alone) and a value given to --echo.
  for (const std::string_view arg : args) {
    if (arg == "--simulate=") return trials_error("");
    for (const std::string_view flag : {"--echo", "--sensitivity", "--pearson-check"}) {
      // The "=" is part of the prefix, so that the bare flag passes and "--echo=1" is refused.
      if (arg.starts_with(std::string(flag) + "=")) {
        return usage_error(cl, "the option '" + std::string(flag) + "' takes no value: '" +
                                   std::string(arg) + "'");
      }
    }
  }

  CLI::App app{"endow"};
  // CLI11 adds a help flag of its own unless told otherwise. With it removed, "-h" is reported as
  // an unrecognized argument.
  app.set_help_flag();  // the help text is kHelp
  app.allow_extras();   // reported below, the first one by name
  // The parser writes into these variables by reference, so they have to live until parse() has
  // returned.
  bool echo = false, sensitivity = false, pearson_check = false;
  std::string simulate, seed, threads, save, correlation, pairs;
  app.add_flag("--echo", echo);
  app.add_flag("--sensitivity", sensitivity);
  app.add_flag("--pearson-check", pearson_check);
  // Every option takes at most one value: alone it has none, so that "--seed --echo" is
  // the missing seed and the option --echo, not a seed "--echo". The last one given counts.
  const auto option = [&](const char* name, std::string& value) {
    return app.add_option(name, value)
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  // The pointers belong to app and are valid as long as it is. Below, count() tells whether an
  // option was given and an empty string that it came without a value; both are needed to tell a
  // missing value from a missing option.
  const CLI::Option* simulate_option = option("--simulate", simulate);
  const CLI::Option* seed_option = option("--seed", seed);
  const CLI::Option* threads_option = option("--threads", threads);
  const CLI::Option* save_option = option("--save", save);
  const CLI::Option* correlation_option = option("--correlation", correlation);
  const CLI::Option* pairs_option = option("--correlation-pairs", pairs);
  std::string csv, html, judgements, write_judgements;
  const CLI::Option* csv_option = option("--csv", csv);
  const CLI::Option* html_option = option("--html", html);
  const CLI::Option* judgements_option = option("--judgements", judgements);
  const CLI::Option* write_judgements_option = option("--write-judgements", write_judgements);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return usage_error(cl, e.what());
  }
  if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
    return usage_error(cl, "unrecognized argument '" + extras.front() + "'");
  }

  // The flag can only add the echo: one already set in base stays on.
  cl.settings.echo = cl.settings.echo || echo;
  if (simulate_option->count() > 0) {
    // The default is stored first and stands for a bare --simulate; a number given replaces it, so
    // "--simulate=5000" ends with 5000. Without the option, trials keeps the value of base.
    cl.settings.trials = Settings::kDefaultTrials;
    if (!simulate.empty() &&
        !parse_count(simulate, Settings::kMinTrials, Settings::kMaxTrials, cl.settings.trials)) {
      return trials_error(simulate);
    }
  }
  if (seed_option->count() > 0) {
    if (seed.empty()) return needs_value("--seed");
    // The upper limit is the whole range of the type, so only overflow or a character that is no
    // digit can fail here.
    if (!parse_count(seed, 0, std::numeric_limits<std::uint64_t>::max(), cl.settings.seed)) {
      return usage_error(cl, "the seed in '--seed=" + seed +
                                 "' must be a whole number from 0 to 18446744073709551615");
    }
    // Tested after the value, so a malformed seed is reported as such even when --simulate is
    // missing too.
    if (simulate_option->count() == 0) {
      return usage_error(cl, "the option '--seed' applies only with '--simulate'");
    }
  }
  // The environment's number of threads is the default of a simulation; a malformed one
  // is an error even when --threads overrides it, so that the setting is never silently
  // wrong. Without a simulation it is not read.
  std::uint64_t count = 0;
  if (!threads_environment.empty() && simulate_option->count() > 0) {
    if (!parse_count(threads_environment, 1, Settings::kMaxThreads, count)) {
      return usage_error(cl, "the number of threads in ENDOW_THREADS='" +
                                 std::string(threads_environment) +
                                 "' must be a whole number from 1 to 1024");
    }
    // The cast loses nothing, since parse_count has held the number to kMaxThreads, 1024 by the
    // message. The option is handled after the environment so that its number replaces this one.
    cl.settings.threads = static_cast<std::uint32_t>(count);
  }
  if (threads_option->count() > 0) {
    if (threads.empty()) return needs_value("--threads");
    if (!parse_count(threads, 1, Settings::kMaxThreads, count)) {
      return usage_error(cl, "the number of threads in '--threads=" + threads +
                                 "' must be a whole number from 1 to 1024");
    }
    cl.settings.threads = static_cast<std::uint32_t>(count);
    if (simulate_option->count() == 0) {
      return usage_error(cl, "the option '--threads' applies only with '--simulate'");
    }
  }
  if (save_option->count() > 0) {
    if (save.empty()) return needs_value("--save");
    cl.save = save;
  }
  // Unlike the echo, this flag and the next replace the value of base, so leaving them out turns
  // them off.
  cl.settings.sensitivity = sensitivity;
  cl.settings.pearson_check = pearson_check;
  if (correlation_option->count() > 0) {
    if (correlation.empty()) return needs_value("--correlation");
    // The list replaces that of base instead of adding to it.
    cl.settings.correlations.clear();
    std::string_view rest = correlation;
    // Takes one item each round. For "0,0.5" the comma is at 1, the item is "0" and two characters
    // are dropped; then no comma is found, substr() gives all of "0.5" and the loop ends. A comma
    // at the end leaves an empty rest for one more round, so "0.5," is refused, as "0,,1" is. The
    // order is kept, and the first number also serves the pairs that the pairs file does not list.
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      double r = 0;
      const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), r);
      // The end test refuses an item read only in part, such as "0.5x". The range is written as a
      // negated "within" because from_chars also reads "nan", for which every comparison is false:
      // this form refuses it, while "r < 0 || r > 1" would let it through.
      if (item.empty() || ec != std::errc{} || end != item.data() + item.size() ||
          !(r >= 0.0 && r <= 1.0)) {
        return usage_error(cl, "the correlation '" + std::string(item) + "' in '--correlation=" +
                                   correlation + "' must be a number from 0 to 1");
      }
      cl.settings.correlations.push_back(r);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (pairs_option->count() > 0) {
    if (pairs.empty()) return needs_value("--correlation-pairs");
    // Only the name is kept here; main_program reads the rows. The flag is separate from them so
    // that a pairs file without rows still asks for its total, with every pair at the default
    // correlation.
    cl.pairs = pairs;
    cl.settings.pairs_given = true;
  }
  if (csv_option->count() > 0) {
    if (csv.empty()) return needs_value("--csv");
    cl.csv = csv;
  }
  if (html_option->count() > 0) {
    if (html.empty()) return needs_value("--html");
    cl.html = html;
  }
  if (judgements_option->count() > 0) {
    if (judgements.empty()) return needs_value("--judgements");
    cl.judgements = judgements;
  }
  if (write_judgements_option->count() > 0) {
    if (write_judgements.empty()) return needs_value("--write-judgements");
    cl.write_judgements = write_judgements;
  }
  // The options of the simulation mean nothing without it.
  for (const auto& [given, name] :
       {std::pair{pearson_check, "--pearson-check"}, std::pair{correlation_option->count() > 0, "--correlation"},
        std::pair{pairs_option->count() > 0, "--correlation-pairs"}}) {
    // Trials of 0 mean that there is no simulation. The test stands after all the options have
    // been handled, so the order in which they were typed does not matter.
    if (given && cl.settings.trials == 0) {
      return usage_error(cl, "the option '" + std::string(name) + "' applies only with '--simulate'");
    }
  }
  return cl;
}

int main_program(std::span<const std::string_view> args, const Settings& base, std::istream& in,
                 std::ostream& out, std::ostream& err) {
  // getenv gives a null pointer for an unset variable, from which no string_view may be made;
  // unset and empty are therefore treated alike.
  const char* threads = std::getenv("ENDOW_THREADS");
  const CommandLine cl = parse_command_line(args, base, threads == nullptr ? "" : threads);
  switch (cl.action) {
    case CommandLine::Action::Help:
      return print(out, err, kHelp);
    case CommandLine::Action::Version:
      return print(out, err, "endow " + std::string(kVersion) + "\n");
    case CommandLine::Action::Error:
      err << cl.error << '\n' << std::flush;
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  // For problems found after the parse. It gives the same line and status as a usage error;
  // cl.error above needs no such treatment because usage_error has already applied it.
  const auto refused = [&](const std::string& problem) {
    err << "endow: " << shown(problem) << kTryHelp << '\n' << std::flush;
    return 2;
  };
  // The files of the run, together: none may be another, nor the input.
  std::vector<RunFile> files;
  // The last member is false for a file the run reads and true for one it writes.
  if (!cl.pairs.empty()) files.push_back({cl.pairs, "--correlation-pairs", false});
  if (!cl.judgements.empty()) files.push_back({cl.judgements, "--judgements", false});
  if (!cl.save.empty()) files.push_back({cl.save, "--save", true});
  if (!cl.csv.empty()) files.push_back({cl.csv, "--csv", true});
  if (!cl.html.empty()) files.push_back({cl.html, "--html", true});
  if (!cl.write_judgements.empty()) {
    files.push_back({cl.write_judgements, "--write-judgements", true});
  }
  // Has to come before anything is read or created, so that a refused combination leaves the files
  // as they were.
  if (const std::string problem = check_run_files(files, cl.html); !problem.empty()) {
    return refused(problem);
  }
  // A copy to be completed, since cl is constant: the rows of the pairs file and what the
  // judgements file brings are added to it below.
  Settings settings = cl.settings;
  if (!cl.pairs.empty()) {
    std::string problem;
    if (!read_pairs_file(cl.pairs, settings.pairs, problem)) return refused(problem);
  }
  assessment::Assessment assessment;
  if (!cl.judgements.empty()) {
    std::string problem;
    if (!read_judgements_file(cl.judgements, assessment, problem)) return refused(problem);
  }
  // The files are created before anything is read.
  std::unique_ptr<results::OutputFile> save;
  // Declared outside the try block because the writers must outlive it: run() uses them through
  // plain pointers, and they are destroyed only when this function returns.
  std::vector<std::unique_ptr<results::Sink>> writers;
  try {
    if (!cl.save.empty()) {
      // Caught here and not by the handler below so that the message can name the option; the
      // failures of the writers are reported by their own text.
      try {
        save = std::make_unique<results::OutputFile>(cl.save);
      } catch (const results::FileError& e) {
        return refused("cannot create the file '" + cl.save + "' of --save: " + e.reason());
      }
    }
    // Made once, so that the CSV file and the report page carry the same start time and settings.
    const results::Run record = run_record(args, settings);
    // The judgements are written whole at the end: first, so that a write that fails
    // there leaves the other files uncommitted.
    if (!cl.write_judgements.empty()) {
      writers.push_back(std::make_unique<results::JudgementsWriter>(cl.write_judgements));
    }
    if (!cl.csv.empty()) writers.push_back(std::make_unique<results::CsvWriter>(cl.csv, record));
    if (!cl.html.empty()) writers.push_back(std::make_unique<results::HtmlWriter>(cl.html, record));
  } catch (const results::FileError& e) {
    // A FIFO's open that a signal cut short is an interruption.
    if (settings.stop != nullptr && settings.stop->load() != 0) {
      return kInterrupted + settings.stop->load();
    }
    return refused(e.what());
  } catch (const results::OutputError& e) {
    // A failed write is not a mistake in the arguments, so the hint at --help is left out and the
    // status is that of an output failure.
    err << "endow: " << shown(e.what()) << '\n' << std::flush;
    return kOutputFailure;
  }
  std::vector<results::Sink*> sinks;
  // Keeps the order of the writers, on which the place of the judgements at the front depends. The
  // pointers own nothing.
  for (const auto& w : writers) sinks.push_back(w.get());
  // save.get() is null when --save was not given.
  if (cl.judgements.empty()) return run(in, out, settings, save.get(), sinks, &err);
  // The session from the file: the lines a user would type for it, read as from a file
  // (never retried: every number is typed so that it reads back), the standard input
  // left unread.
  JudgedSession session = judged_session(assessment, cl.judgements);
  // Written and flushed before the session starts, so that the notes stand ahead of whatever the
  // session reports.
  for (const std::string& note : session.notes) err << note << '\n';
  err << std::flush;
  settings.terminal = false;
  // The session is taken apart by moves from here on and must not be read again; its notes have
  // already been written.
  settings.pooled = std::move(session.pooled);
  settings.not_judged = std::move(session.not_judged);
  // A local stream that stands in for the standard input, so it has to live until run() returns.
  std::istringstream lines(std::move(session.lines));
  return run(lines, out, settings, save.get(), sinks, &err);
}

}  // namespace endow
