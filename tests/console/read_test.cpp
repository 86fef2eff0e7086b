// Reads: the free-form reader, the A and I fields, input lines and their limits, echo.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"

namespace endow {
namespace {

constexpr double kUnset = -7.25;  // the value of every target before a read

// A free-form read of `count` targets from `input`; the line "NEXT" is appended to the input
// and must be the next line read, which shows that the rest of the last line was discarded
// and that no line was read beyond it.
struct ListCase {
  const char* input;
  std::vector<double> expected;  // kUnset: target left unchanged
};

void check_list(const ListCase& c) {
  std::istringstream in(std::string(c.input) + "\nNEXT\n");
  std::ostringstream out;
  Console console(in, out);
  std::vector<double> values(c.expected.size(), kUnset);
  std::vector<double*> targets;
  for (double& v : values) targets.push_back(&v);
  console.read_list(targets);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]), std::bit_cast<std::uint64_t>(c.expected[i]))
        << "input \"" << c.input << "\" target " << i + 1 << ": " << values[i];
  }
  std::string next;
  console.read(Layout("A4"), {&next});
  EXPECT_EQ(next, "NEXT") << "input \"" << c.input << "\"";
}

TEST(ReadList, ValuesSeparatorsAndEmptyValues) {
  const double u = kUnset;
  const ListCase cases[] = {
      {"1 2\n3", {1, 2, 3}},          // waits for the third value on the next line
      {"1,,3", {1, u, 3}},            // two commas: an empty value
      {"7/", {7, u, u}},              // a slash ends the read
      {"3*2", {2, 2, 2}},
      {"1 2 3", {1, 2}},              // the third value is discarded with the line
      {"1 2 junk", {1, 2}},           // ... and is not even looked at
      {"1\n,2", {1, 2}},              // a line end acts as a blank: one separator with the comma
      {"1,\n,2", {1, u, 2}},          // comma, line end, comma: an empty value
      {"1,2,3,\n4", {1, 2, 3, 4}},
      {",2", {u, 2}},                 // a comma before the first value
      {" , 2", {u, 2}},
      {"\n,2", {u, 2}},               // still before the first value of the read
      {",,3", {u, u, 3}},
      {"1, ,3", {1, u, 3}},
      {"1 , 2 ,3", {1, 2, 3}},
      {"1\t2 \t 3", {1, 2, 3}},
      {"\n\n5\n\n6", {5, 6}},         // empty lines give nothing
      {"/", {u, u}},
      {"1 / 5", {1, u}},
      {"1,/", {1, u}},
      {"2* 5", {u, u, 5}},            // r* alone: r empty values
      {"2*,5", {u, u, 5}},
      {"1 2*", {1, u, u}},
      {"4*1", {1, 1}},                // a repeat beyond the targets
      {"2*1 3", {1, 1, 3}},
      {"01*4 5", {4, 5}},
      {"99999999999999999999999*3", {3, 3}},
      {"1 2\r", {1, 2}},              // CR LF is a line end
  };
  for (const ListCase& c : cases) check_list(c);
}

