// The EBU engine's loudness chain against the plain transcriptions through the restarts of both
// stores at their real capacities: 36000 momentary blocks and 3600 short-term values, all
// passing the absolute gate, at levels that change at random on both sides of both relative gates.
// At 4000 Hz both restarts come after about 14.4 million frames (a block every 401 frames, a value
// every 4001). This run takes seconds in an optimised build and is built only there (see
// tests/engine/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "BitExact.h"
#include "EbuMeter.h"
#include "reference_loudness.h"

TEST(EbuMeterRestartEquivalence, BothStoresRestartAtRealCapacityBitIdentical)
{
  using bitexact::SameValue;
  const double rate = 4000.0;
  EbuMeter meter;
  meter.Init(rate);
  reference::PlainBiquad shelf[6], highPass[6];
  reference::PlainWindow momentary, shortTerm;
  reference::PlainIntegrated integrated;
  reference::PlainRange range;
  for (int k = 0; k < 6; ++k)
  {
    shelf[k].Init(rate, kweighting::kShelf.piF0, kweighting::kShelf.vb, kweighting::kShelf.vl, kweighting::kShelf.vh,
                  kweighting::kShelf.q);
    highPass[k].Init(rate, kweighting::kHighPass.piF0, kweighting::kHighPass.vb, kweighting::kHighPass.vl,
                     kweighting::kHighPass.vh, kweighting::kHighPass.q);
  }
  momentary.Init(400.0, 0.75, rate);
  shortTerm.Init(3000.0, 0.6666666666666666, rate);
  integrated.Init(36000);
  range.Init(3600);
  // A logarithm per stored block once, and the standard sort: the same results as written (see
  // reference_loudness.h), in seconds instead of hours.
  integrated.logOnce = true;
  range.anySort = true;

  std::mt19937_64 rng(61);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  std::uniform_real_distribution<double> level(-45.0, -5.0);
  double gain = 0.1;
  int blockRestarts = 0;
  int valueRestarts = 0;
  const int frames = 15000000;
  const EEbuChannelConfig config = kEbu51Surround;
  for (int n = 0; n < frames; ++n)
  {
    // A new level every 0.3 s, so that blocks and values lie on both sides of both gates.
    if (n % 1200 == 0)
      gain = std::pow(10.0, level(rng) / 20.0);
    double x[6];
    for (double& v : x)
      v = gain * uni(rng);
    meter.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], config, 1);

    double y[6];
    for (int k = 0; k < 6; ++k)
      y[k] = highPass[k].Process(shelf[k].Process(x[k]));
    momentary.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
    shortTerm.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
    const int blocksBefore = integrated.count;
    const int valuesBefore = range.count;
    if (momentary.ready)
      integrated.AddBlock(momentary.meanSquare);
    if (shortTerm.ready)
      range.AddValue(shortTerm.meanSquare);
    if (momentary.ready && blocksBefore == 35999 && integrated.count == 0)
      ++blockRestarts;
    if (shortTerm.ready && valuesBefore == 3599 && range.count == 0)
      ++valueRestarts;

    ASSERT_TRUE(SameValue(meter.mMomentary.mMeanSquare, momentary.meanSquare)) << "frame " << n;
    if (momentary.ready || shortTerm.ready)
    {
      const std::string where = "frame " + std::to_string(n);
      ASSERT_EQ(meter.mMomentary.mReady, momentary.ready) << where;
      ASSERT_EQ(meter.mShortTerm.mReady, shortTerm.ready) << where;
      ASSERT_EQ(meter.mIntegrated.mCount, integrated.count) << where;
      ASSERT_TRUE(SameValue(meter.mIntegrated.mTotal, integrated.total)) << where;
      ASSERT_TRUE(SameValue(meter.mIntegrated.mIntegratedLoudness, integrated.integrated)) << where;
      ASSERT_TRUE(SameValue(meter.mIntegrated.GetLoudness(), integrated.GetLoudness())) << where;
      ASSERT_EQ(meter.mLoudnessRange.mCount, range.count) << where;
      ASSERT_TRUE(SameValue(meter.mLoudnessRange.mRange, range.range)) << where;
      ASSERT_TRUE(SameValue(meter.mLoudnessRange.GetRange(), range.GetRange())) << where;
      ASSERT_EQ(meter.mLoudnessRange.mGatedCount, range.gatedCount) << where;
    }
  }
  EXPECT_EQ(blockRestarts, 1) << "the run passes the restart at 36000 stored blocks";
  EXPECT_EQ(valueRestarts, 1) << "the run passes the restart at 3600 stored values";
  EXPECT_GT(integrated.count, 1000) << "and goes on into the next accumulation of blocks";
  EXPECT_GT(range.count, 100) << "and of values";
}
