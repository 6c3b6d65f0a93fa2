/*
 * Designs one second-order filter section for a sample rate and clears its history, ready for
 * Process in the header.
 */
#include "Biquad.h"

#include <cmath>

namespace
{
  constexpr double kPi = 3.141592653589793;
}

void Biquad::Init(double sampleRate, double f0, double Vb, double Vl, double Vh, double Q)
{
  mFs = sampleRate;
  mF0 = f0;
  mVb = Vb;
  mVl = Vl;
  mVh = Vh;
  mQ = Q;

  // π·f0 rounds to the stage's held product (kweighting::Stage::piF0) for both K-weighting stages.
  const double c = kPi * f0;
  mK = std::tan(c / sampleRate);
  mK2 = mK * mK;
  const double r = mK / Q;
  // The coefficients are divided by this sum here, once, so that Process needs no division per
  // sample.
  mA0 = (r + mK2) + 1.0;
  mB0 = ((Vl * mK2 + Vb * r) + Vh) / mA0;
  mB1 = 2.0 * (Vl * mK2 - Vh) / mA0;
  mB2 = ((Vl * mK2 - Vb * r) + Vh) / mA0;
  mA1 = 2.0 * (mK2 - 1.0) / mA0;
  mA2 = ((mK2 - r) + 1.0) / mA0;
  mA0n = 1.0;

  Reset();
}

void Biquad::Reset()
{
  mX1 = 0.0;
  mX2 = 0.0;
  mX0 = 0.0;
  mY1 = 0.0;
  mY2 = 0.0;
  mY0 = 0.0;
}
