// Sliding loudness window: when values come (first value and hop for the momentary and short-term
// lengths), the channel weights of each configuration, read-out rounding and the silence floor,
// the clamped running sum, and bit-identity with the plain transcription.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "LoudnessWindow.h"
#include "MeterTypes.h"
#include "reference_loudness.h"

namespace
{
  using bitexact::Bits;
  using bitexact::SameValue;

  // Sends one frame with value in a single channel and zeros in the other five, so whatever the
  // window sums comes from that channel alone. channel indexes y directly and must be 0 to 5.
  void Frame(LoudnessWindow& w, int channel, double value, int config)
  {
    double y[6] = {};
    y[channel] = value;
    w.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
  }
}

TEST(LoudnessWindow, FirstValueOnTheNthFrameThenEveryHop)
{
  struct Case
  {
    double ms, overlap, rate;
    int length;  // N
    int hop;     // floor((1 - overlap)·N) + 1
  };
  // The hop can be traced by hand: 0.25 · 19200 is 4800, plus one gives 4801, so values come one
  // frame further apart than the overlap fraction alone suggests. For 144000 frames a third is
  // 48000 and the hop 48001.
  const Case cases[] = {
    {400.0, 0.75, 48000, 19200, 4801},
    {3000.0, 0.6666666666666666, 48000, 144000, 48001},
    {400.0, 0.75, 44100, 17640, 4411},
    {3000.0, 0.6666666666666666, 44100, 132300, 44101},
  };
  for (const Case& c : cases)
  {
    LoudnessWindow w;
    w.Init(c.ms, c.overlap, c.rate);
    ASSERT_EQ(w.mLength, c.length) << c.ms << " ms at " << c.rate;
    std::vector<int> valueFrames;
    const int frames = c.length + 3 * c.hop;
    for (int n = 1; n <= frames; ++n)
    {
      const int r = w.AddSample(0.5, 0.0, 0.0, 0.0, 0.0, 0.0, kEbu20Stereo);
      ASSERT_EQ(r, w.mReady) << "the result is mReady, frame " << n;
      if (n < c.length)
      {
        ASSERT_EQ(r, 0) << c.ms << " ms at " << c.rate << ", frame " << n;
        ASSERT_EQ(w.mFull, 0) << c.ms << " ms at " << c.rate << ", frame " << n;
      }
      if (r == 1)
        valueFrames.push_back(n);
      if (n == c.length - 1)
      {
        EXPECT_EQ(w.GetLoudness(), -144.0) << "before the first value, " << c.ms << " ms at " << c.rate;
        EXPECT_EQ(w.GetMaxLoudness(), -144.0) << "before the first value, " << c.ms << " ms at " << c.rate;
      }
      if (n == c.length)
      {
        EXPECT_EQ(w.mFull, 1) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(w.mMeanSquare, 0.25) << "mean of the first N powers, " << c.ms << " ms at " << c.rate;
      }
    }
    // For 400 ms at 48 kHz this is 19200, 24001, 28802 and 33603. Comparing the whole list also
    // catches extra values between the hops.
    const std::vector<int> expected = {c.length, c.length + c.hop, c.length + 2 * c.hop, c.length + 3 * c.hop};
    EXPECT_EQ(valueFrames, expected) << c.ms << " ms at " << c.rate;
  }
}

