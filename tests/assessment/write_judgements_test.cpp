// Writing the judgements file: its exact text for a small case, and the round trip of
// rows through the writer and the reader for a table of cases.
#include "assessment/write_judgements.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace endow::assessment {
namespace {

using enum Factor;

// Writes lists of JudgementRow with write_judgements and reads the text back through
// read_judgements and judgement_rows, which must return the rows in the reader's order. Plain rows
// come from row, whose defaults are those of the reader, and size_class turns such a row into one
// of a size class. Two tests fix the exact text, two compare rows after the round trip, and the
// last one checks which differences same_judgements ignores.
JudgementRow row(std::string region, Factor f, Points p, std::string assessor = "",
                 double weight = 1, double low_level = 5, double high_level = 95) {
  JudgementRow r;
  r.region = std::move(region);
  r.factor = f;
  r.assessor = std::move(assessor);
  r.weight = weight;
  r.low_level = low_level;
  r.high_level = high_level;
  r.points = p;
  return r;
}

// Takes the row by value, so one row can serve as the pattern for several classes, as `ann` does
// below.
JudgementRow size_class(JudgementRow r, int number, double lower, double upper) {
  r.size_class = number;
  r.class_low = lower;
  r.class_high = upper;
  return r;
}

TEST(WriteJudgements, HeadRowQuotingAndShortestNumbers) {
  // The second name is quoted for its leading blank, which the reader would strip from an unquoted
  // field. The numbers take the fewest characters that read back as the same double: 0.1 + 0.2
  // needs all 17 digits, 3e+05 is shorter than 300000, and 10000 is kept since 1e+04 is no
  // shorter.
  const std::vector<JudgementRow> rows{
      row("SAN JUAN, \"NM\"", kArea, {100, 250, 600}, "ann", 0.5, 10, 90),
      size_class(row(" LEAD", kTonnage, {0.1 + 0.2, 1e-310, 3e5}, "line\nend"), 2, 1e4, 1e5),
  };
  const std::string want =
      "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,"
      "class high\n"
      "\"SAN JUAN, \"\"NM\"\"\",A,ann,0.5,10,90,100,250,600,,,\n"
      "\" LEAD\",T,\"line\nend\",1,5,95,0.30000000000000004,1e-310,3e+05,2,10000,1e+05\n";
  EXPECT_EQ(write_judgements(rows), want);
  std::ostringstream out;
  // The stream overload has to produce the same bytes as the one returning a string.
  write_judgements(out, rows);
  EXPECT_EQ(out.str(), want);
}

TEST(WriteJudgements, RowsReadBackAsWritten) {
  struct Case {
    std::string name;
    std::vector<JudgementRow> rows;
  };
  // Rows of classes by one assessor must agree in weight and levels or the reader refuses them.
  // The other assessors of this tonnage share the levels 10 and 90 too, but may have weights of
  // their own.
  const JudgementRow ann = row("EAST", kTonnage, {1, 2, 3}, "ann", 3, 10, 90);
  // Each list is already in the order judgement_rows returns: regions by first appearance, factors
  // in enum order, classes ascending. Rows in another order would read correctly and still fail
  // the comparison. The level 49.99999 is 1e-5 from 50, which the reader still accepts.
  const Case cases[] = {
      {"the example region, one assessor without a name",
       {row("NORTH BASIN", kArea, {100, 250, 600}), row("NORTH BASIN", kFraction, {0.05, 0.1, 0.3}),
        row("NORTH BASIN", kTonnage, {10000, 50000, 300000}),
        row("NORTH BASIN", kGrade, {0.05, 0.12, 0.3}),
        row("NORTH BASIN", kOccurrence, {0.5, 0.8, 0.9})}},
      {"names that need quotes, unequal weights and levels",
       {row("SAN JUAN, \"NM\"", kArea, {1, 2, 3}, "ann, sr.", 0.1, 2.5, 97.5),
        row("SAN JUAN, \"NM\"", kArea, {2, 3, 5}, "\"bob\"", 0.7, 2.5, 97.5),
        row("SAN JUAN, \"NM\"", kFraction, {0.1, 0.3, 0.4}, "\tcy", 2.2, 20, 80),
        row("  LEADING", kGrade, {0.1, 0.2, 0.3}, "two\r\nlines", 1e-300),
        row("R\xC3\xA9GION DE L'OUEST", kGrade, {0.1, 0.2, 0.3})}},
      {"size classes of two assessors beside a plain tonnage",
       {size_class(ann, 1, 0, 1e3), size_class(ann, 2, 1e3, 1e4),
        size_class(row("EAST", kTonnage, {4, 5, 6}, "ann", 3, 10, 90), 3, 1e4, 1e5),
        row("EAST", kTonnage, {1e4, 5e4, 3e5}, "bob", 0.25, 10, 90),
        size_class(row("EAST", kTonnage, {-1, 0, 1}, "cy", 1, 10, 90), 1, -2, -1),
        row("EAST", kOccurrence, {0.5, 0.8, 0.9}),
        size_class(row("WEST", kTonnage, {7, 8, 9}), 1, 5, 5)}},
      {"numbers at the ends of the doubles",
       {row("X", kArea, {std::numeric_limits<double>::max(), 5e-324, -0.0}, "", 1e308),
        row("X", kFraction, {1.0 / 3.0, 2.0 / 3.0, 123456789012345678.0}, "",
            std::numeric_limits<double>::min(), 49.99999, 50.00001),
        row("X", kGrade, {-1e-5, 1e22, 9007199254740993.0}, "", 0.1 + 0.2, 1e-10, 99.9999999)}},
      {"no rows", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = write_judgements(c.rows);
    const Assessment a = read_judgements(text);
    EXPECT_EQ(judgement_rows(a), c.rows);
    // The rows of what was read write the same text, and read back alike.
    EXPECT_EQ(write_judgements(judgement_rows(a)), text);
    EXPECT_TRUE(same_judgements(read_judgements(write_judgements(judgement_rows(a))), a));
  }
}

TEST(WriteJudgements, TheExampleRegionAsWritten) {
  // As the README shows it, but for the shorter form of 300000.
  const std::string text =
      "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,"
      "class high\n"
      "NORTH BASIN,A,,1,5,95,100,250,600,,,\n"
      "NORTH BASIN,F,,1,5,95,0.05,0.1,0.3,,,\n"
      "NORTH BASIN,T,,1,5,95,10000,50000,3e+05,,,\n"
      "NORTH BASIN,G,,1,5,95,0.05,0.12,0.3,,,\n"
      "NORTH BASIN,P,,1,5,95,0.5,0.8,0.9,,,\n";
  const Assessment a = read_judgements(
      "region,factor,low,mode,high\n"
      "NORTH BASIN,area,100,250,600\n"
      "NORTH BASIN,fraction,0.05,0.1,0.3\n"
      "NORTH BASIN,tonnage,10000,50000,300000\n"
      "NORTH BASIN,grade,0.05,0.12,0.3\n"
      "NORTH BASIN,occurrence,0.5,0.8,0.9\n");
  EXPECT_EQ(write_judgements(judgement_rows(a)), text);
}

TEST(WriteJudgements, RowsInAnyOrderReadAsTheirAssessment) {
  // Long names are cut, trailing blanks dropped, size classes sorted: the rows of the
  // assessment are those the file means.
  const std::vector<JudgementRow> rows{
      size_class(row("EAST RANGE AND BASIN PROVINCE", kTonnage, {4, 5, 6}), 2, 10, 100),
      row("WEST  ", kGrade, {1, 2, 3}, "ann  "),
      size_class(row("EAST RANGE AND BASIN", kTonnage, {1, 2, 3}), 1, 1, 10),
      row("EAST RANGE AND BASIN", kArea, {1, 2, 3}),
  };
  const std::vector<JudgementRow> want{
      row("EAST RANGE AND BASIN", kArea, {1, 2, 3}),
      size_class(row("EAST RANGE AND BASIN", kTonnage, {1, 2, 3}), 1, 1, 10),
      size_class(row("EAST RANGE AND BASIN", kTonnage, {4, 5, 6}), 2, 10, 100),
      row("WEST", kGrade, {1, 2, 3}, "ann"),
  };
  EXPECT_EQ(judgement_rows(read_judgements(write_judgements(rows))), want);
}

TEST(WriteJudgements, SameJudgementsLooksPastTheLinesOnly) {
  const Assessment a = read_judgements("region,factor,low,mode,high\nEAST,A,1,2,3\nEAST,F,1,2,3\n");
  const Assessment b = read_judgements("region,factor,low,mode,high\n\nEAST,A,1,2,3\n\nEAST,F,1,2,3\n");
  const Assessment c = read_judgements("region,factor,low,mode,high\nEAST,A,1,2,3\nEAST,F,1,2,4\n");
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(same_judgements(a, b));
  EXPECT_FALSE(same_judgements(a, c));
}

}  // namespace
}  // namespace endow::assessment
