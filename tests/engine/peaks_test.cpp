// True-peak oversampler and peak follower: the interpolator's known responses for both tap
// tables, the table choice by rate, bit-exactness of the fast route, and the follower's fall.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "PeakFollower.h"
#include "TruePeakOversampler.h"
#include "reference_peaks_rms.h"

namespace
{
  // Compared with EXPECT_EQ, so these must be the same doubles as mGain. An impulse of 1.0 peaks
  // at 4 / gain: 4 / 3.968955297 = 1.00782 with table A, 4 / 3.991122427 = 1.00222 with table B.
  constexpr double kGainA = 3.968955297;
  constexpr double kGainB = 3.991122427;

  using bitexact::Bits;
  using bitexact::SameValue;

  // Returns by value, where the copy may be elided, so this helper is no proof that copying works;
  // CopyUsesItsOwnTable checks that separately.
  TruePeakOversampler MadeAt(double rate)
  {
    TruePeakOversampler o;
    o.Init(rate);
    return o;
  }
}

TEST(TruePeakOversampler, TableChoiceByRate)
{
  struct Case { double rate; bool tableB; };
  // The whole multiples of 48000 take table B, and a fraction such as 48000.5 does not change
  // that; 24000 and 32000 are not multiples and take table A.
  const Case cases[] = {
    {44100, false}, {88200, false}, {176400, false}, {24000, false}, {32000, false}, {22050, false},
    {48000, true}, {96000, true}, {144000, true}, {192000, true}, {384000, true}, {48000.5, true},
    // Rates that are not rates at all still get a defined choice.
    {0.0, false}, {std::numeric_limits<double>::quiet_NaN(), false}, {1e300, false},
    {-std::numeric_limits<double>::infinity(), false}};
  for (const Case& c : cases)
  {
    TruePeakOversampler o = MadeAt(c.rate);
    EXPECT_EQ(o.UsesTableB(), c.tableB) << "rate " << c.rate;
    EXPECT_EQ(o.mGain, c.tableB ? kGainB : kGainA) << "rate " << c.rate;
    // One nonzero sample already lifts both peaks above zero, so the zero checks after Reset
    // cannot pass merely because nothing had happened.
    o.Process(0.7);
    o.Reset();
    EXPECT_EQ(o.UsesTableB(), c.tableB) << "Reset must keep the table, rate " << c.rate;
    EXPECT_EQ(o.mCurrentPeak, 0.0) << "rate " << c.rate;
    EXPECT_EQ(o.mHeldPeak, 0.0) << "rate " << c.rate;
  }
}

TEST(TruePeakOversampler, TablesAreSymmetricWithZeroEveryFourthTap)
{
  const TruePeakOversampler o = MadeAt(48000);
  for (const double* t : {o.mTableA, o.mTableB})
  {
    const std::string name = t == o.mTableA ? "A" : "B";
    for (int k = 0; k < 49; ++k)
    {
      EXPECT_EQ(t[k], t[48 - k]) << "table " << name << " tap " << k;
      // These taps sit a whole number of input samples from the centre, tap 24. One of the four
      // phases therefore returns an input sample unchanged before scaling, 24 / 4 = 6 samples
      // late, which is the delay the impulse test finds.
      if (k % 4 == 0)
      {
        EXPECT_EQ(t[k], k == 24 ? 1.0 : 0.0) << "table " << name << " tap " << k;
      }
    }
  }
  // Symmetry and zeros say nothing about the remaining values, so one such tap per table is
  // pinned, which also shows that A and B are not swapped.
  EXPECT_EQ(o.mTableA[22], 0.631679674);
  EXPECT_EQ(o.mTableB[1], -0.0044868228);
}

