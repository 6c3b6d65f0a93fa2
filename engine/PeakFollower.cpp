/*
 * Sets the fall rate: at 48000 Hz, 24000 divisions by mFallFactor make ten.
 */
#include "PeakFollower.h"

#include <cmath>

void PeakFollower::Init(double sampleRate)
{
  mHold = 0.0;
  mFast = 0.0;
  mFallTime = 0.5;
  mFallFactor = std::pow(10.0, 1.0 / (mFallTime * sampleRate));
}

void PeakFollower::Reset()
{
  mHold = 0.0;
  mFast = 0.0;
}
