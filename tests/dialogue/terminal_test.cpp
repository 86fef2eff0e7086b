// The whole program with a person at a terminal (Settings::terminal, as main sets it from
// isatty): a value that cannot be read is typed again and the session goes on as if it had
// been typed right the first time; --echo adds nothing; --save keeps the accepted lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/command_line.h"

namespace endow {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome program(const std::string& input, std::vector<std::string_view> args, bool terminal) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Settings settings;
  settings.terminal = terminal;
  const int status = main_program(args, settings, in, out, err);
  return {status, out.str(), err.str()};
}

const std::string kArea = "\r\nENTER X( 5.0), MODE AND X(95.0) FOR AREA     \r\n";
const std::string kClasses = "\r\nENTER NUMBER OF DEPOSIT SIZE CLASSES ? \r\n";
const std::string kLimits = "\r\nENTER LOWER AND UPPER LIMIT OF SIZE CLASS  1\r\n";
const std::string kTonnage = "\r\nENTER X( 5.0), MODE AND X(95.0) FOR TONNAGE  \r\n";
const std::string kLevels = "ENTER LOWER AND UPPER PERCENT LEVELS\r\n";

const struct RetryCase {
  std::string typed;     // the session as typed, with its faulty lines
  std::string accepted;  // the same session typed right
  std::string prompt;    // the prompt of the read that is typed again (its first showing)
  std::string record;    // the record that names the fault
} kRetries[] = {
    {"A\n100 25O 600\n100 250 600\nU\nS\n", "A\n100 250 600\nU\nS\n", kArea,
     "ERROR : \"25O\" IS NOT A NUMBER - TYPE IT AGAIN"},
    // A read over two lines starts again from its first line.
    {"A\n100\n25O 600\n100 250 600\nU\nS\n", "A\n100 250 600\nU\nS\n", kArea,
     "VALUES STILL WANTED : 2\r\nERROR : \"25O\" IS NOT A NUMBER - TYPE IT AGAIN"},
    // Thousands typed with commas are six values where three are asked for: typed again,
    // not read as 10, 0, 50 (and a tonnage law that cannot be fitted).
    {"T\n0\n10,000 50,000 300,000\n10000 50000 300000\nU\nS\n", "T\n0\n10000 50000 300000\nU\nS\n",
     kTonnage,
     "ERROR : THE LINE \"10,000 50,000 300,000\" HOLDS 6 VALUES, NOT 3 - TYPE IT AGAIN\r\n"
     "NOTE : A COMMA SEPARATES VALUES, AS A BLANK DOES; A NUMBER HAS NONE"},
    {"%\n10 90 95\n10 90\nS\n", "%\n10 90\nS\n", kLevels,
     "ERROR : THE LINE \"10 90 95\" HOLDS 3 VALUES, NOT 2 - TYPE IT AGAIN"},

    // The values of the failed read do not stay: "1 2" then a slash keeps the points of the
    // first entry.
    {"A\n100 250 600\nA\n1 2 x\n/\nU\nS\n", "A\n100 250 600\nA\n/\nU\nS\n",
     kArea + "----", ""},
    {"T\nx\n0\n1000 5000 40000\nU\nS\n", "T\n0\n1000 5000 40000\nU\nS\n", kClasses,
     "ERROR : \"x\" IS NOT A WHOLE NUMBER - TYPE IT AGAIN"},
    {"T\n1\n2 8x\n2 8\n100 500 4000\nU\nS\n", "T\n1\n2 8\n100 500 4000\nU\nS\n", kLimits,
     "ERROR : \"8x\" IS NOT A NUMBER - TYPE IT AGAIN"},
    {"T\n1\n2 8\n0*1\n100 500 4000\nU\nS\n", "T\n1\n2 8\n100 500 4000\nU\nS\n", kTonnage,
     "ERROR : \"0*1\" DOES NOT START WITH A REPEAT COUNT OF 1 OR MORE - TYPE IT AGAIN"},
    {"%\n10 ninety\n10 1d400\n10 90\nS\n", "%\n10 90\nS\n", kLevels,
     "ERROR : \"ninety\" IS NOT A NUMBER - TYPE IT AGAIN\r\n" + kLevels +
         "ERROR : \"1d400\" IS OUT OF RANGE - TYPE IT AGAIN"},
};