// An impulse between zeros, a step to 1.0 and a quarter-rate sine at its 45-degree points.
TEST(TruePeakOversampler, KnownResponsesOfBothTables)
{
  struct Case
  {
    double rate;
    double impulsePeak;
    double stepHeld;
    double sineHigh;
    double sineLow;
  };
  const Case cases[] = {
    {44100, 1.0078218828, 1.1340950964, 1.0244307510, 0.7126376875},
    {48000, 1.0022243299, 1.1299947908, 1.0054319641, 0.7086796200}};
  for (const Case& c : cases)
  {
    const double gain = c.rate == 48000 ? kGainB : kGainA;

    TruePeakOversampler o = MadeAt(c.rate);
    o.Process(1.0);
    int maxAt = -1;
    double maxPeak = -1.0;
    for (int n = 0; n < 30; ++n)
    {
      // The impulse itself went in before the loop, so n = 0 looks at its first output without
      // feeding another sample.
      if (n > 0)
        o.Process(0.0);
      // At sample n the impulse meets taps 4n to 4n + 3. Sample 0 already reaches the nonzero taps
      // 1 to 3 and sample 11 reaches 44 to 47, but sample 12 has only tap 48 left, which is zero.
      EXPECT_EQ(o.mCurrentPeak != 0.0, n <= 11) << "impulse, rate " << c.rate << ", sample " << n;
      if (o.mCurrentPeak > maxPeak)
      {
        maxPeak = o.mCurrentPeak;
        maxAt = n;
      }
    }
    EXPECT_EQ(maxAt, 6) << "impulse peak comes with the six-sample delay, rate " << c.rate;
    EXPECT_EQ(maxPeak, 4.0 / gain) << "rate " << c.rate;
    EXPECT_NEAR(maxPeak, c.impulsePeak, 5e-11) << "rate " << c.rate;
    EXPECT_EQ(o.mHeldPeak, maxPeak) << "rate " << c.rate;

    // Forty samples are well beyond the 13 that the filter spans, so the current peak has settled
    // while the held peak still shows the overshoot from the edge of the step.
    o.Reset();
    for (int n = 0; n < 40; ++n)
      o.Process(1.0);
    EXPECT_NEAR(o.mHeldPeak, c.stepHeld, 5e-11) << "step overshoot, rate " << c.rate;
    EXPECT_EQ(o.mCurrentPeak, 4.0 / gain) << "step settles at 4 / gain, rate " << c.rate;

    o.Reset();
    // The samples are only ±0.7071 although the sine reaches 1.0 between two equal ones. Where the
    // sign changes there is no crest, and the peak is the sample itself times 4 / gain: 0.70711 ·
    // 1.00782 = 0.71264 for table A.
    const double a = std::sqrt(0.5);
    const double pattern[4] = {a, a, -a, -a};
    std::vector<double> peaks;
    for (int n = 0; n < 60; ++n)
    {
      o.Process(pattern[n % 4]);
      peaks.push_back(o.mCurrentPeak);
    }
    // The 13-sample window is first filled with the pattern at sample 12. Starting at 13 means
    // that peaks[n - 1] in the alternation check is also a settled value.
    for (int n = 13; n < 60; ++n)
    {
      const bool high = peaks[n] > 0.9;
      EXPECT_NEAR(peaks[n], high ? c.sineHigh : c.sineLow, 5e-10)
        << "quarter-rate sine, rate " << c.rate << ", sample " << n;
      EXPECT_NE(high, peaks[n - 1] > 0.9) << "values alternate, rate " << c.rate << ", sample " << n;
    }
  }
}

