// The EBU R128 engine: its clear state, when blocks and values reach the integrated loudness and
// the loudness range, the readings of a 997 Hz sine, the channels each configuration measures,
// the measure flag, the unrounded true-peak maximum, no allocation after Init, and bit-identity of
// its loudness chain with the plain transcriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "EbuMeter.h"
#include "TestAllocator.h"
#include "reference_loudness.h"

namespace
{
  constexpr double kPi = 3.141592653589793;

  using bitexact::Bits;
  using bitexact::SameValue;

  // The product is evaluated from the left and is a double before n enters, so a large n cannot
  // overflow an int. 997 shares no factor with 48000, so the samples repeat only after 48000
  // frames and hit many phases of the sine.
  double Sine997(int n, double rate) { return std::sin(2.0 * kPi * 997.0 * n / rate); }

  // One frame with value v on the channels whose bit is set in mask.
  void Feed(EbuMeter& m, int mask, double v, EEbuChannelConfig config, int measure)
  {
    // Mask 0x30, for example, puts v on channels 4 and 5 and 0.0 on the other four.
    double x[6];
    for (int k = 0; k < 6; ++k)
      x[k] = (mask >> k) & 1 ? v : 0.0;
    // Peaks and loudness are two separate calls, and both must get the same frame and
    // configuration. Tests that look at one half alone skip this helper and call that half
    // directly.
    m.ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], config);
    m.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], config, measure);
  }

  class EbuMeterTest : public ::testing::Test
  {
  protected:
    // Each test starts with a new meter at 48 kHz; the frame counts used in the tests below
    // (19200, 144000 and the hops) hold for this rate.
    void SetUp() override
    {
      mMeter.reset(new EbuMeter);
      mMeter->Init(48000.0);
    }

    void ExpectClear(const char* when)
    {
      const EbuMeter& m = *mMeter;
      // The cleared readings differ: the true-peak maximum falls to -144, the integrated loudness
      // to -141 and the range to 0.
      EXPECT_EQ(m.GetTPMax(), -144.0) << when;
      EXPECT_EQ(m.mIntegrated.GetLoudness(), -141.0) << when;
      EXPECT_EQ(m.mIntegrated.mCount, 0) << when;
      EXPECT_EQ(m.mLoudnessRange.GetRange(), 0.0) << when;
      EXPECT_EQ(m.mLoudnessRange.mCount, 0) << when;
      EXPECT_EQ(m.mMomentary.mFull, 0) << when;
      EXPECT_EQ(m.mShortTerm.mFull, 0) << when;
      for (int k = 0; k < 6; ++k)
      {
        EXPECT_EQ(m.mFollowers[k].mHold, 0.0) << when << ", follower " << k;
        EXPECT_EQ(m.mFollowers[k].mFast, 0.0) << when << ", follower " << k;
        // One history value per section is sampled, the shelf's last output and the high-pass's
        // last input, which are the two ends of the link between them.
        EXPECT_EQ(m.mShelf[k].mY1, 0.0) << when << ", shelf " << k;
        EXPECT_EQ(m.mHighPass[k].mX1, 0.0) << when << ", high-pass " << k;
      }
    }

    std::unique_ptr<EbuMeter> mMeter;
  };
}

