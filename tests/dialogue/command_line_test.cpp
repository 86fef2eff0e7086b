// The command line around the dialogue: help, version, echo and usage errors.
#include "dialogue/command_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/version.h"

namespace endow {
namespace {

// Tests the command line at two levels. run_with sends arguments and typed input through
// main_program with string streams, and keeps the status and both outputs; parse_command_line is
// called directly where the resulting settings must be seen, which an outcome does not show. Most
// tests are tables that pair arguments with either the expected settings or the exact error text.
// The tests that need real files write them in the temporary directory and remove them at the end,
// and one also redirects the process's standard input for a while.
struct Outcome {
  int status;
  std::string out, err;
};

// The default input "S" stops the dialogue at its first prompt, so accepted arguments give a short
// session with status 0. The arguments are views, so a string built by a test must be a named
// variable that outlives the call.
Outcome run_with(std::vector<std::string_view> args, std::string input = "S\n") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = main_program(args, Settings{}, in, out, err);
  return {status, out.str(), err.str()};
}

// Option names are matched exactly and with their case: "-h" and "--ECHO" are unrecognized, not
// short or loose forms of known options.
TEST(CommandLine, Table) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string out_starts;  // prefix of standard output
    std::string err;         // exact standard error
  };
  // Built from kVersion, so a new version number needs no change in the table.
  const std::string version = "endow " + std::string(kVersion) + "\n";
  const Case cases[] = {
      {{}, 0, "*** URANIUM ENDOWMENT", ""},
      {{"--help"}, 0, "Usage: endow [--echo]", ""},
      {{"--echo", "--help"}, 0, "Usage: endow", ""},
      {{"--version"}, 0, version, ""},
      {{"-h"}, 2, "", "endow: unrecognized argument '-h' (try 'endow --help')\n"},
      {{"--echo", "extra"}, 2, "", "endow: unrecognized argument 'extra' (try 'endow --help')\n"},
      {{"--ECHO"}, 2, "", "endow: unrecognized argument '--ECHO' (try 'endow --help')\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run_with(c.args);
    // With no arguments there is no first element to show, and reading args[0] would be undefined.
    EXPECT_EQ(o.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    // substr stops at the end of a shorter output, so a missing text shows as a difference and
    // does not throw. An empty prefix matches any output, which is why usage errors get their own
    // check for emptiness below.
    EXPECT_EQ(o.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(o.err, c.err);
    if (c.status == 2) {
      EXPECT_TRUE(o.out.empty()) << "a usage error starts no session";
    }
  }
}

// Accepted arguments are judged by the settings they give, refused ones by the status and the text
// on standard error.
TEST(CommandLine, SimulationOptions) {
  struct Case {
    std::vector<std::string_view> args;
    // Trials of 0 mean that no simulation was asked for, as in the first case, which has no
    // arguments. In the error cases both numbers are placeholders that are not compared.
    std::uint64_t trials, seed;  // expected settings when the arguments are accepted
    std::string err;             // else the exact usage error
  };
  // The message shows option and value joined by '=', however they were typed: the two arguments
  // "--simulate" and "abc" are reported as '--simulate=abc'.
  const auto trials_error = [](std::string arg) {
    return "endow: the number of trials in '" + arg +
           "' must be a whole number from 1000 to 100000000 (try 'endow --help')\n";
  };
  const auto seed_error = [](std::string arg) {
    return "endow: the seed in '" + arg +
           "' must be a whole number from 0 to 18446744073709551615 (try 'endow --help')\n";
  };
  const auto unrecognized = [](std::string arg) {
    return "endow: unrecognized argument '" + arg + "' (try 'endow --help')\n";
  };
  // One message covers three mistakes: the option is the last argument, another option follows it,
  // or nothing stands after its '='.
  const auto needs_value = [](std::string option) {
    return "endow: the option '" + option + "' needs a value (try 'endow --help')\n";
  };
  const std::string seed_alone =
      "endow: the option '--seed' applies only with '--simulate' (try 'endow --help')\n";
  const std::uint64_t seed = Settings::kDefaultSeed;
  // The last use of an option counts: "--simulate=5000" followed by a bare "--simulate" gives
  // 1000000 again. A bare "--simulate" takes the next argument as its number unless that is an
  // option, so "abc" is a bad number but "--seed" is not. Numbers are plain digits: leading zeros
  // pass, while a sign, a blank or an exponent does not. 18446744073709551616 is 2^64, one more
  // than a 64-bit seed can hold, and must be refused rather than wrap to 0.
  const Case cases[] = {
      {{}, 0, seed, ""},
      {{"--simulate"}, 1000000, seed, ""},
      {{"--simulate=1000"}, 1000, seed, ""},
      {{"--simulate=100000000"}, 100000000, seed, ""},
      {{"--simulate=0001000"}, 1000, seed, ""},
      {{"--simulate=5000", "--simulate"}, 1000000, seed, ""},
      {{"--seed=0", "--simulate=2000"}, 2000, 0, ""},
      {{"--simulate", "--seed=18446744073709551615"}, 1000000, 18446744073709551615u, ""},
      // A value after '=' or as the next argument, the number of trials too.
      {{"--simulate", "--seed", "3"}, 1000000, 3, ""},
      {{"--seed", "7", "--simulate", "5000"}, 5000, 7, ""},
      {{"--simulate", "--seed=3", "--seed", "4"}, 1000000, 4, ""},
      {{"--simulate=999"}, 0, 0, trials_error("--simulate=999")},
      {{"--simulate=100000001"}, 0, 0, trials_error("--simulate=100000001")},
      {{"--simulate=99999999999999999999999"}, 0, 0,
       trials_error("--simulate=99999999999999999999999")},
      {{"--simulate="}, 0, 0, trials_error("--simulate=")},
      {{"--simulate=1e6"}, 0, 0, trials_error("--simulate=1e6")},
      {{"--simulate=+5000"}, 0, 0, trials_error("--simulate=+5000")},
      {{"--simulate= 5000"}, 0, 0, trials_error("--simulate= 5000")},
      {{"--seed=18446744073709551616"}, 0, 0, seed_error("--seed=18446744073709551616")},
      {{"--seed=-1"}, 0, 0, seed_error("--seed=-1")},
      {{"--seed=0x10"}, 0, 0, seed_error("--seed=0x10")},
      {{"--simulate", "--seed"}, 0, 0, needs_value("--seed")},
      {{"--seed", "--simulate"}, 0, 0, needs_value("--seed")},
      {{"--simulate", "--seed="}, 0, 0, needs_value("--seed")},
      {{"--seed=3"}, 0, 0, seed_alone},
      {{"--seed", "3"}, 0, 0, seed_alone},
      {{"--simulate", "5000", "extra"}, 0, 0, unrecognized("extra")},
      {{"--simulate", "abc"}, 0, 0, trials_error("--simulate=abc")},
      {{"--simulate5000"}, 0, 0, unrecognized("--simulate5000")},
  };
  for (const auto& c : cases) {
    const std::string first = c.args.empty() ? "" : std::string(c.args[0]);
    // Only parses: no session is started and no trials are run, so even the case with 100000000
    // trials costs nothing.
    const CommandLine cl = parse_command_line(c.args, Settings{});
    if (c.err.empty()) {
      EXPECT_EQ(cl.action, CommandLine::Action::Run) << first;
      EXPECT_EQ(cl.settings.trials, c.trials) << first;
      EXPECT_EQ(cl.settings.seed, c.seed) << first;
    } else {
      // The refused arguments go through main_program as well, to see that the error ends with
      // status 2 and that no session output comes before it.
      const Outcome o = run_with(c.args);
      EXPECT_EQ(o.status, 2) << first;
      EXPECT_EQ(o.err, c.err);
      EXPECT_TRUE(o.out.empty()) << first;
    }
  }
}

// The value of ENDOW_THREADS is handed over as an argument, so the test neither changes nor
// depends on the environment it runs in.
TEST(CommandLine, Threads) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view environment;  // ENDOW_THREADS ("" when unset)
    // 0 means that no number was set, which is also the result when ENDOW_THREADS has a value but
    // no simulation is asked for.
    std::uint32_t threads;         // expected when accepted
    std::string err;               // else the usage error, without its line end
  };
  // These texts have no line end because they are compared with the parser's own error; the one
  // main_program writes to standard error ends with a newline.
  const auto bad = [](std::string arg) {
    return "endow: the number of threads in '" + arg +
           "' must be a whole number from 1 to 1024 (try 'endow --help')";
  };
  const auto bad_environment = [](std::string value) {
    return "endow: the number of threads in ENDOW_THREADS='" + value +
           "' must be a whole number from 1 to 1024 (try 'endow --help')";
  };
  const std::string alone =
      "endow: the option '--threads' applies only with '--simulate' (try 'endow --help')";
  // The option overrides the variable: "--threads=2" with "8" gives 2. With "--simulate" the
  // variable is still checked when the option is given, so " 8" is an error even beside
  // "--threads=2". 4294967297 is 2^32 + 1 and would become a valid 1 if cut to 32 bits before the
  // range check. A bad value is reported before a missing "--simulate": "--threads=0" alone gives
  // the range error, "--threads=1" alone the other one.
  const Case cases[] = {
      {{}, "", 0, ""},
      {{"--simulate", "--threads=1"}, "", 1, ""},
      {{"--threads", "1024", "--simulate"}, "", 1024, ""},
      {{"--threads=4", "--simulate"}, "", 4, ""},
      {{"--simulate"}, "8", 8, ""},
      {{"--simulate", "--threads=2"}, "8", 2, ""},
      {{"--simulate", "--threads=0"}, "", 0, bad("--threads=0")},
      {{"--simulate", "--threads=1025"}, "", 0, bad("--threads=1025")},
      {{"--simulate", "--threads=4294967297"}, "", 0, bad("--threads=4294967297")},
      {{"--simulate", "--threads=-1"}, "", 0, bad("--threads=-1")},
      {{"--simulate", "--threads"}, "", 0,
       "endow: the option '--threads' needs a value (try 'endow --help')"},
      {{"--simulate"}, "0", 0, bad_environment("0")},
      {{"--simulate"}, "four", 0, bad_environment("four")},
      {{"--simulate", "--threads=2"}, " 8", 0, bad_environment(" 8")},
      // Without a simulation --threads is a usage error, as --seed is, and ENDOW_THREADS
      // is not read at all: a bad one does not block a session that runs none.
      {{"--threads=1"}, "", 0, alone},
      {{"--threads", "8"}, "8", 0, alone},
      {{"--threads=0"}, "", 0, bad("--threads=0")},
      {{}, "8", 0, ""},
      {{}, "four", 0, ""},
      {{"--echo"}, "0", 0, ""},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parse_command_line(c.args, Settings{}, c.environment);
    // Many cases begin with "--simulate", so the label adds the environment value to tell them
    // apart.
    const std::string what = (c.args.empty() ? std::string() : std::string(c.args[0])) + " / " +
                             std::string(c.environment);
    if (c.err.empty()) {
      EXPECT_EQ(cl.action, CommandLine::Action::Run) << what << ": " << cl.error;
      EXPECT_EQ(cl.settings.threads, c.threads) << what;
    } else {
      EXPECT_EQ(cl.action, CommandLine::Action::Error) << what;
      EXPECT_EQ(cl.error, c.err) << what;
    }
  }
}