// The fast route against the one-slot-per-phase ring on signals that stress the arithmetic.
TEST(TruePeakOversampler, BitIdenticalToPlainRingForm)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Gen = std::function<double(int, std::mt19937_64&)>;
  struct Signal { const char* name; Gen gen; };
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  // Floating-point addition is not associative, so a changed order of summation can alter the last
  // bits, above all where large terms cancel. The 1e-310 and 4e-308 signals reach below the
  // smallest normal double, about 2.2e-308, and would expose flushing to zero; ±DBL_MAX drives
  // sums to infinity.
  const Signal signals[] = {
    {"uniform noise", [&](int, std::mt19937_64& r) { return uni(r); }},
    {"full-scale noise", [&](int, std::mt19937_64& r) { return (r() & 1) ? 1.0 : -1.0; }},
    {"impulses", [&](int n, std::mt19937_64&) { return n % 37 == 0 ? 1.0 : 0.0; }},
    {"steps", [&](int n, std::mt19937_64&) { return (n / 50) % 2 ? 0.999 : -0.5; }},
    {"denormals", [&](int, std::mt19937_64& r) { return uni(r) * 1e-310; }},
    {"tiny and normal mixed", [&](int n, std::mt19937_64& r) { return n % 3 ? uni(r) * 4e-308 : uni(r); }},
    {"huge", [&](int, std::mt19937_64& r) { return uni(r) * 1e300; }},
    {"overflowing", [&](int n, std::mt19937_64&) { return n % 2 ? DBL_MAX : -DBL_MAX; }},
    {"infinities", [&](int n, std::mt19937_64& r) { return n % 97 == 0 ? inf : uni(r); }},
    {"NaN bursts", [&](int n, std::mt19937_64& r) { return n % 200 < 3 ? nan : uni(r); }},
    {"cancelling", [&](int n, std::mt19937_64&) { return n % 2 ? 1e16 : -1e16 + 1.0; }}};
  for (double rate : {44100.0, 48000.0})
    for (const Signal& s : signals)
    {
      std::mt19937_64 rng(12345);
      TruePeakOversampler fast = MadeAt(rate);
      reference::PlainOversampler plain(rate == 48000.0);
      for (int n = 0; n < 3000; ++n)
      {
        // Resetting both forms in mid-signal shows whether any history or write position survives
        // in one of them.
        if (n == 1500)
        {
          fast.Reset();
          plain.Reset();
        }
        const double x = s.gen(n, rng);
        fast.Process(x);
        plain.Process(x);
        ASSERT_TRUE(SameValue(fast.mCurrentPeak, plain.mCurrentPeak))
          << s.name << ", rate " << rate << ", sample " << n << ": " << fast.mCurrentPeak << " vs "
          << plain.mCurrentPeak;
        ASSERT_TRUE(SameValue(fast.mHeldPeak, plain.mHeldPeak))
          << s.name << ", rate " << rate << ", sample " << n << ": held " << fast.mHeldPeak << " vs "
          << plain.mHeldPeak;
      }
      // A peak is only the largest magnitude, so a wrong value in the ring could stay hidden
      // behind it; position and contents are therefore compared directly.
      EXPECT_EQ(fast.mWritePos, plain.mWritePos) << s.name << ", rate " << rate;
      for (int k = 0; k < 49; ++k)
        EXPECT_TRUE(SameValue(fast.mDelay[k], plain.mDelay[k])) << s.name << ", ring slot " << k;
    }
}

TEST(TruePeakOversampler, NotANumberPassesWithoutSticking)
{
  TruePeakOversampler o = MadeAt(48000);
  o.Process(0.5);
  o.Process(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(o.mCurrentPeak)) << "a NaN sum is taken over by the not-smaller rule";
  // The 49 taps reach 48 / 4 = 12 samples back, so a NaN needs 13 newer samples to leave. The last
  // tap being zero does not shorten this as it does for an impulse, since 0 times NaN is still
  // NaN.
  for (int n = 0; n < 13; ++n)
    o.Process(0.25);
  EXPECT_FALSE(std::isnan(o.mCurrentPeak)) << "13 samples later the NaN has left the filter";
  EXPECT_FALSE(std::isnan(o.mHeldPeak)) << "the next number replaces a NaN held peak";
}

TEST(TruePeakOversampler, CopyUsesItsOwnTable)
{
  TruePeakOversampler a = MadeAt(96000);
  for (int n = 0; n < 20; ++n)
    a.Process(n % 3 ? 0.3 : -0.9);
  TruePeakOversampler b(a);
  // Set up with table A on purpose: the assignment has to switch it to table B as well as take
  // over the history.
  TruePeakOversampler c = MadeAt(44100);
  c = a;
  // Compares addresses, not contents: a pointer into the source's storage would give equal numbers
  // here and dangle once the source is gone.
  EXPECT_EQ(b.mTable, b.mTableB) << "copy constructor";
  EXPECT_EQ(c.mTable, c.mTableB) << "copy assignment";
  // The first 12 outputs still depend on samples fed before the copy, so they also test that the
  // delay line was carried over.
  for (int n = 0; n < 20; ++n)
  {
    const double x = n % 5 ? 0.6 : -0.1;
    a.Process(x);
    b.Process(x);
    c.Process(x);
    EXPECT_EQ(Bits(a.mCurrentPeak), Bits(b.mCurrentPeak)) << "copy constructed, sample " << n;
    EXPECT_EQ(Bits(a.mCurrentPeak), Bits(c.mCurrentPeak)) << "copy assigned, sample " << n;
  }
}

