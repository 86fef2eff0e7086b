// The pairs file: what a well-formed file gives, and the line and fault of each malformed one.
#include "correlation/pairs.h"

#include <gtest/gtest.h>

#include <string>

namespace endow {
namespace {

TEST(Pairs, WellFormedFiles) {
  struct Case {
    std::string name, text;
    std::vector<PairRow> rows;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PairRow> rows = parse_pairs(c.text);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].A, c.rows[i].A) << i;
      EXPECT_EQ(rows[i].B, c.rows[i].B) << i;
      EXPECT_EQ(rows[i].R, c.rows[i].R) << i;
      EXPECT_EQ(rows[i].LINE, c.rows[i].LINE) << i;
    }
  }
}

TEST(Pairs, MalformedFilesNameTheLine) {
  struct Case {
    std::string text;
    int line;
    std::string what;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_pairs(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const PairsError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.what);
    }
  }
}

}  // namespace
}  // namespace endow
