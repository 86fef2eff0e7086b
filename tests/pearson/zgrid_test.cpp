// Grid layouts about the mode and the geometric spacing primitive. The growth ratio is
// rebuilt here from the float constants 0.032f and 1.732868f, which distinguishes it from
// the same ratio written with double constants.
#include "pearson/zgrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace endow {
namespace {

double ratio(double beta1) {
  return 1.0 + static_cast<double>(0.032f) *
                   std::exp(-(std::sqrt(beta1) * static_cast<double>(1.732868f)));
}

// First spacing of NY geometric points over a length L: L (R - 1)/(R^NY - 1).
double first_spacing(double L, int NY, double R) { return L * (R - 1.0) / (std::pow(R, NY) - 1.0); }

void expect_geometric(const std::array<double, 151>& zg, int first, int last, double R,
                      bool growing_up) {
  // Each spacing is R times its neighbour on the side of the smallest one.
  for (int i = first + 1; i < last; ++i) {
    const double below = zg[i] - zg[i - 1];
    const double above = zg[i + 1] - zg[i];
    const double r = growing_up ? above / below : below / above;
    ASSERT_NEAR(r, R, 2e-11) << "at index " << i;
  }
}

TEST(Zgrid, SymmetricModeInsideIsTheMiddlePoint) {
  std::array<double, 151> zg{};
  int32_t npt = 151;
  ZGRID(-10.0, 0.0, 10.0, zg, npt, 0.0);
  EXPECT_EQ(npt, 151);
  EXPECT_EQ(zg[75], 0.0);
  EXPECT_NEAR(zg[0], -10.0, 1e-13);
  EXPECT_NEAR(zg[150], 10.0, 1e-13);
  for (int i = 0; i < 151; ++i) EXPECT_EQ(zg[i], -zg[150 - i]) << i;
  const double R = ratio(0.0);
  EXPECT_NE(R, 1.032);
  EXPECT_NEAR(zg[76] - zg[75], 10.0 * (R - 1.0) / (std::pow(R, 75) - 1.0), 1e-15);
  expect_geometric(zg, 76, 150, R, true);
}

TEST(Zgrid, HalvesOfDifferentLengthShareTheRatioNotTheFirstSpacing) {
  std::array<double, 151> zg{};
  int32_t npt = 150;  // raised to odd with the mode inside
  const double beta1 = 0.64;
  ZGRID(-1.0, 0.25, 9.0, zg, npt, beta1);
  EXPECT_EQ(npt, 151);
  const double R = ratio(beta1);
  EXPECT_EQ(zg[75], 0.25);
  EXPECT_NEAR(zg[0], -1.0, 1e-14);
  EXPECT_NEAR(zg[150], 9.0, 1e-13);
  EXPECT_NEAR(zg[76] - zg[75], first_spacing(8.75, 75, R), 1e-15);
  EXPECT_NEAR(zg[75] - zg[74], first_spacing(1.25, 75, R), 1e-15);
  expect_geometric(zg, 76, 150, R, true);
  expect_geometric(zg, 0, 75, R, false);
}

TEST(Zgrid, ModeAtOrBeyondAnEndGrowsFromThatEnd) {
  struct EndCase {
    double zmode;
    bool from_lower;
  };
  const EndCase cases[] = {{-2.0, true}, {-3.0, true}, {10.0, false}, {12.5, false}};
  const double zlo = -2.0;
  const double zhi = 10.0;
  const double beta1 = 4.0;
  const double R = ratio(beta1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ZMODE " << c.zmode);
    std::array<double, 151> zg{};
    int32_t npt = 151;
    ZGRID(zlo, c.zmode, zhi, zg, npt, beta1);
    EXPECT_EQ(npt, 151);
    const double spacing = first_spacing(12.0, 150, R);
    if (c.from_lower) {
      EXPECT_EQ(zg[0], zlo);
      EXPECT_NEAR(zg[150], zhi, 1e-13);
      EXPECT_NEAR(zg[1] - zg[0], spacing, 1e-15);
      expect_geometric(zg, 0, 150, R, true);
    } else {
      EXPECT_EQ(zg[150], zhi);
      EXPECT_NEAR(zg[0], zlo, 1e-13);
      EXPECT_NEAR(zg[150] - zg[149], spacing, 1e-15);
      expect_geometric(zg, 0, 150, R, false);
    }
  }
}

TEST(Zgrid, ModeAtAnEndKeepsAnEvenCount) {
  std::array<double, 151> zg{};
  int32_t npt = 150;
  ZGRID(0.0, 0.0, 1.0, zg, npt, 0.0);
  EXPECT_EQ(npt, 150);
  EXPECT_EQ(zg[0], 0.0);
  EXPECT_NEAR(zg[149], 1.0, 1e-15);
  EXPECT_EQ(zg[150], 0.0);  // not written
}

TEST(Zgrid, GridThatDoesNotFitIsNotWritten) {
  std::array<double, 151> zg{};
  int32_t npt = 152;  // would become 153 with the mode inside
  ZGRID(-1.0, 0.0, 1.0, zg, npt, 0.0);
  EXPECT_EQ(npt, 152);
  for (double z : zg) EXPECT_EQ(z, 0.0);
}

TEST(Geospc, EvenSpacingForRatioOne) {
  std::array<double, 4> y{};
  GEOSPC(y, 4, 1.0, 3.0, 1.0);
  EXPECT_EQ(y, (std::array<double, 4>{1.5, 2.0, 2.5, 3.0}));
  GEOSPC(y, 4, 1.0, -1.0, 1.0);  // downward from YS, stored ascending
  EXPECT_EQ(y, (std::array<double, 4>{-1.0, -0.5, 0.0, 0.5}));
}

TEST(Geospc, DescendingEndStoresAscendingWithTheSmallestSpacingAtTheStart) {
  std::array<double, 3> y{};
  GEOSPC(y, 3, 0.0, -7.0, 2.0);  // spacings 1, 2, 4 going down from 0
  EXPECT_DOUBLE_EQ(y[0], -7.0);
  EXPECT_DOUBLE_EQ(y[1], -3.0);
  EXPECT_DOUBLE_EQ(y[2], -1.0);
}

TEST(Geospc, WritesNothingOutsideTwoThrough201Points) {
  std::array<double, 300> y{};
  y.fill(-5.0);
  GEOSPC(y, 1, 0.0, 1.0, 1.1);
  GEOSPC(y, 0, 0.0, 1.0, 1.1);
  GEOSPC(y, 202, 0.0, 1.0, 1.1);
  for (double v : y) EXPECT_EQ(v, -5.0);
  GEOSPC(y, 201, 0.0, 1.0, 1.01);
  EXPECT_NEAR(y[200], 1.0, 1e-15);
  EXPECT_EQ(y[201], -5.0);
  // A destination shorter than NY is left alone.
  std::array<double, 4> small{};
  small.fill(-5.0);
  GEOSPC(std::span<double>(small.data(), 3), 4, 0.0, 1.0, 1.0);
  for (double v : small) EXPECT_EQ(v, -5.0);
}

}  // namespace
}  // namespace endow
