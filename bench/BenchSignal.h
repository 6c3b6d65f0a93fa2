// Six-channel programmes for the benchmarks, generated in interleaved frames at any position in
// time, so a benchmark can stand for an hour of audio without generating it.
#pragma once

#include <cstdint>
#include <vector>

namespace benchsignal
{
  constexpr int kChannels = 6;

  enum class EProgramme
  {
    kSteadyTone,  // 1 kHz at -20 dBFS on all six channels
    kSlowRise,    // 1 kHz rising from -50 to -10 dBFS over one hour, on all six channels
    kNoise,       // seeded white noise at -20 dBFS peak, independent per channel
    kMixedLevels  // the same noise, its peak level jumping every 0.5 s to one drawn from -50 to -10 dBFS
  };

  const char* Name(EProgramme programme);

  class Programme
  {
  public:
    static constexpr double kRiseSeconds = 3600.0;
    static constexpr double kRiseStartDb = -50.0;
    static constexpr double kRiseEndDb = -10.0;
    static constexpr double kMixedSegmentSeconds = 0.5;
    static constexpr double kMixedLowDb = -50.0;
    static constexpr double kMixedHighDb = -10.0;

    Programme(EProgramme programme, double sampleRate, uint64_t seed = 1);

    // Peak level of the programme at a time, dBFS (the noise's peak amplitude).
    double LevelDbAt(double seconds) const;
    // Writes frames first .. first + count - 1 (counted from the programme's start), interleaved.
    void Fill(int64_t first, int count, double* interleaved);

  private:
    EProgramme mProgramme;
    double mSampleRate;
    uint64_t mNoiseState;

    double NextNoise();
  };

  // Interleaved frames of a programme, from its start.
  std::vector<double> Generate(EProgramme programme, double sampleRate, int64_t frames);

  // A number in [0, 1) that depends only on (seed, index): random order that can be recreated at any
  // index without running through the ones before it.
  double Hash01(uint64_t seed, uint64_t index);
}
