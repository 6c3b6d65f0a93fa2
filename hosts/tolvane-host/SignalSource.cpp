/*
 * Computes a sine, uniform noise or silence on demand, behind the same interface as a sound file.
 * Read advances one frame position and writes zeros to channels whose mask bit is clear.
 */
#include "SignalSource.h"

#include <cmath>

namespace tolvane_host {

namespace {

class Generator : public SignalSource {
 public:
  // A level of -20 dBFS becomes an amplitude of 0.1. Seed 0 is replaced because xorshift would
  // stay at 0 for ever.
  explicit Generator(const GeneratorSettings& s)
      : mS(s),
        mTotal(static_cast<int64_t>(std::llround(s.seconds * s.sampleRate))),
        mAmplitude(std::pow(10.0, s.levelDbfs / 20.0)),
        mState(s.seed ? s.seed : 1) {}
  int Channels() const override { return mS.channels; }
  double SampleRate() const override { return mS.sampleRate; }
  int64_t TotalFrames() const override { return mTotal; }
  // The phase comes from the absolute frame position, so the block size does not change the sine.
  int Read(double* out, int frames) override {
    const int64_t left = mTotal - mPos;
    const int n = static_cast<int>(left < frames ? left : frames);
    const double twoPi = 6.283185307179586;
    for (int f = 0; f < n; ++f, ++mPos) {
      double v = 0.0;
      if (mS.kind == GeneratorSettings::kSine) {
        v = mAmplitude * std::sin(twoPi * mS.frequencyHz * static_cast<double>(mPos) / mS.sampleRate);
      }
      for (int c = 0; c < mS.channels; ++c) {
        double x = v;
        // Drawn for inactive channels too, so changing the mask leaves the noise in the other
        // channels the same.
        if (mS.kind == GeneratorSettings::kNoise) x = mAmplitude * NextUniform();
        // The mask has 64 bits; higher channels are silent.
        const bool active = c < 64 && ((mS.activeMask >> c) & 1u);
        out[f * mS.channels + c] = active ? x : 0.0;
      }
    }
    return n;
  }
  SourceDescription Describe() const override {
    SourceDescription d;
    d.generated = true;
    return d;
  }

 private:
  // xorshift32 mapped to [-1, 1).
  double NextUniform() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return static_cast<double>(mState) / 2147483648.0 - 1.0;
  }

  GeneratorSettings mS;
  int64_t mTotal;
  int64_t mPos = 0;
  double mAmplitude;
  uint32_t mState;
};

}  // namespace

std::unique_ptr<SignalSource> MakeGenerator(const GeneratorSettings& settings) {
  return std::make_unique<Generator>(settings);
}

}  // namespace tolvane_host