TEST(LoudnessWindow, ChannelWeightsOfEachConfiguration)
{
  // A steady 1.0 in one channel; the mean square is that channel's weight.
  struct Case
  {
    int config;
    int channel;
    double weight;
    double loudness;  // read-out
  };
  // The read-out is -0.691 + 10·log10(weight) rounded to one decimal: weight 1.0 gives -0.7, 1.41
  // gives -0.691 + 1.492 = 0.8, and weight 0.0 leaves a mean square of zero, which reads as the
  // floor.
  const Case cases[] = {
    {kEbu20Stereo, 0, 1.0, -0.7},   {kEbu20Stereo, 2, 1.0, -0.7},   {kEbu20Stereo, 3, 1.0, -0.7},
    {kEbu20Stereo, 5, 1.0, -0.7},   {kEbu40Surround, 1, 1.0, -0.7}, {kEbu40Surround, 4, 1.0, -0.7},
    {kEbu41Surround, 2, 1.0, -0.7}, {kEbu41Surround, 3, 1.41, 0.8}, {kEbu41Surround, 4, 1.41, 0.8},
    {kEbu41Surround, 5, 0.0, -144.0}, {kEbu51Surround, 0, 1.0, -0.7}, {kEbu51Surround, 3, 0.0, -144.0},
    {kEbu51Surround, 4, 1.41, 0.8}, {kEbu51Surround, 5, 1.41, 0.8},
    // Values that are no configuration weigh every channel 1.0.
    {7, 3, 1.0, -0.7}, {-1, 5, 1.0, -0.7},
  };
  for (const Case& c : cases)
  {
    LoudnessWindow w;
    w.Init(10.0, 0.75, 48000);
    for (int n = 0; n < w.mLength; ++n)
      Frame(w, c.channel, 1.0, c.config);
    ASSERT_EQ(w.mFull, 1);
    EXPECT_NEAR(w.mMeanSquare, c.weight, 1e-13) << "config " << c.config << ", channel " << c.channel;
    EXPECT_EQ(w.GetLoudness(), c.loudness) << "config " << c.config << ", channel " << c.channel;
  }
  // The surround weight is 1.41 itself: 10·log10(1.41) = 1.49 dB above the same signal in channel 0.
  LoudnessWindow front, surround;
  front.Init(10.0, 0.75, 48000);
  surround.Init(10.0, 0.75, 48000);
  for (int n = 0; n < front.mLength; ++n)
  {
    Frame(front, 0, 0.3, kEbu51Surround);
    Frame(surround, 4, 0.3, kEbu51Surround);
  }
  // Uses unrounded loudness, since the 0.1 steps of the read-out could not tell 1.41 from a nearby
  // weight such as 1.42. The constant offset and the sample value 0.3 cancel in the difference.
  EXPECT_NEAR(level::MeanSquareToLufs(surround.mMeanSquare) - level::MeanSquareToLufs(front.mMeanSquare),
              10.0 * std::log10(1.41), 1e-9) << "surround channel in 5.1";
}

TEST(LoudnessWindow, ReadoutRoundingAndSilenceFloor)
{
  // -0.691 + 10·log10(4.667e-15) is about -144.0006, so values on either side of this limit round
  // to the same -144.0 and the read-out has no jump there.
  const double floorMs = 4.667e-15;
  struct Case
  {
    const char* name;
    double meanSquare;
    double readout;
  };
  // Halves round towards plus infinity, not away from zero: -2.25 gives -2.2 while 2.25 gives 2.3.
  // The entries 1e-9 LU lower pin the edge from the other side.
  const Case cases[] = {
    {"-0.05 LUFS rounds up", reference::MeanSquareAtOrAbove(-0.05), 0.0},
    {"just below -0.05 LUFS", reference::MeanSquareAtOrAbove(-0.05 - 1e-9), -0.1},
    {"0.05 LUFS rounds up", reference::MeanSquareAtOrAbove(0.05), 0.1},
    {"just below 0.05 LUFS", reference::MeanSquareAtOrAbove(0.05 - 1e-9), 0.0},
    {"-2.25 LUFS", reference::MeanSquareAtOrAbove(-2.25), -2.2},
    {"2.25 LUFS", reference::MeanSquareAtOrAbove(2.25), 2.3},
    {"mean square 1.0", 1.0, -0.7},
    {"at the floor", floorMs, -144.0},
    {"just above the floor", std::nextafter(floorMs, 1.0), -144.0},
    {"zero", 0.0, -144.0},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), -144.0},
  };
  for (const Case& c : cases)
  {
    LoudnessWindow w;
    w.Init(10.0, 0.75, 48000);
    w.mMeanSquare = c.meanSquare;
    w.mMaxMeanSquare = c.meanSquare;
    EXPECT_EQ(w.GetLoudness(), c.readout) << c.name;
    EXPECT_EQ(w.GetMaxLoudness(), c.readout) << c.name;
  }
}

TEST(LoudnessWindow, SumNeverNegativeAndMaximumNeverFalls)
{
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  LoudnessWindow w;
  w.Init(10.0, 0.75, 48000);
  double lastMax = 0.0;
  // The window is 480 frames long, so 10000 silent frames flush the loud powers many times over;
  // what mSum then holds is only rounding left from adding and subtracting powers in the order of
  // a million.
  for (int n = 0; n < 20000; ++n)
  {
    // Loud, varied audio, then silence: the subtractions leave rounding residue behind.
    const double g = n < 10000 ? 1000.0 * uni(rng) : 0.0;
    w.AddSample(g, 0.37 * g, uni(rng) * g, 0.0, 0.01 * g, 0.0, kEbu51Surround);
    ASSERT_GE(w.mSum, 0.0) << "frame " << n;
    ASSERT_GE(w.mMaxMeanSquare, lastMax) << "frame " << n;
    lastMax = w.mMaxMeanSquare;
  }
  EXPECT_LT(w.mMeanSquare, 1e-6) << "silence reads near zero after loud audio";

  w.Reset();
  EXPECT_EQ(w.mFull, 0) << "after Reset";
  EXPECT_EQ(w.mMaxMeanSquare, 0.0) << "after Reset";
  EXPECT_EQ(w.mSum, 0.0) << "after Reset";
  // The ring is checked as well as the sum, since an old power left in it could later be
  // subtracted from a sum that never included it.
  for (int i = 0; i < w.mLength; ++i)
    ASSERT_EQ(w.mRing[i], 0.0) << "ring entry " << i << " after Reset";
}

