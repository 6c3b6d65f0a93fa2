// EbuMeter against libebur128 on the same synthetic signals: momentary and short-term maxima,
// gated integrated loudness, loudness range and true-peak maximum.
//
// libebur128's momentary and short-term loudness are read at the frames where the engine's
// windows yield a value, so both maxima come from the same window positions. Integrated loudness
// and loudness range come from each meter's own block grid: the engine hops one frame further
// than libebur128 (4801 against 4800 frames at 48 kHz), which moves blocks by a few milliseconds
// over tens of seconds.
#include "EbuMeter.h"
#include "MeterTypes.h"
#include "TestSignal.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
  using namespace refsignal;

  constexpr double kPi = 3.141592653589793;
  // Agreement required of the loudness figures (LU) and of the true-peak maximum (dB).
  constexpr double kLoudnessTolerance = 0.1;
  constexpr double kTruePeakTolerance = 0.2;
  // The readouts are rounded to 0.1, which may add half a step to the difference.
  constexpr double kReadoutTolerance = kLoudnessTolerance + 0.05;

  // Channel layout of a case: what the engine is configured for and how many channels
  // libebur128 gets (its default map for six channels is L R C LFE(unused) Ls Rs, with 1.41 on
  // the surrounds, which is the engine's "5.1 Surround").
  enum class ELayout { kMono, kStereo, kSurround51 };

  struct ReferenceCase
  {
    std::string name;
    double sampleRate;
    ELayout layout;
    std::vector<Segment> segments;
    // Full-band noise is left out: above about 17 kHz the two 4x interpolators differ by design
    // (their filters are not the same), and white noise puts its largest peaks there.
    bool compareTruePeak = true;
  };

  int NumChannels(ELayout layout)
  {
    switch (layout)
    {
      case ELayout::kMono: return 1;
      case ELayout::kStereo: return 2;
      case ELayout::kSurround51: return 6;
    }
    return 2;
  }

  EEbuChannelConfig ConfigOf(ELayout layout)
  {
    return layout == ELayout::kSurround51 ? kEbu51Surround : kEbu20Stereo;
  }

  // Stereo segment with the same voice on both channels; mono segment with it on channel 0.
  Segment Stereo(double seconds, const Voice& v) { return Uniform(seconds, v, 2); }
  Segment Mono(double seconds, const Voice& v) { return Uniform(seconds, v, 1); }

  // A 5.1 programme: different tones per channel, a loud LFE that both meters must ignore for
  // loudness, surrounds that carry the 1.41 weight.
  Segment Surround(double seconds, double offsetDb)
  {
    Segment s;
    s.seconds = seconds;
    s.voices[0] = Sine(1000.0, -20.0 + offsetDb);
    s.voices[1] = Sine(997.0, -20.0 + offsetDb);
    s.voices[2] = Sine(500.0, -23.0 + offsetDb);
    s.voices[3] = Sine(60.0, -12.0 + offsetDb);
    s.voices[4] = Sine(2000.0, -26.0 + offsetDb);
    s.voices[5] = Sine(3150.0, -26.0 + offsetDb);
    return s;
  }

  std::vector<ReferenceCase> Cases()
  {
    const double k48 = 48000.0;
    return {
      {"sine1k_stereo_0dB", k48, ELayout::kStereo, {Stereo(6.0, Sine(1000.0, 0.0))}},
      {"sine1k_stereo_m6dB", k48, ELayout::kStereo, {Stereo(6.0, Sine(1000.0, -6.0))}},
      {"sine1k_stereo_m20dB", k48, ELayout::kStereo, {Stereo(6.0, Sine(1000.0, -20.0))}},
      {"sine1k_stereo_m40dB", k48, ELayout::kStereo, {Stereo(6.0, Sine(1000.0, -40.0))}},
      {"sine997_stereo_m20dB", k48, ELayout::kStereo, {Stereo(6.0, Sine(997.0, -20.0))}},
      {"sine997_mono_0dB", k48, ELayout::kMono, {Mono(6.0, Sine(997.0, 0.0))}},
      {"sine997_mono_m6dB", k48, ELayout::kMono, {Mono(6.0, Sine(997.0, -6.0))}},
      {"sine997_mono_m40dB", k48, ELayout::kMono, {Mono(6.0, Sine(997.0, -40.0))}},
      {"sine997_stereo_m20dB_44k1", 44100.0, ELayout::kStereo, {Stereo(6.0, Sine(997.0, -20.0))}},
      // Samples at the 45-degree points of a quarter-rate sine: the sample peak is 3 dB below
      // the true peak.
      {"intersample_12k_stereo_m6dB", k48, ELayout::kStereo,
       {Stereo(6.0, Sine(12000.0, -6.0, kPi / 4.0))}},
      {"noise_stereo_m20dB", k48, ELayout::kStereo, {Stereo(12.0, Noise(-20.0))}, false},
      // Steps: both parts above every gate; then a quiet part below the integrated loudness's
      // relative gate (10 LU under the programme) but above the range's (20 LU under); then one
      // below both relative gates; then silence, below the absolute gate.
      {"step_m20_m30_stereo", k48, ELayout::kStereo,
       {Stereo(10.0, Sine(1000.0, -20.0)), Stereo(10.0, Sine(1000.0, -30.0))}},
      {"step_m10_m30_stereo", k48, ELayout::kStereo,
       {Stereo(10.0, Sine(1000.0, -10.0)), Stereo(10.0, Sine(1000.0, -30.0))}},
      {"step_m10_m45_stereo", k48, ELayout::kStereo,
       {Stereo(10.0, Sine(1000.0, -10.0)), Stereo(10.0, Sine(1000.0, -45.0))}},
      {"step_m20_silence_mono", k48, ELayout::kMono,
       {Mono(10.0, Sine(997.0, -20.0)), Mono(6.0, Sine(997.0, kOff))}},
      // A steady rise spreads the short-term values over 30 LU, so the range depends on where
      // the percentiles fall. The loudest blocks come last, so one block more or less moves the
      // integrated loudness by about 0.1 LU: the ramp ends at 20.44 s, where both meters have
      // completed 201 blocks and 18 short-term values (at 20 s libebur128 has one of each more).
      {"ramp_m40_to_m10_stereo", k48, ELayout::kStereo, {Stereo(20.44, SineRamp(1000.0, -40.0, -10.0))}},
      {"surround51_steady", k48, ELayout::kSurround51, {Surround(6.0, 0.0)}},
      {"surround51_step_m6", k48, ELayout::kSurround51, {Surround(8.0, 0.0), Surround(8.0, -6.0)}},
    };
  }

  // Shown in the test's name and in failure output instead of the case's bytes.
  void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

  struct Readings
  {
    double momentaryMax;
    double shortTermMax;
    double integrated;
    double range;
    double truePeakMax;
  };

  using Ebur128Ptr = std::unique_ptr<ebur128_state, void (*)(ebur128_state*)>;

  void DestroyEbur128(ebur128_state* st) { ebur128_destroy(&st); }

  class EbuMeterAgainstLibebur128 : public ::testing::TestWithParam<ReferenceCase> {};

  TEST_P(EbuMeterAgainstLibebur128, AgreesOnEveryMeasure)
  {
    const ReferenceCase& c = GetParam();
    const int numChannels = NumChannels(c.layout);
    const EEbuChannelConfig config = ConfigOf(c.layout);

    EbuMeter meter;
    meter.Init(c.sampleRate);

    Ebur128Ptr ref(ebur128_init(static_cast<unsigned>(numChannels), static_cast<unsigned long>(c.sampleRate),
                                EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                  | EBUR128_MODE_TRUE_PEAK),
                   DestroyEbur128);
    ASSERT_NE(ref, nullptr) << c.name << ": ebur128_init failed";

    // Interleaved frames not yet handed to libebur128.
    std::vector<double> pending;
    pending.reserve(static_cast<size_t>(4 * c.sampleRate) * numChannels);
    auto flush = [&]() {
      if (pending.empty())
        return;
      ASSERT_EQ(ebur128_add_frames_double(ref.get(), pending.data(), pending.size() / numChannels),
                EBUR128_SUCCESS) << c.name;
      pending.clear();
    };

    Readings want{-HUGE_VAL, -HUGE_VAL, 0.0, 0.0, 0.0};
    int momentaryValues = 0;
    int shortTermValues = 0;

    SignalGenerator signal(c.sampleRate, c.segments);
    double x[kMaxChannels];
    while (signal.Next(x))
    {
      if (c.layout != ELayout::kSurround51)
        std::fill(x + numChannels, x + kMaxChannels, 0.0);
      meter.ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], config);
      meter.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], config, 1);
      pending.insert(pending.end(), x, x + numChannels);

      const bool momentaryReady = meter.mMomentary.mReady != 0;
      const bool shortTermReady = meter.mShortTerm.mReady != 0;
      if (!momentaryReady && !shortTermReady)
        continue;
      flush();
      double v = 0.0;
      if (momentaryReady)
      {
        ASSERT_EQ(ebur128_loudness_momentary(ref.get(), &v), EBUR128_SUCCESS) << c.name;
        want.momentaryMax = std::max(want.momentaryMax, v);
        ++momentaryValues;
      }
      if (shortTermReady)
      {
        ASSERT_EQ(ebur128_loudness_shortterm(ref.get(), &v), EBUR128_SUCCESS) << c.name;
        want.shortTermMax = std::max(want.shortTermMax, v);
        ++shortTermValues;
      }
    }
    flush();

    ASSERT_EQ(ebur128_loudness_global(ref.get(), &want.integrated), EBUR128_SUCCESS) << c.name;
    ASSERT_EQ(ebur128_loudness_range(ref.get(), &want.range), EBUR128_SUCCESS) << c.name;
    double peak = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
      double p = 0.0;
      ASSERT_EQ(ebur128_true_peak(ref.get(), static_cast<unsigned>(ch), &p), EBUR128_SUCCESS) << c.name;
      peak = std::max(peak, p);
    }
    want.truePeakMax = 20.0 * std::log10(peak);

    // Every case is long enough for several short-term values and loud enough for the gates.
    ASSERT_GE(shortTermValues, 3) << c.name << ": the short-term window yielded too few values";
    ASSERT_GT(meter.mIntegrated.mCount, 0) << c.name << ": no block passed the absolute gate";
    ASSERT_GT(meter.mLoudnessRange.mCount, 0) << c.name << ": no short-term value passed the absolute gate";
    ASSERT_TRUE(std::isfinite(want.integrated) && std::isfinite(want.range)) << c.name;

    const Readings got{level::MeanSquareToLufs(meter.mMomentary.mMaxMeanSquare),
                       level::MeanSquareToLufs(meter.mShortTerm.mMaxMeanSquare),
                       meter.mIntegrated.mIntegratedLoudness, meter.mLoudnessRange.mRange, meter.GetTPMax()};

    EXPECT_NEAR(got.momentaryMax, want.momentaryMax, kLoudnessTolerance)
      << c.name << ": momentary maximum (LUFS) over " << momentaryValues << " values";
    EXPECT_NEAR(got.shortTermMax, want.shortTermMax, kLoudnessTolerance)
      << c.name << ": short-term maximum (LUFS) over " << shortTermValues << " values";
    EXPECT_NEAR(got.integrated, want.integrated, kLoudnessTolerance)
      << c.name << ": integrated loudness (LUFS) over " << meter.mIntegrated.mCount << " stored blocks";
    EXPECT_NEAR(got.range, want.range, kLoudnessTolerance)
      << c.name << ": loudness range (LU) over " << meter.mLoudnessRange.mCount << " stored values";
    if (c.compareTruePeak)
    {
      EXPECT_NEAR(got.truePeakMax, want.truePeakMax, kTruePeakTolerance) << c.name << ": true-peak maximum (dBTP)";
    }

    // The readouts the editor shows are the same figures rounded to 0.1.
    EXPECT_NEAR(meter.mMomentary.GetMaxLoudness(), want.momentaryMax, kReadoutTolerance)
      << c.name << ": momentary maximum readout";
    EXPECT_NEAR(meter.mShortTerm.GetMaxLoudness(), want.shortTermMax, kReadoutTolerance)
      << c.name << ": short-term maximum readout";
    EXPECT_NEAR(meter.mIntegrated.GetLoudness(), want.integrated, kReadoutTolerance)
      << c.name << ": integrated loudness readout";
    EXPECT_NEAR(meter.mLoudnessRange.GetRange(), want.range, kReadoutTolerance)
      << c.name << ": loudness range readout";
  }

  INSTANTIATE_TEST_SUITE_P(reference, EbuMeterAgainstLibebur128, ::testing::ValuesIn(Cases()),
                           [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });
}
