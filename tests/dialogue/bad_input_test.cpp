// Bad input through the whole program: at every kind of read, what the console shows last
// and the exit status. An input error ends the run with the line
// "ERROR : <failure> - PROGRAM TERMINATED" right under the prompt of the read that failed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialogue/run.h"

namespace endow {
namespace {

struct Session {
  int status;
  std::string output;
};

Session run_session(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  const int status = run(in, out, Settings{});
  return {status, out.str()};
}

std::string repeat(const std::string& text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

// The prompts as shown (record column 1 is not shown).
const std::string kTask = "ENTER TASK ? ";
const std::string kQuestion = "WOULD YOU LIKE TO SEE THE INSTRUCTIONS ? ";
const std::string kRegion = "ENTER NAME OF REGION";
const std::string kClasses = "ENTER NUMBER OF DEPOSIT SIZE CLASSES ? ";
const std::string kLimits1 = "ENTER LOWER AND UPPER LIMIT OF SIZE CLASS  1";
const std::string kLimits2 = "ENTER LOWER AND UPPER LIMIT OF SIZE CLASS  2";
const std::string kArea = "ENTER X( 5.0), MODE AND X(95.0) FOR AREA     ";
const std::string kTonnage = "ENTER X( 5.0), MODE AND X(95.0) FOR TONNAGE  ";
const std::string kLevels = "ENTER LOWER AND UPPER PERCENT LEVELS";
const std::string kStop = "Stop - Program terminated.";

std::string error(const char* name) { return std::string("ERROR : ") + name + " - PROGRAM TERMINATED"; }

TEST(BadInput, EachEndsTheRunAsItShould) {
  const std::string too_long_number = "1." + std::string(99, '0');  // 101 characters
  const std::string too_long_line(Console::kMaxLine + 1, ' ');
  const std::string nul(1, '\0');
  const struct {
    std::string input;
    std::vector<std::string> tail;  // the last lines of the console, each ended by CR LF
    int status;
  } cases[] = {
      // Letters or junk where a number is due, in every kind of read.
      {"A\nabc\n", {kArea, error("INVALID NUMBER")}, 1},
      {"A\n1 2 x3\n", {kArea, error("INVALID NUMBER")}, 1},
      {"T\nx\n", {kClasses, error("INVALID INTEGER")}, 1},
      {"T\n1.\n", {kClasses, error("INVALID INTEGER")}, 1},
      {"T\n-\n", {kClasses, error("INVALID INTEGER")}, 1},
      {"T\n2\n1,x\n", {kLimits1, error("INVALID NUMBER")}, 1},
      {"%\n10 ninety\n", {kLevels, error("INVALID NUMBER")}, 1},
      {"%\n0 95\n#\n", {"ERROR : YOU MUST SPECIFY 0 LT PL LT 50 LT PU LT 100", "", kLevels,
                         error("INVALID NUMBER")}, 1},
      // Repeat counts, an over-long value, overflow, and the words that are not numbers here.
      {"A\n0*5\n", {kArea, error("INVALID REPEAT COUNT")}, 1},
      {"A\n-1*5\n", {kArea, error("INVALID REPEAT COUNT")}, 1},
      {"A\n" + too_long_number + "\n", {kArea, error("NUMBER LONGER THAN 100 CHARACTERS")}, 1},
      {"A\n1e400,0,0\n", {kArea, error("NUMBER OUT OF RANGE")}, 1},
      {"%\n5 1d400\n", {kLevels, error("NUMBER OUT OF RANGE")}, 1},
      {"A\nNaN\n", {kArea, error("INVALID NUMBER")}, 1},
      {"T\n2\nInfinity 1\n", {kLimits1, error("INVALID NUMBER")}, 1},
      {"A\n" + too_long_line + "\n", {kArea, error("INPUT LINE LONGER THAN 1048576 CHARACTERS")}, 1},
      // End of input at every kind of read, also in the middle of a free-form read.
      {"", {kTask, error("END OF INPUT")}, 1},
      {"Q\n", {kQuestion, error("END OF INPUT")}, 1},
      {"R\n", {kRegion, error("END OF INPUT")}, 1},
      {"T\n", {kClasses, error("END OF INPUT")}, 1},
      {"T\n2\n", {kLimits1, error("END OF INPUT")}, 1},
      {"T\n2\n1\n", {kLimits1, error("END OF INPUT")}, 1},
      {"A\n", {kArea, error("END OF INPUT")}, 1},
      {"A\n1 2\n", {kArea, error("END OF INPUT")}, 1},
      {"%\n", {kLevels, error("END OF INPUT")}, 1},
      // A NUL byte is data: an invalid task character (shown as "?", as every control
      // character the console shows), a character of a name, not a digit.
      {nul + "\nN\nS\n", {"", "\"?\" IS INVALID;", kQuestion, "", kTask, kStop}, 0},
      {"R\nA" + nul + "B\nS\n", {kRegion, "", kTask, kStop}, 0},
      {"A\n1" + nul + ",2,3\n", {kArea, error("INVALID NUMBER")}, 1},
      // CR alone is not a line end: the whole input is one task line.
      {"A\r5000,0,0\rS\r", {kArea, error("END OF INPUT")}, 1},
      // More than 50 regions: the 51st R reads no name.
      {repeat("R\nN\n", 50) + "R\n", {"", "ERROR : NO ROOM FOR MORE THAN 50 REGIONS", "", kTask,
                                     error("END OF INPUT")}, 1},
      // Size classes: more than 20 asks nothing more, 20 is accepted, fewer than 0 asks nothing.
      {"T\n21\n", {"", "ERROR : NO MORE THAN 20 SIZE CLASSES", "", kTask, error("END OF INPUT")}, 1},
      {"T\n20\n", {kLimits1, error("END OF INPUT")}, 1},
      {"T\n-5\n", {kClasses, "", kTask, error("END OF INPUT")}, 1},
      // The geometric mean of class limits with a negative product.
      {"T\n2\n-1,4\n", {kLimits1, error("SQUARE ROOT OF A NEGATIVE CLASS-LIMIT PRODUCT")}, 1},
      {"T\n2\n1,4\n5,0,0\n-2,3\n",
       {kLimits2, error("SQUARE ROOT OF A NEGATIVE CLASS-LIMIT PRODUCT")}, 1},
  };
  for (const auto& c : cases) {
    const Session s = run_session(c.input);
    std::string tail;
    for (const std::string& line : c.tail) tail += line + "\r\n";
    const std::string shown = c.input.size() > 60 ? c.input.substr(0, 60) + "..." : c.input;
    EXPECT_EQ(s.status, c.status) << "input \"" << shown << "\"";
    ASSERT_GT(s.output.size(), tail.size()) << "input \"" << shown << "\"";
    // The tail starts a line of its own.
    EXPECT_EQ(s.output.substr(s.output.size() - tail.size() - 1), "\n" + tail)
        << "input \"" << shown << "\"";
  }
}

// Both kinds of line end read alike at every kind of read: a session typed with CR LF shows
// exactly what the same session typed with LF shows.
TEST(BadInput, CrLfLineEndsReadLikeLf) {
  const std::string lf =
      "Q\nYES\nR\nNORTH\nT\n2\n1,4\n1,2,3\n2,8\n1,2,3\n%\n10,90\nA\n10 20 30\nU\nR\nSOUTH\nS\n";
  std::string crlf;
  for (const char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  const Session a = run_session(lf);
  const Session b = run_session(crlf);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.output, b.output);
  EXPECT_NE(a.output.find("NORTH               \r\nSOUTH               \r\n"), std::string::npos);
}

// Area and tonnage near 1e200: the product's moments overflow to infinities and NaNs, which
// print as asterisks; the run goes on to its stop.
TEST(BadInput, MomentOverflowPrintsAsterisks) {
  const Session s = run_session("A\n1e200,2e200,3e200\nT\n0\n1e200,2e200,3e200\nU\nR\nX\nR\nY\nS\n");
  EXPECT_EQ(s.status, 0);
  const std::string stars(12, '*');
  EXPECT_NE(s.output.find("\r\n MEAN    :" + stars + "  CO.VAR'N:" + stars + "  SKEWNESS:" + stars +
                          "\r\n                        KURTOSIS:" + stars + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(s.output.ends_with("\r\n" + kStop + "\r\n"));
}

}  // namespace
}  // namespace endow