// The options of the results and of what the simulation tells: what they set, and the
// usage error of each wrong use, word for word.
TEST(CommandLine, AnalysisOptions) {
  const auto error = [](const std::string& what) {
    return "endow: " + what + " (try 'endow --help')";
  };
  struct Case {
    std::vector<std::string_view> args;
    // The values in the order given; not compared when an error is expected.
    std::vector<double> correlations;
    std::string err;
  };
  // A second "--correlation" replaces the first list and does not add to it: 0.2 and then 0.3
  // leaves only 0.3. A comma at the end starts one more item, so "0.5," fails on the empty value
  // after it, and the message quotes both that item and the whole argument.
  const Case cases[] = {
      {{"--simulate", "--correlation=0,0.5,1"}, {0.0, 0.5, 1.0}, ""},
      {{"--correlation", ".25", "--simulate"}, {0.25}, ""},
      {{"--simulate", "--correlation=0.2", "--correlation=0.3"}, {0.3}, ""},
      {{"--correlation=0.5"}, {}, error("the option '--correlation' applies only with '--simulate'")},
      {{"--simulate", "--correlation=1.5"}, {},
       error("the correlation '1.5' in '--correlation=1.5' must be a number from 0 to 1")},
      {{"--simulate", "--correlation=0.5,"}, {},
       error("the correlation '' in '--correlation=0.5,' must be a number from 0 to 1")},
      {{"--simulate", "--correlation=nan"}, {},
       error("the correlation 'nan' in '--correlation=nan' must be a number from 0 to 1")},
      {{"--simulate", "--correlation"}, {}, error("the option '--correlation' needs a value")},
      {{"--correlation-pairs=p.csv"}, {},
       error("the option '--correlation-pairs' applies only with '--simulate'")},
      {{"--pearson-check"}, {}, error("the option '--pearson-check' applies only with '--simulate'")},
      {{"--pearson-check=1", "--simulate"}, {},
       error("the option '--pearson-check' takes no value: '--pearson-check=1'")},
      {{"--sensitivity=yes"}, {}, error("the option '--sensitivity' takes no value: '--sensitivity=yes'")},
      {{"--csv"}, {}, error("the option '--csv' needs a value")},
      {{"--html="}, {}, error("the option '--html' needs a value")},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parse_command_line(c.args, Settings{});
    // Every case here has at least one argument, so the first can be read without a check.
    const std::string what(c.args[0]);
    if (c.err.empty()) {
      EXPECT_EQ(cl.action, CommandLine::Action::Run) << what << ": " << cl.error;
      EXPECT_EQ(cl.settings.correlations, c.correlations) << what;
    } else {
      EXPECT_EQ(cl.action, CommandLine::Action::Error) << what;
      EXPECT_EQ(cl.error, c.err) << what;
    }
  }
  // "--sensitivity" stands before "--simulate" and "--pearson-check" after it: the order does not
  // matter.
  const CommandLine on = parse_command_line({{"--sensitivity", "--simulate", "--pearson-check"}},
                                            Settings{});
  EXPECT_TRUE(on.settings.sensitivity);
  EXPECT_TRUE(on.settings.pearson_check);
  // Shows that the option is off by default, so the true value above comes from the argument.
  EXPECT_FALSE(parse_command_line({}, Settings{}).settings.sensitivity);
}