TEST(ReadList, NumberForms) {
  const ListCase cases[] = {
      {"1.5+3 -2.5-1 4D2 4d-2", {1500, -0.25, 400, 0.04}},  // a sign alone starts an exponent
      {"1e2 2E-1 3d0 4D+1", {100, 0.2, 3, 40}},
      {".5 5. -.5 +7 -0", {0.5, 5, -0.5, 7, -0.0}},
      {"0.1", {std::bit_cast<double>(std::uint64_t{0x3fb999999999999a})}},
      // Correctly rounded: halfway between 1 and the next double, plus a tail in the 100th character.
      {"1.00000000000000011102230246251565404236316680908203125000000000000000000000000000000000000000000001",
       {std::bit_cast<double>(std::uint64_t{0x3ff0000000000001})}},
      {"1.7976931348623157e308", {std::bit_cast<double>(std::uint64_t{0x7fefffffffffffff})}},
      // Below the range of a double: the correctly rounded subnormal or zero.
      {"1e-310", {std::bit_cast<double>(std::uint64_t{0x000012688b70e62b})}},
      {"3e-324 2e-324", {std::bit_cast<double>(std::uint64_t{1}), 0.0}},
      {"1e-400 -1e-400 1d-99999999999999999999", {0.0, -0.0, 0.0}},
      // The 100-character limit is on the value after r*.
      {"3*1.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       {1, 1}},
  };
  for (const ListCase& c : cases) check_list(c);
}

// A free-form read of three targets from the whole input (no line follows).
TEST(ReadList, FailuresNameTheirCause) {
  const std::string long_number = "1." + std::string(99, '0');  // 101 characters
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"abc", "INVALID NUMBER"},
      {"1.2.3", "INVALID NUMBER"},
      {"1x", "INVALID NUMBER"},
      {"1e", "INVALID NUMBER"},
      {"1e+", "INVALID NUMBER"},
      {"1+", "INVALID NUMBER"},
      {"1e5e5", "INVALID NUMBER"},
      {"+", "INVALID NUMBER"},
      {"-.", "INVALID NUMBER"},
      {".e5", "INVALID NUMBER"},
      {"nan", "INVALID NUMBER"},
      {"inf", "INVALID NUMBER"},
      {"Infinity", "INVALID NUMBER"},
      {"0x10", "INVALID NUMBER"},
      {"2*3*4", "INVALID NUMBER"},
      {"1\r2", "INVALID NUMBER"},               // a lone CR is data
      {std::string("1\0", 2), "INVALID NUMBER"},  // so is a NUL
      {"0*5", "INVALID REPEAT COUNT"},
      {"00*5", "INVALID REPEAT COUNT"},
      {"+2*5", "INVALID REPEAT COUNT"},
      {"*5", "INVALID REPEAT COUNT"},
      {"1.5*2", "INVALID REPEAT COUNT"},
      {long_number, "NUMBER LONGER THAN 100 CHARACTERS"},
      {"2*" + long_number, "NUMBER LONGER THAN 100 CHARACTERS"},
      {"1e400", "NUMBER OUT OF RANGE"},
      {"-1d400", "NUMBER OUT OF RANGE"},
      {"1e99999999999999999999", "NUMBER OUT OF RANGE"},
      {"", "END OF INPUT"},
      {"1 2", "END OF INPUT"},  // the third value never comes
      {"1,\n\n", "END OF INPUT"},
  };
  for (const auto& [input, error] : cases) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(in, out);
    double a = kUnset, b = kUnset, c = kUnset;
    try {
      console.read_list({&a, &b, &c});
      ADD_FAILURE() << "no failure for \"" << input << "\"";
    } catch (const ConsoleError& e) {
      EXPECT_STREQ(e.what(), error) << "input \"" << input << "\"";
    }
  }
}

TEST(ReadFields, AAndIFields) {
  // A1 A3 into two strings.
  const struct {
    std::string input;
    std::string first;
    std::string rest;
  } task_lines[] = {
      {"", " ", "   "},
      {"AREA", "A", "REA"},
      {"*QJW", "*", "QJW"},
      {"* QJW", "*", " QJ"},
      {"a", "a", "   "},
      {"YES\r", "Y", "ES "},             // CR LF line end
      {"A\rB", "A", "\rB "},             // a lone CR is data
      {std::string("\0Z", 2), std::string("\0", 1), "Z  "},
  };
  for (const auto& c : task_lines) {
    std::istringstream in(c.input + "\n");
    std::ostringstream out;
    Console console(in, out);
    std::string first = "unset", rest = "unset";
    console.read(Layout("A1 A3"), {&first, &rest});
    EXPECT_EQ(first, c.first) << c.input;
    EXPECT_EQ(rest, c.rest) << c.input;
  }
  // I2 and wider integer fields.
  const struct {
    const char* layout;
    const char* input;
    std::int32_t value;
  } integers[] = {
      {"I2", "5", 5},
      {"I2", "12", 12},
      {"I2", " 5", 5},
      {"I2", "5 ", 5},
      {"I2", "1,5", 1},  // the comma ends the field
      {"I2", "", 0},
      {"I2", "  ", 0},
      {"I2", "-3", -3},
      {"I2", "+4", 4},
      {"I2", "123", 12},
      {"I3", "- 5", -5},
      {"I11", "-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : integers) {
    std::istringstream in(std::string(c.input) + "\n");
    std::ostringstream out;
    Console console(in, out);
    std::int32_t value = 99;
    console.read(Layout(c.layout), {&value});
    EXPECT_EQ(value, c.value) << c.layout << " \"" << c.input << "\"";
  }
}

TEST(ReadFields, FieldsSplitTheLineLeftToRight) {
  std::istringstream in("1,5\nNORTHERN PLATEAU BASIN\n7\n8\n");
  std::ostringstream out;
  Console console(in, out);
  std::int32_t a = 99, b = 99;
  console.read(Layout("I2 I2"), {&a, &b});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 5);
  std::string name;
  console.read(Layout("A20"), {&name});
  EXPECT_EQ(name, "NORTHERN PLATEAU BAS");
  // More targets than fields: the next line, from the reversion point.
  console.read(Layout("I2"), {&a, &b});
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
}

