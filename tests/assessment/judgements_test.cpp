// The judgements file: what well-formed files in every accepted form give, and the line,
// column and fault of each malformed one.
#include "assessment/judgements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace endow::assessment {
namespace {

constexpr std::string_view kHead = "region,factor,low,mode,high\n";

// The default arguments are the values the reader gives a row whose optional columns are absent or
// empty: no assessor, weight 1, levels 5 and 95. An expectation therefore spells out only what its
// file does. The points are given as low, mode, high, whatever the order of the columns in the
// file.
Judgement judged(Points p, int line, std::string assessor = "", double weight = 1,
                 double low_level = 5, double high_level = 95) {
  Judgement j;
  j.assessor = std::move(assessor);
  j.weight = weight;
  j.low_level = low_level;
  j.high_level = high_level;
  j.points = p;
  j.line = line;
  return j;
}

Judgement by_classes(std::vector<SizeClass> classes, int line, std::string assessor = "",
                     double weight = 1) {
  // The points of the judgement itself stay value-initialised, because a tonnage judged by classes
  // has its points in the classes. The levels are left at 5 and 95, so a case with classes at
  // other levels needs them set on the result.
  Judgement j = judged({}, line, std::move(assessor), weight);
  j.classes = std::move(classes);
  return j;
}

// Factors that are not listed keep an empty list, which is what the comparison expects for a
// factor the file never mentions. `line` is the line of the first row that names the region,
// whichever factor that row is for.
Region region(std::string name, int line,
              std::vector<std::pair<Factor, std::vector<Judgement>>> factors) {
  Region r;
  r.name = std::move(name);
  r.line = line;
  // The factor's enum value is its index in the array, so the order in which a case lists its
  // factors has no effect. A factor listed twice would keep only its second list, so several
  // judgements of one factor go into one list.
  for (auto& [f, list] : factors) r.factors[static_cast<std::size_t>(f)] = std::move(list);
  return r;
}

// Must return void, because the ASSERT macros leave the function with a plain return. They end
// this comparison only: the calling test goes on with its next case, after the failure has been
// recorded.
void ExpectSameAssessment(const Assessment& got, const Assessment& want) {
  // Fatal, since the loop below indexes both vectors with one counter and would run past the end
  // of the shorter one. The same holds for the sizes of the judgement lists further down.
  ASSERT_EQ(got.regions.size(), want.regions.size());
  for (std::size_t r = 0; r < got.regions.size(); ++r) {
    const Region& g = got.regions[r];
    const Region& w = want.regions[r];
    EXPECT_EQ(g.name, w.name) << "region " << r;
    EXPECT_EQ(g.line, w.line) << "region " << r;
    // Goes through every factor, including those the expectation leaves empty, so a judgement
    // filed under the wrong factor shows up as a difference in size.
    for (int k = 0; k < kFactors; ++k) {
      const auto& gj = g.factors[static_cast<std::size_t>(k)];
      const auto& wj = w.factors[static_cast<std::size_t>(k)];
      ASSERT_EQ(gj.size(), wj.size()) << "region " << r << ", factor " << factor_letter(Factor(k));
      for (std::size_t i = 0; i < gj.size(); ++i) {
        // The comparisons below print only the two values, so this trace is what tells which
        // judgement they belong to. It lasts to the end of the loop body.
        SCOPED_TRACE(::testing::Message() << "region " << r << ", factor "
                                          << factor_letter(Factor(k)) << ", judgement " << i);
        EXPECT_EQ(gj[i].assessor, wj[i].assessor);
        // Doubles are compared with ==, without a tolerance: a number has to be read as the very
        // double the compiler makes of the same literal. Zeros of either sign compare equal, so
        // the field -0 meets an expected 0.
        EXPECT_EQ(gj[i].weight, wj[i].weight);
        EXPECT_EQ(gj[i].low_level, wj[i].low_level);
        EXPECT_EQ(gj[i].high_level, wj[i].high_level);
        EXPECT_EQ(gj[i].points, wj[i].points);
        EXPECT_EQ(gj[i].line, wj[i].line);
        // Vectors compare element by element in order, so the classes have to come back sorted by
        // number even where the file gives them otherwise.
        EXPECT_EQ(gj[i].classes, wj[i].classes);
      }
    }
  }
}

TEST(Judgements, WellFormedFiles) {
  using enum Factor;
  // The name serves only as the trace of a failure. An empty list of regions is a valid result, as
  // the file with nothing but a head row shows.
  struct Case {
    std::string name, text;
    std::vector<Region> regions;
  };
  const Case cases[] = {
      {"the required columns alone, task letters",
       std::string(kHead) + "EAST,A,100,250,600\nEAST,g,0.05,0.12,0.3\n",
       {region("EAST", 2, {{kArea, {judged({100, 250, 600}, 2)}},
                           {kGrade, {judged({0.05, 0.12, 0.3}, 3)}}})}},
      {"byte order mark, CR LF, columns in another order and case, factor words",
       "\xEF\xBB\xBF" "High,Mode,LOW,Factor,Region\r\n600,250,100,Area,EAST\r\n"
       "0.9,0.8,0.5,OCCURRENCE,EAST\r\n0.3,0.1,0.05,fraction,WEST\r\n",
       {region("EAST", 2, {{kArea, {judged({100, 250, 600}, 2)}},
                           {kOccurrence, {judged({0.5, 0.8, 0.9}, 3)}}}),
        region("WEST", 4, {{kFraction, {judged({0.05, 0.1, 0.3}, 4)}}})}},
      {"optional columns present and empty take their defaults",
       "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,"
       "class high\nEAST,T,,,,,1,2,3,,,\n",
       {region("EAST", 2, {{kTonnage, {judged({1, 2, 3}, 2)}}})}},
      {"assessors, weights, levels, factors in any order: regions and factors keep order",
       "region,assessor,weight,low level,high level,factor,low,mode,high\n"
       "WEST,ann,2,10,90,G,1,2,3\nEAST,bob,0.5,2.5,97.5,A,4,5,6\nWEST,bob,1,10,90,G,1.5,2,4\n"
       "WEST,ann,3,5,95,A,7,8,9\n",
       {region("WEST", 2, {{kArea, {judged({7, 8, 9}, 5, "ann", 3)}},
                           {kGrade, {judged({1, 2, 3}, 2, "ann", 2, 10, 90),
                                     judged({1.5, 2, 4}, 4, "bob", 1, 10, 90)}}}),
        region("EAST", 3, {{kArea, {judged({4, 5, 6}, 3, "bob", 0.5, 2.5, 97.5)}}})}},
      {"blank lines, rows of empty fields, no last line end",
       "\n" + std::string(kHead) + "\n,,,,\nEAST,A,1,2,3\n\n\nEAST,F,0.1,0.2,0.3",
       {region("EAST", 5, {{kArea, {judged({1, 2, 3}, 5)}},
                           {kFraction, {judged({0.1, 0.2, 0.3}, 8)}}})}},
      {"quoted fields: a comma and a quote in a name, blanks kept inside quotes",
       std::string(kHead) + "\"SAN JUAN, \"\"NM\"\"\",A,1,2,3\n\"  LEAD\",A,1,2,3\n"
       "  TRIM  ,  \"a\"  ,\" 1 \",2,3\n",
       {region("SAN JUAN, \"NM\"", 2, {{kArea, {judged({1, 2, 3}, 2)}}}),
        region("  LEAD", 3, {{kArea, {judged({1, 2, 3}, 3)}}}),
        region("TRIM", 4, {{kArea, {judged({1, 2, 3}, 4)}}})}},
      {"names alike after the cut to 20 bytes and without trailing blanks are one region",
       "region,factor,assessor,low,mode,high\n"
       "NORTH BASIN AND RANGE,A,x,1,2,3\nNORTH BASIN AND RANG,F,x,0.1,0.2,0.3\n"
       "\"NORTH BASIN AND RANGE, EAST\",T,x,1,2,3\nSOUTH   ,G,x,1,2,3\n\"SOUTH\",P,\"x  \",0,0.5,1\n",
       {region("NORTH BASIN AND RANG", 2, {{kArea, {judged({1, 2, 3}, 2, "x")}},
                                           {kFraction, {judged({0.1, 0.2, 0.3}, 3, "x")}},
                                           {kTonnage, {judged({1, 2, 3}, 4, "x")}}}),
        region("SOUTH", 5, {{kGrade, {judged({1, 2, 3}, 5, "x")}},
                            {kOccurrence, {judged({0, 0.5, 1}, 6, "x")}}})}},
      {"a cut that would split a character keeps it out",
       std::string(kHead) + "R\xC3\xA9GION DE L'OUEST \xC3\xA9T\xC3\xA9,A,1,2,3\n"
       "0123456789012345678\xE2\x82\xAC,A,1,2,4\n",
       {region("R\xC3\xA9GION DE L'OUEST", 2, {{kArea, {judged({1, 2, 3}, 2)}}}),
        region("0123456789012345678", 3, {{kArea, {judged({1, 2, 4}, 3)}}})}},
      {"decimal numbers in the forms the dialogue takes, blanks around them",
       std::string(kHead) + "EAST,A,+5, .5 ,5.\nEAST,F,1e3,1E-2,-2.5e+1\nEAST,T,1e-400,0,-0\n",
       {region("EAST", 2, {{kArea, {judged({5, 0.5, 5}, 2)}},
                           {kFraction, {judged({1000, 0.01, -25}, 3)}},
                           {kTonnage, {judged({0, 0, 0}, 4)}}})}},
      {"size classes in any order, by two assessors, beside a plain tonnage",
       "region,factor,assessor,weight,class,class low,class high,low,mode,high\n"
       "EAST,T,ann,2,2,1e5,1e6,0.1,0.2,0.4\nEAST,T,bob,1,,,,1e4,5e4,3e5\n"
       "EAST,T,ann,2,1,1e4,1e5,1,2,3\nEAST,T,cy,1,1,0,1e3,1,2,3\n",
       {region("EAST", 2,
               {{kTonnage,
                 {by_classes({{1, 1e4, 1e5, {1, 2, 3}, 4}, {2, 1e5, 1e6, {0.1, 0.2, 0.4}, 2}}, 2,
                             "ann", 2),
                  judged({1e4, 5e4, 3e5}, 3, "bob"),
                  by_classes({{1, 0, 1e3, {1, 2, 3}, 5}}, 5, "cy")}}})}},
      {"a quoted name over two lines: the next row's line counts them",
       "region,factor,assessor,low,mode,high\nEAST,A,\"ann\nsmith\",1,2,3\nEAST,F,,1,2,3\n",
       {region("EAST", 2, {{kArea, {judged({1, 2, 3}, 2, "ann\nsmith")}},
                           {kFraction, {judged({1, 2, 3}, 4)}}})}},
      {"a head row alone", "low,mode,high,factor,region\r\n", {}},
  };
  // The helper's fatal checks return from the helper alone, so one failing case does not keep the
  // later ones from running.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assessment want;
    want.regions = c.regions;
    ExpectSameAssessment(read_judgements(c.text), want);
  }
}

