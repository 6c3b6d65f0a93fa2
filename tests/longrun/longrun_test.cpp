// Long runs: 13 hours of mode "RMS" (past 2^31 frames), two hours of mode "EBU R128" (two restarts
// of the integrated loudness at 36000 blocks and of the loudness range at 3600 values), and an hour
// of silence after loud audio through the plug-in (no value left in the subnormal range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "EbuMeter.h"
#include "RmsMeter.h"
#include "Tolvane.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int64_t kHour = 3600 * 48000;

double Db(double meanSquare) { return 10.0 * std::log10(meanSquare); }
double Round01(double x) { return std::floor(10.0 * x + 0.5) / 10.0; }

// Hour 0 a square wave of amplitude 0.5, hours 1 to 11 silence, hour 12 a square wave of amplitude
// 0.25 on the left channel alone: 2,246,400,000 frames, the last hour across frame 2^31. The
// integrated RMS is the mean power over every frame: (0.25 + 0.0625) / 13.
TEST(LongRunTest, RmsThirteenHoursPastTwoToTheThirtyOneFrames)
{
  RmsMeter meter;
  meter.Init(10.0, 3000.0, 0.75, kRate);
  meter.SetWindowMs(300.0);
  double total = 0.0;
  for (int hour = 0; hour < 13; ++hour)
  {
    const double a = hour == 0 ? 0.5 : hour == 12 ? 0.25 : 0.0;
    for (int64_t f = 0; f < kHour; ++f)
      meter.ProcessSample((f & 1) ? a : -a, 0.0, 0.0, 0.0, 0.0, 0.0, kRmsLeft);
    total += a * a * static_cast<double>(kHour);
    const int64_t frames = (hour + 1) * kHour;
    ASSERT_EQ(meter.mCount, frames) << "after hour " << hour << ": every frame counted";
    ASSERT_EQ(meter.mTotal, total) << "after hour " << hour << ": the sum of all powers (exact for these powers)";
    const double mean = total / static_cast<double>(frames);
    ASSERT_NEAR(meter.mIntegratedMeanSquare, mean, mean * 1e-15) << "after hour " << hour << ": the mean of all frames";
    if (frames > (int64_t(1) << 31))
    {
      ASSERT_GT(meter.GetIL(), -144.0) << "past 2^31 frames the readout holds";
    }
  }
  EXPECT_GT(meter.mCount, int64_t(1) << 31) << "the run passed 2^31 frames";
  EXPECT_EQ(meter.GetIL(), Round01(Db(0.3125 / 13.0))) << "IL over 13 hours: -16.2 dBFS";
  EXPECT_EQ(meter.GetIL(), -16.2);
  EXPECT_EQ(meter.GetMLMax(), -6.0) << "the loudest window was hour 0's";
  EXPECT_EQ(meter.GetML(), -12.0) << "the last window is hour 12's square of 0.25";
  EXPECT_EQ(meter.GetPeakMax(), -6.0);
}

// A 1 kHz tone on both channels: 30 minutes at amplitude 0.2, then at 0.1 (6 dB lower) to the end,
// two hours and five seconds: a block comes every 4801 frames and a short-term value every 48001,
// so the 72000th block and the 7200th value fall in the last seconds. Each completed block and value
// is counted as it comes; all lie above the absolute gate, so the stored counts follow them exactly.
TEST(LongRunTest, EbuTwoHoursRestartAt36000BlocksAnd3600Values)
{
  EbuMeter meter;
  meter.Init(kRate);
  std::vector<double> loud(48), quiet(48);
  for (int i = 0; i < 48; ++i)
  {
    loud[i] = 0.2 * std::sin(2.0 * M_PI * i / 48.0);
    quiet[i] = 0.5 * loud[i];
  }
  auto loudness = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };

  const int64_t total = 2 * kHour + 5 * 48000;
  const int64_t quietFrom = kHour / 2;
  int64_t blocks = 0, values = 0;
  double loudBlock = 0.0, quietBlock = 0.0;  // steady loudness of a block, and of a 3 s window, per part
  double loudValue = 0.0, quietValue = 0.0;
  int restartsIL = 0, restartsLRA = 0;
  for (int64_t f = 0; f < total; ++f)
  {
    const double x = (f < quietFrom ? loud : quiet)[static_cast<size_t>(f % 48)];
    meter.ProcessSample(x, x, 0.0, 0.0, 0.0, 0.0, kEbu20Stereo, 1);
    if (f == quietFrom - 1)
    {
      loudBlock = loudness(meter.mMomentary.mMeanSquare);
      loudValue = loudness(meter.mShortTerm.mMeanSquare);
    }
    if (f == quietFrom + 60 * 48000)
    {
      quietBlock = loudness(meter.mMomentary.mMeanSquare);
      quietValue = loudness(meter.mShortTerm.mMeanSquare);
    }
    if (meter.mMomentary.mReady)
    {
      ++blocks;
      ASSERT_EQ(meter.mIntegrated.mCount, blocks % 36000) << "block " << blocks << ": stored since the last restart";
      if (blocks % 36000 == 0)
      {
        ++restartsIL;
        // The value computed over all 36000 blocks stays until the next block is stored.
        const double full = IntegratedLoudness::GatedMean(meter.mIntegrated.mBlocks, 36000,
                                                          meter.mIntegrated.mUngatedLoudness - 10.0);
        ASSERT_NEAR(meter.mIntegrated.mIntegratedLoudness, full, 1e-9) << "restart " << restartsIL << ": over all 36000 blocks";
        if (restartsIL == 1)
        {
          // About 18000 loud blocks and 18000 quiet ones, 6 dB apart, all within the relative gate.
          EXPECT_GT(full, quietBlock + 1.0) << "the first hour's value holds the quiet half";
          EXPECT_LT(full, loudBlock - 1.0) << "and the loud half";
        }
        else
        {
          EXPECT_NEAR(full, quietBlock, 0.01) << "the second hour's value, quiet blocks only";
        }
      }
      if (restartsIL > 0 && blocks % 36000 == 100)
      {
        ASSERT_NEAR(meter.mIntegrated.mIntegratedLoudness, quietBlock, 0.01)
            << "100 blocks after restart " << restartsIL << ": only the blocks since the restart count";
      }
    }
    if (meter.mShortTerm.mReady)
    {
      ++values;
      ASSERT_EQ(meter.mLoudnessRange.mCount, values % 3600) << "value " << values << ": stored since the last restart";
      if (values % 3600 == 0)
      {
        ++restartsLRA;
        if (restartsLRA == 1)
        {
          EXPECT_NEAR(meter.mLoudnessRange.mRange, loudValue - quietValue, 0.05)
              << "the first hour's range spans the loud and the quiet half";
        }
        else
        {
          EXPECT_LT(meter.mLoudnessRange.mRange, 0.01) << "the second hour's range holds only the quiet tone";
        }
      }
    }
  }
  EXPECT_EQ(restartsIL, 2) << "two restarts of the integrated loudness (" << blocks << " blocks)";
  EXPECT_EQ(restartsLRA, 2) << "and two of the loudness range (" << values << " values)";
  EXPECT_NEAR(loudBlock - quietBlock, 20.0 * std::log10(2.0), 0.01) << "the two parts lie 6 dB apart";
  EXPECT_NEAR(loudValue - quietValue, 20.0 * std::log10(2.0), 0.01);
}

