// The command line around the dialogue: help, version, echo and usage errors.
#include "dialogue/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/version.h"

namespace endow {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_with(std::vector<std::string_view> args, std::string input = "S\n") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = main_program(args, Settings{}, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(CommandLine, Table) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string out_starts;  // prefix of standard output
    std::string err;         // exact standard error
  };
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
    EXPECT_EQ(o.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(o.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(o.err, c.err);
    if (c.status == 2) {
      EXPECT_TRUE(o.out.empty()) << "a usage error starts no session";
    }
  }
}

TEST(CommandLine, SimulationOptions) {
  struct Case {
    std::vector<std::string_view> args;
    std::uint64_t trials, seed;  // expected settings when the arguments are accepted
    std::string err;             // else the exact usage error
  };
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
  const std::uint64_t seed = Settings::kDefaultSeed;
  const Case cases[] = {
      {{}, 0, seed, ""},
      {{"--simulate"}, 1000000, seed, ""},
      {{"--simulate=1000"}, 1000, seed, ""},
      {{"--simulate=100000000"}, 100000000, seed, ""},
      {{"--simulate=0001000"}, 1000, seed, ""},
      {{"--simulate=5000", "--simulate"}, 1000000, seed, ""},
      {{"--seed=0", "--simulate=2000"}, 2000, 0, ""},
      {{"--seed=18446744073709551615"}, 0, 18446744073709551615u, ""},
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
      {{"--seed"}, 0, 0, unrecognized("--seed")},
      {{"--simulate5000"}, 0, 0, unrecognized("--simulate5000")},
  };
  for (const auto& c : cases) {
    const std::string first = c.args.empty() ? "" : std::string(c.args[0]);
    const CommandLine cl = parse_command_line(c.args, Settings{});
    if (c.err.empty()) {
      EXPECT_EQ(cl.action, CommandLine::Action::Run) << first;
      EXPECT_EQ(cl.settings.trials, c.trials) << first;
      EXPECT_EQ(cl.settings.seed, c.seed) << first;
    } else {
      const Outcome o = run_with(c.args);
      EXPECT_EQ(o.status, 2) << first;
      EXPECT_EQ(o.err, c.err);
      EXPECT_TRUE(o.out.empty()) << first;
    }
  }
}

TEST(CommandLine, Threads) {
  const auto error = [](std::string arg) {
    return "endow: the number of threads in '" + arg +
           "' must be a whole number from 1 to 1024 (try 'endow --help')\n";
  };
  struct Case {
    std::string_view arg;
    std::uint32_t threads;  // expected when accepted
    bool accepted;
  };
  const Case cases[] = {
      {"--threads=1", 1, true},     {"--threads=1024", 1024, true}, {"--threads=08", 8, true},
      {"--threads=0", 0, false},    {"--threads=1025", 0, false},   {"--threads=", 0, false},
      {"--threads=-2", 0, false},   {"--threads=4x", 0, false},
      {"--threads=99999999999999999999", 0, false},
  };
  Settings base;
  base.threads = 6;  // as ENDOW_THREADS may set it
  EXPECT_EQ(parse_command_line({}, base).settings.threads, 6u);
  for (const Case& c : cases) {
    const std::vector<std::string_view> args = {c.arg};
    const CommandLine cl = parse_command_line(args, base);
    if (c.accepted) {
      EXPECT_EQ(cl.action, CommandLine::Action::Run) << c.arg;
      EXPECT_EQ(cl.settings.threads, c.threads) << c.arg;
    } else {
      const Outcome o = run_with(args);
      EXPECT_EQ(o.status, 2) << c.arg;
      EXPECT_EQ(o.err, error(std::string(c.arg)));
    }
  }
}

TEST(CommandLine, HelpNamesTheSettingButNotTheCode) {
  const Outcome o = run_with({"--help"});
  EXPECT_NE(o.out.find("ENDOW_ACCESS_CODE"), std::string::npos);
  EXPECT_EQ(o.out.find("QJW"), std::string::npos);
  for (const char* status : {"  0  ", "  1  ", "  2  "}) {
    EXPECT_NE(o.out.find(status), std::string::npos) << status;
  }
}

TEST(CommandLine, HelpStatesTheSimulationDefaults) {
  const Outcome o = run_with({"--help"});
  const std::string seed = "(default " + std::to_string(Settings::kDefaultSeed) + ")";
  const std::string trials = "default " + std::to_string(Settings::kDefaultTrials) + ")";
  EXPECT_NE(o.out.find(seed), std::string::npos) << seed;
  EXPECT_NE(o.out.find(trials), std::string::npos) << trials;
  EXPECT_NE(o.out.find("--simulate[=N]"), std::string::npos);
}

}  // namespace
}  // namespace endow
