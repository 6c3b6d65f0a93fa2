// RMS engine: ring sizing, window timing and hop length, window setting rules, offsets, channel
// selection, peaks, the running mean before and after the window fills, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "RmsMeter.h"
#include "reference_peaks_rms.h"

namespace
{
  const double kNaN = std::numeric_limits<double>::quiet_NaN();

  // Owns a meter the way the plug-in does: created with a null ring, set up with the plug-in's
  // limits, and at the end the ring freed before the record.
  class OwnedMeter
  {
  public:
    explicit OwnedMeter(double rate, double windowMs = 0.0) : mMeter(new RmsMeter())
    {
      mMeter->Init(10.0, 3000.0, 0.75, rate);
      if (windowMs > 0.0)
        mMeter->SetWindowMs(windowMs);
    }
    ~OwnedMeter()
    {
      delete[] mMeter->mRing;
      delete mMeter;
    }
    OwnedMeter(const OwnedMeter&) = delete;
    OwnedMeter& operator=(const OwnedMeter&) = delete;

    RmsMeter* operator->() { return mMeter; }
    RmsMeter& operator*() { return *mMeter; }

    // One frame as the metering road drives it: the followers, then the measurement.
    void Frame(const double (&x)[6], ERmsChannelConfig config)
    {
      mMeter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], config);
      mMeter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], config);
    }
    void Frames(int count, const double (&x)[6], ERmsChannelConfig config)
    {
      for (int n = 0; n < count; ++n)
        Frame(x, config);
    }

  private:
    RmsMeter* mMeter;
  };

  const char* ConfigName(ERmsChannelConfig c)
  {
    static const char* names[] = {"Stereo", "Left", "Right", "4 Channel", "6 Channel"};
    return c >= 0 && c < kNumRmsChannelConfigs ? names[c] : "unknown";
  }
}

TEST(RmsMeter, InitSizesTheRingAndStartsWithTheShortestWindow)
{
  struct Case { double rate; int32_t capacity; int32_t length; };
  for (const Case& c : {Case{48000, 144000, 480}, Case{44100, 132300, 441}, Case{96000, 288000, 960}})
  {
    OwnedMeter m(c.rate);
    EXPECT_EQ(m->mCapacity, c.capacity) << "rate " << c.rate;
    EXPECT_EQ(m->mLength, c.length) << "10 ms whatever the setting until SetWindowMs, rate " << c.rate;
    EXPECT_EQ(m->mWindowMs, 10.0) << "rate " << c.rate;
    EXPECT_EQ(m->mRmsOffsetDb, 0.0) << "rate " << c.rate;
    EXPECT_EQ(m->mFollowers[5].mFallFactor, std::pow(10.0, 1.0 / (0.5 * c.rate))) << "rate " << c.rate;
    EXPECT_EQ(m->mOversamplers[0].UsesTableB(), c.rate != 44100) << "rate " << c.rate;
    // A second set-up frees the first ring (the leak checker sees it otherwise).
    m->Init(10.0, 3000.0, 0.75, 44100);
    EXPECT_EQ(m->mCapacity, 132300) << "after re-Init from rate " << c.rate;
  }
}

// The first window value comes with frame N after the reset, then one every floor(0.25 N) + 1.
TEST(RmsMeter, WindowValuesComeOnTheirFrames)
{
  struct Case { double rate; double ms; int first; int hop; };
  const Case cases[] = {{48000, 300, 14400, 3601}, {44100, 300, 13230, 3308}, {48000, 10, 480, 121}};
  for (const Case& c : cases)
  {
    OwnedMeter m(c.rate, c.ms);
    std::vector<int> valueFrames;
    double naiveSum = 0.0;
    double previous = m->mMeanSquare;
    for (int frame = 1; frame <= c.first + 2 * c.hop; ++frame)
    {
      // A rising ramp, so that every window value differs from the one before.
      const double x = 1e-5 * frame;
      if (frame <= c.first)
        naiveSum += x * x;
      m.Frame({x, 0, 0, 0, 0, 0}, kRmsLeft);
      if (frame == c.first - 1)
      {
        EXPECT_EQ(m->GetML(), -144.0) << "rate " << c.rate << ", " << c.ms << " ms, frame " << frame;
      }
      if (frame == c.first)
      {
        EXPECT_EQ(m->mMeanSquare, naiveSum / c.first)
          << "first value is the mean of the first N powers, rate " << c.rate << ", " << c.ms << " ms";
      }
      if (m->mMeanSquare != previous)
        valueFrames.push_back(frame);
      previous = m->mMeanSquare;
    }
    const std::vector<int> expected = {c.first, c.first + c.hop, c.first + 2 * c.hop};
    EXPECT_EQ(valueFrames, expected) << "rate " << c.rate << ", " << c.ms << " ms";
  }
}