TEST(LoudnessWindow, InitResizesAndClears)
{
  LoudnessWindow w;
  w.Init(400.0, 0.75, 48000);
  for (int n = 0; n < 20000; ++n)
    w.AddSample(0.1, 0.0, 0.0, 0.0, 0.0, 0.0, kEbu20Stereo);
  w.Init(400.0, 0.75, 96000);
  EXPECT_EQ(w.mLength, 38400) << "400 ms at 96 kHz";
  EXPECT_EQ(w.mFull, 0) << "Init clears";
  EXPECT_EQ(w.mMeanSquare, 0.0) << "Init clears";
  // Rates that give less than one frame still make a one-frame window.
  w.Init(400.0, 0.75, 0.0);
  EXPECT_EQ(w.mLength, 1) << "rate 0";
  w.Init(400.0, 0.75, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(w.mLength, 1) << "rate NaN";
  // With N = 1 the hop is floor(0.25 · 1) + 1 = 1, and the first frame already fills the window.
  EXPECT_EQ(w.AddSample(1.0, 0, 0, 0, 0, 0, kEbu20Stereo), 1) << "a one-frame window yields every frame";
}

// The engine's window against the transcription on seeded signals, field by field, with resets,
// configuration changes and non-finite samples.
TEST(LoudnessWindow, BitIdenticalToPlainTranscription)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    double ms, overlap, rate;
  };
  // The overlaps cover both extremes: at 20 ms (960 frames) an overlap of 0.0 gives a hop of 961,
  // longer than the window, and 0.999 gives 1, a value on every frame once it is full.
  const Case cases[] = {{400.0, 0.75, 48000}, {3000.0, 0.6666666666666666, 8000}, {10.0, 0.75, 44100},
                        {20.0, 0.0, 48000}, {20.0, 0.999, 48000}};
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (const Case& c : cases)
  {
    LoudnessWindow w;
    reference::PlainWindow p;
    w.Init(c.ms, c.overlap, c.rate);
    p.Init(c.ms, c.overlap, c.rate);
    ASSERT_EQ(w.mLength, p.length);
    const int frames = 3 * p.length + 5000;
    for (int n = 0; n < frames; ++n)
    {
      if (n == p.length + 77)
      {
        w.Reset();
        p.Reset();
      }
      double y[6];
      // Every 1500 frames the amplitude changes by a factor of 1000, a million in power, so large
      // powers leave a sum of small ones and a different order of operations would show in the
      // bits.
      for (double& v : y)
        v = uni(rng) * (n % 3000 < 1500 ? 1.0 : 1e-3);
      // The non-finite samples come last, so the frames before them are compared on finite sums.
      // The infinity arrives 20 frames after the NaN, while that is still inside even the shortest
      // window (441 frames).
      if (n == frames - 40)
        y[2] = nan;
      if (n == frames - 20)
        y[0] = inf;
      const int config = (n / 997) % 5;
      const int rw = w.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
      const int rp = p.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
      // A lambda, because the message operand of a gtest assertion is evaluated only on failure;
      // building the string for each frame would be wasted work.
      const auto where = [&] { return std::to_string(c.ms) + " ms, frame " + std::to_string(n); };
      ASSERT_EQ(rw, rp) << where();
      // Sums may be NaN here, and NaN never equals itself, so plain equality cannot be used.
      // ASSERT ends the test at the first difference, since later frames inherit the diverged
      // state.
      ASSERT_TRUE(SameValue(w.mSum, p.sum)) << where();
      ASSERT_TRUE(SameValue(w.mLeaving, p.leaving)) << where();
      ASSERT_TRUE(SameValue(w.mMeanSquare, p.meanSquare)) << where();
      ASSERT_TRUE(SameValue(w.mMaxMeanSquare, p.maxMeanSquare)) << where();
      ASSERT_EQ(w.mPos, p.pos) << where();
      ASSERT_EQ(w.mFull, p.full) << where();
      ASSERT_EQ(w.mSinceLast, p.sinceLast) << where();
      ASSERT_TRUE(SameValue(w.GetLoudness(), p.GetLoudness())) << where();
      ASSERT_TRUE(SameValue(w.GetMaxLoudness(), p.GetMaxLoudness())) << where();
    }
  }
}