TEST(PeakFollower, InitAndResetSetFactorAndClear)
{
  for (double rate : {44100.0, 48000.0, 192000.0})
  {
    PeakFollower f;
    f.Init(rate);
    EXPECT_EQ(f.mFallTime, 0.5) << "rate " << rate;
    // Each falling frame divides by this factor. At 48000 it is 10^(1/24000), about 1.000096, so
    // 24000 frames divide by 10, which is 20 dB in half a second.
    EXPECT_EQ(f.mFallFactor, std::pow(10.0, 1.0 / (0.5 * rate))) << "rate " << rate;
    f.Update(0.8);
    f.Reset();
    EXPECT_EQ(f.mHold, 0.0) << "rate " << rate;
    EXPECT_EQ(f.mFast, 0.0) << "rate " << rate;
    EXPECT_EQ(f.mFallFactor, std::pow(10.0, 1.0 / (0.5 * rate))) << "Reset keeps the factor, rate " << rate;
  }
}

TEST(PeakFollower, ConstantInputAlternatesBetweenValueAndOneFall)
{
  PeakFollower f;
  f.Init(48000);
  for (int frame = 1; frame <= 8; ++frame)
  {
    f.Update(0.5);
    // An input equal to the meter is not larger, so the meter falls one step; the next 0.5 then
    // exceeds the fallen value and is taken again, which gives the two-frame cycle.
    const double expected = frame % 2 ? 0.5 : 0.5 / f.mFallFactor;
    EXPECT_EQ(f.mFast, expected) << "frame " << frame << ": an equal input falls, a larger one jumps";
    EXPECT_EQ(f.mHold, 0.5) << "frame " << frame;
  }
}

TEST(PeakFollower, FallsTwentyDbInHalfASecond)
{
  struct Case { double rate; int frames; };
  for (const Case& c : {Case{48000, 24000}, Case{44100, 22050}, Case{96000, 48000}})
  {
    PeakFollower f;
    f.Init(c.rate);
    f.Update(1.0);
    for (int n = 0; n < c.frames; ++n)
      f.Update(0.0);
    // The tolerance covers rounding that builds up over tens of thousands of successive divisions.
    EXPECT_NEAR(f.mFast, 0.1, 1e-10) << "rate " << c.rate;
    EXPECT_EQ(f.mHold, 1.0) << "hold never falls, rate " << c.rate;
    f.Update(0.2);
    EXPECT_EQ(f.mFast, 0.2) << "a larger input is taken at once, rate " << c.rate;
  }
}

TEST(PeakFollower, NotANumberDoesNotStickInTheMeter)
{
  PeakFollower f;
  f.Init(48000);
  f.Update(0.5);
  f.Update(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.mFast, 0.5 / f.mFallFactor) << "a NaN input is not larger, so the meter falls";
  f.Update(0.25);
  // The hold had been 0.5 before the NaN replaced it, so a NaN is the one input after which the
  // hold can come back lower.
  EXPECT_EQ(f.mHold, 0.25) << "after a NaN hold the next input is taken";
  EXPECT_FALSE(std::isnan(f.mFast));
}