TEST_F(EbuMeterTest, InitAndResetLeaveItClear)
{
  ExpectClear("after Init");
  EXPECT_EQ(mMeter->mMomentary.mLength, 19200) << "400 ms at 48 kHz";
  EXPECT_EQ(mMeter->mShortTerm.mLength, 144000) << "3 s at 48 kHz";
  EXPECT_EQ(mMeter->mShortTerm.mOverlap, 0.6666666666666666);
  // With a hop of 4801 frames, 36000 blocks last 3600.75 s at 48 kHz, and 3600 short-term values
  // with a hop of 48001 last about as long, so both records hold roughly an hour.
  EXPECT_EQ(mMeter->mIntegrated.mCapacity, 36000);
  EXPECT_EQ(mMeter->mLoudnessRange.mCapacity, 3600);
  EXPECT_TRUE(mMeter->mOversamplers[5].UsesTableB()) << "48 kHz uses table B";

  // The run goes past the 144000 frames of the short-term window, so both windows, the records,
  // the filters and the peaks hold something for ResetMeter to clear.
  for (int n = 0; n < 160000; ++n)
    Feed(*mMeter, 0x3f, 0.8 * Sine997(n, 48000), kEbu51Surround, 1);
  ASSERT_GT(mMeter->mIntegrated.mCount, 0);
  mMeter->ResetMeter();
  ExpectClear("after ResetMeter");
  EXPECT_EQ(mMeter->mShelf[0].mB0, mMeter->mShelf[5].mB0) << "ResetMeter keeps the designs";

  mMeter->Init(44100.0);
  ExpectClear("after Init at a new rate");
  EXPECT_EQ(mMeter->mMomentary.mLength, 17640) << "400 ms at 44.1 kHz";
  EXPECT_EQ(mMeter->mShortTerm.mLength, 132300) << "3 s at 44.1 kHz";
  EXPECT_NEAR(mMeter->mShelf[3].mB0, 1.53084123, 5e-9) << "shelf redesigned for 44.1 kHz";
  EXPECT_FALSE(mMeter->mOversamplers[0].UsesTableB()) << "44.1 kHz uses table A";
}

// At 48 kHz a block reaches the integrated loudness with frame 19200 and then every 4801 frames;
// a short-term value reaches the loudness range with frame 144000 and then every 48001 frames.
TEST_F(EbuMeterTest, BlocksAndValuesArriveOnTheWindowHops)
{
  // Counting from 1 makes n the number of frames fed so far, so the recorded numbers can be
  // compared directly with the window length and the hops.
  std::vector<int> blockFrames, valueFrames;
  int blocks = 0, values = 0;
  for (int n = 1; n <= 144000 + 48001; ++n)
  {
    Feed(*mMeter, 0x1, 0.5 * Sine997(n, 48000), kEbu20Stereo, 1);
    // mReady must be 1 in just those frames in which a block is stored. Reading it off the count
    // works because the tone, at about -9 LUFS, always passes the absolute gate and the run stays
    // far below the 36000 blocks at which the count restarts.
    ASSERT_EQ(mMeter->mMomentary.mReady, mMeter->mIntegrated.mCount != blocks ? 1 : 0) << "frame " << n;
    if (mMeter->mIntegrated.mCount != blocks)
      blockFrames.push_back(n);
    if (mMeter->mLoudnessRange.mCount != values)
      valueFrames.push_back(n);
    blocks = mMeter->mIntegrated.mCount;
    values = mMeter->mLoudnessRange.mCount;
  }
  // This has to stop the test when it fails, because the next lines index the first three entries.
  ASSERT_GE(blockFrames.size(), 3u);
  EXPECT_EQ(blockFrames[0], 19200) << "first block";
  EXPECT_EQ(blockFrames[1], 19200 + 4801) << "second block";
  EXPECT_EQ(blockFrames[2], 19200 + 2 * 4801) << "third block";
  // The division drops the remainder: 172801 / 4801 gives 35, which with the first block makes 36.
  EXPECT_EQ(blockFrames.size(), 1u + (144000 + 48001 - 19200) / 4801) << "one block per hop";
  EXPECT_EQ(valueFrames, (std::vector<int>{144000, 144000 + 48001})) << "short-term values";
}