// A message names the line, then the column counted from 1 with its name from the head row, then
// the fault. The column is left out where no single field is to blame, as for a missing column or
// a wrong number of fields. The name is left out where the head row gives no known one, as for
// "colour" in column 6.
TEST(Judgements, MalformedFilesNameTheLineAndColumn) {
  struct Case {
    std::string text;
    std::string what;  // the whole message: line, column, column name, fault
  };
  // A std::string, because a string_view cannot be joined to a literal with +.
  const std::string head(kHead);
  // All twelve columns, for faults in the optional ones. The expected column numbers follow from
  // this order: assessor 3, weight 4, the levels 5 and 6, the points 7 to 9, class 10 and its
  // limits 11 and 12. Moving a column here changes the messages expected below.
  const std::string full =
      "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,"
      "class high\n";
  // Some limits these rows fix: levels of exactly 0, 50 and 100 are refused, and so is 49.999999,
  // only 1e-6 from 50. Class limits are refused when their product is negative, as -1 and 2 give
  // -2; a lower limit of 0 is accepted in the test above. For classes 1, 3 and 4 the fault is put
  // on class 3, the first without its predecessor. Where bob gives levels 5 and 90 against the
  // default 5 and 95, only the high level differs, so column 6 is named.
  const Case cases[] = {
      // The head row.
      {"", "line 1: the head row is missing: the file is empty"},
      {"\n\r\n", "line 1: the head row is missing: the file is empty"},
      {"region,factor,low,mode,high,colour\n", "line 1, column 6: unknown column \"colour\""},
      {"region,factor,low,mode,high,\n", "line 1, column 6: unknown column \"\""},
      {"region,factor,low,mode,LOW,high\n",
       "line 1, column 5 (low): the column is given twice (also column 3)"},
      {"\nregion,factor,low,high\n", "line 2: the column \"mode\" is missing"},
      {"factor,low,mode,high\n", "line 1: the column \"region\" is missing"},
      {"region,factor,low,mode\xff,high\n", "line 1, column 4: the text is not UTF-8"},
      // The record splitter.
      {head + "EAST,A,1,2,3\n\"EAST,A,1,2,3\n", "line 3, column 1 (region): a quoted field is not closed"},
      {head + "EAST,A,\"1\"x,2,3\n", "line 2, column 3 (low): characters after the closing quote of a field"},
      {head + "EA\"ST,A,1,2,3\n", "line 2, column 1 (region): a quote inside an unquoted field"},
      {head + "EAST,A,1,2\n", "line 2: expected 5 fields as in the head row, found 4"},
      {head + "EAST,A,1,2,3,4\n", "line 2: expected 5 fields as in the head row, found 6"},
      // Text that is not UTF-8: a stray continuation byte, an overlong form, a surrogate, a
      // character cut off at the end of the field.
      {head + "EAST,A,1,2,3\nW\x80ST,A,1,2,3\n", "line 3, column 1 (region): the text is not UTF-8"},
      {head + "\xC0\xAF,A,1,2,3\n", "line 2, column 1 (region): the text is not UTF-8"},
      {head + "\xED\xA0\x80,A,1,2,3\n", "line 2, column 1 (region): the text is not UTF-8"},
      {head + "EAST\xE2\x82,A,1,2,3\n", "line 2, column 1 (region): the text is not UTF-8"},
      {"region,factor,assessor,low,mode,high\nEAST,A,\"\xF5\x80\x80\x80\",1,2,3\n",
       "line 2, column 3 (assessor): the text is not UTF-8"},
      // The region and the factor.
      {head + "   ,A,1,2,3\n", "line 2, column 1 (region): the region name is empty"},
      {head + "\"EAST\nWEST\",A,1,2,3\n", "line 2, column 1 (region): a region name holds no line end"},
      {head + "EAST,X,1,2,3\n",
       "line 2, column 2 (factor): unknown factor \"X\" (A, F, T, G, P, area, fraction, "
       "tonnage, grade or occurrence)"},
      {head + "EAST,areas,1,2,3\n",
       "line 2, column 2 (factor): unknown factor \"areas\" (A, F, T, G, P, area, fraction, "
       "tonnage, grade or occurrence)"},
      {head + "EAST, ,1,2,3\n", "line 2, column 2 (factor): the factor is missing"},
      // The points.
      {head + "EAST,A,1,,3\n", "line 2, column 4 (mode): the mode is missing"},
      {head + "EAST,A,1,2, \n", "line 2, column 5 (high): the high is missing"},
      {head + "EAST,A,one,2,3\n", "line 2, column 3 (low): \"one\" is not a number"},
      {head + "EAST,A,1,2,3x\n", "line 2, column 5 (high): \"3x\" is not a number"},
      {head + "EAST,A,1,2 5,3\n", "line 2, column 4 (mode): \"2 5\" is not a number"},
      {head + "EAST,A,1,2,nan\n", "line 2, column 5 (high): \"nan\" is not a number"},
      {head + "EAST,A,1,2,inf\n", "line 2, column 5 (high): \"inf\" is not a number"},
      {head + "EAST,A,1,2,0x10\n", "line 2, column 5 (high): \"0x10\" is not a number"},
      {head + "EAST,A,1,2,1d3\n", "line 2, column 5 (high): \"1d3\" is not a number"},
      {head + "EAST,A,.,2,3\n", "line 2, column 3 (low): \".\" is not a number"},
      {head + "EAST,A,1,2,1e\n", "line 2, column 5 (high): \"1e\" is not a number"},
      {head + "EAST,A,1,2,1e400\n", "line 2, column 5 (high): \"1e400\" is out of range"},
      {head + "EAST,A,-1e309,2,3\n", "line 2, column 3 (low): \"-1e309\" is out of range"},
      // Weights and levels.
      {full + "EAST,A,,0,,,1,2,3,,,\n", "line 2, column 4 (weight): the weight 0 is not greater than 0"},
      {full + "EAST,A,,-2,,,1,2,3,,,\n", "line 2, column 4 (weight): the weight -2 is not greater than 0"},
      {full + "EAST,A,,heavy,,,1,2,3,,,\n", "line 2, column 4 (weight): \"heavy\" is not a number"},
      {full + "EAST,A,,,0,,1,2,3,,,\n", "line 2, column 5 (low level): the low level 0 is not between 0 and 50"},
      {full + "EAST,A,,,50,,1,2,3,,,\n", "line 2, column 5 (low level): the low level 50 is not between 0 and 50"},
      {full + "EAST,A,,,,50,1,2,3,,,\n", "line 2, column 6 (high level): the high level 50 is not between 50 and 100"},
      {full + "EAST,A,,,,100,1,2,3,,,\n", "line 2, column 6 (high level): the high level 100 is not between 50 and 100"},
      {full + "EAST,A,,,,5,1,2,3,,,\n", "line 2, column 6 (high level): the high level 5 is not between 50 and 100"},
      {full + "EAST,A,,,49.999999,,1,2,3,,,\n",
       "line 2, column 5 (low level): the low level 49.999999 is too close to 50"},
      {full + "EAST,A,,,,50.000001,1,2,3,,,\n",
       "line 2, column 6 (high level): the high level 50.000001 is too close to 50"},
      // Size classes.
      {full + "EAST,G,,,,,1,2,3,1,1,2\n", "line 2, column 10 (class): only the tonnage has size classes"},
      {full + "EAST,T,,,,,1,2,3,0,1,2\n",
       "line 2, column 10 (class): the size class \"0\" is not a whole number from 1 to 20"},
      {full + "EAST,T,,,,,1,2,3,21,1,2\n",
       "line 2, column 10 (class): the size class \"21\" is not a whole number from 1 to 20"},
      {full + "EAST,T,,,,,1,2,3,1.5,1,2\n",
       "line 2, column 10 (class): the size class \"1.5\" is not a whole number from 1 to 20"},
      {full + "EAST,T,,,,,1,2,3,+1,1,2\n",
       "line 2, column 10 (class): the size class \"+1\" is not a whole number from 1 to 20"},
      {full + "EAST,T,,,,,1,2,3,99999999999,1,2\n",
       "line 2, column 10 (class): the size class \"99999999999\" is not a whole number from 1 to 20"},
      {full + "EAST,T,,,,,1,2,3,1,,2\n", "line 2, column 11 (class low): the class low is missing"},
      {full + "EAST,T,,,,,1,2,3,1,1,\n", "line 2, column 12 (class high): the class high is missing"},
      {"region,factor,class,class low,low,mode,high\nEAST,T,1,1,1,2,3\n",
       "line 2, column 3 (class): a size class needs the columns \"class low\" and \"class high\""},
      {full + "EAST,T,,,,,1,2,3,1,-1,2\n", "line 2, column 11 (class low): the class limits have a negative product"},
      {full + "EAST,T,,,,,1,2,3,1,3,-0.5\n", "line 2, column 11 (class low): the class limits have a negative product"},
      {full + "EAST,T,,,,,1,2,3,,1,\n", "line 2, column 11 (class low): a class limit on a row that is not a size class"},
      {full + "EAST,A,,,,,1,2,3,,,2\n", "line 2, column 12 (class high): a class limit on a row that is not a size class"},
      {full + "EAST,T,,,,,1,2,3,1,1,2\nEAST,T,,,,,1,2,3,3,3,4\nEAST,T,,,,,1,2,3,4,4,5\n",
       "line 3, column 10 (class): size class 3 of the tonnage of region \"EAST\" comes without "
       "size class 2"},
      {full + "EAST,T,ann,,,,1,2,3,2,1,2\n",
       "line 2, column 10 (class): size class 2 of the tonnage of region \"EAST\" by assessor "
       "\"ann\" comes without size class 1"},
      // Two rows of one judgement, and size classes that disagree with their tonnage.
      {head + "EAST,A,1,2,3\nWEST,A,1,2,3\nEAST,area,1,2,4\n",
       "line 4, column 2 (factor): a second row for the area of region \"EAST\" (the first is on "
       "line 2)"},
      {"region,factor,assessor,low,mode,high\nEAST,G,ann,1,2,3\nEAST,G,bob,1,2,3\n"
       "EAST  ,G,ann  ,1,2,3\n",
       "line 4, column 3 (assessor): a second row for the grade of region \"EAST\" by assessor "
       "\"ann\" (the first is on line 2)"},
      {full + "EAST,T,ann,,,,1,2,3,1,1,2\nEAST,T,ann,,,,1,2,3,2,2,3\nEAST,T,ann,,,,4,5,6,1,1,2\n",
       "line 4, column 3 (assessor): a second row for size class 1 of the tonnage of region "
       "\"EAST\" by assessor \"ann\" (the first is on line 2)"},
      {full + "EAST,T,ann,,,,1,2,3,1,1,2\nEAST,T,ann,,,,1,2,3,,,\n",
       "line 3, column 10 (class): the tonnage of region \"EAST\" by assessor \"ann\" is judged by "
       "size classes on line 2, and this row has no size class"},
      {full + "EAST,T,,,,,1,2,3,,,\nEAST,T,,,,,1,2,3,1,1,2\n",
       "line 3, column 10 (class): the tonnage of region \"EAST\" is judged without size classes "
       "on line 2"},
      {full + "EAST,T,,2,,,1,2,3,1,1,2\nEAST,T,,1,,,1,2,3,2,2,3\n",
       "line 3, column 4 (weight): the weight differs from that of the size classes of the "
       "tonnage of region \"EAST\" on line 2"},
      {full + "EAST,T,,,,,1,2,3,1,1,2\nEAST,T,,,10,,1,2,3,2,2,3\n",
       "line 3, column 5 (low level): the low level differs from that of the size classes of the "
       "tonnage of region \"EAST\" on line 2"},
      {full + "EAST,T,,,,90,1,2,3,1,1,2\nEAST,T,,,,,1,2,3,2,2,3\n",
       "line 3, column 6 (high level): the high level differs from that of the size classes of "
       "the tonnage of region \"EAST\" on line 2"},
      // Several assessors of one factor: one entry, so one pair of levels.
      {full + "EAST,A,ann,,10,,1,2,3,,,\nEAST,A,bob,,,,1,2,3,,,\n",
       "line 3, column 5 (low level): the low level differs from that of the area of region "
       "\"EAST\" by assessor \"ann\" on line 2: the assessors of a factor judge at the same levels"},
      {full + "EAST,T,,,,,1,2,3,1,1,2\nWEST,A,,,,,1,2,3,,,\nEAST,T,bob,,5,90,1,2,3,,,\n",
       "line 4, column 6 (high level): the high level differs from that of the tonnage of region "
       "\"EAST\" on line 2: the assessors of a factor judge at the same levels"},
  };
  // The text itself is the trace, as these cases have no names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The result is dropped, since only the exception matters. Reaching the next line means the
      // file was taken, which is recorded without ending the loop. An exception of another type is
      // not caught here and would end the whole test.
      read_judgements(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JudgementsError& e) {
      // The full text is compared, so a change in the wording of a message has to be made in this
      // table too.
      EXPECT_EQ(std::string(e.what()), c.what);
    }
  }
}