class Probe : public Tolvane
{
public:
  Probe() : Tolvane(IPlugInstanceInfo()) {}
  EbuMeter& Ebu() { return *mEbuMeter; }
  RmsMeter& Rms() { return *mRmsMeter; }
};

bool IsSubnormal(double v) { return v != 0.0 && std::fpclassify(v) == FP_SUBNORMAL; }

// Ten seconds of loud noise, then an hour of digital silence, through the plug-in as a host runs it
// in each mode: every filter, oversampler and window value ends at zero or a normal number, so the
// silent blocks cost what loud ones cost (bench/silence_bench.cpp times them).
TEST(LongRunTest, AnHourOfSilenceAfterLoudAudioLeavesNoSubnormal)
{
  for (int mode : {0, 1})
  {
    Probe plug;
    plug.HostSetSampleRate(kRate);
    plug.HostReset();
    plug.HostSetParam(kType, mode);
    constexpr int kBlock = 4800;
    std::vector<double> in[kNumChannels], out[kNumChannels];
    double* ins[kNumChannels];
    double* outs[kNumChannels];
    for (int c = 0; c < kNumChannels; ++c)
    {
      in[c].assign(kBlock, 0.0);
      out[c].assign(kBlock, 0.0);
      ins[c] = in[c].data();
      outs[c] = out[c].data();
    }
    uint32_t x = 7;
    for (int b = 0; b < 100; ++b)
    {
      for (int c = 0; c < kNumChannels; ++c)
        for (double& v : in[c])
        {
          x = x * 1664525u + 1013904223u;
          v = 0.9 * (static_cast<double>(x) / 2147483648.0 - 1.0);
        }
      plug.HostProcess(ins, outs, kBlock);
    }
    for (int c = 0; c < kNumChannels; ++c) std::fill(in[c].begin(), in[c].end(), 0.0);
    for (int64_t b = 0; b < kHour / kBlock; ++b) plug.HostProcess(ins, outs, kBlock);

    EbuMeter& e = plug.Ebu();
    e.CopyFilterHistoryToSections();
    for (int c = 0; c < kNumChannels; ++c)
    {
      for (const Biquad* s : {&e.mShelf[c], &e.mHighPass[c]})
        for (double v : {s->mX0, s->mX1, s->mX2, s->mY0, s->mY1, s->mY2})
          EXPECT_FALSE(IsSubnormal(v)) << "mode " << mode << ", channel " << c << ": K-weighting history " << v;
      for (const TruePeakOversampler* o : {&e.mOversamplers[c], &plug.Rms().mOversamplers[c]})
      {
        for (double v : o->mDelay) EXPECT_FALSE(IsSubnormal(v)) << "mode " << mode << ", channel " << c << ": oversampler " << v;
        EXPECT_FALSE(IsSubnormal(o->mCurrentPeak));
      }
      for (const PeakFollower* p : {&e.mFollowers[c], &plug.Rms().mFollowers[c]})
        EXPECT_FALSE(IsSubnormal(p->mFast)) << "mode " << mode << ", channel " << c << ": falling meter " << p->mFast;
    }
    for (const LoudnessWindow* w : {&e.mMomentary, &e.mShortTerm})
    {
      EXPECT_FALSE(IsSubnormal(w->mSum)) << "mode " << mode << ": window sum " << w->mSum;
      EXPECT_FALSE(IsSubnormal(w->mMeanSquare));
    }
    EXPECT_FALSE(IsSubnormal(plug.Rms().mSum)) << "mode " << mode << ": RMS window sum";
    EXPECT_FALSE(IsSubnormal(plug.Rms().mMeanSquare));
    EXPECT_EQ(out[0][kBlock - 1], 0.0) << "silence passes as silence";
  }
}
}  // namespace