TEST_F(EbuMeterTest, FullScale997HzSineReadings)
{
  struct Case
  {
    const char* name;
    int mask;
    double loudness;
  };
  // A full-scale sine has a mean square of 0.5, or -3.01 dB. A second channel with the same signal
  // doubles the sum and adds 3.01 dB, which leads to 0.0.
  const Case cases[] = {{"channel 0 alone", 0x1, -3.0}, {"channels 0 and 1", 0x3, 0.0}};
  for (const Case& c : cases)
  {
    mMeter->ResetMeter();
    // 150000 frames fill the short-term window at frame 144000 and end before the next short-term
    // value at 192001.
    for (int n = 0; n < 150000; ++n)
      Feed(*mMeter, c.mask, Sine997(n, 48000), kEbu20Stereo, 1);
    const EbuMeter& m = *mMeter;
    ASSERT_EQ(m.mShortTerm.mFull, 1) << c.name;
    // Exact equality holds because the readouts are rounded to 0.1; the unrounded value checked
    // below lies about 0.01 lower.
    EXPECT_EQ(m.mMomentary.GetLoudness(), c.loudness) << c.name << ", momentary";
    EXPECT_EQ(m.mMomentary.GetMaxLoudness(), c.loudness) << c.name << ", momentary maximum";
    EXPECT_EQ(m.mShortTerm.GetLoudness(), c.loudness) << c.name << ", short-term";
    EXPECT_EQ(m.mShortTerm.GetMaxLoudness(), c.loudness) << c.name << ", short-term maximum";
    EXPECT_EQ(m.mIntegrated.GetLoudness(), c.loudness) << c.name << ", integrated";
    EXPECT_EQ(m.mLoudnessRange.GetRange(), 0.0) << c.name << ", range of a steady tone";
    // The tolerance equals the offset, so the accepted span runs from 0.02 below the readout up to
    // the readout itself.
    EXPECT_NEAR(level::MeanSquareToLufs(m.mShortTerm.mMeanSquare), c.loudness - 0.01, 0.01)
      << c.name << ", unrounded short-term (about 0.01 below the readout)";
    // The span of 0.1 dB to either side allows the interpolated peak to miss 1.0 by a little over
    // 1 percent.
    EXPECT_GT(m.GetTPMax(), -0.1) << c.name << ", true peak near full scale";
    EXPECT_LT(m.GetTPMax(), 0.1) << c.name << ", true peak near full scale";
  }
}

// Signal only where the configuration does not measure, or measures with weight 0: the windows
// fill but read silence; the true peak and the followers see only what the configuration measures.
TEST_F(EbuMeterTest, UnmeasuredAndZeroWeightChannels)
{
  struct Case
  {
    const char* name;
    EEbuChannelConfig config;
    int mask;               // channels carrying the sine
    int movingFollowers;    // followers that must move (bit k for channel k)
  };
  // Channel 3 in 5.1 is the one case with a moving follower: its weight of 0 keeps it out of the
  // loudness, yet its peak is still measured. In the other cases the mask holds just channels that
  // the configuration leaves out.
  const Case cases[] = {
    {"2.0 with signal on channels 2 to 5", kEbu20Stereo, 0x3c, 0x0},
    {"4.0 with signal on channels 4 and 5", kEbu40Surround, 0x30, 0x0},
    {"4.1 with signal on channel 5", kEbu41Surround, 0x20, 0x0},
    {"5.1 with signal on channel 3 (weight 0)", kEbu51Surround, 0x08, 0x08},
  };
  for (const Case& c : cases)
  {
    // Held peaks outlive a change of configuration, so without this reset one case could show up
    // in the true-peak maximum of the next.
    mMeter->ResetMeter();
    for (int n = 0; n < 150000; ++n)
      Feed(*mMeter, c.mask, 0.9 * Sine997(n, 48000), c.config, 1);
    const EbuMeter& m = *mMeter;
    // A full window with a reading of -144 tells measured silence apart from a window that has not
    // filled yet.
    EXPECT_EQ(m.mMomentary.mFull, 1) << c.name;
    EXPECT_EQ(m.mShortTerm.mFull, 1) << c.name;
    EXPECT_EQ(m.mMomentary.GetLoudness(), -144.0) << c.name;
    EXPECT_EQ(m.mMomentary.GetMaxLoudness(), -144.0) << c.name;
    EXPECT_EQ(m.mShortTerm.GetLoudness(), -144.0) << c.name;
    EXPECT_EQ(m.mShortTerm.GetMaxLoudness(), -144.0) << c.name;
    EXPECT_EQ(m.mIntegrated.mCount, 0) << c.name << ": no block passes the absolute gate";
    EXPECT_EQ(m.mLoudnessRange.mCount, 0) << c.name << ": no value passes the absolute gate";
    // Both sides are truth values: the maximum may leave its floor exactly when some follower is
    // expected to move.
    EXPECT_EQ(m.GetTPMax() > -144.0, c.movingFollowers != 0) << c.name << ", true-peak maximum";
    for (int k = 0; k < 6; ++k)
    {
      const bool moves = (c.movingFollowers >> k) & 1;
      EXPECT_EQ(m.mFollowers[k].mHold > 0.0, moves) << c.name << ", follower " << k << " hold";
      EXPECT_EQ(m.mFollowers[k].mFast > 0.0, moves) << c.name << ", follower " << k << " meter";
    }
  }
}