// A pairs file is read and checked before anything else: a malformed one, or one that
// cannot be read, is a usage error that names the file (and the line), and nothing is read.
TEST(CommandLine, PairsFileErrorsComeBeforeTheSession) {
  const std::string bad = ::testing::TempDir() + "/endow_bad_pairs.csv";
  {
    // The inner block closes the stream, which writes the text out before the program opens the
    // file.
    std::ofstream f(bad);
    f << "A,B,0.5\nA,C,high\n";
  }
  const std::string arg = "--correlation-pairs=" + bad;
  // The input would run a complete session if the arguments were accepted; the empty output shows
  // that none began.
  const Outcome o = run_with({"--simulate", arg}, "S\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "endow: the pairs file '" + bad +
                       "', line 2: the correlation \"high\" is not a number (try 'endow --help')\n");
  const Outcome missing = run_with({"--simulate", "--correlation-pairs=/nonexistent/p.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read the pairs file '/nonexistent/p.csv'"), std::string::npos);
  // The checks above are EXPECTs, which do not leave the test, so the file is removed even when
  // one of them fails.
  std::remove(bad.c_str());
}

// A file the session writes that is the file it reads would lose the session: refused
// before anything is read or written, the file left as it was.
TEST(CommandLine, NoOutputFileIsTheStandardInput) {
  const std::string path = ::testing::TempDir() + "/endow_session_in.txt";
  const std::string session = "A\n1 2 3\nS\n";
  {
    std::ofstream f(path);
    f << session;
  }
  // Keeps a second descriptor for the real standard input, so that it can be put back after the
  // loop for the tests that follow in the same process.
  const int saved = ::dup(STDIN_FILENO);
  // The refusal depends on the process's descriptor 0, not on the stream passed to main_program,
  // which here is only a string. The file therefore has to be opened and put in place of
  // descriptor 0.
  const int fd = ::open(path.c_str(), O_RDONLY);
  // Checked before dup2, so that a failed open leaves the standard input as it was.
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDIN_FILENO);
  // Each option is made a std::string so that the path can be appended to it.
  for (const std::string option : {"--save=", "--csv=", "--html="}) {
    const std::string arg = option + path;
    const Outcome o = run_with({arg}, session);
    EXPECT_EQ(o.status, 2) << option;
    EXPECT_EQ(o.out, "") << option;
    EXPECT_NE(o.err.find("is the standard input"), std::string::npos) << o.err;
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(fd);
  ::close(saved);
  // Opening a file for output normally empties it, so a refusal that came after the open would
  // show here as lost text.
  std::ifstream f(path);
  // Stream buffer iterators copy every character, blanks and line ends included. The extra
  // parentheses keep the line from being read as a function declaration.
  const std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, session);
  std::remove(path.c_str());
}

