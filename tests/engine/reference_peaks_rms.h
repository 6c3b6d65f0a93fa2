// Plain, unoptimised transcriptions of the 4x true-peak interpolator (one ring slot per phase and a
// modulo per product), the peak follower and the RMS meter, used to check the engine's faster
// routes bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference
{
  // Turns frames of six channels into a windowed mean square, a mean since the last reset, sample
  // peaks, interpolated peaks and decaying peaks. PlainRms owns one oversampler and one follower
  // per channel: ProcessPeaks drives the followers and ProcessSample everything else, so a full
  // frame takes both calls. Init must come first, as it sizes the ring and picks the tap table.
  // The getters convert the stored values to rounded decibels on demand and change nothing.
  struct PlainOversampler
  {
    double mTable[49] = {};
    double mGain = 0.0;
    double mDelay[49] = {};
    int32_t mWritePos = 0;
    double mCurrentPeak = 0.0;
    double mHeldPeak = 0.0;

    explicit PlainOversampler(bool tableB)
    {
      static const double kA[25] = {
        0.0, -0.0113627589, -0.0191044694, -0.0159103563, 0.0, 0.0215911641, 0.035270536,
        0.0286867231, 0.0, -0.0376174666, -0.0607635168, -0.0490561018, 0.0, 0.0641652807,
        0.1042508861, 0.0851524187, 0.0, -0.1167752969, -0.1977195989, -0.1714597373, 0.0,
        0.2948842718, 0.631679674, 0.8985659968, 1.0};
      static const double kB[25] = {
        0.0, -0.0044868228, -0.0088145895, -0.008280566, 0.0, 0.0134174357, 0.0234575469,
        0.0202222846, 0.0, -0.0291478206, -0.0489424837, -0.0408855541, 0.0, 0.0566018044,
        0.0941425797, 0.0784917518, 0.0, -0.1112852516, -0.1909072646, -0.1673657032, 0.0,
        0.2923568365, 0.6292755496, 0.8977114802, 1.0};
      const double* half = tableB ? kB : kA;
      for (int k = 0; k <= 24; ++k)
        mTable[k] = mTable[48 - k] = half[k];
      mGain = tableB ? 3.991122427 : 3.968955297;
    }

    void Reset()
    {
      for (double& d : mDelay)
        d = 0.0;
      mWritePos = 0;
      mCurrentPeak = 0.0;
      mHeldPeak = 0.0;
    }

    void Process(double x)
    {
      const double scaled = x * 4.0 / mGain;
      mCurrentPeak = 0.0;
      for (int p = 0; p < 4; ++p)
      {
        mDelay[mWritePos] = scaled;
        double s = 0.0;
        // k counts slots back from the one just written, so k = p + 4j lands on the phase 0 copy
        // of the sample j frames ago. In phase 0 the taps are zero except the centre (k = 24),
        // which gives the scaled sample of 6 frames back. Adding 49 keeps the index from going
        // negative.
        for (int k = p; k <= 48; k += 4)
          s += mDelay[(mWritePos + 49 - k) % 49] * mTable[48 - k];
        mWritePos = (mWritePos + 1) % 49;
        // The negated test lets a NaN in, and the next phase then replaces it; std::max would
        // behave differently.
        if (!(std::fabs(s) < mCurrentPeak))
          mCurrentPeak = std::fabs(s);
      }
      if (!(mCurrentPeak < mHeldPeak))
        mHeldPeak = mCurrentPeak;
    }
  };

  // The table rule: multiples of 44100 Hz take table A, other multiples of 48000 Hz table B, every
  // other rate table A.
  inline bool UsesTableB(double rate)
  {
    // 96000 takes table B; 8000 is no multiple of either rate and takes A.
    const int64_t r = static_cast<int64_t>(rate);
    return r % 44100 != 0 && r % 48000 == 0;
  }

  struct PlainFollower
  {
    double mHold = 0.0;
    double mFast = 0.0;
    double mFallFactor = 1.0;

    void Init(double rate)
    {
      mHold = 0.0;
      mFast = 0.0;
      // Dividing by this once per update lowers mFast tenfold in half a second: 24000 updates at
      // 48000 Hz.
      mFallFactor = std::pow(10.0, 1.0 / (0.5 * rate));
    }

    void Reset()
    {
      mHold = 0.0;
      mFast = 0.0;
    }

    void Update(double v)
    {
      // A NaN is stored here but gives way to the next value, while mFast just decays past it.
      if (!(mHold > v))
        mHold = v;
      if (v > mFast)
        mFast = v;
      else
        mFast = mFast / mFallFactor;
    }
  };

  // The RMS meter as written: the whole ring cleared on every reset, the running sum with its clamp
  // at 0.0, the hop test in doubles. The frame count is 64-bit, as the engine keeps it.
  struct PlainRms
  {
    double sampleRate = 0.0;
    std::vector<double> ring;
    int32_t capacity = 0;
    int32_t pos = 0, full = 0, sinceLast = 0;
    double sum = 0.0, leaving = 0.0, meanSquare = 0.0, maxMeanSquare = 0.0, total = 0.0;
    int64_t count = 0;
    double integratedMeanSquare = 0.0, samplePeak = 0.0, samplePeakMax = 0.0;
    double minWindowMs = 0.0, maxWindowMs = 0.0, windowMs = 0.0;
    int32_t length = 0;
    double overlap = 0.0, offsetDb = 0.0;
    std::vector<PlainOversampler> oversamplers;
    PlainFollower followers[6];
    // Reset leaves this alone, so it counts over the whole run.
    int64_t clamps = 0;  // how often the running sum was clamped, for the tests

    void Init(double minMs, double maxMs, double ov, double rate)
    {
      sampleRate = rate;
      capacity = static_cast<int32_t>(maxMs * 0.001 * rate);
      ring.assign(static_cast<size_t>(capacity), 0.0);
      minWindowMs = minMs;
      maxWindowMs = maxMs;
      windowMs = minMs;
      // At 48000 Hz with limits of 10 and 3000 ms, length is 480 in a ring of 144000, so later
      // window changes need no reallocation.
      length = static_cast<int32_t>(minMs * 0.001 * rate);
      overlap = ov;
      offsetDb = 0.0;
      oversamplers.assign(6, PlainOversampler(UsesTableB(rate)));
      for (PlainFollower& f : followers)
        f.Init(rate);
      Reset();
    }

    void SetWindowMs(double ms)
    {
      if (ms != windowMs && minWindowMs <= ms && ms <= maxWindowMs)
      {
        windowMs = ms;
        length = static_cast<int32_t>(ms * 0.001 * sampleRate);
        // Without this, pos could already lie beyond a shorter length and never equal it.
        Reset();
      }
    }

    void SetMeterMode(int mode) { offsetDb = mode == 1 ? 3.0 : 0.0; }

    void Reset()
    {
      // The frame that fills the window already subtracts the old entry of its last slot, which
      // must therefore be 0.
      for (double& r : ring)
        r = 0.0;
      pos = full = sinceLast = 0;
      count = 0;
      sum = leaving = meanSquare = maxMeanSquare = total = integratedMeanSquare = 0.0;
      samplePeak = samplePeakMax = 0.0;
      for (PlainOversampler& o : oversamplers)
        o.Reset();
      for (PlainFollower& f : followers)
        f.Reset();
    }

    static bool Selected(int config, int k)
    {
      switch (config)
      {
        case 0: return k <= 1;
        case 1: return k == 0;
        case 2: return k == 1;
        case 3: return k <= 3;
        case 4: return true;
        // With no channel selected the frame still counts, with power 0.
        default: return false;
      }
    }

    void ProcessPeaks(const double* x, int config)
    {
      for (int k = 0; k < 6; ++k)
        if (Selected(config, k))
          followers[k].Update(std::fabs(x[k]));
    }

    void ProcessSample(const double* x, int config)
    {
      for (int k = 0; k < 6; ++k)
        if (Selected(config, k))
          oversamplers[k].Process(x[k]);
      samplePeak = 0.0;
      for (int k = 0; k < 6; ++k)
        if (Selected(config, k) && !(std::fabs(x[k]) < samplePeak))
          samplePeak = std::fabs(x[k]);
      // The old maximum comes first because std::max returns its first argument when the second is
      // NaN.
      samplePeakMax = std::max(samplePeakMax, samplePeak);
      double p = 0.0;
      for (int k = 0; k < 6; ++k)
        if (Selected(config, k))
          p += x[k] * x[k];
      sum += p;
      leaving = ring[static_cast<size_t>(pos)];
      ring[static_cast<size_t>(pos)] = p;
      total += p;
      count += 1;
      sinceLast += 1;
      pos += 1;
      if (pos == length)
      {
        pos = 0;
        full = 1;
      }
      if (full == 1)
      {
        sum -= leaving;
        // Rounding left by large powers can push the sum below zero, and the getters take a square
        // root of the mean.
        if (sum < 0.0)
        {
          sum = 0.0;
          ++clamps;
        }
        // sinceLast has run since the reset, so the first full window passes at once; with 480
        // frames and overlap 0.75, the next value needs 121 more.
        if (sinceLast > (1.0 - overlap) * length)
        {
          meanSquare = sum / length;
          sinceLast = 0;
          maxMeanSquare = std::max(maxMeanSquare, meanSquare);
        }
        // total never loses old powers, so this mean includes the frames from before the window
        // filled.
        integratedMeanSquare = total / static_cast<double>(count);
      }
    }

    // A NaN fails the comparison and reads -144.
    static double Level(double a) { return std::fabs(a) > 6.309e-08 ? 8.685889638065037 * std::log(std::fabs(a)) : -144.0; }
    static double Round(double d) { return std::floor(10.0 * d + 0.5) / 10.0; }

    // The offset is added after rounding, so silence reads -141 in mode 1.
    double GetML() const { return Round(Level(std::sqrt(meanSquare))) + offsetDb; }
    double GetMLMax() const { return Round(Level(std::sqrt(maxMeanSquare))) + offsetDb; }
    double GetIL() const { return Round(Level(std::sqrt(integratedMeanSquare))) + offsetDb; }
    double GetPeakMax() const { return Round(Level(samplePeakMax)); }
    double GetTPMax() const
    {
      double held = 0.0;
      // Channels no longer selected still contribute the peak they held.
      for (const PlainOversampler& o : oversamplers)
        held = std::max(held, o.mHeldPeak);
      return Round(Level(held));
    }
  };
}