TEST(ReadFields, FailuresNameTheirCause) {
  const struct {
    const char* layout;
    std::string input;
    const char* error;
  } cases[] = {
      {"I2", "+", "INVALID INTEGER"},
      {"I2", "-", "INVALID INTEGER"},
      {"I2", " -", "INVALID INTEGER"},
      {"I2", "\t5", "INVALID INTEGER"},  // a tab is not a blank
      {"I2", "x", "INVALID INTEGER"},
      {"I2", "5-", "INVALID INTEGER"},
      {"I2", "1.", "INVALID INTEGER"},
      {"I11", "2147483648", "NUMBER OUT OF RANGE"},
      {"I2", "", "END OF INPUT"},
      {"A1", "", "END OF INPUT"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    Console console(in, out);
    std::int32_t i = 0;
    std::string s;
    try {
      if (c.layout[0] == 'A') {
        console.read(Layout(c.layout), {&s});
      } else {
        console.read(Layout(c.layout), {&i});
      }
      ADD_FAILURE() << "no failure for \"" << c.input << "\"";
    } catch (const ConsoleError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.layout << " \"" << c.input << "\"";
    }
  }
}

TEST(ReadLines, LineEndsAndTheLastLine) {
  // CR LF and LF lines mixed, a CR that is data, and a last line without LF.
  std::istringstream in(std::string("ab\r\ncd\n\r\ne\rf\nlast"));
  std::ostringstream out;
  Console console(in, out);
  std::string s;
  const Layout a5("A5");
  const char* expected[] = {"ab   ", "cd   ", "     ", "e\rf  ", "last "};
  for (const char* e : expected) {
    console.read(a5, {&s});
    EXPECT_EQ(s, e);
  }
  try {
    console.read(a5, {&s});
    ADD_FAILURE() << "read past the end";
  } catch (const ConsoleError& e) {
    EXPECT_STREQ(e.what(), "END OF INPUT");
  }
}

TEST(ReadLines, LongestLine) {
  const std::size_t max = Console::kMaxLine;
  const std::string full(max, '1');
  const Layout a1("A1");
  std::string s;
  // Exactly the longest line, with LF, with CR LF, and last without a line end.
  for (const std::string& input : {full + "\n", full + "\r\n", full}) {
    std::istringstream in(input + "\nZ\n");
    std::ostringstream out;
    Console console(in, out);
    console.read(a1, {&s});
    EXPECT_EQ(s, "1");
  }
  // One character more: a CR that is data, or any other character.
  for (const std::string& input : {full + "\r", full + "\rX\n", full + "2\n", full + "2\r\n"}) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(in, out);
    try {
      console.read(a1, {&s});
      ADD_FAILURE() << "line of " << input.size() << " characters accepted";
    } catch (const ConsoleError& e) {
      EXPECT_STREQ(e.what(), "INPUT LINE LONGER THAN 1048576 CHARACTERS");
    }
  }
  // The reader stops at the excess: the rest of a much longer line is not read.
  std::istringstream in(std::string(8 * max, '3') + "\n");
  std::ostringstream out;
  Console console(in, out);
  EXPECT_THROW(console.read_list({}), ConsoleError);
  EXPECT_LE(static_cast<std::size_t>(in.tellg()), max + 2);
}

TEST(ReadLines, EchoWritesEachLineBackAfterReadingIt) {
  std::istringstream in("1 2\n3\nA\n");
  std::ostringstream out;
  {
    Console console(in, out, true);
    console.write(Layout(R"(/ " ENTER X" )"));
    double x = 0, y = 0, z = 0;
    console.read_list({&x, &y, &z});
    console.write(Layout(R"(" DONE")"));
    std::string s;
    console.read(Layout("A1"), {&s});
    console.stop();
  }
  EXPECT_EQ(out.str(), "\r\nENTER X\r\n1 2\r\n3\r\nDONE\r\nA\r\nStop - Program terminated.\r\n");
}

}  // namespace
}  // namespace endow