// Measure 0 leaves the windows exactly as measure 1 does but keeps blocks and values out.
TEST_F(EbuMeterTest, MeasureZeroFeedsOnlyTheWindows)
{
  // The second meter gets the same samples with measure 1, so any difference between the two comes
  // from the flag.
  EbuMeter measured;
  measured.Init(48000.0);
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> uni(-0.5, 0.5);
  for (int n = 0; n < 200000; ++n)
  {
    // The draws go into locals first because the order in which function arguments are evaluated
    // is unspecified; this way both meters get the same a and b.
    const double a = uni(rng), b = uni(rng);
    mMeter->ProcessSample(a, b, 0, 0, 0, 0, kEbu20Stereo, 0);
    measured.ProcessSample(a, b, 0, 0, 0, 0, kEbu20Stereo, 1);
  }
  // The windows must agree to the last bit, since the flag has no say in what they sum; it decides
  // later whether a finished block or value is passed on.
  EXPECT_EQ(Bits(mMeter->mMomentary.mMeanSquare), Bits(measured.mMomentary.mMeanSquare)) << "momentary";
  EXPECT_EQ(Bits(mMeter->mMomentary.mMaxMeanSquare), Bits(measured.mMomentary.mMaxMeanSquare)) << "momentary max";
  EXPECT_EQ(Bits(mMeter->mShortTerm.mMeanSquare), Bits(measured.mShortTerm.mMeanSquare)) << "short-term";
  EXPECT_EQ(Bits(mMeter->mShortTerm.mMaxMeanSquare), Bits(measured.mShortTerm.mMaxMeanSquare)) << "short-term max";
  EXPECT_GT(mMeter->mMomentary.GetLoudness(), -144.0) << "the windows measure";
  EXPECT_EQ(mMeter->mIntegrated.mCount, 0) << "measure 0";
  EXPECT_EQ(mMeter->mIntegrated.GetLoudness(), -141.0) << "measure 0";
  EXPECT_EQ(mMeter->mLoudnessRange.mCount, 0) << "measure 0";
  EXPECT_EQ(mMeter->mLoudnessRange.GetRange(), 0.0) << "measure 0";
  // These two checks show that the signal did yield blocks and values, so the zero counts above
  // are due to the flag. The 200000 frames cover the short-term values at 144000 and 192001.
  EXPECT_GT(measured.mIntegrated.mCount, 0) << "measure 1";
  EXPECT_GT(measured.mLoudnessRange.mCount, 0) << "measure 1";
}

