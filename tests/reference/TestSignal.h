// Synthetic multichannel test signals: sines (steady or ramped in level) and seeded white noise,
// generated frame by frame so that a long signal never sits in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace refsignal
{
  constexpr int kMaxChannels = 6;
  // Level that stands for a silent channel.
  constexpr double kOff = -1000.0;

  enum class EWave { kSine, kNoise };

  // One channel during one segment. Levels are peak amplitudes in dBFS (a full-scale sine is
  // 0 dBFS; noise is uniform in [-a, a]); the level moves linearly in dB from startDb to endDb.
  struct Voice
  {
    EWave wave = EWave::kSine;
    double freqHz = 0.0;
    double startDb = kOff;
    double endDb = kOff;
    double phaseRad = 0.0;
  };

  struct Segment
  {
    double seconds = 0.0;
    std::array<Voice, kMaxChannels> voices;
  };

  Voice Sine(double freqHz, double levelDb, double phaseRad = 0.0);
  Voice SineRamp(double freqHz, double startDb, double endDb);
  Voice Noise(double levelDb);

  // A segment with the same voice on the first numChannels channels and silence on the others.
  Segment Uniform(double seconds, const Voice& voice, int numChannels);

  // Plays the segments one after the other. A sine's phase runs on from the start of the signal,
  // so a level step between two segments of the same frequency has no phase jump.
  class SignalGenerator
  {
  public:
    SignalGenerator(double sampleRate, std::vector<Segment> segments, uint64_t noiseSeed = 1);

    int64_t GetNumFrames() const { return mTotalFrames; }
    // Writes the next frame (six samples, silent channels 0.0); false once the signal has ended.
    bool Next(double* frame);

  private:
    double mSampleRate;
    std::vector<Segment> mSegments;
    std::vector<int64_t> mSegmentFrames;
    int64_t mTotalFrames = 0;
    int64_t mFrame = 0;
    size_t mSegment = 0;
    int64_t mFrameInSegment = 0;
    uint64_t mNoiseState;

    double NextNoise();
  };
}
