// The pairs file: what a well-formed file gives, and the line and fault of each malformed one.
#include "correlation/pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace endow {
namespace {

// Feeds parse_pairs texts held in memory and checks what comes out of it in two ways. The first
// table lists texts that must be accepted, and compares the returned rows field by field; the
// second lists texts that must be refused with a PairsError, and compares its line and full
// message. The cases share no state, so a new one can go anywhere in its table. In both tables
// lines count from 1 and include heading and blank lines.
TEST(Pairs, WellFormedFiles) {
  struct Case {
    std::string name, text;
    std::vector<PairRow> rows;
  };
  // The cut to 20 characters comes before trailing blanks are dropped: "NORTH BASIN" has 11
  // characters and 9 blanks follow, so X is the 21st and goes, and then the blanks go too. Where a
  // literal is split after \xbf, the split is needed: a hex escape takes every hex digit that
  // follows, and would swallow the E and A of EAST.
  const Case cases[] = {
      {"plain", "EAST,WEST,0.5\nEAST,NORTH,.2\n",
       {{"EAST", "WEST", 0.5, 1}, {"EAST", "NORTH", 0.2, 2}}},
      {"header, blanks around fields, CR LF, no last line end",
       "region,region,Correlation\r\n EAST , WEST ,1\r\n\r\nWEST,NORTH, 0",
       {{"EAST", "WEST", 1.0, 2}, {"WEST", "NORTH", 0.0, 4}}},
      {"quoted names with commas, quotes and trailing blanks",
       "\"SAN JUAN, NM  \",\"THE \"\"BIG\"\" ONE\",0.75\n",
       {{"SAN JUAN, NM", "THE \"BIG\" ONE", 0.75, 1}}},
      {"a name over two lines keeps the row's first line", "\"A\nB\",C,0.1\nC,D,0.2\n",
       {{"A\nB", "C", 0.1, 1}, {"C", "D", 0.2, 3}}},
      {"the same pair twice with the same value", "A,B,0.3\nB,A,0.3\n",
       {{"A", "B", 0.3, 1}, {"B", "A", 0.3, 2}}},
      {"empty", "", {}},
      // A spreadsheet's "CSV UTF-8" export: a byte order mark, every field quoted.
      {"byte order mark and a quoted head row",
       "\xef\xbb\xbf\"Region\",\"Region\",\"Correlation\"\r\n\"EAST\",\"WEST\",\"0.5\"\r\n",
       {{"EAST", "WEST", 0.5, 2}}},
      {"a byte order mark before data", "\xef\xbb\xbf" "EAST,WEST,0.5\n", {{"EAST", "WEST", 0.5, 1}}},
      {"UTF-8 names pass as they are", "S\xc3\xa3O PAULO,\xe5\x8c\x97\xe6\xb5\xb7\xe9\x81\x93,0.5\n",
       {{"S\xc3\xa3O PAULO", "\xe5\x8c\x97\xe6\xb5\xb7\xe9\x81\x93", 0.5, 1}}},
      // A name is taken as a region keeps it: its first 20 characters, no trailing blank.
      {"names cut to 20 characters",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ,\"NORTH BASIN         X\",0.5\n",
       {{"ABCDEFGHIJKLMNOPQRST", "NORTH BASIN", 0.5, 1}}},
      {"two names that are one pair once cut, with one correlation",
       "ABCDEFGHIJKLMNOPQRSTU1,B,0.5\nB,ABCDEFGHIJKLMNOPQRSTU2,0.5\n",
       {{"ABCDEFGHIJKLMNOPQRST", "B", 0.5, 1}, {"B", "ABCDEFGHIJKLMNOPQRST", 0.5, 2}}},
      // Numbers too small for a double are the correlation they round to.
      {"underflow to zero, a plus sign, a negative zero",
       "A,B,1e-400\nA,C,+0.25\nB,C,-0\nC,D,4e-320\n",
       {{"A", "B", 0.0, 1}, {"A", "C", 0.25, 2}, {"B", "C", 0.0, 3}, {"C", "D", 4e-320, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PairRows rows = parse_pairs(c.text);
    // An ASSERT, since with a different count the loop would index past the end of one of the two
    // lists. It leaves the whole test, so the cases after it are not run.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].A, c.rows[i].A) << i;
      EXPECT_EQ(rows[i].B, c.rows[i].B) << i;
      // Compared exactly, without a tolerance: 4e-320 must come back as that tiny value, and a
      // tolerance could not tell it from 0.
      EXPECT_EQ(rows[i].R, c.rows[i].R) << i;
      // The comparison above takes -0.0 and 0.0 as equal, so only the sign bit shows that "-0" was
      // turned into a plain zero.
      EXPECT_FALSE(std::signbit(rows[i].R)) << i;
      EXPECT_EQ(rows[i].LINE, c.rows[i].LINE) << i;
    }
  }
}

TEST(Pairs, MalformedFilesNameTheLine) {
  struct Case {
    std::string text;
    int line;
    // The message without its "line N: " prefix, which the check below puts in front.
    std::string what;
  };
  // Texts with NUL bytes are given with their length, because a string built from a plain literal
  // would end at the first NUL. The split before "1" keeps "\0" from being read together with it
  // as the octal escape \01. A heading is accepted in the first row only, so a second one fails as
  // a number. "-1e-400" is refused although it would round to zero, while "-0" is accepted in the
  // table above.
  const Case cases[] = {
      {"A,B,0.5\nA,B\n", 2, "expected 3 fields (region,region,correlation), found 2"},
      {"A,B,0.5,x\n", 1, "expected 3 fields (region,region,correlation), found 4"},
      {"A,B,high\n", 1, "the correlation \"high\" is not a number"},
      {"A,B,\n", 1, "the correlation \"\" is not a number"},
      {"A,B,0.5x\n", 1, "the correlation \"0.5x\" is not a number"},
      {"\n\nA,B,1.5\n", 3, "the correlation 1.5 is not from 0 to 1"},
      {"A,B,-0.1\n", 1, "the correlation -0.1 is not from 0 to 1"},
      {"A,B,nan\n", 1, "the correlation nan is not from 0 to 1"},
      {"A,A  ,0.5\n", 1, "a region is paired with itself"},
      {",B,0.5\n", 1, "a region name is empty"},
      {"A,B,0.5\nC,\"D,0.5\n", 2, "a quoted field is not closed"},
      {"\"A\"x,B,0.5\n", 1, "characters after the closing quote of a field"},
      {"A\"B,C,0.5\n", 1, "a quote inside an unquoted field"},
      {"A,B,0.5\nC,D,0.1\nB,A,0.6\n", 3, "the pair is listed on line 1 with another correlation"},
      {"a,b,correlation\nc,d,correlation\n", 2, "the correlation \"correlation\" is not a number"},
      {"\"a\",\"b\",\"correlation\"\nc,d,\"correlation\"\n", 2,
       "the correlation \"correlation\" is not a number"},
      // After the cut to the 20 characters a region keeps.
      {"A,B,0.5\nABCDEFGHIJKLMNOPQRSTU1,B,0.5\nB,ABCDEFGHIJKLMNOPQRSTU2,0.7\n", 3,
       "the pair is listed on line 2 with another correlation (a region name keeps its first 20 "
       "characters)"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ,ABCDEFGHIJKLMNOPQRSTUVWXYZ2,0.5\n", 1,
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" and \"ABCDEFGHIJKLMNOPQRSTUVWXYZ2\" are one region, whose "
       "name keeps its first 20 characters"},
      {"EAST,\"EAST                X\",0.5\n", 1,
       "\"EAST\" and \"EAST                X\" are one region, whose name keeps its first 20 "
       "characters"},
      {"A,B,0.5\n\"                    X\",B,0.5\n", 2,
       "a region name is blank in its first 20 characters, all of it that a region keeps"},
      // Numbers: every message true.
      {"A,B,1e400\n", 1, "the correlation 1e400 is not from 0 to 1"},
      {"A,B,-1e-400\n", 1, "the correlation -1e-400 is not from 0 to 1"},
      {"A,B,++1\n", 1, "the correlation \"++1\" is not a number"},
      // A quote of the file shows no control character and at most 40 characters.
      {"A,B,0.5\x1b[2J\n", 1, "the correlation \"0.5?[2J\" is not a number"},
      {"A,B," + std::string(50, '7') + "x\n", 1,
       "the correlation \"" + std::string(40, '7') + "...\" is not a number"},
      // Encodings other than UTF-8 are named.
      {std::string("\xff\xfeN\0,\0", 6), 1,
       "the file is UTF-16 text, not UTF-8; save it as UTF-8 (CSV UTF-8) or ASCII text"},
      {std::string("\xfe\xff\0N\0,", 6), 1,
       "the file is UTF-16 text, not UTF-8; save it as UTF-8 (CSV UTF-8) or ASCII text"},
      {std::string("A\0,\0B\0,\0" "1\0\n\0", 12), 1,
       "the file is UTF-16 text, not UTF-8; save it as UTF-8 (CSV UTF-8) or ASCII text"},
      {std::string("\0A\0,\0B\0,\0" "1\0\n", 12), 1,
       "the file is UTF-16 text, not UTF-8; save it as UTF-8 (CSV UTF-8) or ASCII text"},
      {std::string("\xff\xfe\0\0N\0\0\0", 8), 1,
       "the file is UTF-32 text, not UTF-8; save it as UTF-8 (CSV UTF-8) or ASCII text"},
      {"A,B,0.5\nS\xe3O PAULO,B,0.5\n", 2,
       "the file is not UTF-8 text: byte 2 of the line, 0xE3, is not UTF-8; save it as UTF-8 "
       "(CSV UTF-8) or ASCII text"},
      {"A,B,0.5\n\nX,\xed\xa0\x80,1\n", 3,  // a surrogate
       "the file is not UTF-8 text: byte 3 of the line, 0xED, is not UTF-8; save it as UTF-8 "
       "(CSV UTF-8) or ASCII text"},
      {"A,B,0.5\n\xc0\xaf,B,1\n", 2,  // an overlong form
       "the file is not UTF-8 text: byte 1 of the line, 0xC0, is not UTF-8; save it as UTF-8 "
       "(CSV UTF-8) or ASCII text"},
      {"A,B,0.5\nC,\xe5\x8c", 2,  // cut in the middle of a character
       "the file is not UTF-8 text: byte 3 of the line, 0xE5, is not UTF-8; save it as UTF-8 "
       "(CSV UTF-8) or ASCII text"},
      {std::string("A,B,0.5\n\"X\0Y\",B,1\n", 17), 2,
       "the file is not text: byte 3 of the line is a NUL; save it as UTF-8 (CSV UTF-8) or ASCII "
       "text"},
  };
  for (const Case& c : cases) {
    // These cases have no name, so the text itself tells which one failed.
    SCOPED_TRACE(c.text);
    try {
      parse_pairs(c.text);
      // Reached only when nothing was thrown; without it an accepted text would pass the test
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const PairsError& e) {
      EXPECT_EQ(e.line(), c.line);
      // Compares the whole message, so a change of wording in the parser must be made here as
      // well.
      EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.what);
    }
  }
}

}  // namespace
}  // namespace endow
