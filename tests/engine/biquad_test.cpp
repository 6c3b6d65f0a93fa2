// K-weighting sections: the BS.1770 coefficients at 48 and 44.1 kHz, the prototype's gains at 0 Hz
// and at Nyquist for any rate, the impulse response, reset behaviour, and bit-identity with the
// plain form of the update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "BitExact.h"
#include "Biquad.h"
#include "reference_loudness.h"

namespace
{
  using kweighting::kHighPass;
  using kweighting::kShelf;
  using kweighting::Stage;

  using bitexact::Bits;
  using bitexact::SameValue;

  // The three gains sit side by side as plain doubles in the order vb, vl, vh, so swapping two of
  // them still compiles and shows up as wrong gains in the tests. Each call returns its own filter
  // with an empty history.
  Biquad Designed(const Stage& s, double rate)
  {
    Biquad b;
    b.Init(rate, s.f0, s.vb, s.vl, s.vh, s.q);
    return b;
  }

  // The stage is told apart by its address, not its contents, so callers must pass kShelf or
  // kHighPass itself; a copy of kShelf would be named "high-pass".
  const char* NameOf(const Stage& s) { return &s == &kShelf ? "shelf" : "high-pass"; }
}

TEST(Biquad, HeldProductsAreTheDoubleProductOfPiAndF0)
{
  // The equality is exact on purpose: the plain form further down takes piF0 while Biquad::Init
  // takes f0, so the two can agree bit for bit only if the held product is the rounded double
  // product.
  for (const Stage* s : {&kShelf, &kHighPass})
    EXPECT_EQ(3.141592653589793 * s->f0, s->piF0) << NameOf(*s);
}

TEST(Biquad, CoefficientsOfBs1770)
{
  struct Case
  {
    const Stage* stage;
    double rate;
    double b0, b1, b2, a1, a2;
    double tolB;  // tolerance of the feed-forward coefficients
    double tolA;  // tolerance of the feedback coefficients
  };
  // Values to eight decimals are checked to half their last digit; the 48 kHz high-pass taps 1, -2, 1
  // hold to 1e-14.
  const Case cases[] = {
    {&kShelf, 48000, 1.53512486, -2.69169619, 1.19839281, -1.69065929, 0.73248077, 5e-9, 5e-9},
    {&kHighPass, 48000, 1.0, -2.0, 1.0, -1.99004745, 0.99007225, 1e-14, 5e-9},
    {&kShelf, 44100, 1.53084123, -2.65098000, 1.16907908, -1.66365511, 0.71259543, 5e-9, 5e-9},
    {&kHighPass, 44100, 0.99956006, -1.99912013, 0.99956006, -1.98916967, 0.98919904, 5e-9, 5e-9},
  };
  for (const Case& c : cases)
  {
    const Biquad b = Designed(*c.stage, c.rate);
    const char* name = NameOf(*c.stage);
    EXPECT_NEAR(b.mB0, c.b0, c.tolB) << name << " b0 at " << c.rate;
    EXPECT_NEAR(b.mB1, c.b1, c.tolB) << name << " b1 at " << c.rate;
    EXPECT_NEAR(b.mB2, c.b2, c.tolB) << name << " b2 at " << c.rate;
    EXPECT_NEAR(b.mA1, c.a1, c.tolA) << name << " a1 at " << c.rate;
    EXPECT_NEAR(b.mA2, c.a2, c.tolA) << name << " a2 at " << c.rate;
    // This exact 1.0 is what allows the update to leave out a division by a0n without changing a
    // bit.
    EXPECT_EQ(b.mA0n, 1.0) << name << " at " << c.rate;
    // The checks of K, K² and a0 are exact, so the grouping counts: piF0 is divided by the rate,
    // and K/q is added to K² before the 1.0. Another order may round differently.
    EXPECT_EQ(b.mK, std::tan(c.stage->piF0 / c.rate)) << name << " K at " << c.rate;
    EXPECT_EQ(b.mK2, b.mK * b.mK) << name << " K² at " << c.rate;
    EXPECT_EQ(b.mA0, (b.mK / c.stage->q + b.mK2) + 1.0) << name << " a0 at " << c.rate;
    EXPECT_EQ(b.mFs, c.rate) << name;
    EXPECT_EQ(b.mF0, c.stage->f0) << name;
    EXPECT_EQ(b.mVh, c.stage->vh) << name;
    EXPECT_EQ(b.mVb, c.stage->vb) << name;
    EXPECT_EQ(b.mVl, c.stage->vl) << name;
    EXPECT_EQ(b.mQ, c.stage->q) << name;
  }
}

// A constant input settles at Vl times itself, an input alternating +1/-1 at Vh, at every rate.
TEST(Biquad, SteadyGainsAtZeroAndNyquist)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (const Stage* s : {&kShelf, &kHighPass})
    {
      // Each input needs a filter of its own, because the history of one signal would leak into
      // the other.
      Biquad dc = Designed(*s, rate);
      Biquad ny = Designed(*s, rate);
      double yDc = 0.0, yNy = 0.0;
      const int frames = static_cast<int>(rate);  // one second: both stages have long settled
      for (int n = 0; n < frames; ++n)
      {
        yDc = dc.Process(1.0);
        yNy = ny.Process(n % 2 == 0 ? 1.0 : -1.0);
      }
      // The last index is frames - 1. At 48000 frames that is 47999, an odd index with input -1,
      // so the settled output is -Vh and the factor -1 turns it back into Vh.
      const double sign = frames % 2 == 0 ? -1.0 : 1.0;  // the sign of the last alternating input
      // For the 48 kHz shelf the coefficients give (b0 + b1 + b2) / (1 + a1 + a2) = 0.04182148 /
      // 0.04182148 = 1 here, and (b0 - b1 + b2) / (1 - a1 + a2), about 1.58486, at Nyquist.
      EXPECT_NEAR(yDc, s->vl, 1e-9) << NameOf(*s) << " at 0 Hz, rate " << rate;
      EXPECT_NEAR(sign * yNy, s->vh, 1e-9) << NameOf(*s) << " at Nyquist, rate " << rate;
    }
  }
}