// The long form writes out the weight 1 and the levels 5 and 95 and uses letters for the factors;
// the short form leaves those columns out and uses words. Both have to give one and the same
// assessment, which ties the written values to the reader's defaults.
TEST(Judgements, TheExampleRegionInBothForms) {
  using enum Factor;
  const std::string full =
      "region,factor,assessor,weight,low level,high level,low,mode,high,class,class low,"
      "class high\n"
      "NORTH BASIN,A,,1,5,95,100,250,600,,,\n"
      "NORTH BASIN,F,,1,5,95,0.05,0.1,0.3,,,\n"
      "NORTH BASIN,T,,1,5,95,10000,50000,300000,,,\n"
      "NORTH BASIN,G,,1,5,95,0.05,0.12,0.3,,,\n"
      "NORTH BASIN,P,,1,5,95,0.5,0.8,0.9,,,\n";
  const std::string required_only =
      "region,factor,low,mode,high\n"
      "NORTH BASIN,area,100,250,600\n"
      "NORTH BASIN,fraction,0.05,0.1,0.3\n"
      "NORTH BASIN,tonnage,10000,50000,300000\n"
      "NORTH BASIN,grade,0.05,0.12,0.3\n"
      "NORTH BASIN,occurrence,0.5,0.8,0.9\n";
  Assessment want;
  want.regions = {region("NORTH BASIN", 2,
                         {{kArea, {judged({100, 250, 600}, 2)}},
                          {kFraction, {judged({0.05, 0.1, 0.3}, 3)}},
                          {kTonnage, {judged({10000, 50000, 300000}, 4)}},
                          {kGrade, {judged({0.05, 0.12, 0.3}, 5)}},
                          {kOccurrence, {judged({0.5, 0.8, 0.9}, 6)}}})};
  ExpectSameAssessment(read_judgements(full), want);
  ExpectSameAssessment(read_judgements(required_only), want);
  std::string typo = full;
  typo.replace(typo.find("0.05,0.1,"), 9, "0.05,O.1,");
  try {
    read_judgements(typo);
    ADD_FAILURE() << "accepted";
  } catch (const JudgementsError& e) {
    EXPECT_EQ(std::string(e.what()), "line 3, column 8 (mode): \"O.1\" is not a number");
  }
}