// The batched kernel against one plain transcription per channel, at every sample of every channel:
// 1 to 8 channels in a batch (two rounds of the six-channel kernel from 7 on), batches that start
// past channel 0 (as the RMS meter's "Right" does), rates of both tap families, and a batch whose
// channels were set up for different rates. Each channel gets its own signal, with impulses at its
// own times, so that every tap row of every phase shows in some channel's peak on its own.
TEST(TruePeakOversampler, BatchBitIdenticalToPlainPerChannelAtEverySample)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int kMaxChannels = 8;
  const double rates[] = {22050.0, 44100.0, 88200.0, 176400.0, 32000.0, 48000.0, 96000.0, 192000.0};
  struct Layout
  {
    int first;
    int n;
  };
  // For n = 3 this gives channels 0 to 2 and 5 to 7, so batches touch both ends of the array; the
  // extra {1, 1} is a single channel with neighbours on both sides.
  std::vector<Layout> layouts;
  for (int n = 1; n <= kMaxChannels; ++n)
  {
    layouts.push_back({0, n});
    if (n < kMaxChannels)
      layouts.push_back({kMaxChannels - n, n});
  }
  layouts.push_back({1, 1});
  for (double rate : rates)
    for (const Layout& layout : layouts)
      for (bool mixedRates : {false, true})
      {
        if (mixedRates && layout.n < 2)
          continue;
        std::mt19937_64 rng(static_cast<uint64_t>(rate) + 97 * layout.n + layout.first);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        TruePeakOversampler o[kMaxChannels];
        std::vector<reference::PlainOversampler> plain;
        // All eight channels are set up even when the batch covers fewer, because those outside it
        // serve as a check that the batch leaves its neighbours alone.
        for (int k = 0; k < kMaxChannels; ++k)
        {
          // With mixedRates the second channel of the batch has the other family's taps.
          const double r = mixedRates && k == layout.first + 1 ? (reference::UsesTableB(rate) ? 44100.0 : 48000.0) : rate;
          o[k].Init(r);
          plain.emplace_back(reference::UsesTableB(r));
        }
        double x[kMaxChannels] = {};
        for (int n = 0; n < 1500; ++n)
        {
          if (n == 900)
            for (int k = 0; k < kMaxChannels; ++k)
            {
              o[k].Reset();
              plain[static_cast<size_t>(k)].Reset();
            }
          for (int k = 0; k < kMaxChannels; ++k)
          {
            // Impulses are 29 samples apart, more than the 13-sample window, so they never overlap
            // within a channel. The shift of 17 keeps channels from firing together: channel 0
            // fires at 0, 29, 58 and channel 2 at 34, 63, 92.
            const int phase = n - 17 * k;
            if (n < 400)
              x[k] = phase >= 0 && phase % 29 == 0 ? 1.0 - 0.125 * k : 0.0;  // lone impulses
            else if (n % 211 == 3 + k)
              x[k] = nan;
            else
              x[k] = uni(rng) * (k + 1) / kMaxChannels;
          }
          TruePeakOversampler::ProcessBatch(o + layout.first, x + layout.first, layout.n);
          // Only the batch's channels advance in the plain form. The comparison below still covers
          // all eight, so a write outside the batch shows up as a difference from the untouched
          // ones.
          for (int k = layout.first; k < layout.first + layout.n; ++k)
            plain[static_cast<size_t>(k)].Process(x[k]);
          // Built only when an assertion fails.
          const auto where = [&](int k) {
            return "rate " + std::to_string(rate) + ", channels " + std::to_string(layout.first) + " to " +
                   std::to_string(layout.first + layout.n - 1) + (mixedRates ? ", mixed rates" : "") + ", sample " +
                   std::to_string(n) + ", channel " + std::to_string(k);
          };
          for (int k = 0; k < kMaxChannels; ++k)
          {
            const reference::PlainOversampler& p = plain[static_cast<size_t>(k)];
            ASSERT_TRUE(SameValue(o[k].mCurrentPeak, p.mCurrentPeak))
              << where(k) << ": " << o[k].mCurrentPeak << " vs " << p.mCurrentPeak;
            ASSERT_TRUE(SameValue(o[k].mHeldPeak, p.mHeldPeak)) << where(k);
            ASSERT_EQ(o[k].mWritePos, p.mWritePos) << where(k);
          }
        }
        for (int k = 0; k < kMaxChannels; ++k)
          for (int s = 0; s < 49; ++s)
            ASSERT_TRUE(SameValue(o[k].mDelay[s], plain[static_cast<size_t>(k)].mDelay[s]))
              << "rate " << rate << ", channel " << k << ", ring slot " << s;
      }
}