// Whatever is wrong, the error is one line on standard error, nothing else is written and
// the status is 2; --help and --version win wherever they stand.
TEST(CommandLine, EveryUsageErrorIsOneLine) {
  // Several arguments contain a line feed, which must not reach the message as one, or the error
  // would take two lines. "--" is not a marker for the end of options here but an error like other
  // unknown arguments.
  const std::vector<std::vector<std::string_view>> cases = {
      {"--bogus"}, {"--echo=1"}, {"--echo=false"}, {"--save"}, {"--save="},
      {"--simulate=x\ny"}, {"--seed=1\n2", "--simulate"}, {"bad\nname"}, {"--", "--echo"},
      {"-"}, {"--threads", "--echo"}, {"--save=/nonexistent-dir/x\ny"},
  };
  for (const auto& args : cases) {
    const Outcome o = run_with(args);
    const std::string first(args[0]);
    EXPECT_EQ(o.status, 2) << first;
    EXPECT_TRUE(o.out.empty()) << first;
    // Must come before the next check: for an empty string find gives npos, and size() - 1 wraps
    // round to the same value, so the two would compare equal.
    ASSERT_FALSE(o.err.empty()) << first;
    // The first line feed is also the last character, which proves that there is exactly one line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_TRUE(o.err.starts_with("endow: ")) << o.err;
    EXPECT_TRUE(o.err.ends_with(" (try 'endow --help')\n")) << o.err;
  }
  // "--help" and "--version" are honoured although a faulty argument comes first, and "--version"
  // is not taken as the missing value of "--seed".
  EXPECT_EQ(run_with({"--bogus", "--help"}).status, 0);
  EXPECT_EQ(run_with({"--seed", "--version"}).out, "endow " + std::string(kVersion) + "\n");
}