// The position is also available as separate values, so a caller need not take the message apart.
TEST(Judgements, AnErrorCarriesItsLineAndColumn) {
  try {
    read_judgements("factor,region,low,mode,high\nA,EAST,1,2,3\n\nF,EAST,1,x,3\n");
    FAIL() << "accepted";
  } catch (const JudgementsError& e) {
    EXPECT_EQ(e.line(), 4);
    EXPECT_EQ(e.column(), 4);
    EXPECT_EQ(e.column_name(), "mode");
  }
}

TEST(Judgements, NormalisedWeights) {
  // The judgements differ in their weights alone, and the result has to follow the order of the
  // list.
  const auto weights = [](std::vector<double> w) {
    std::vector<Judgement> list;
    for (const double x : w) list.push_back(judged({1, 2, 3}, 2, "", x));
    return normalised_weights(list);
  };
  EXPECT_EQ(weights({1}), (std::vector<double>{1}));
  EXPECT_EQ(weights({0.25}), (std::vector<double>{1}));
  // The shares are 1 / 4 and 3 / 4. Halves and quarters are exact in binary, which is why these
  // cases can be compared without a tolerance.
  EXPECT_EQ(weights({1, 3}), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(weights({2, 1, 1}), (std::vector<double>{0.5, 0.25, 0.25}));
  // The plain sum, 2e308, is beyond the largest double (about 1.8e308) and would become infinite,
  // turning both shares into 0. The expected 0.25 and 0.75 need a way of dividing that avoids this
  // overflow.
  EXPECT_EQ(weights({0.5e308, 1.5e308}), (std::vector<double>{0.25, 0.75}));
  // No judgements give no weights, rather than a division by a sum of zero.
  EXPECT_EQ(weights({}), std::vector<double>{});
}

}  // namespace
}  // namespace endow::assessment