TEST(Biquad, ImpulseResponseStartsWithB0ThenB1MinusA1B0)
{
  for (double rate : {44100.0, 48000.0})
  {
    for (const Stage* s : {&kShelf, &kHighPass})
    {
      Biquad b = Designed(*s, rate);
      EXPECT_EQ(b.Process(1.0), b.mB0) << NameOf(*s) << " first output at " << rate;
      // With the impulse one sample back, b1 times 1 and -a1 times the first output remain. For
      // the shelf at 48 kHz that is -2.69169619 + 1.69065929 * 1.53512486, about -0.0963.
      EXPECT_EQ(b.Process(0.0), b.mB1 - b.mA1 * b.mB0) << NameOf(*s) << " second output at " << rate;
      EXPECT_EQ(b.mY0, b.mOut) << NameOf(*s);
      EXPECT_EQ(b.mX0, 0.0) << NameOf(*s) << " latest input";
      // Process has already shifted the history for the next call, so mX1 holds the zero just fed
      // and mX2 the impulse.
      EXPECT_EQ(b.mX1, 0.0) << NameOf(*s);
      EXPECT_EQ(b.mX2, 1.0) << NameOf(*s) << " the impulse two samples back";
    }
  }
}

TEST(Biquad, ResetClearsHistoryAndKeepsDesignInitRedesigns)
{
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  double input[500];
  for (double& x : input)
    x = uni(rng);

  Biquad b = Designed(kShelf, 48000);
  const Biquad designed = b;
  double first[500];
  for (int n = 0; n < 500; ++n)
    first[n] = b.Process(input[n]);

  b.Reset();
  for (double h : {b.mX1, b.mX2, b.mX0, b.mY1, b.mY2, b.mY0})
    EXPECT_EQ(h, 0.0) << "history after Reset";
  EXPECT_EQ(b.mB0, designed.mB0) << "Reset keeps the design";
  EXPECT_EQ(b.mA2, designed.mA2) << "Reset keeps the design";
  // The comparison goes through Bits because == takes -0.0 for 0.0, and a negative coefficient
  // times zero does give -0.0.
  for (int n = 0; n < 100; ++n)
    ASSERT_EQ(Bits(b.Process(0.0)), Bits(0.0)) << "zeros after Reset give exactly 0.0, sample " << n;
  b.Reset();
  for (int n = 0; n < 500; ++n)
    ASSERT_EQ(Bits(b.Process(input[n])), Bits(first[n])) << "same input after Reset, sample " << n;

  // The history is still full from the 500 samples above, so the zeros checked below show that
  // Init clears it as well.
  b.Init(44100, kShelf.f0, kShelf.vb, kShelf.vl, kShelf.vh, kShelf.q);
  EXPECT_NE(b.mB0, designed.mB0) << "a new rate changes the coefficients";
  for (double h : {b.mX1, b.mX2, b.mX0, b.mY1, b.mY2, b.mY0})
    EXPECT_EQ(h, 0.0) << "history after Init";
}

// Leaving out the division by a0n (1.0) and the inline update change no output bit, also for
// non-finite input.
TEST(Biquad, BitIdenticalToPlainForm)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (const Stage* s : {&kShelf, &kHighPass})
    {
      Biquad b = Designed(*s, rate);
      reference::PlainBiquad p;
      p.Init(rate, s->piF0, s->vb, s->vl, s->vh, s->q);
      // The coefficients are compared before any sample, so a failure in the loop below points to
      // the update and not to the design.
      ASSERT_EQ(Bits(b.mB0), Bits(p.b0)) << NameOf(*s) << " at " << rate;
      ASSERT_EQ(Bits(b.mB1), Bits(p.b1)) << NameOf(*s) << " at " << rate;
      ASSERT_EQ(Bits(b.mB2), Bits(p.b2)) << NameOf(*s) << " at " << rate;
      ASSERT_EQ(Bits(b.mA1), Bits(p.a1)) << NameOf(*s) << " at " << rate;
      ASSERT_EQ(Bits(b.mA2), Bits(p.a2)) << NameOf(*s) << " at " << rate;
      for (int n = 0; n < 20000; ++n)
      {
        double x = uni(rng) * (n < 10000 ? 1.0 : 1e-150);  // the quiet half runs into subnormals
        // The infinity comes first, to act for five samples before the NaN joins it. Both come at
        // the very end because the feedback carries non-finite values on, which would leave few
        // finite outputs to compare.
        if (n == 19990)
          x = inf;
        if (n == 19995)
          x = nan;
        const double yb = b.Process(x);
        const double yp = p.Process(x);
        // A plain == would fail here after the NaN, since a NaN never equals another.
        ASSERT_TRUE(SameValue(yb, yp)) << NameOf(*s) << " at " << rate << ", sample " << n;
      }
    }
  }
}
