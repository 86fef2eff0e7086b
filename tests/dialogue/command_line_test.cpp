// The command line around the dialogue: help, version, echo and usage errors.
#include "dialogue/command_line.h"

#include <gtest/gtest.h>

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

TEST(CommandLine, HelpNamesTheSettingButNotTheCode) {
  const Outcome o = run_with({"--help"});
  EXPECT_NE(o.out.find("ENDOW_ACCESS_CODE"), std::string::npos);
  EXPECT_EQ(o.out.find("QJW"), std::string::npos);
  for (const char* status : {"  0  ", "  1  ", "  2  "}) {
    EXPECT_NE(o.out.find(status), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace endow