TEST(RmsMeter, SetWindowMsAppliesOnlyNewLengthsWithinRange)
{
  struct Case { double ms; bool applied; int32_t length; };
  const Case cases[] = {
    {300, false, 14400}, {5, false, 14400}, {5000, false, 14400}, {kNaN, false, 14400},
    {10, true, 480}, {3000, true, 144000}, {1000, true, 48000}};
  for (const Case& c : cases)
  {
    OwnedMeter m(48000, 300);
    m.Frames(100, {0.5, 0.5, 0, 0, 0, 0}, kRmsStereo);
    m->SetWindowMs(c.ms);
    EXPECT_EQ(m->mLength, c.length) << "SetWindowMs(" << c.ms << ")";
    EXPECT_EQ(m->mWindowMs, c.applied ? c.ms : 300.0) << "SetWindowMs(" << c.ms << ")";
    EXPECT_EQ(m->mCount, c.applied ? 0 : 100) << "reset only when applied, SetWindowMs(" << c.ms << ")";
    EXPECT_EQ(m->GetPeakMax(), c.applied ? -144.0 : -6.0) << "SetWindowMs(" << c.ms << ")";
  }
}

TEST(RmsMeter, SilenceReadsFloorWithOffsetOnlyOnRmsReadouts)
{
  struct Case { ERmsMeterMode mode; double rms; };
  for (const Case& c : {Case{kRmsDbfs, -144.0}, Case{kRmsPlus3Db, -141.0}})
    for (int frames : {0, 2000})
    {
      OwnedMeter m(48000);
      m->SetMeterMode(c.mode);
      m.Frames(frames, {0, 0, 0, 0, 0, 0}, kRms6Channel);
      const std::string where = "mode " + std::to_string(c.mode) + ", " + std::to_string(frames) + " frames";
      EXPECT_EQ(m->GetML(), c.rms) << where;
      EXPECT_EQ(m->GetMLMax(), c.rms) << where;
      EXPECT_EQ(m->GetIL(), c.rms) << where;
      EXPECT_EQ(m->GetPeakMax(), -144.0) << where;
      EXPECT_EQ(m->GetTPMax(), -144.0) << where;
    }
}

// Constant input on channels 0 and 1 until well after the 10 ms window has filled.
TEST(RmsMeter, ConstantInputReadouts)
{
  struct Case
  {
    double rate;
    double value;
    ERmsChannelConfig config;
    ERmsMeterMode mode;
    double rms;
    double peak;
    double truePeak;
  };
  const Case cases[] = {
    {44100, 0.5, kRmsStereo, kRmsDbfs, -3.0, -6.0, -4.9},   // power 0.5: a sum over channels
    {44100, 0.5, kRmsStereo, kRmsPlus3Db, 0.0, -6.0, -4.9},
    {44100, 0.5, kRmsLeft, kRmsDbfs, -6.0, -6.0, -4.9},
    {44100, 1.0, kRmsLeft, kRmsDbfs, 0.0, 0.0, 1.1},        // the interpolator's step overshoot
    {48000, 1.0, kRmsLeft, kRmsDbfs, 0.0, 0.0, 1.1}};
  for (const Case& c : cases)
  {
    OwnedMeter m(c.rate);
    m->SetMeterMode(c.mode);
    m.Frames(2000, {c.value, c.value, 0, 0, 0, 0}, c.config);
    const std::string where = std::string(ConfigName(c.config)) + ", value " + std::to_string(c.value) +
                              ", mode " + std::to_string(c.mode) + ", rate " + std::to_string(c.rate);
    EXPECT_EQ(m->GetML(), c.rms) << where;
    EXPECT_EQ(m->GetMLMax(), c.rms) << where;
    EXPECT_EQ(m->GetIL(), c.rms) << where;
    EXPECT_EQ(m->GetPeakMax(), c.peak) << where;
    EXPECT_EQ(m->GetTPMax(), c.truePeak) << where;
  }
}

