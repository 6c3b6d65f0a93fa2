/*
 * Turns a list of segments into sample frames on demand. Free functions build the voices and
 * segments, the constructor fixes each segment's length in frames, and Next walks them with two
 * counters: one restarts with each segment and drives the level ramp, the other runs through and
 * drives the sine phase. Noise voices share one generator state in channel order, so adding a
 * noise channel changes the samples of the others. Playing a signal again takes a new generator.
 */
#include "TestSignal.h"

#include <cmath>
#include <utility>

namespace refsignal
{
  namespace
  {
    constexpr double kTwoPi = 6.283185307179586;

    // The formula alone would give 1e-50 for kOff, not the exact 0.0 a silent channel needs.
    double DbToAmplitude(double db) { return db <= kOff ? 0.0 : std::pow(10.0, db / 20.0); }
  }

  Voice Sine(double freqHz, double levelDb, double phaseRad)
  {
    return Voice{EWave::kSine, freqHz, levelDb, levelDb, phaseRad};
  }

  Voice SineRamp(double freqHz, double startDb, double endDb)
  {
    return Voice{EWave::kSine, freqHz, startDb, endDb, 0.0};
  }

  Voice Noise(double levelDb) { return Voice{EWave::kNoise, 0.0, levelDb, levelDb, 0.0}; }

  Segment Uniform(double seconds, const Voice& voice, int numChannels)
  {
    Segment s;
    s.seconds = seconds;
    for (int c = 0; c < numChannels && c < kMaxChannels; ++c)
      s.voices[c] = voice;
    return s;
  }

  // The seed's lowest bit is forced on because xorshift never leaves state 0; seeds 2 and 3
  // therefore give the same noise.
  SignalGenerator::SignalGenerator(double sampleRate, std::vector<Segment> segments, uint64_t noiseSeed)
    : mSampleRate(sampleRate), mSegments(std::move(segments)), mNoiseState(noiseSeed | 1u)
  {
    for (const Segment& s : mSegments)
    {
      const int64_t frames = static_cast<int64_t>(std::llround(s.seconds * sampleRate));
      mSegmentFrames.push_back(frames);
      mTotalFrames += frames;
    }
  }

  // 64-bit xorshift* generator mapped to [-1, 1): the same sequence on every machine.
  double SignalGenerator::NextNoise()
  {
    mNoiseState ^= mNoiseState >> 12;
    mNoiseState ^= mNoiseState << 25;
    mNoiseState ^= mNoiseState >> 27;
    const uint64_t r = mNoiseState * 2685821657736338717ull;
    return static_cast<double>(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

  bool SignalGenerator::Next(double* frame)
  {
    // A loop, so that segments of zero frames are skipped.
    while (mSegment < mSegments.size() && mFrameInSegment >= mSegmentFrames[mSegment])
    {
      ++mSegment;
      mFrameInSegment = 0;
    }
    if (mSegment >= mSegments.size())
      return false;

    const Segment& seg = mSegments[mSegment];
    // Dividing by the frame count less one puts endDb exactly on the last frame.
    const double where = mSegmentFrames[mSegment] > 1
      ? static_cast<double>(mFrameInSegment) / static_cast<double>(mSegmentFrames[mSegment] - 1) : 0.0;
    const double t = static_cast<double>(mFrame) / mSampleRate;
    for (int c = 0; c < kMaxChannels; ++c)
    {
      const Voice& v = seg.voices[c];
      const double db = v.startDb == v.endDb ? v.startDb : v.startDb + (v.endDb - v.startDb) * where;
      const double a = DbToAmplitude(db);
      if (v.wave == EWave::kNoise)
        frame[c] = a * NextNoise();
      else
        frame[c] = a == 0.0 ? 0.0 : a * std::sin(kTwoPi * v.freqHz * t + v.phaseRad);
    }
    ++mFrame;
    ++mFrameInSegment;
    return true;
  }
}
