// Per-channel peak follower for the editor's channel meters.
#pragma once

#include "MeterTypes.h"

// Follows the magnitude of one channel: mHold is the largest input since Init or Reset (the
// channel's peak readout and clip light), mFast jumps to any larger input and otherwise falls by
// 20 dB every mFallTime seconds (the channel's LED meter). Inputs are magnitudes, never negative.
//
// Lifecycle: Init(sampleRate) before the first Update (it sets the fall factor and clears both
// values); Reset clears both values and keeps the factor; Update once per sample frame of a
// measured channel. Init and Reset run under the plug-in lock on the thread of a set-up or reset.
struct PeakFollower
{
  double mHold = 0.0;         // largest input since Init or Reset
  double mFast = 0.0;         // falling meter value
  double mFallTime = 0.5;     // seconds in which mFast falls by 20 dB
  double mFallFactor = 1.0;   // 10^(1 / (mFallTime * sampleRate)): per-frame divisor of mFast

  void Init(double sampleRate);
  void Reset();
  // audio thread: once per sample frame with the channel's magnitude; one division.
  void Update(double v)
  {
    if (!(mHold > v))
      mHold = v;
    // Both outcomes are computed and one is taken, so that noise (which rises above and falls
    // below the meter at random) costs no mispredicted branch; a NaN input takes the fall.
    const double fallen = mFast / mFallFactor;
    mFast = level::Choose(v > mFast, v, fallen);
  }
};