// A signal on one channel only: measured by the configurations that select it, untouched otherwise.
TEST(RmsMeter, ChannelSelection)
{
  const bool selects[kNumRmsChannelConfigs][6] = {
    {true, true, false, false, false, false},   // Stereo
    {true, false, false, false, false, false},  // Left
    {false, true, false, false, false, false},  // Right
    {true, true, true, true, false, false},     // 4 Channel
    {true, true, true, true, true, true}};      // 6 Channel
  for (int config = 0; config < kNumRmsChannelConfigs; ++config)
    for (int channel = 0; channel < 6; ++channel)
    {
      const ERmsChannelConfig cfg = static_cast<ERmsChannelConfig>(config);
      const bool selected = selects[config][channel];
      const std::string where = std::string(ConfigName(cfg)) + ", signal on channel " + std::to_string(channel);
      OwnedMeter m(48000);
      double x[6] = {0, 0, 0, 0, 0, 0};
      x[channel] = 0.5;
      for (int n = 0; n < 1000; ++n)
        m.Frame({x[0], x[1], x[2], x[3], x[4], x[5]}, cfg);
      EXPECT_EQ(m->GetML(), selected ? -6.0 : -144.0) << where;
      EXPECT_EQ(m->GetIL(), selected ? -6.0 : -144.0) << where;
      EXPECT_EQ(m->GetPeakMax(), selected ? -6.0 : -144.0) << where;
      EXPECT_EQ(m->GetTPMax() > -144.0, selected) << where;
      for (int k = 0; k < 6; ++k)
      {
        const bool touched = selected && k == channel;
        EXPECT_EQ(m->mFollowers[k].mHold, touched ? 0.5 : 0.0) << where << ", follower " << k;
        EXPECT_EQ(m->mOversamplers[k].mHeldPeak > 0.0, touched) << where << ", oversampler " << k;
      }
    }
}

TEST(RmsMeter, SamplePeakOfLatestFrameAndMaximum)
{
  OwnedMeter m(48000);
  m.Frame({-1.5, 0, 0, 0, 0, 0}, kRmsLeft);
  EXPECT_EQ(m->GetPeakMax(), 3.5) << "a sample peak of 1.5 reads 3.5";
  m.Frame({0.1, 0.3, 0, 0, 0, 0}, kRmsStereo);
  EXPECT_EQ(m->mSamplePeak, 0.3) << "largest selected magnitude of the latest frame";
  EXPECT_EQ(m->mSamplePeakMax, 1.5) << "the maximum only grows";
}

// 240 frames of 1.0 then 240 of 0.5 into a 480-frame window: nothing until it is full, then the
// mean over every frame since the reset (0.625, -2.0 dB), refreshed on every later frame.
TEST(RmsMeter, IntegratedMeanWaitsForTheFullWindow)
{
  OwnedMeter m(48000);
  for (int frame = 1; frame <= 480; ++frame)
  {
    const double x = frame <= 240 ? 1.0 : 0.5;
    m.Frame({x, 0, 0, 0, 0, 0}, kRmsLeft);
    if (frame < 480)
    {
      ASSERT_EQ(m->GetIL(), -144.0) << "loud input, window not full, frame " << frame;
    }
  }
  EXPECT_EQ(m->mIntegratedMeanSquare, 0.625) << "mean over all 480 frames";
  EXPECT_EQ(m->GetIL(), -2.0);
  m.Frame({0, 0, 0, 0, 0, 0}, kRmsLeft);
  EXPECT_EQ(m->mIntegratedMeanSquare, 300.0 / 481.0) << "refreshed on a frame that is not a hop";
}