TEST(Terminal, AFaultyValueIsTypedAgainAndTheSessionGoesOn) {
  for (const RetryCase& c : kRetries) {
    const Outcome right = program(c.accepted, {}, false);
    const Outcome typed = program(c.typed, {}, true);
    EXPECT_EQ(typed.status, 0) << c.typed;
    EXPECT_EQ(right.status, 0) << c.accepted;
    if (c.record.empty()) {
      // The points of the first entry stay; only the fault's record and prompt are added.
      const std::size_t at = typed.out.find("ERROR : \"x\" IS NOT A NUMBER - TYPE IT AGAIN");
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = typed.out.find(kArea, at) + kArea.size();
      EXPECT_EQ(typed.out.substr(0, at) + typed.out.substr(end), right.out) << c.typed;
      continue;
    }
    // The record and the prompt again, right after the prompt's first showing.
    std::string expected = right.out;
    const std::size_t at = expected.find(c.prompt);
    ASSERT_NE(at, std::string::npos) << c.prompt;
    expected.insert(at + c.prompt.size(), c.record + "\r\n" + c.prompt);
    EXPECT_EQ(typed.out, expected) << c.typed;
  }
}

// A read whose line gives too few values says, below it, how many more it waits for; commas
// between the values are separators, as a blank is. The session goes on as typed on one line.
TEST(Terminal, ALineOfTooFewValuesSaysHowManyMore) {
  const Outcome one_line = program("A\n100 250 600\nU\nS\n", {}, true);
  for (const auto& [typed, notes] : {
           std::pair<std::string, std::string>{"A\n100,250,600\nU\nS\n", ""},
           {"A\n100 250\n600\nU\nS\n", "VALUES STILL WANTED : 1\r\n"},
           {"A\n100\n\n250,\n600\nU\nS\n",
            "VALUES STILL WANTED : 2\r\nVALUES STILL WANTED : 2\r\nVALUES STILL WANTED : 1\r\n"},
       }) {
    const Outcome o = program(typed, {}, true);
    EXPECT_EQ(o.status, 0) << typed;
    std::string expected = one_line.out;
    expected.insert(expected.find(kArea) + kArea.size(), notes);
    EXPECT_EQ(o.out, expected) << typed;
    // From a file the same lines add no record.
    EXPECT_EQ(program(typed, {}, false).out, program("A\n100 250 600\nU\nS\n", {}, false).out);
  }
}

TEST(Terminal, AFaultFromAFileOrAPipeStillEndsTheRun) {
  const Outcome o = program(kRetries[0].typed, {}, false);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.out.ends_with(kArea + "ERROR : INVALID NUMBER - PROGRAM TERMINATED\r\n"));
}

TEST(Terminal, TheEndOfTheInputEndsTheRun) {
  const Outcome o = program("A\n100 25O 600\n", {}, true);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.out.ends_with(kArea + "ERROR : END OF INPUT - PROGRAM TERMINATED\r\n")) << o.out;
}

TEST(Terminal, EchoAddsNothing) {
  for (const RetryCase& c : kRetries) {
    const Outcome plain = program(c.typed, {}, true);
    const Outcome echo = program(c.typed, {"--echo"}, true);
    EXPECT_EQ(echo.out, plain.out) << c.typed;
    EXPECT_NE(program(c.accepted, {"--echo"}, false).out, program(c.accepted, {}, false).out)
        << "from a file --echo shows the lines";
  }
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Save, TheFileReplaysTheSession) {
  const std::string path = testing::TempDir() + "endow_save_test.txt";
  const std::string option = "--save=" + path;
  for (const RetryCase& c : kRetries) {
    std::remove(path.c_str());
    const Outcome typed = program(c.typed, {option}, true);
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(slurp(path), c.accepted) << "only the accepted lines, as typed";
    // Replayed from the file, the session is the one typed right.
    std::remove(path.c_str());
    const Outcome piped = program(c.accepted, {"--echo", option}, false);
    EXPECT_EQ(slurp(path), c.accepted);
    EXPECT_EQ(program(slurp(path), {"--echo"}, false).out, piped.out);
  }
  // A file that exists is emptied first; lines with a CR LF end or none are saved with LF.
  program("R\r\nNORTH  \nS", {option}, false);
  EXPECT_EQ(slurp(path), "R\nNORTH  \nS\n");
  std::remove(path.c_str());
}

TEST(Save, AFileThatCannotBeCreatedIsAUsageError) {
  const std::string dir = testing::TempDir();
  for (const std::string& file : {dir + "no-such-directory/x", dir}) {
    std::istringstream in("S\n");
    std::ostringstream out, err;
    const std::string arg = "--save=" + file;
    const std::vector<std::string_view> args = {arg};
    const int status = main_program(args, Settings{}, in, out, err);
    EXPECT_EQ(status, 2) << file;
    EXPECT_EQ(out.str(), "") << file;
    EXPECT_EQ(in.tellg(), 0) << "nothing is read";
    EXPECT_TRUE(err.str().starts_with("endow: cannot create the file '" + file + "' of --save: "))
        << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
  }
}

}  // namespace
}  // namespace endow
