// Plain, unoptimised transcription of the 4x true-peak interpolator, one ring slot per phase and a
// modulo per product, used to check the engine's faster route bit for bit.
#pragma once

#include <cmath>
#include <cstdint>

namespace reference
{
  // Each input fills four consecutive ring slots, and each phase then sums every fourth slot, so
  // an input enters a sum at most once.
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
      // The table is symmetric, so half of it is enough; entry 24 mirrors onto itself and gets 1.0
      // twice.
      for (int k = 0; k <= 24; ++k)
        mTable[k] = mTable[48 - k] = half[k];
      mGain = tableB ? 3.991122427 : 3.968955297;
    }

    // Clears signal state only; the table and gain chosen at construction stay.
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
        // Adding 49 keeps the index non-negative, as k reaches 48. On the second input after a
        // reset, phase 1 writes slot 5 and reads slot 4 (k = 1), then slot 0 (k = 5).
        for (int k = p; k <= 48; k += 4)
          s += mDelay[(mWritePos + 49 - k) % 49] * mTable[48 - k];
        mWritePos = (mWritePos + 1) % 49;
        // Written as a negated less-than, so a NaN sum is taken and the next phase's sum replaces
        // it.
        if (!(std::fabs(s) < mCurrentPeak))
          mCurrentPeak = std::fabs(s);
      }
      if (!(mCurrentPeak < mHeldPeak))
        mHeldPeak = mCurrentPeak;
    }
  };
}