// The frame count is 64-bit: past 2^31 frames the integrated mean is still the mean.
TEST(RmsMeter, IntegratedMeanSurvivesThirtyTwoBitCount)
{
  OwnedMeter m(48000);
  m.Frames(480, {0.5, 0.5, 0, 0, 0, 0}, kRmsStereo);
  // As if the meter had run 12.4 hours at 48 kHz on the same input.
  m->mCount = INT32_MAX - 1;
  m->mTotal = 0.5 * static_cast<double>(m->mCount);
  m.Frames(4, {0.5, 0.5, 0, 0, 0, 0}, kRmsStereo);
  EXPECT_EQ(m->mCount, int64_t{INT32_MAX} + 3);
  EXPECT_NEAR(m->mIntegratedMeanSquare, 0.5, 1e-12) << "count past 2^31";
  EXPECT_EQ(m->GetIL(), -3.0) << "count past 2^31";
}

TEST(RmsMeter, ResetMeterClearsMeasurementAndKeepsSettings)
{
  OwnedMeter m(44100, 300);
  m->SetMeterMode(kRmsPlus3Db);
  m.Frames(20000, {0.9, -0.4, 0.2, 0, 0, 0}, kRms4Channel);
  ASSERT_EQ(m->mFull, 1);
  const double* ring = m->mRing;
  m->ResetMeter();
  EXPECT_EQ(m->mRing, ring) << "no reallocation";
  EXPECT_EQ(m->mLength, 13230) << "window kept";
  EXPECT_EQ(m->mRmsOffsetDb, 3.0) << "offset kept";
  EXPECT_EQ(m->mFollowers[0].mFallFactor, std::pow(10.0, 1.0 / 22050.0)) << "fall factor kept";
  EXPECT_FALSE(m->mOversamplers[0].UsesTableB()) << "table kept";
  for (int32_t i = 0; i < m->mLength; ++i)
    ASSERT_EQ(m->mRing[i], 0.0) << "ring entry " << i << " of the window";
  EXPECT_EQ(m->mPos + m->mFull + m->mSinceLast, 0);
  EXPECT_EQ(m->mCount, 0);
  EXPECT_EQ(m->mSum + m->mTotal + m->mMaxMeanSquare + m->mSamplePeakMax, 0.0);
  EXPECT_EQ(m->GetML(), -141.0);
  EXPECT_EQ(m->GetTPMax(), -144.0);
  EXPECT_EQ(m->mFollowers[0].mHold, 0.0);
}

// A reset clears only the window in use: the ring past mLength, still full of a longer window's
// powers, is never read before the next reset, so the meter reads bit for bit as a fresh one.
TEST(RmsMeter, ResetClearsOnlyTheWindowInUse)
{
  OwnedMeter used(48000, 3000);
  used.Frames(150000, {0.7, -0.3, 0, 0, 0, 0}, kRmsStereo);
  used->SetWindowMs(300);
  OwnedMeter fresh(48000, 300);
  ASSERT_EQ(used->mLength, 14400);
  EXPECT_NE(used->mRing[used->mLength], 0.0) << "the entry past the window is left as it was";
  EXPECT_NE(used->mRing[used->mCapacity - 1], 0.0) << "the last entry is left as it was";

  for (int n = 0; n < 40000; ++n)
  {
    const double a = std::sin(0.001 * n) * (n % 7 == 0 ? 0.9 : 0.2);
    used.Frame({a, -a, 0, 0, 0, 0}, kRmsStereo);
    fresh.Frame({a, -a, 0, 0, 0, 0}, kRmsStereo);
    ASSERT_EQ(used->mSum, fresh->mSum) << "frame " << n;
    ASSERT_EQ(used->mLeaving, fresh->mLeaving) << "frame " << n;
    ASSERT_EQ(used->mMeanSquare, fresh->mMeanSquare) << "frame " << n;
    ASSERT_EQ(used->mMaxMeanSquare, fresh->mMaxMeanSquare) << "frame " << n;
    ASSERT_EQ(used->mIntegratedMeanSquare, fresh->mIntegratedMeanSquare) << "frame " << n;
  }
  EXPECT_EQ(used->GetML(), fresh->GetML());
  EXPECT_EQ(used->GetIL(), fresh->GetIL());
}