TEST_F(EbuMeterTest, TruePeakMaximumIsUnroundedDb)
{
  // The formula gives about -144.0008 for this amplitude. At the floor itself the fixed -144.0 is
  // returned, so the next larger double reads slightly lower than silence, and the cases below pin
  // both sides of that step.
  const double floorAmp = 6.309e-08;
  struct Case
  {
    const char* name;
    double held[6];
    double expected;
    double tolerance;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A tolerance of 0.0 demands the exact value, which full scale can meet because ln(1) is 0. The
  // NaN stands before the 0.5, so the search for the maximum has to get past it.
  const Case cases[] = {
    {"0.5 on channel 0", {0.5, 0, 0, 0, 0, 0}, -6.0206, 5e-5},
    {"largest of six, on channel 5", {0.1, 0.2, 0.3, 0.25, 0.4, 0.5}, -6.0206, 5e-5},
    {"full scale", {0, 0, 1.0, 0, 0, 0}, 0.0, 0.0},
    {"silence", {0, 0, 0, 0, 0, 0}, -144.0, 0.0},
    {"exactly the floor amplitude", {floorAmp, 0, 0, 0, 0, 0}, -144.0, 0.0},
    {"just above the floor amplitude", {0, std::nextafter(floorAmp, 1.0), 0, 0, 0, 0}, -144.0008, 5e-5},
    {"a held NaN is passed over", {nan, 0.5, 0, 0, 0, 0}, -6.0206, 5e-5},
  };
  for (const Case& c : cases)
  {
    // The held peaks are written directly, which tests the conversion to dB without the
    // oversampling. Setting all six leaves nothing over from the case before.
    for (int k = 0; k < 6; ++k)
      mMeter->mOversamplers[k].mHeldPeak = c.held[k];
    EXPECT_NEAR(mMeter->GetTPMax(), c.expected, c.tolerance) << c.name;
  }
  mMeter->mOversamplers[0].mHeldPeak = 0.5;
  EXPECT_NE(mMeter->GetTPMax(), -6.0) << "not rounded to 0.1";
  // The factor is 20 / ln(10), so ln(0.5) = -0.693147 becomes -6.0206. The comparison is exact and
  // therefore ties GetTPMax to this form of the calculation.
  EXPECT_EQ(mMeter->GetTPMax(), 8.685889638065037 * std::log(0.5)) << "20·log10 through ln";
}

// ProcessPeaks runs oversampler k and then follower k with its current peak, for the measured
// channels only; a configuration change without a reset keeps the held peaks of the others.
TEST_F(EbuMeterTest, PeaksRunOnlyOnMeasuredChannels)
{
  struct Case
  {
    EEbuChannelConfig config;
    int measured;
  };
  const Case cases[] = {{kEbu20Stereo, 2}, {kEbu40Surround, 4}, {kEbu41Surround, 5}, {kEbu51Surround, 6}};
  std::mt19937_64 rng(47);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (const Case& c : cases)
  {
    mMeter->ResetMeter();
    // These are created anew for each configuration, to match the meter that was just reset.
    TruePeakOversampler own[6];
    PeakFollower follower[6];
    for (int k = 0; k < 6; ++k)
    {
      own[k].Init(48000.0);
      follower[k].Init(48000.0);
    }
    for (int n = 0; n < 3000; ++n)
    {
      double x[6];
      // All six channels get noise, the unmeasured ones too, so that a stage running on a channel
      // it should skip would leave a trace.
      for (double& v : x)
        v = uni(rng) * (n < 2000 ? 1.0 : 0.0);  // then silence, so that the meters fall
      mMeter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], c.config);
      for (int k = 0; k < c.measured; ++k)
      {
        // The order matters: Process sets mCurrentPeak, and the follower must see the peak of this
        // frame, not that of the one before.
        own[k].Process(x[k]);
        follower[k].Update(own[k].mCurrentPeak);
      }
    }
    // The comparison covers all six channels. Past the measured ones, own and follower are still
    // as Init left them, so the meter's counterparts must be untouched too.
    for (int k = 0; k < 6; ++k)
    {
      EXPECT_EQ(Bits(mMeter->mOversamplers[k].mHeldPeak), Bits(own[k].mHeldPeak)) << "config " << c.config << ", channel " << k;
      EXPECT_EQ(Bits(mMeter->mFollowers[k].mHold), Bits(follower[k].mHold)) << "config " << c.config << ", channel " << k;
      EXPECT_EQ(Bits(mMeter->mFollowers[k].mFast), Bits(follower[k].mFast)) << "config " << c.config << ", channel " << k;
    }
  }

  mMeter->ResetMeter();
  // One frame on channel 5 sets its held peak. The 100 frames of 2.0 that follow no longer run
  // that channel, so its peak neither grows nor disappears.
  Feed(*mMeter, 0x20, 0.5, kEbu51Surround, 1);
  for (int n = 0; n < 100; ++n)
    Feed(*mMeter, 0x0, 0.0, kEbu20Stereo, 1);
  EXPECT_GT(mMeter->GetTPMax(), -144.0) << "channel 5's held peak still counts after a change to 2.0";
}

