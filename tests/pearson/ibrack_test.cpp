// Bracketing search: results at and between entries, outside the table, from valid and
// invalid starting guesses, and on tables holding values that are not numbers (the only
// way the search range can run empty: for any finite table the search keeps
// PTAB(LO) <= PV <= PTAB(HI + 1)).
#include "pearson/ibrack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace endow {
namespace {

const std::array<double, 7> kTab = {0.0, 0.1, 0.3, 0.3, 0.6, 0.9, 1.0};

TEST(Ibrack, FindsTheIntervalFromAnyGuess) {
  struct Case {
    double pv;
    int32_t guess;
    int32_t expect;
  };
  const Case cases[] = {
      {0.05, 1, 1},  {0.05, 6, 1},  {0.05, 0, 1},   {0.7, 1, 5},   {0.7, 5, 5},
      {0.7, 99, 5},  {0.95, -3, 6}, {0.0, 4, 1},    {1.0, 1, 6},   {0.45, 2, 4},
      {0.6, 4, 4},   // equal to PTAB(J + 1), found from J
      {0.6, 5, 5},   // equal to PTAB(J), found from J
      {0.3, 2, 2},   {0.3, 3, 3},  {0.3, 0, 3},  // a repeated value: the guess decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "PV " << c.pv << " guess " << c.guess);
    int32_t jg = c.guess;
    const int32_t j = IBRACK(c.pv, jg, kTab);
    EXPECT_EQ(j, c.expect);
    ASSERT_GE(j, 1);
    EXPECT_LE(kTab[j - 1], c.pv);
    EXPECT_GE(kTab[j], c.pv);
  }
}

TEST(Ibrack, InvalidGuessStartsInTheMiddle) {
  // NTAB = 7: the middle of 1..6 is 3, and a PV inside interval 3 is found at once.
  for (int32_t guess : {0, 7, 8, -1, std::numeric_limits<int32_t>::min()}) {
    int32_t jg = guess;
    EXPECT_EQ(IBRACK(0.3, jg, kTab), 3);
    EXPECT_EQ(jg, 3);
  }
}

TEST(Ibrack, OutsideTheTable) {
  int32_t jg = 3;
  EXPECT_EQ(IBRACK(-0.01, jg, kTab), 0);
  EXPECT_EQ(IBRACK(1.01, jg, kTab), 7);
  EXPECT_EQ(jg, 3);
}

TEST(Ibrack, UnorderedFiniteTablesStillGiveABracket) {
  const std::array<double, 6> tab = {0.0, 5.0, 1.0, 4.0, 2.0, 6.0};
  for (double pv : {0.5, 1.5, 3.0, 4.5, 5.5}) {
    for (int32_t guess = 0; guess <= 6; ++guess) {
      int32_t jg = guess;
      const int32_t j = IBRACK(pv, jg, tab);
      ASSERT_GE(j, 1) << pv << " " << guess;
      ASSERT_LE(j, 5);
      EXPECT_LE(tab[j - 1], pv);
      EXPECT_GE(tab[j], pv);
    }
  }
}

TEST(Ibrack, NotANumberEmptiesTheSearchRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int32_t jg = 0;
  const std::array<double, 4> all_nan = {nan, nan, nan, nan};
  EXPECT_EQ(IBRACK(0.5, jg, all_nan), -40);
  const std::array<double, 4> nan_top = {0.0, 0.2, 0.4, nan};
  jg = 0;
  EXPECT_EQ(IBRACK(0.5, jg, nan_top), -50);
}

TEST(Ibrack, TablesShorterThanTwoAreNotSearched) {
  int32_t jg = 1;
  EXPECT_EQ(IBRACK(0.5, jg, std::vector<double>{}), -40);
  EXPECT_EQ(IBRACK(0.5, jg, std::vector<double>{0.5}), -40);
  EXPECT_EQ(jg, 1);
}

}  // namespace
}  // namespace endow