// Samples that are not numbers: defined read-outs, the maxima keep their numbers, and a reset
// brings the measurement back.
TEST(RmsMeter, NotANumberSamplesGiveDefinedReadouts)
{
  OwnedMeter m(48000);
  m.Frames(1000, {0.5, 0, 0, 0, 0, 0}, kRmsLeft);
  m.Frames(3, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, kRms6Channel);
  m.Frames(1000, {0.5, 0, 0, 0, 0, 0}, kRmsLeft);
  for (double r : {m->GetML(), m->GetMLMax(), m->GetIL(), m->GetPeakMax(), m->GetTPMax()})
    EXPECT_FALSE(std::isnan(r)) << "no read-out is NaN";
  EXPECT_EQ(m->GetML(), -144.0) << "a sum that is not a number reads as silence";
  EXPECT_EQ(m->GetMLMax(), -6.0) << "a NaN window value is not larger";
  EXPECT_EQ(m->GetPeakMax(), -6.0) << "a NaN sample peak is not larger";
  EXPECT_FALSE(std::isnan(m->mFollowers[0].mFast));
  m->ResetMeter();
  m.Frames(1000, {0.5, 0, 0, 0, 0, 0}, kRmsLeft);
  EXPECT_EQ(m->GetML(), -6.0) << "after a reset";
}

// Rates and configurations no host should send still give a usable, bounded engine.
TEST(RmsMeter, OddRatesAndConfigurationsStayDefined)
{
  for (double rate : {0.0, -48000.0, kNaN, 1.0, 8000.5, 1e12})
  {
    OwnedMeter m(rate, 300);
    EXPECT_GE(m->mLength, 1) << "rate " << rate;
    EXPECT_LE(m->mLength, m->mCapacity) << "rate " << rate;
    EXPECT_LE(m->mCapacity, RmsMeter::kMaxRingFrames) << "rate " << rate;
    m.Frames(500, {0.5, 0.5, 0, 0, 0, 0}, kRmsStereo);
    EXPECT_EQ(m->GetPeakMax(), -6.0) << "rate " << rate;
    EXPECT_FALSE(std::isnan(m->GetML())) << "rate " << rate;
  }
  OwnedMeter m(48000);
  m.Frames(1000, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, static_cast<ERmsChannelConfig>(7));
  EXPECT_EQ(m->GetPeakMax(), -144.0) << "an unknown configuration selects no channel";
  EXPECT_EQ(m->mFollowers[0].mHold, 0.0) << "an unknown configuration selects no channel";
}