// Per frame nothing is allocated, through blocks, values, restarts and resets; only Init allocates.
TEST_F(EbuMeterTest, NothingAllocatedAfterInit)
{
  mMeter->mIntegrated.Init(50);      // small capacities, so the run passes their restarts too
  mMeter->mLoudnessRange.Init(3);
  std::mt19937_64 rng(53);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  tolvane_test::ScopedAllocationCounter allocs;
  for (int n = 0; n < 48000 * 12; ++n)
  {
    // The factor steps through 1, 2 and 3 from second to second, so the levels change and samples
    // go beyond full scale.
    const double a = uni(rng) * (1.0 + (n / 48000) % 3);
    const EEbuChannelConfig config = static_cast<EEbuChannelConfig>((n / 100000) % 4);
    mMeter->ProcessPeaks(a, -a, 0.5 * a, a, 0.25 * a, a, config);
    // Measure is 1 up to frame 199999, 0 for the next 200000 frames and 1 again to the end. The
    // reset at frame 300000 falls into the middle stretch, and the configuration passes through
    // all four values meanwhile.
    mMeter->ProcessSample(a, -a, 0.5 * a, a, 0.25 * a, a, config, (n / 200000) % 2 == 0);
    if (n == 300000)
      mMeter->ResetMeter();
    if (n % 24000 == 0)
      (void)mMeter->GetTPMax();
  }
  EXPECT_EQ(allocs.Count(), 0u) << "allocations while processing and resetting";
  EXPECT_GT(mMeter->mLoudnessRange.mGatedCount, 0) << "values were computed";
  // An allocation here proves that the counter was working, without which the zero above would
  // mean nothing.
  mMeter->Init(96000.0);
  EXPECT_GT(allocs.Count(), 0u) << "Init allocates (and the counter counts)";
}

// Non-finite samples: no fault; a NaN or infinity makes the filters' state non-finite, so the
// windows read non-numbers and their blocks fail the absolute gate; a reset recovers.
TEST_F(EbuMeterTest, NonFiniteSamplesAreHarmless)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 30000 frames are enough for three blocks, at frames 19200, 24001 and 28802.
  for (int n = 0; n < 30000; ++n)
    Feed(*mMeter, 0x3, 0.5 * Sine997(n, 48000), kEbu20Stereo, 1);
  const int blocks = mMeter->mIntegrated.mCount;
  ASSERT_GT(blocks, 0);
  // The NaN goes to channel 0 and the infinity to channel 1, so the filters of both channels are
  // spoiled. Their feedback keeps them so, however long the clean sine runs afterwards.
  Feed(*mMeter, 0x1, nan, kEbu20Stereo, 1);
  Feed(*mMeter, 0x2, inf, kEbu20Stereo, 1);
  for (int n = 0; n < 30000; ++n)
    Feed(*mMeter, 0x3, 0.5 * Sine997(n, 48000), kEbu20Stereo, 1);
  // The second run is as long as the first and spans several hops, so blocks did come due and were
  // turned away by the gate.
  EXPECT_EQ(mMeter->mIntegrated.mCount, blocks) << "blocks after the NaN do not pass the gate";
  EXPECT_EQ(mMeter->mMomentary.GetLoudness(), -144.0) << "a NaN mean square reads as silence";
  (void)mMeter->GetTPMax();
  mMeter->ResetMeter();
  // After the reset the momentary window has to fill again from empty, which takes 19200 of these
  // frames.
  for (int n = 0; n < 30000; ++n)
    Feed(*mMeter, 0x3, 0.5 * Sine997(n, 48000), kEbu20Stereo, 1);
  EXPECT_GT(mMeter->mIntegrated.mCount, 0) << "measuring again after the reset";
  EXPECT_GT(mMeter->mMomentary.GetLoudness(), -144.0) << "after the reset";
}

