// Retry and save: at a terminal a value that cannot be read is reported, its read's targets
// are put back and the prompt is shown again; the save stream gets the accepted lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"

namespace endow {
namespace {

const Layout kPrompt(R"(/ " ENTER X")");
// The prompt as sent right after a read (no line open), and the line end before the typing.
const std::string kShown = "\r\nENTER X\r\n";

std::string again(const std::string& what) {
  return "ERROR : " + what + " - TYPE IT AGAIN\r\n" + kShown;
}

// Three targets read free-form at a terminal from `input`: every faulty line is reported
// and typed again, and the targets end as the accepted line left them.
TEST(Retry, EachFaultIsNamedAndTypedAgain) {
  const std::string long_number = "1." + std::string(99, '0');  // 101 characters
  const std::string long_line(Console::kMaxLine + 1, 'Q');
  const struct {
    std::string input;
    std::string records;  // what follows the first prompt, before the accepted line's effect
    std::vector<double> values;
  } cases[] = {
      {"6OO\n1 2 3\n", again("\"6OO\" IS NOT A NUMBER"), {1, 2, 3}},
      {"1 2 x3\n4 5 6\n", again("\"x3\" IS NOT A NUMBER"), {4, 5, 6}},
      // The targets set before the fault are put back: the accepted line leaves them.
      {"1 2 x3\n/\n", again("\"x3\" IS NOT A NUMBER"), {-1, -2, -3}},
      {"1 2\nbad\n,,9\n", "VALUES STILL WANTED : 1\r\n" + again("\"bad\" IS NOT A NUMBER"), {-1, -2, 9}},
      {"0*5\n3*5\n", again("\"0*5\" DOES NOT START WITH A REPEAT COUNT OF 1 OR MORE"), {5, 5, 5}},
      {"x*5\n3*5\n", again("\"x*5\" DOES NOT START WITH A REPEAT COUNT OF 1 OR MORE"), {5, 5, 5}},
      {long_number + "\n1 2 3\n",
       again("\"1.00000000000000000000000000000000000000...\" IS LONGER THAN 100 CHARACTERS"),
       {1, 2, 3}},
      {"1e400 2 3\n1 2 3\n", again("\"1e400\" IS OUT OF RANGE"), {1, 2, 3}},
      // The rest of an over-long line is not taken for the next line.
      {long_line + "QQQ 1 1 1\n1 2 3\n",
       again("THE LINE \"" + std::string(40, 'Q') + "...\" IS LONGER THAN 1048576 CHARACTERS"),
       {1, 2, 3}},
      // One character too many and then the line end: the next line is the next answer.
      {long_line + "\n1 2 3\n",
       again("THE LINE \"" + std::string(40, 'Q') + "...\" IS LONGER THAN 1048576 CHARACTERS"),
       {1, 2, 3}},
      // A control character is not sent to the terminal.
      {"1\x1b[2J\n1 2 3\n", again("\"1?[2J\" IS NOT A NUMBER"), {1, 2, 3}},
      // Two faults: each record once, and the prompt each time.
      {"a\nb\n1 2 3\n", again("\"a\" IS NOT A NUMBER") + again("\"b\" IS NOT A NUMBER"), {1, 2, 3}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input + "NEXT\n");
    std::ostringstream out;
    Console console(in, out, ConsoleOptions{.retry = true});
    std::vector<double> values = {-1, -2, -3};
    console.write(kPrompt);
    console.read_list({&values[0], &values[1], &values[2]});
    EXPECT_EQ(values, c.values) << c.input.substr(0, 20);
    console.write(Layout(R"(" DONE")"));
    std::string next;
    console.read(Layout("A4"), {&next});
    EXPECT_EQ(next, "NEXT") << c.input.substr(0, 20);
    console.flush();
    EXPECT_EQ(out.str(), kShown + c.records + "DONE\r\n") << c.input.substr(0, 20);
  }
}

// At a terminal a line is read as meant: one that holds more values than the read takes is
// typed again, with how many it holds (and, with a comma between digits, what a comma is);
// a read that waits for more values says how many.
TEST(Retry, ALineHoldsTheValuesAskedFor) {
  const std::string kComma = "NOTE : A COMMA SEPARATES VALUES, AS A BLANK DOES; A NUMBER HAS NONE\r\n";
  const auto wanted = [](int n) { return "VALUES STILL WANTED : " + std::to_string(n) + "\r\n"; };
  // The fault's records, then the prompt again.
  const auto holds = [&kComma](const std::string& line, int held, int taken, bool comma = false) {
    return "ERROR : THE LINE \"" + line + "\" HOLDS " + std::to_string(held) + " VALUES, NOT " +
           std::to_string(taken) + " - TYPE IT AGAIN\r\n" + (comma ? kComma : "") + kShown;
  };
  const struct {
    std::string input;
    std::string records;  // what follows the first prompt
    std::vector<double> values;
  } cases[] = {
      // Thousands typed with commas: six values for three.
      {"10,000 50,000 300,000\n10000 50000 300000\n",
       holds("10,000 50,000 300,000", 6, 3, true), {10000, 50000, 300000}},
      {"1,5 2,5 3,5\n1.5 2.5 3.5\n", holds("1,5 2,5 3,5", 6, 3, true), {1.5, 2.5, 3.5}},
      // Commas as the separators they are: as many values as asked.
      {"100,250,600\n", "", {100, 250, 600}},
      {"100, 250 ,600,\n", "", {100, 250, 600}},
      {"1 2 3 /\n", "", {1, 2, 3}},
      {"1 2 3 / 4 5\n", "", {1, 2, 3}},  // after a slash nothing is read
      {"7/\n", "", {7, -2, -3}},
      {"3*5\n", "", {5, 5, 5}},
      // More values: each kind of item counts, and no comma note without a comma in a number.
      {"1 2 3 4\n1 2 3\n", holds("1 2 3 4", 4, 3), {1, 2, 3}},
      {"4*1\n1 2 3\n", holds("4*1", 4, 3), {1, 2, 3}},
      {"1 2 3,,\n1 2 3\n", holds("1 2 3,,", 4, 3), {1, 2, 3}},
      {"1 2 3 junk\n1 2 3\n", holds("1 2 3 junk", 4, 3), {1, 2, 3}},
      {"1 2 3 2*\n1 2 3\n", holds("1 2 3 2*", 5, 3), {1, 2, 3}},
      {"1 2 3, 4\n1 2 3\n", holds("1 2 3, 4", 4, 3), {1, 2, 3}},
      // Too few: the read says how many more it waits for, line after line; the line that
      // gives too many after it is counted alone.
      {"1 2\n3\n", wanted(1), {1, 2, 3}},
      {"\n1 2 3\n", wanted(3), {1, 2, 3}},
      {"1\n\n2,\n3\n", wanted(2) + wanted(2) + wanted(1), {1, 2, 3}},
      {"1\n2 3 4\n1 2 3\n", wanted(2) + holds("2 3 4", 3, 2), {1, 2, 3}},
      {"1\n2 3,000\n1 2 3\n", wanted(2) + holds("2 3,000", 3, 2, true), {1, 2, 3}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input + "NEXT\n");
    std::ostringstream out;
    Console console(in, out, ConsoleOptions{.retry = true});
    std::vector<double> values = {-1, -2, -3};
    console.write(kPrompt);
    console.read_list({&values[0], &values[1], &values[2]});
    EXPECT_EQ(values, c.values) << c.input;
    console.write(Layout(R"(" DONE")"));
    std::string next;
    console.read(Layout("A4"), {&next});
    EXPECT_EQ(next, "NEXT") << c.input;
    console.flush();
    EXPECT_EQ(out.str(), kShown + c.records + "DONE\r\n") << c.input;
  }
}

// From a file or a pipe every byte is read as before: the rest of the last line is
// discarded, and no record is added.
TEST(Retry, WithoutItTheRestOfTheLastLineIsDiscarded) {
  for (const std::string input : {"10,000 50,000 300,000\n", "1 2 3 4\n", "1\n2 3 4\n"}) {
    std::istringstream in(input + "NEXT\n");
    std::ostringstream out;
    Console console(in, out, ConsoleOptions{.retry = false});
    std::vector<double> values = {-1, -2, -3};
    console.write(kPrompt);
    console.read_list({&values[0], &values[1], &values[2]});
    std::string next;
    console.read(Layout("A4"), {&next});
    EXPECT_EQ(next, "NEXT") << input;
    console.flush();
    EXPECT_EQ(out.str(), kShown) << input;
  }
}

TEST(Retry, IntegerFieldsToo) {
  const struct {
    const char* layout;
    std::string input;
    std::string record;
  } cases[] = {
      {"I2", "ABx\n7\n", "\"x\" IS NOT A WHOLE NUMBER"},
      {"I2", "AB -\n7\n", "\"-\" IS NOT A WHOLE NUMBER"},
      {"I11", "AB 2147483648\n7\n", "\"2147483648\" IS OUT OF RANGE"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    Console console(in, out, ConsoleOptions{.retry = true});
    std::int32_t n = -4;
    std::string word = "BEFORE";
    console.write(kPrompt);
    // A read that fails in its second field reads both again.
    console.read(Layout(std::string("A2 ") + c.layout), {&word, &n});
    EXPECT_EQ(n, 0) << c.input;  // the accepted line's second field is empty
    EXPECT_EQ(word, "7 ") << c.input;
    console.flush();
    EXPECT_EQ(out.str(), kShown + again(c.record)) << c.input;
  }
}

TEST(Retry, TheEndOfTheInputStillEndsTheRead) {
  for (const char* input : {"", "1 2\n", "bad\n"}) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(in, out, ConsoleOptions{.retry = true});
    double x = 0, y = 0, z = 0;
    try {
      console.read_list({&x, &y, &z});
      ADD_FAILURE() << "read past the end of \"" << input << "\"";
    } catch (const ConsoleError& e) {
      EXPECT_STREQ(e.what(), "END OF INPUT");
    }
  }
}

TEST(Retry, WithoutItAFaultEndsTheRead) {
  std::istringstream in("6OO\n1 2 3\n");
  std::ostringstream out;
  Console console(in, out, ConsoleOptions{.retry = false});
  double x = 0, y = 0, z = 0;
  EXPECT_THROW(console.read_list({&x, &y, &z}), ConsoleError);
  EXPECT_EQ(out.str(), "");
}

// The save stream holds every line of each completed read as typed, written when the read
// completes, and none of a read that was typed again.
TEST(Save, AcceptedLinesAsTyped) {
  for (const bool retry : {false, true}) {
    std::istringstream in("R\r\nNAME  \n1 2\n3\n" + std::string(retry ? "x\n4 5 6 7\n4 5 6\n" : ""));
    std::ostringstream out, save;
    Console console(in, out, ConsoleOptions{.retry = retry, .save = &save});
    std::string s;
    console.read(Layout("A1"), {&s});
    EXPECT_EQ(save.str(), "R\n");
    console.read(Layout("A8"), {&s});
    double x = 0, y = 0, z = 0;
    console.read_list({&x, &y, &z});
    EXPECT_EQ(save.str(), "R\nNAME  \n1 2\n3\n");
    if (retry) {
      console.read_list({&x, &y, &z});
      EXPECT_EQ(save.str(), "R\nNAME  \n1 2\n3\n4 5 6\n");
    }
  }
}

}  // namespace
}  // namespace endow
