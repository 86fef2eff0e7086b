// Records and write statements: layout notation, record columns, the open-line rule,
// statements delivered in pieces, reversion, buffering, and the program's own layouts.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"

namespace endow {
namespace {

std::string dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The bytes a fresh console sends for what `body` does (input: `input`).
std::string transcript(const std::function<void(Console&)>& body, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  {
    Console console(in, out);
    body(console);
  }
  return out.str();
}

// The shown text of one layout written with `values` as the first output of a run.
std::string shown(const char* layout, std::initializer_list<Value> values) {
  const Layout parsed(layout);
  return transcript([&](Console& c) { c.write(parsed, values); });
}

TEST(Layout, NotationOfLiterals) {
  // The literal of a blank and a double quote, a doubled delimiter, and both quote kinds.
  EXPECT_EQ(shown(R"~(/ ' "' A1 '" IS INVALID;')~", {"a"}), "\r\n\"a\" IS INVALID;");
  EXPECT_EQ(shown(R"~(" SAY ""HI""" ' IT''S')~", {}), "SAY \"HI\" IT'S");
  EXPECT_EQ(shown(R"~("  A" "" "B")~", {}), " AB");
}

TEST(Layout, BadNotationIsAProgrammingError) {
  const char* bad[] = {
      R"~("abc)~",   R"~('abc)~",  "2(I2",    "I2)",   "()",     "0X",     "X",    "T0",   "T",
      "A",         "A0",       "F4",      "F4.",   "E12",    "Q5",     "I2I2", "+2X",  "0(I2)",
      "1P X",      "2 X",      "E12.5/",  "4 (I2)", "F4.1,F4.1", "1000000X", R"~("a"I2)~",
  };
  for (const char* notation : bad) {
    EXPECT_THROW(Layout{notation}, std::invalid_argument) << notation;
  }
  // Glued scale factors and nested groups are fine.
  EXPECT_NO_THROW(Layout("1PE12.5 -1P E12.5 0PF4.1 2(1X 3(I2)) 70(\"-\")"));
}

TEST(Record, TabLeftOverwritesAndTheSkipAfterItKeepsAColumn) {
  EXPECT_EQ(shown(R"~(1X 70("-") T29 1X A9)~", {"AREA     "}), dashes(28) + "AREA     " + dashes(33));
}

TEST(Record, PositionsGapsAndLength) {
  EXPECT_EQ(shown(R"~(" A" 5X "B")~", {}), "A     B");        // a gap is filled with blanks
  EXPECT_EQ(shown(R"~(" ABCDEF" T3 "xy" 5X)~", {}), "AxyDEF");  // overwrite; a trailing skip adds nothing
  EXPECT_EQ(shown(R"~(T5 "Z")~", {}), "   Z");                 // a leading tab: blanks before
  EXPECT_EQ(shown(R"~("X")~", {}), "");                         // column 1 is never shown
  EXPECT_EQ(shown("", {}), "");
}

TEST(Statement, StopsAtTheFirstFieldWithoutAValue) {
  const char* layout = R"~(" A" I2 " B" I2 " C")~";
  EXPECT_EQ(shown(layout, {}), "A");
  EXPECT_EQ(shown(layout, {1}), "A 1 B");
  EXPECT_EQ(shown(layout, {1, 2}), "A 1 B 2 C");
  // A layout ending with a record end gives one more, empty record.
  EXPECT_EQ(shown(R"~(" A" I2 /)~", {1}), "A 1\r\n");
}

TEST(Statement, ValuesLeftOverContinueAtTheReversionPoint) {
  // No group: the whole layout again, each time in a new record.
  EXPECT_EQ(shown(R"~(" A" I2)~", {1, 2}), "A 1\r\nA 2");
  // The last top-level group, not the first, and not a nested one; column 1 of each new
  // record is the carriage-control column.
  EXPECT_EQ(shown(R"~(" X" 1(I2) " Y" 1(I3))~", {1, 2, 3, 4}), "X 1 Y  2\r\n 3\r\n 4");
  EXPECT_EQ(shown(R"~(" A" 2(" B" 2(I1)))~", {1, 2, 3, 4, 5, 6}), "A B12 B34\r\nB56 B");
  // A group of literals only (a rule such as 70("-")), nested or not, as the reversion point.
  EXPECT_EQ(shown(R"~(" A" 2("-") I2)~", {1, 2}), "A-- 1\r\n- 2");
  EXPECT_EQ(shown(R"~(" X" 2(" B" 2("-")) I1)~", {7, 8}), "X B-- B--7\r\nB-- B--8");
}

TEST(Statement, ScaleFactorLastsToTheEndOfItsStatement) {
  const Layout scaled("1P E12.5 / E12.5 0P E12.5");
  const Layout plain("E12.5");
  const std::string out = transcript([&](Console& c) {
    c.write(scaled, {1.0, 2.0, 3.0});
    c.write(plain, {4.0});
  });
  EXPECT_EQ(out, "1.00000E+00\r\n2.00000E+00  .30000E+01\r\n .40000E+01");
}

TEST(Statement, ProgrammingErrors) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  const Layout f("F4.1");
  const Layout a("A3");
  const Layout i("I2");
  const Layout none(R"~(" TEXT")~");
  EXPECT_THROW(console.write(f, {1}), std::invalid_argument);      // an integer for an F field
  EXPECT_THROW(console.write(a, {1.0}), std::invalid_argument);
  EXPECT_THROW(console.write(i, {"AB"}), std::invalid_argument);
  EXPECT_THROW(console.write(none, {1.0}), std::invalid_argument);  // no field for the value
  Console::Statement s = console.open(i);
  s.close();
  EXPECT_THROW(s.put(1), std::logic_error);
  EXPECT_THROW(s.close(), std::logic_error);
  std::string text;
  EXPECT_THROW(console.read(f, {&text}), std::invalid_argument);   // reads take A and I only
}

// The open-line rule over a short session: a line end only before the next record or a read.
TEST(Console, OpenLineRule) {
  const Layout title(
      R"~(" *** URANIUM ENDOWMENT & COST CATEGORY ESTIMATES ***" / " (FOR INSTRUCTIONS, TYPE CARRIAGE RETURN)")~");
  const Layout prompt(R"~(/ " ENTER TASK ? ")~");
  const Layout task("A1 A3");
  const Layout levels(R"~(" ENTER LOWER AND UPPER PERCENT LEVELS")~");
  const Layout echo(R"~(" LOWER :" F4.1 " % ( C1 :" F6.3 " )  AND  UPPER :" F4.1 " % ( C2:" F6.3 " )")~");
  const std::string out = transcript(
      [&](Console& c) {
        std::string t, code;
        double pl = 5, pu = 95;
        c.write(title);
        c.write(prompt);
        c.read(task, {&t, &code});
        c.write(prompt);
        c.read(task, {&t, &code});
        c.write(levels);
        c.read_list({&pl, &pu});
        c.write(echo, {pl, -1.282, pu, 1.282});
        c.write(prompt);
        c.read(task, {&t, &code});
        c.stop();
      },
      "$\n%\n10 90\nS\n");
  EXPECT_EQ(out,
            "*** URANIUM ENDOWMENT & COST CATEGORY ESTIMATES ***\r\n"  // first output: no line end before
            "(FOR INSTRUCTIONS, TYPE CARRIAGE RETURN)\r\n"
            "\r\n"                                                     // one empty line above the prompt
            "ENTER TASK ? \r\n"                                        // line end before the read
            // (the user's line "$" and its line end)
            "\r\n"                                                     // one empty line after an input line
            "ENTER TASK ? \r\n"
            // (the user's line "%")
            "ENTER LOWER AND UPPER PERCENT LEVELS\r\n"                 // a leading literal: no empty line
            // (the user's line "10 90")
            "LOWER :10.0 % ( C1 :-1.282 )  AND  UPPER :90.0 % ( C2: 1.282 )\r\n"
            "\r\n"
            "ENTER TASK ? \r\n"
            // (the user's line "S")
            "Stop - Program terminated.\r\n");
}

TEST(Console, StopAndErrorReportEndTheOpenLineFirst) {
  const Layout text(R"~(" X")~");
  EXPECT_EQ(transcript([&](Console& c) { c.write(text); c.stop(); }), "X\r\nStop - Program terminated.\r\n");
  EXPECT_EQ(transcript([&](Console& c) { c.stop(); }), "Stop - Program terminated.\r\n");
  EXPECT_EQ(transcript([&](Console& c) {
              c.write(text);
              try {
                c.read_list({});
              } catch (const ConsoleError& e) {
                c.report_error(e.what());
              }
            }),
            "X\r\nERROR : END OF INPUT - PROGRAM TERMINATED\r\n");
}

// An output stream that counts how often it is written to.
class CountingBuffer : public std::streambuf {
 public:
  std::string data;
  int writes = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    data.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    ++writes;
    if (!traits_type::eq_int_type(c, traits_type::eof())) data.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
};

// An input stream that hands out one line per refill and notes what output had arrived by then.
class WatchingInput : public std::streambuf {
 public:
  WatchingInput(std::vector<std::string> lines, const CountingBuffer& out)
      : lines_(std::move(lines)), out_(out) {}
  std::vector<std::string> seen;  // output present when each line was asked for

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    seen.push_back(out_.data);
    std::string& line = lines_[next_++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(line[0]);
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  const CountingBuffer& out_;
};

TEST(Console, OutputIsBufferedAndReachesTheStreamBeforeEveryRead) {
  CountingBuffer sink;
  std::ostream out(&sink);
  WatchingInput source({"1\n", "2\n"}, sink);
  std::istream in(&source);
  const Layout block(R"~(1X 70("-") T29 1X A9 1X / " A" / " B" / " C" /)~");
  const Layout prompt(R"~(/ " ENTER ? ")~");
  Console console(in, out);
  console.write(block, {"AREA     "});
  console.write(prompt);
  EXPECT_EQ(sink.writes, 0);  // nothing before a read, a stop or a flush
  double x = 0, y = 0;
  console.read_list({&x, &y});  // the second value is on the second line
  EXPECT_EQ(sink.writes, 1);    // the whole text at once
  ASSERT_EQ(source.seen.size(), 2u);
  const std::string before = dashes(28) + "AREA     " + dashes(33) + "\r\nA\r\nB\r\nC\r\n\r\n\r\nENTER ? \r\n";
  EXPECT_EQ(source.seen[0], before);  // the prompt and the line end below it
  EXPECT_EQ(source.seen[1], before);
  console.stop();
  EXPECT_EQ(sink.data, before + "Stop - Program terminated.\r\n");
}

// Input already at hand (typed ahead, or a script on a pipe) is read without waiting, so
// the prompts before it need not go out one by one: they are written together, unchanged.
TEST(Console, OutputWaitsWhileTheNextLineIsAlreadyAtHand) {
  CountingBuffer sink;
  std::ostream out(&sink);
  std::istringstream in("1\n2\n");
  const Layout prompt(R"~(/ " ENTER ? ")~");
  Console console(in, out);
  double x = 0;
  for (int i = 0; i < 2; ++i) {
    console.write(prompt);
    console.read_list({&x});
  }
  EXPECT_EQ(sink.writes, 0);
  EXPECT_EQ(x, 2.0);
  console.stop();
  EXPECT_EQ(sink.data, "\r\nENTER ? \r\n\r\nENTER ? \r\nStop - Program terminated.\r\n");
}

// ---------------------------------------------------------------------------------------
// Statements in pieces

TEST(Statement, InPiecesGivesExactlyTheWholeStatement) {
  // The summary table of the endowment report: 36 values, 9 rows of 4.
  const Layout table(
      R"~(/ " LOWER %  :" 4(2X 0P F4.1 6X) / " LOWER X  :" 4(1X 1P E11.4) / / " MODE     :" 4(1X 1P E11.4) / / )~"
      R"~(" UPPER %  :" 4(2X 0P F4.1 6X) / " UPPER X  :" 4(1X 1P E11.4) / / " MEAN     :" 4(1X 1P E11.4) / )~"
      R"~(" CO.VAR'N :" 4(1X 1P E11.4) / " SKEWNESS :" 4(1X 1P E11.4) / " KURTOSIS :" 4(1X 1P E11.4) / /)~");
  std::array<std::array<double, 4>, 9> rows{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t f = 0; f < 4; ++f) rows[r][f] = r == 0 || r == 3 ? 5.0 + 90.0 * (r == 3) : (r + 1) * 1.5 + f;
  }
  const std::string whole = transcript([&](Console& c) {
    Console::Statement s = c.open(table);
    for (const auto& row : rows) {
      for (const double v : row) s.put(v);
    }
    s.close();
  });
  const std::string by_rows = transcript([&](Console& c) {
    Console::Statement s = c.open(table);
    for (const auto& row : rows) s << std::span<const double>(row);
  });  // closed by the destructor
  const std::string mixed = transcript([&](Console& c) {
    Console::Statement s = c.open(table);
    s << rows[0][0] << std::span<const double>(rows[0]).subspan(1) << std::span<const double>();
    for (std::size_t r = 1; r < rows.size(); ++r) s.put(std::span<const double>(rows[r]));
    s.close();
  });
  std::vector<double> flat;
  for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
  const std::string one_array = transcript([&](Console& c) { c.write(table, {flat}); });
  EXPECT_EQ(by_rows, whole);
  EXPECT_EQ(mixed, whole);
  EXPECT_EQ(one_array, whole);
  // Lines 2 and 3 of the table, by columns (column 1 is not shown).
  const std::string lines = whole.substr(2);
  EXPECT_EQ(lines.substr(0, lines.find("\r\n")),
            "LOWER %  :" + blanks(2) + " 5.0" + blanks(8) + " 5.0" + blanks(8) + " 5.0" + blanks(8) + " 5.0");
  const std::size_t line3 = lines.find("\r\n") + 2;
  EXPECT_EQ(lines.substr(line3, lines.find("\r\n", line3) - line3),
            "LOWER X  :  3.0000E+00  4.0000E+00  5.0000E+00  6.0000E+00");
  // 15 lines: the leading empty one and two empty ones at the end.
  EXPECT_EQ(whole.substr(whole.size() - 4), "\r\n\r\n");
}

// ---------------------------------------------------------------------------------------
// The program's layouts, each as the first output of a run.

TEST(ProgramLayouts, FactorBlock) {
  const char* layout =
      R"~(1X 70("-") T29 1X A9 1X / "  X(" F4.1 ") :" 1P E12.5 "  MODE    :" E12.5 "  X(" 0P F4.1 ") :" 1P E12.5 / )~"
      R"~("  MEAN    :" E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 / 23X "  KURTOSIS:" 1P E12.5 /)~";
  const std::string out = shown(layout, {"AREA     ", 5.0, 100.0, 200.0, 95.0, 400.0, 216.5, 0.4, -0.6, 3.2});
  EXPECT_EQ(out, dashes(28) + "AREA     " + dashes(33) + "\r\n" +
                     " X( 5.0) : 1.00000E+02  MODE    : 2.00000E+02  X(95.0) : 4.00000E+02\r\n" +
                     " MEAN    : 2.16500E+02  CO.VAR'N: 4.00000E-01  SKEWNESS:-6.00000E-01\r\n" +
                     blanks(22) + "  KURTOSIS: 3.20000E+00\r\n");
}

TEST(ProgramLayouts, EndowmentReport) {
  // Statement 1, summary head.
  EXPECT_EQ(shown(R"~(/ 1X 70("-") T23 " SUMMARY OF INPUT FACTORS " / / 11X 4(2X A9 1X))~",
                  {"AREA     ", "FRACTION ", "TONNAGE  ", "% GRADE  "}),
            "\r\n" + dashes(21) + " SUMMARY OF INPUT FACTORS " + dashes(23) + "\r\n\r\n" + blanks(12) +
                "AREA        FRACTION    TONNAGE     % GRADE  ");
  // Statement 3, endowment moments: the rule line keeps its hyphens after E(PO).
  const std::string moments = shown(
      R"~(/ 1X 70("-") T10 " CONDITIONAL ENDOWMENT : U = A * F * T * G / 100 " / / "  MEAN    :" 1P E12.5 )~"
      R"~("  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 / 23X "  KURTOSIS:" 1P E12.5 / / 1X 70("-") T15 )~"
      R"~(" UNCONDITIONAL ENDOWMENT : E(PO) = " 0P F6.4 1X / / "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 )~"
      R"~("  SKEWNESS:" E12.5 / 23X "  KURTOSIS:" 1P E12.5 /)~",
      {0.01, 0.0, 0.0, 0.0, 1.0, 0.01, 0.0, 0.0, 0.0});
  const std::string stats = " MEAN    : 1.00000E-02  CO.VAR'N: 0.00000E+00  SKEWNESS: 0.00000E+00\r\n" +
                            blanks(22) + "  KURTOSIS: 0.00000E+00\r\n";
  EXPECT_EQ(moments, "\r\n" + dashes(8) + " CONDITIONAL ENDOWMENT : U = A * F * T * G / 100 " + dashes(13) +
                         "\r\n\r\n" + stats + "\r\n" + dashes(13) + " UNCONDITIONAL ENDOWMENT : E(PO) = 1.0000" +
                         dashes(16) + "\r\n\r\n" + stats);
  // Statement 4, table head, no values.
  EXPECT_EQ(shown(R"~(/ 1X 70("-") T21 " PEARSON PERCENTILES FOR ENDOWMENT " / / T14 "TONS" 2X "PROBABILITY " 12X )~"
                  R"~("TONS" 2X "PROBABILITY" / T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~",
                  {}),
            "\r\n" + dashes(19) + " PEARSON PERCENTILES FOR ENDOWMENT " + dashes(16) + "\r\n\r\n" + blanks(12) +
                "TONS  PROBABILITY             TONS  PROBABILITY\r\n" + blanks(12) +
                "U3O8  COND UNCOND             U3O8  COND UNCOND\r\n");
  // Statement 5, table rows; row 10 has three values and ends after column 30.
  const char* row = "5X E12.5 3X F3.2 2X F5.4 5X E12.5 3X F3.2 2X F5.4";
  EXPECT_EQ(shown(row, {12345.0, 0.05, 0.0475, 23456.0, 0.55, 1.0}),
            blanks(4) + "  .12345E+05   .05  .0475       .23456E+05   .55  *****");
  EXPECT_EQ(shown(row, {0.0, 0.5, 0.5}), blanks(4) + "  .00000E+00   .50  .5000");
}

TEST(ProgramLayouts, TotalsAtStop) {
  EXPECT_EQ(shown(R"~(/ 1X 70("-") T10 " TOTAL UNCONDITIONAL ENDOWMENT FOR " I2 " REGIONS")~", {3}),
            "\r\n" + dashes(8) + " TOTAL UNCONDITIONAL ENDOWMENT FOR  3 REGIONS" + dashes(17));
  EXPECT_EQ(shown("1X A20", {"NORTH BASIN         "}), "NORTH BASIN         ");
  EXPECT_EQ(shown(R"~(/ 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(P0) = 1.0 " 1X / / "  MEAN    :" 1P E12.5 )~"
                  R"~("  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 / 23X "  KURTOSIS:" 1P E12.5 /)~",
                  {2.0, 0.5, 1.5, 6.0}),
            "\r\n" + dashes(13) + " UNCONDITIONAL ENDOWMENT : E(P0) = 1.0 " + dashes(18) + "\r\n\r\n" +
                " MEAN    : 2.00000E+00  CO.VAR'N: 5.00000E-01  SKEWNESS: 1.50000E+00\r\n" + blanks(22) +
                "  KURTOSIS: 6.00000E+00\r\n");
  EXPECT_EQ(shown("5X E12.5 8X F5.4 5X E12.5 8X F5.4", {1.5, 0.05}), blanks(4) + "  .15000E+01        .0500");
}

TEST(ProgramLayouts, DialogueLines) {
  const struct {
    const char* layout;
    std::vector<Value> values;
    std::string text;
  } cases[] = {
      {R"~(/ " ENTER TASK ? ")~", {}, "\r\nENTER TASK ? "},
      {R"~(/ ' "' A1 '" IS INVALID;' / " WOULD YOU LIKE TO SEE THE INSTRUCTIONS ? ")~",
       {"*"},
       "\r\n\"*\" IS INVALID;\r\nWOULD YOU LIKE TO SEE THE INSTRUCTIONS ? "},
      {R"~(/ " ENTER NAME OF REGION")~", {}, "\r\nENTER NAME OF REGION"},
      {R"~(/ " ENTER NUMBER OF DEPOSIT SIZE CLASSES ? ")~", {}, "\r\nENTER NUMBER OF DEPOSIT SIZE CLASSES ? "},
      {R"~(/ " ENTER LOWER AND UPPER LIMIT OF SIZE CLASS " I2)~", {2}, "\r\nENTER LOWER AND UPPER LIMIT OF SIZE CLASS  2"},
      {R"~(/ " ENTER X(" F4.1 "), MODE AND X(" F4.1 ") FOR " A9)~",
       {5.0, 95.0, "AREA     "},
       "\r\nENTER X( 5.0), MODE AND X(95.0) FOR AREA     "},
      {R"~(" ERROR : X(" F4.1 ") MUST BE LESS THAN X(" F4.1 ")" /)~",
       {5.0, 95.0},
       "ERROR : X( 5.0) MUST BE LESS THAN X(95.0)\r\n"},
      {R"~(/ 1X A9 " = " 1P E12.5)~", {"AREA     ", 5000.0}, "\r\nAREA      =  5.00000E+03"},
      {R"~(" ERROR : CANNOT BE FIT BY LOGNORMAL OR NORMAL" /)~", {}, "ERROR : CANNOT BE FIT BY LOGNORMAL OR NORMAL\r\n"},
      {R"~(1X A9 " IS ASSUMED CONSTANT :")~", {"TONNAGE  "}, "TONNAGE   IS ASSUMED CONSTANT :"},
      {R"~(" LOGNORMAL TRUNCATED TO INTERVAL FROM " 1P E12.5 " TO " 1P E12.5)~",
       {0.0, 1e20},
       "LOGNORMAL TRUNCATED TO INTERVAL FROM  0.00000E+00 TO  1.00000E+20"},
      {R"~(" WARNING : PROBABILITY OF NEGATIVE " A9 " IS " F5.3 /)~",
       {"% GRADE  ", 0.0123},
       "WARNING : PROBABILITY OF NEGATIVE % GRADE   IS  .012\r\n"},
      {R"~(" ENTER LOWER AND UPPER PERCENT LEVELS")~", {}, "ENTER LOWER AND UPPER PERCENT LEVELS"},
      {R"~(" ERROR : YOU MUST SPECIFY 0 LT PL LT 50 LT PU LT 100" /)~",
       {},
       "ERROR : YOU MUST SPECIFY 0 LT PL LT 50 LT PU LT 100\r\n"},
      {R"~(" LOWER :" F4.1 " % ( C1 :" F6.3 " )  AND  UPPER :" F4.1 " % ( C2:" F6.3 " )")~",
       {5.0, -1.645, 99.96, 1.645},
       "LOWER : 5.0 % ( C1 :-1.645 )  AND  UPPER :**** % ( C2: 1.645 )"},
      {R"~(" TRUNCATION SWITCH IS " A3)~", {"ON "}, "TRUNCATION SWITCH IS ON "},
  };
  for (const auto& c : cases) {
    const Layout layout(c.layout);
    const std::string out = transcript([&](Console& con) {
      Console::Statement s = con.open(layout);
      for (const Value& v : c.values) s.put(v);
    });
    EXPECT_EQ(out, c.text) << c.layout;
  }
}

TEST(ProgramLayouts, Instructions) {
  const Layout instructions(
      R"~(" USE SINGLE CHARACTERS TO DESIGNATE TASKS :" / "   R  --  ACCEPT R , NEW REGION (NAME)" / )~"
      R"~("   A  --  ACCEPT A , AREA (SQUARE MILES)" / )~"
      R"~("   F  --  ACCEPT F , FRACTION OF AREA UNDERLAIN BY " "MINERALIZATION" / )~"
      R"~("   T  --  ACCEPT T , TONS OF U3O8-BEARING ORE PER SQUARE MILE " "OF" / )~"
      R"~("                     MINERALIZED ROCK" / "   G  --  ACCEPT G , AVERAGE GRADE OF ORE (PER CENT)" / )~"
      R"~("   P  --  ACCEPT PO, PROBABILITY OF OCCURRENCE #" / )~"
      R"~("   U  --  REPORT DISTRIBUTIONS OF CONDITIONAL ENDOWMENT" / )~"
      R"~("                 (U = A * F * T * G / 100) , AND" / "                 UNCONDITIONAL ENDOWMENT" / )~"
      R"~("   %  --  ACCEPT LOWER AND UPPER PERCENT LEVELS" / / "   S  --  STOP" / / )~"
      R"~(" ANY OTHER ENTRY PROMPTS THIS MESSAGE.")~");
  const std::string out = transcript([&](Console& c) { c.write(instructions); });
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = out.find("\r\n", at);
    lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "USE SINGLE CHARACTERS TO DESIGNATE TASKS :");
  EXPECT_EQ(lines[3], "  F  --  ACCEPT F , FRACTION OF AREA UNDERLAIN BY MINERALIZATION");
  EXPECT_EQ(lines[4], "  T  --  ACCEPT T , TONS OF U3O8-BEARING ORE PER SQUARE MILE OF");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "ANY OTHER ENTRY PROMPTS THIS MESSAGE.");
}

}  // namespace
}  // namespace endow