// The loudness chain (zeroing, twelve sections, two windows, the integrated loudness and the
// loudness range) against the plain transcriptions, at a low rate for many blocks and values.
TEST(EbuMeterEquivalence, LoudnessChainBitIdenticalToPlainTranscription)
{
  // At 8 kHz the windows are 3200 and 24000 frames long, so 1200000 frames give far more blocks
  // and values than the same run at 48 kHz.
  const double rate = 8000.0;
  EbuMeter meter;
  meter.Init(rate);
  reference::PlainBiquad shelf[6], highPass[6];
  reference::PlainWindow momentary, shortTerm;
  reference::PlainIntegrated integrated;
  reference::PlainRange range;
  // The plain objects are set up by the same code at the start and at frame 700000, where a new
  // Init plays the part of ResetMeter.
  const auto initPlain = [&] {
    for (int k = 0; k < 6; ++k)
    {
      shelf[k].Init(rate, kweighting::kShelf.piF0, kweighting::kShelf.vb, kweighting::kShelf.vl,
                    kweighting::kShelf.vh, kweighting::kShelf.q);
      highPass[k].Init(rate, kweighting::kHighPass.piF0, kweighting::kHighPass.vb, kweighting::kHighPass.vl,
                       kweighting::kHighPass.vh, kweighting::kHighPass.q);
    }
    momentary.Init(400.0, 0.75, rate);
    shortTerm.Init(3000.0, 0.6666666666666666, rate);
    integrated.Init(36000);
    range.Init(3600);
  };
  initPlain();

  std::mt19937_64 rng(59);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  const int frames = 1200000;
  for (int n = 0; n < frames; ++n)
  {
    if (n == 700000)
    {
      meter.ResetMeter();
      initPlain();
    }
    // Level changes every half second, so that the gates and the range have work to do.
    const double gain = std::pow(10.0, -((n / 4000) % 7) * 0.4);
    // The configuration changes every 50000 frames and measure in stretches of 130000. The lengths
    // differ, so configurations change both while blocks are being taken and while they are not.
    const int config = (n / 50000) % 4;
    const int measure = (n / 130000) % 3 != 2;
    double x[6];
    for (double& v : x)
      v = gain * uni(rng);
    meter.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], static_cast<EEbuChannelConfig>(config), measure);

    // The configurations 0, 1, 2 and 3 measure 2, 4, 5 and 6 channels.
    const int measured = config >= 3 ? 6 : config >= 2 ? 5 : config >= 1 ? 4 : 2;
    double y[6];
    // An unmeasured channel is fed 0.0 and not skipped: its sections go on ringing down, and that
    // history still matters when a later configuration measures the channel again. The shelf must
    // come first, since swapping the sections would change the rounding.
    for (int k = 0; k < 6; ++k)
      y[k] = highPass[k].Process(shelf[k].Process(k < measured ? x[k] : 0.0));
    momentary.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
    shortTerm.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], config);
    // The windows have already taken the frame; measure decides just whether a finished mean
    // square goes on to the records.
    if (momentary.ready && measure)
      integrated.AddBlock(momentary.meanSquare);
    if (shortTerm.ready && measure)
      range.AddValue(shortTerm.meanSquare);

    const std::string where = "frame " + std::to_string(n);
    ASSERT_TRUE(SameValue(meter.mMomentary.mMeanSquare, momentary.meanSquare)) << where;
    ASSERT_TRUE(SameValue(meter.mShortTerm.mMaxMeanSquare, shortTerm.maxMeanSquare)) << where;
    // The two records can change only in a frame where a window is ready, so comparing them
    // elsewhere would add time and no information.
    if (momentary.ready || shortTerm.ready)
    {
      ASSERT_EQ(meter.mIntegrated.mCount, integrated.count) << where;
      ASSERT_TRUE(SameValue(meter.mIntegrated.mIntegratedLoudness, integrated.integrated)) << where;
      ASSERT_EQ(meter.mLoudnessRange.mCount, range.count) << where;
      ASSERT_TRUE(SameValue(meter.mLoudnessRange.mRange, range.range)) << where;
      ASSERT_TRUE(SameValue(meter.mShortTerm.GetLoudness(), shortTerm.GetLoudness())) << where;
    }
  }
  // From frame 700000 on, measure is 1 for 780000 to 1039999 and from 1170000 to the end, 290000
  // frames in all. With a hop of about 800 that makes some 360 blocks, and with about 8000 some 36
  // values.
  EXPECT_GT(integrated.count, 300) << "the run since the reset stored many blocks";
  EXPECT_GT(range.count, 25) << "the run since the reset stored many values";
}
