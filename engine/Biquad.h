// One second-order section of the K-weighting (ITU-R BS.1770): a high shelf or a high-pass,
// designed from an analogue prototype by the bilinear transform prewarped at f0.
#pragma once

namespace kweighting
{
  // Analogue design of one stage: H(s) = (Vh·s² + Vb·s/Q + Vl) / (s² + s/Q + 1), s normalised to 2π·f0.
  struct Stage
  {
    double f0;      // design frequency, Hz
    double q;       // quality factor
    double vh;      // gain at high frequencies
    double vb;      // band term
    double vl;      // gain at 0 Hz
    double piF0;    // π·f0 as a double product, the argument scale of the prewarping tangent
  };

  // First stage: about +4 dB above roughly 1.7 kHz.
  constexpr Stage kShelf = { 1681.974450955532, 0.70717523695542, 1.58486470113086, 1.25872093023256, 1.0,
                             5284.078578647624 };
  // Second stage: about 38 Hz. Vh equals this stage's a0 at 48 kHz, so the feed-forward taps there are 1, -2, 1.
  constexpr Stage kHighPass = { 38.13547087611304, 0.50032703732504, 1.00499489871469, 0.0, 0.0,
                                119.80611514558424 };
}

// Direct Form I biquad of 22 doubles: six history values, then the design and its normalised
// coefficients. Holds no pointer; copying it copies the section.
// Lifecycle: Init designs it for a rate and clears the history; Reset clears the history only;
// Process runs one sample. Not to be run before the first Init.
class Biquad
{
public:
  // Stores the design values, computes the coefficients for sampleRate and clears the history.
  // Valid for rates above 2·f0 (the tangent's pole lies at fs = 2·f0).
  void Init(double sampleRate, double f0, double Vb, double Vl, double Vh, double Q);
  // Clears the six history values; the design stays.
  void Reset();
  // audio thread: one sample in, one out; no branch, no maths-library call.
  double Process(double x)
  {
    // a0n is 1.0 by construction and a division by 1.0 changes no bit, so it is left out.
    double y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
    mX2 = mX1;
    mX1 = x;
    mX0 = x;
    mY2 = mY1;
    mY1 = y;
    mY0 = y;
    mOut = y;
    return y;
  }

  // Signal history (cleared by Reset).
  double mX1 = 0.0;   // input one sample back
  double mX2 = 0.0;   // input two samples back
  double mX0 = 0.0;   // latest input
  double mY1 = 0.0;   // output one sample back
  double mY2 = 0.0;   // output two samples back
  double mY0 = 0.0;   // latest output
  // Design (set by Init).
  double mFs = 0.0;   // sample rate of the design, Hz
  double mF0 = 0.0;   // design frequency, Hz
  double mVb = 0.0;   // band term of the prototype
  double mVl = 0.0;   // prototype gain at 0 Hz
  double mVh = 0.0;   // prototype gain at high frequencies
  double mQ = 0.0;    // quality factor
  double mK = 0.0;    // tan(π·f0/fs), the prewarped frequency
  double mK2 = 0.0;   // K·K
  double mA0 = 0.0;   // 1 + K/Q + K², the normalising divisor
  double mA0n = 0.0;  // normalised a0, always 1.0
  double mA1 = 0.0;   // feedback coefficient of y1
  double mA2 = 0.0;   // feedback coefficient of y2
  double mB0 = 0.0;   // feed-forward coefficient of the input
  double mB1 = 0.0;   // feed-forward coefficient of x1
  double mB2 = 0.0;   // feed-forward coefficient of x2
  double mOut = 0.0;  // latest output, equal to y0
};
