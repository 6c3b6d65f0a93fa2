/*
 * Turns a frame index into benchmark audio: the frame's time gives a level in dB, the level an
 * amplitude, and that scales either a sine shared by all channels or a fresh noise draw per
 * channel. Level and sine depend on position alone, so filling can start anywhere. Noise continues
 * from the generator's state, so its samples depend on how many were drawn before.
 */
#include "BenchSignal.h"

#include <cmath>

namespace benchsignal
{
  namespace
  {
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kToneHz = 1000.0;
    constexpr double kSteadyDb = -20.0;
  }

  const char* Name(EProgramme programme)
  {
    switch (programme)
    {
      case EProgramme::kSteadyTone: return "steady_tone";
      case EProgramme::kSlowRise: return "slow_rise";
      case EProgramme::kNoise: return "noise";
      case EProgramme::kMixedLevels: return "mixed_levels";
    }
    return "?";
  }

  // The state is forced odd because xorshift never leaves zero; seeds 2 and 3 therefore give the
  // same noise.
  Programme::Programme(EProgramme programme, double sampleRate, uint64_t seed)
    : mProgramme(programme), mSampleRate(sampleRate), mNoiseState(seed | 1u)
  {
  }

  double Hash01(uint64_t seed, uint64_t index)
  {
    // splitmix64 of the pair.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + index + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the quotient stays below 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
  }

  double Programme::LevelDbAt(double seconds) const
  {
    if (mProgramme == EProgramme::kMixedLevels)
    {
      // At 1.2 s, floor(1.2 / 0.5) gives segment 2, whose level holds until 1.5 s.
      const double segment = std::floor((seconds < 0.0 ? 0.0 : seconds) / kMixedSegmentSeconds);
      return kMixedLowDb + (kMixedHighDb - kMixedLowDb) * Hash01(0x5EED, static_cast<uint64_t>(segment));
    }
    if (mProgramme != EProgramme::kSlowRise)
      return kSteadyDb;
    // Times outside the hour hold the end levels; 1800 s gives -50 + 40 * 0.5 = -30 dB.
    const double t = seconds < 0.0 ? 0.0 : (seconds > kRiseSeconds ? kRiseSeconds : seconds);
    return kRiseStartDb + (kRiseEndDb - kRiseStartDb) * t / kRiseSeconds;
  }

  // 64-bit xorshift* mapped to [-1, 1).
  double Programme::NextNoise()
  {
    mNoiseState ^= mNoiseState >> 12;
    mNoiseState ^= mNoiseState << 25;
    mNoiseState ^= mNoiseState >> 27;
    const uint64_t r = mNoiseState * 2685821657736338717ull;
    return static_cast<double>(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

  void Programme::Fill(int64_t first, int count, double* interleaved)
  {
    for (int i = 0; i < count; ++i)
    {
      const double t = static_cast<double>(first + i) / mSampleRate;
      const double a = std::pow(10.0, LevelDbAt(t) / 20.0);
      double* frame = interleaved + static_cast<int64_t>(i) * kChannels;
      if (mProgramme == EProgramme::kNoise || mProgramme == EProgramme::kMixedLevels)
      {
        for (int c = 0; c < kChannels; ++c)
          frame[c] = a * NextNoise();
      }
      else
      {
        const double s = a * std::sin(kTwoPi * kToneHz * t);
        for (int c = 0; c < kChannels; ++c)
          frame[c] = s;
      }
    }
  }

  std::vector<double> Generate(EProgramme programme, double sampleRate, int64_t frames)
  {
    std::vector<double> out(static_cast<size_t>(frames) * kChannels);
    // A new Programme with the default seed makes equal calls return equal samples; frames must
    // fit in an int.
    Programme(programme, sampleRate).Fill(0, static_cast<int>(frames), out.data());
    return out;
  }
}