// The engine against the plain transcription at every frame: the running sum and its clamp, the
// hops, the integrated mean, the peaks, the batched oversamplers and the followers, through window
// changes (applied, ignored, repeated), resets, meter modes and channel selections changed between
// frames, at a rate of each tap family.
TEST(RmsMeterEquivalence, BitIdenticalToPlainTranscriptionAtEveryFrame)
{
  using bitexact::SameValue;
  const double inf = std::numeric_limits<double>::infinity();
  struct Signal
  {
    const char* name;
    int kind;
  };
  // Random levels; bursts up to 1e6 between near-silence, whose leaving powers drive the running
  // sum below zero by rounding; special values.
  const Signal signals[] = {{"random levels", 0}, {"bursts and silence", 1}, {"special values", 2}};
  const double windows[] = {10.0, 25.5, 300.0, 3000.0, 5.0, 4000.0, 300.0, 123.4};
  for (double rate : {8000.0, 48000.0})
    for (const Signal& sig : signals)
    {
      std::mt19937_64 rng(71);
      std::uniform_real_distribution<double> uni(-1.0, 1.0);
      std::uniform_int_distribution<int> pick(0, 999);
      OwnedMeter m(rate);
      reference::PlainRms plain;
      plain.Init(10.0, 3000.0, 0.75, rate);
      int config = kRms6Channel;
      double gain = 0.5;
      const int frames = rate == 8000.0 ? 250000 : 120000;
      for (int n = 0; n < frames; ++n)
      {
        const int event = pick(rng);
        if (n % 9973 == 0)
        {
          const double ms = windows[(n / 9973) % 8];
          m->SetWindowMs(ms);
          plain.SetWindowMs(ms);
        }
        if (n % 30011 == 0)
        {
          m->ResetMeter();
          plain.Reset();
        }
        if (n % 7919 == 0)
        {
          config = (n / 7919) % kNumRmsChannelConfigs;
          const ERmsMeterMode mode = (n / 7919) % 3 == 0 ? kRmsPlus3Db : kRmsDbfs;
          m->SetMeterMode(mode);
          plain.SetMeterMode(mode);
        }
        double x[6];
        if (sig.kind == 0)
        {
          if (event == 0)
            gain = std::pow(10.0, -4.0 * std::fabs(uni(rng)));
          for (double& v : x)
            v = gain * uni(rng);
        }
        else if (sig.kind == 1)
        {
          const bool burst = event < 3;
          for (double& v : x)
            v = burst ? 1e6 * uni(rng) : (event < 500 ? 0.0 : 1e-9 * uni(rng));
        }
        else
        {
          for (double& v : x)
          {
            const int r = pick(rng);
            v = r < 2 ? inf : r < 4 ? -inf : r < 6 ? kNaN : r < 8 ? 1e-310 : r < 10 ? 1e154 : uni(rng);
          }
        }
        const ERmsChannelConfig c = static_cast<ERmsChannelConfig>(config);
        m.Frame(x, c);
        plain.ProcessPeaks(x, config);
        plain.ProcessSample(x, config);

        const std::string where = std::string(sig.name) + ", rate " + std::to_string(rate) + ", frame " +
                                  std::to_string(n) + ", " + ConfigName(c);
        ASSERT_TRUE(SameValue(m->mSum, plain.sum)) << where << ": running sum";
        ASSERT_TRUE(SameValue(m->mLeaving, plain.leaving)) << where;
        ASSERT_TRUE(SameValue(m->mMeanSquare, plain.meanSquare)) << where;
        ASSERT_TRUE(SameValue(m->mMaxMeanSquare, plain.maxMeanSquare)) << where;
        ASSERT_TRUE(SameValue(m->mTotal, plain.total)) << where;
        ASSERT_TRUE(SameValue(m->mIntegratedMeanSquare, plain.integratedMeanSquare)) << where;
        ASSERT_TRUE(SameValue(m->mSamplePeak, plain.samplePeak)) << where;
        ASSERT_TRUE(SameValue(m->mSamplePeakMax, plain.samplePeakMax)) << where;
        ASSERT_EQ(m->mCount, plain.count) << where;
        ASSERT_EQ(m->mPos, plain.pos) << where;
        ASSERT_EQ(m->mFull, plain.full) << where;
        ASSERT_EQ(m->mSinceLast, plain.sinceLast) << where;
        ASSERT_EQ(m->mLength, plain.length) << where;
        for (int k = 0; k < 6; ++k)
        {
          ASSERT_TRUE(SameValue(m->mOversamplers[k].mCurrentPeak, plain.oversamplers[k].mCurrentPeak))
            << where << ", oversampler " << k;
          ASSERT_TRUE(SameValue(m->mOversamplers[k].mHeldPeak, plain.oversamplers[k].mHeldPeak))
            << where << ", oversampler " << k;
          ASSERT_TRUE(SameValue(m->mFollowers[k].mFast, plain.followers[k].mFast)) << where << ", follower " << k;
          ASSERT_TRUE(SameValue(m->mFollowers[k].mHold, plain.followers[k].mHold)) << where << ", follower " << k;
        }
        if (n % 97 == 0)
        {
          ASSERT_TRUE(SameValue(m->GetML(), plain.GetML())) << where;
          ASSERT_TRUE(SameValue(m->GetMLMax(), plain.GetMLMax())) << where;
          ASSERT_TRUE(SameValue(m->GetIL(), plain.GetIL())) << where;
          ASSERT_TRUE(SameValue(m->GetPeakMax(), plain.GetPeakMax())) << where;
          ASSERT_TRUE(SameValue(m->GetTPMax(), plain.GetTPMax())) << where;
        }
      }
      if (sig.kind == 1)
      {
        EXPECT_GT(plain.clamps, 0) << sig.name << ", rate " << rate << ": the run reaches the clamp of the running sum";
      }
    }
}
