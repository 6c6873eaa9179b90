// Standard scores.

#include "statistics/ClassDeviation.h"

#include <gtest/gtest.h>

// Adds values to a TDeviation, calls Calculate and checks mean, deviation and score; the squares
// for 1, 2, 3 sum to 2, divided by n - 1 = 2.
TEST(Deviation, OneTwoThree) {
  TDeviation d;
  d.Clear();
  for (double v : {1.0, 2.0, 3.0}) d.AddValue(v);
  d.Calculate();
  EXPECT_DOUBLE_EQ(d.Mean(), 2);
  EXPECT_DOUBLE_EQ(d.StdDev(), 1);
  struct Case { double x, score; };
  // The score is 50 + 10 × (x - 2) / 1, so -4 gives -10 and is raised to 0.
  for (const Case& c : {Case{3, 60}, Case{1, 40}, Case{2, 50}, Case{-4, 0}}) EXPECT_DOUBLE_EQ(d.GetHensachi(c.x), c.score) << c.x;
}

TEST(Deviation, TooFewOrEqualValuesScoreZero) {
  TDeviation two;
  two.AddValue(1);
  two.AddValue(5);
  two.Calculate();
  EXPECT_EQ(two.Mean(), 0);
  EXPECT_EQ(two.StdDev(), 0);
  EXPECT_EQ(two.GetHensachi(5), 0);
  TDeviation same;
  for (int i = 0; i < 3; ++i) same.AddValue(7);
  same.Calculate();
  EXPECT_EQ(same.StdDev(), 0);
  EXPECT_EQ(same.GetHensachi(7), 0);
  same.Clear();
  same.Calculate();
  EXPECT_EQ(same.Count(), 0);
  EXPECT_EQ(same.Mean(), 0);
}
