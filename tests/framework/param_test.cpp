/*
 * Checks how a parameter turns plain values, normalised positions and display text into one
 * another. The fixture rebuilds a shaped window, a linear level and a five-value enumeration
 * before each of its tests, so changes made by one test don't reach the next. SetNormalized maps a
 * position and rounds integral kinds, while Set takes plain values and clamps them without
 * rounding. The two tests outside the fixture build their own parameters, because they probe what
 * the Init calls do to limits, shape, names and precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "iplug/IParam.h"

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The shaped window parameter and a linear output parameter, as the meter defines them.
struct Params : ::testing::Test
{
  IParam window, level, type;
  void SetUp() override
  {
    // After the name come default, minimum, maximum, step, unit and shape. SetShape then replaces
    // the linear shape of 1.0 with 2.5.
    window.InitDouble("RMS Window", 300.0, 10.0, 3000.0, 1.0, "ms", 1.0);
    window.SetShape(2.5);
    level.InitDouble("OUT:RMS IL", -60.0, -60.0, 12.0, 0.1, "dBFS", 1.0);
    type.InitEnum("RMS Channel Config", 0, 5);
    const char* texts[] = {"Stereo", "Left", "Right", "4 Channel", "6 Channel"};
    for (int i = 0; i < 5; ++i) type.SetDisplayText(i, texts[i]);
  }
};

TEST_F(Params, ShapeMapsBothWaysAndClampsTheNormalisedPosition)
{
  // (300 - 10) / 2990 is 0.0970, and raising that to 1 / 2.5 gives 0.3933. The way back raises the
  // position to 2.5, so half travel lands at 10 + 0.1768 * 2990, about 538.6 ms, well below the
  // middle of the range.
  EXPECT_NEAR(window.ToNormalizedParam(300.0), 0.3933, 5e-5) << "300 ms on 10..3000 with shape 2.5";
  EXPECT_NEAR(window.FromNormalizedParam(window.ToNormalizedParam(300.0)), 300.0, 1e-9) << "round trip";
  struct Case { double n, plain; } cases[] = {
    {0.0, 10.0}, {1.0, 3000.0}, {-0.5, 10.0}, {1.5, 3000.0}, {kNaN, 10.0},
    {0.5, 10.0 + std::pow(0.5, 2.5) * 2990.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(window.FromNormalizedParam(c.n), c.plain, 1e-9) << "n = " << c.n;
  EXPECT_DOUBLE_EQ(window.ToNormalizedParam(5000.0), 1.0) << "plain above the range";
  EXPECT_DOUBLE_EQ(window.ToNormalizedParam(2.0), 0.0) << "plain below the range";

  EXPECT_DOUBLE_EQ(level.ToNormalizedParam(0.0), 60.0 / 72.0) << "linear: 0 dB on -60..12";
  EXPECT_DOUBLE_EQ(level.FromNormalizedParam(1.0), 12.0) << "linear top";
  window.SetNormalized(window.GetDefaultNormalized());
  EXPECT_NEAR(window.Value(), 300.0, 1e-9) << "default through its normalised form";
}

TEST_F(Params, IntegralKindsRoundToTheStepFromNormalisedValues)
{
  // The position is scaled by 4, the top value, and then rounded: 0.12 gives 0.48 and so 0, 0.13
  // gives 0.52 and so 1. At 0.625 the product is exactly 2.5, which pins down that halves go up.
  struct Case { double n; double expected; } cases[] = {
    {0.0, 0}, {0.12, 0}, {0.13, 1}, {0.37, 1}, {0.38, 2}, {0.625, 3}, {0.99, 4}, {1.0, 4}, {-1.0, 0}};
  for (const Case& c : cases)
  {
    type.SetNormalized(c.n);
    EXPECT_EQ(type.Value(), c.expected) << "enum of 5 values at n = " << c.n;
  }
  // Plain values are clamped, never rounded: a restored state keeps what it held.
  type.Set(2.6);
  EXPECT_EQ(type.Value(), 2.6) << "Set does not round";
  EXPECT_EQ(type.Int(), 2) << "Int truncates";
  window.SetNormalized(window.ToNormalizedParam(300.4));
  EXPECT_NEAR(window.Value(), 300.4, 1e-9) << "continuous kinds are not rounded to their step";
}

TEST_F(Params, SetClampsAndRestoresTheDefaultForNonFiniteValues)
{
  struct Case { double in, out; } cases[] = {
    {5000.0, 3000.0}, {2.0, 10.0}, {10.0, 10.0}, {3000.0, 3000.0}, {1234.5, 1234.5},
    {kNaN, 300.0}, {kInf, 300.0}, {-kInf, 300.0}};
  for (const Case& c : cases)
  {
    // 1000 differs from every expected result, so a Set that ignored its input would show up as a
    // stale 1000.
    window.Set(1000.0);
    window.Set(c.in);
    EXPECT_EQ(window.Value(), c.out) << "Set(" << c.in << ")";
  }
}

TEST(IParamInit, MaximumIsAtLeastMinimumPlusStepAndKindsStick)
{
  // The kept maximum is the larger of the given one and minimum plus step, so the range is never
  // empty: with minimum 5 and step 1, a maximum of 3 becomes 6.
  struct Case { double min, max, step, keptMax; } cases[] = {
    {0, 10, 1, 10}, {0, 0, 1, 1}, {5, 3, 1, 6}, {-60, 12, 0.1, 12}, {0, 0.05, 0.1, 0.1}};
  for (const Case& c : cases)
  {
    IParam p;
    p.InitDouble("p", c.min, c.min, c.max, c.step);
    EXPECT_DOUBLE_EQ(p.GetMax(), c.keptMax) << "min " << c.min << " max " << c.max << " step " << c.step;
    EXPECT_EQ(p.Type(), IParam::kTypeDouble) << "untyped becomes continuous";
  }

  IParam e;
  e.InitEnum("Type", 1, 2);
  EXPECT_EQ(e.Type(), IParam::kTypeEnum);
  EXPECT_EQ(e.GetMin(), 0.0);
  EXPECT_EQ(e.GetMax(), 1.0) << "n values span 0..n-1";
  EXPECT_EQ(e.GetStep(), 1.0);
  EXPECT_EQ(e.Value(), 1.0) << "value starts at the default";
  EXPECT_STREQ(e.GetLabelForHost(), "") << "enumerations have no unit";

  IParam i;
  i.InitInt("Count", 3, 1, 8, "x");
  EXPECT_EQ(i.Type(), IParam::kTypeInt);
  EXPECT_STREQ(i.GetLabelForHost(), "x");

  IParam b;
  b.InitBool("On", true);
  EXPECT_EQ(b.Type(), IParam::kTypeBool);
  EXPECT_TRUE(b.Bool());
  EXPECT_STREQ(b.GetDisplayText(0), "off");
  EXPECT_STREQ(b.GetDisplayText(1), "on");

  IParam s;
  s.InitDouble("s", 1, 0, 2, 1, "", 3.0);
  s.InitDouble("s", 1, 0, 2, 1, "", 0.0);
  EXPECT_EQ(s.GetShape(), 3.0) << "a shape of 0 keeps the shape set before";

  IParam longName;
  const std::string name(500, 'n');
  longName.InitDouble(name.c_str(), 0, 0, 1, 1);
  EXPECT_EQ(std::string(longName.GetNameForHost()).size(), size_t(MAX_PARAM_NAME_LEN - 1)) << "names are cut";
}

TEST(IParamDisplay, PrecisionComesFromTheStep)
{
  // The precision is the number of decimals needed to write the step: 0.25 needs 2 and 0.3 needs
  // 1, although 0.3 is inexact in binary. A step of 1e-9 stops at the cap of 6.
  struct Case { double step; int precision; } cases[] = {
    {1.0, 0}, {0.1, 1}, {0.01, 2}, {0.25, 2}, {0.3, 1}, {0.001, 3}, {5.0, 0}, {1e-9, 6}};
  for (const Case& c : cases)
  {
    IParam p;
    p.InitDouble("p", 0, 0, 100, c.step);
    EXPECT_EQ(p.GetPrecision(), c.precision) << "step " << c.step;
  }
}

TEST_F(Params, DisplayTextsAndNumbers)
{
  char buf[MAX_PARAM_DISPLAY_LEN];
  window.GetDisplayForHost(buf);
  EXPECT_STREQ(buf, "300") << "step 1 prints no decimals";
  level.GetDisplayForHost(buf);
  EXPECT_STREQ(buf, "-60.0") << "step 0.1 prints one decimal";
  // -0.04 rounds to zero at one decimal, where plain printf formatting would give "-0.0".
  level.GetDisplayForHost(-0.04, false, buf);
  EXPECT_STREQ(buf, "0.0") << "no negative zero";
  level.GetDisplayForHost(60.0 / 72.0, true, buf);
  EXPECT_STREQ(buf, "0.0") << "a normalised value is mapped first";

  type.Set(3);
  type.GetDisplayForHost(buf);
  EXPECT_STREQ(buf, "4 Channel") << "an enumeration shows its value's text";
  // 0.25 * 4 is 1, the index of "Left".
  type.GetDisplayForHost(0.25, true, buf);
  EXPECT_STREQ(buf, "Left");

  IParam sparse;
  sparse.InitEnum("sparse", 0, 3);
  sparse.SetDisplayText(0, "zero");
  sparse.SetDisplayText(2, "two");
  EXPECT_STREQ(sparse.GetDisplayText(1), "") << "a value without a text";
  sparse.GetDisplayForHost(1.0, false, buf);
  EXPECT_STREQ(buf, "1") << "falls back to the number";

  // Starts at a value no entry has, so a match must have written it.
  double v = -1;
  EXPECT_TRUE(type.MapDisplayText("Right", &v));
  EXPECT_EQ(v, 2.0);
  EXPECT_FALSE(type.MapDisplayText("Centre", &v)) << "unknown text";
  EXPECT_EQ(type.GetNDisplayTexts(), 5);
}
}  // namespace
