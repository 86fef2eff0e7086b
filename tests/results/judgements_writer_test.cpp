// The judgements a session's records leave for the judgements file: which entries each
// region's rows hold, the points as typed again from those a size class keeps, and the
// file read back.
#include "results/judgements_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "assessment/judgements.h"

namespace endow::assessment {
void PrintTo(const JudgementRow& r, std::ostream* os) {
  *os << r.region << "," << factor_letter(r.factor) << "," << r.low_level << "," << r.high_level
      << "," << r.points.low << "," << r.points.mode << "," << r.points.high << "," << r.size_class
      << "," << r.class_low << "," << r.class_high;
}
}  // namespace endow::assessment

namespace endow::results {
namespace {

using assessment::JudgementRow;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The point a size class keeps is the typed point times the geometric mean of its limits,
// as the entry forms it; the point typed again must give the same product to the bit.
TEST(JudgementsWriter, TypedPointsGiveThePointsKept) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> point_exponent(-320, 300), limit_exponent(-160, 150);
  int other = 0;  // typed points that are not the first one typed, yet give its product
  for (int i = 0; i < 200000; ++i) {
    const double x = (i % 2 == 0 ? 1 : -1) * mantissa(rng) * std::pow(10.0, point_exponent(rng));
    const double lo = mantissa(rng) * std::pow(10.0, limit_exponent(rng));
    const double hi = mantissa(rng) * std::pow(10.0, limit_exponent(rng));
    const double g = std::sqrt(lo * hi);
    const double y = x * g;
    const double t = typed_point(y, g);
    ASSERT_TRUE(std::isfinite(t)) << x << " " << g;
    ASSERT_EQ(bits(t * g), bits(y)) << x << " " << g;
    other += t != x;
  }
  EXPECT_GT(other, 0);

  struct Case {
    double y, g, typed;
  };
  constexpr double kMax = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {6.0, 2.0, 3.0},
      {5.0, 1.0, 5.0},
      {0.0, 0.0, 0.0},       // a zero limit keeps the zero's sign
      {-0.0, 0.0, -0.0},
      {-0.0, 3.0, -0.0},
      {inf, 2.0, kMax},      // a product that overflowed
      {-inf, 2.0, -kMax},
      {inf, inf, 1.0},       // limits whose product overflowed
      {-inf, inf, -1.0},
      {std::nan(""), inf, 0.0},
  };
  for (const Case& c : cases) {
    const double t = typed_point(c.y, c.g);
    EXPECT_EQ(bits(t), bits(c.typed)) << c.y << " " << c.g;
    if (!std::isnan(c.y)) EXPECT_EQ(bits(t * c.g), bits(c.y));
  }
}

Factor entry(int region, int entry, Input input, std::array<double, 3> points, int size_class = 0,
             std::optional<std::array<double, 2>> limits = std::nullopt, bool sum = false) {
  Factor f;
  f.region = RegionId{region, "R" + std::to_string(region)};
  f.entry = entry;
  f.input = input;
  f.size_class = size_class;
  f.class_sum = sum;
  f.x_lower = points[0];
  f.mode = points[1];
  f.x_upper = points[2];
  f.class_limits = limits;
  return f;
}

JudgementRow row(std::string region, assessment::Factor factor, assessment::Points p,
                 int size_class = 0, double lo = 0, double hi = 0, double pl = 5, double pu = 95) {
  JudgementRow r;
  r.region = std::move(region);
  r.factor = factor;
  r.points = p;
  r.low_level = pl;
  r.high_level = pu;
  r.size_class = size_class;
  r.class_low = lo;
  r.class_high = hi;
  return r;
}

TEST(JudgementsWriter, EachRegionHoldsTheEntriesNoEarlierRegionHolds) {
  using enum Input;
  using F = assessment::Factor;
  // Region 1: the area (entry 1, made before the first region), the tonnage by two classes
  // (limits 1 4 and 4 9: points kept times 2 and 6) and their sum; the grade at 10 and 90.
  Factor g = entry(1, 3, grade, {0.1, 0.2, 0.3});
  g.lower_level = 10;
  g.upper_level = 90;
  const std::vector<Factor> first{entry(0, 1, area, {1, 2, 3}),
                                  entry(1, 2, tonnage, {200, 400, 800}, 1, {{1, 4}}),
                                  entry(1, 2, tonnage, {300, 600, 900}, 2, {{4, 9}}),
                                  entry(1, 2, tonnage, {450, 900, 1600}, 0, {}, true),
                                  g};
  // Region 2 keeps all of it but a new area; region 3's report is region 0's name.
  std::vector<Factor> second = first;
  second[0] = entry(2, 4, area, {5, 6, 7});
  const RegionEntries regions[] = {
      {{0, ""}, {entry(0, 1, area, {1, 2, 3})}},  // a report before the first region
      {{1, "EAST"}, first},
      {{2, "WEST\r\nSIDE  "}, second},  // a line end in a name the file cannot hold
      {{3, "   "}, {entry(3, 5, fraction, {0.1, 0.2, 0.3})}},  // nothing of a name
  };
  const std::vector<JudgementRow> want{
      row("EAST", F::kArea, {1, 2, 3}),
      row("EAST", F::kTonnage, {100, 200, 400}, 1, 1, 4),
      row("EAST", F::kTonnage, {50, 100, 150}, 2, 4, 9),
      row("EAST", F::kGrade, {0.1, 0.2, 0.3}, 0, 0, 0, 10, 90),
      row("WEST??SIDE", F::kArea, {5, 6, 7}),
  };
  const std::vector<JudgementRow> rows = session_judgements(regions);
  EXPECT_EQ(rows, want);
  // As a file, the rows read back as the regions and their factors.
  const assessment::Assessment a = assessment::read_judgements(assessment::write_judgements(rows));
  ASSERT_EQ(a.regions.size(), 2u);
  EXPECT_EQ(a.regions[0].factors[2].front().classes.size(), 2u);
  EXPECT_TRUE(a.regions[1].factors[2].empty()) << "the tonnage is kept from EAST";
}

}  // namespace
}  // namespace endow::results