// Looks for fragments and not for the whole text, so the help can be reworded as long as these
// names stay in it.
TEST(CommandLine, HelpNamesTheSettingButNotTheCode) {
  const Outcome o = run_with({"--help"});
  EXPECT_NE(o.out.find("ENDOW_ACCESS_CODE"), std::string::npos);
  EXPECT_NE(o.out.find("ENDOW_THREADS"), std::string::npos);
  for (const char* option : {"--echo", "--save=FILE", "--seed=S", "--threads=N"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(o.out.find("QJW"), std::string::npos);
  // The blanks on both sides make each status stand alone, so that "1" is not found inside
  // "128+N".
  for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  128+N  "}) {
    EXPECT_NE(o.out.find(status), std::string::npos) << status;
  }
}

TEST(CommandLine, HelpStatesTheSimulationDefaults) {
  const Outcome o = run_with({"--help"});
  // Both defaults are built from the constants in Settings, so help text that no longer agrees
  // with them fails here.
  const std::string seed = "(default " + std::to_string(Settings::kDefaultSeed) + ")";
  // Has no opening parenthesis, unlike the seed, so other words may stand before "default" inside
  // the parentheses.
  const std::string trials = "default " + std::to_string(Settings::kDefaultTrials) + ")";
  EXPECT_NE(o.out.find(seed), std::string::npos) << seed;
  EXPECT_NE(o.out.find(trials), std::string::npos) << trials;
  // The brackets tell the reader that the number may be left out, as the bare "--simulate" cases
  // above rely on.
  EXPECT_NE(o.out.find("--simulate[=N]"), std::string::npos);
}

}  // namespace
}  // namespace endow
