#include "TruePeakOversampler.h"

#include <algorithm>
#include <cmath>

namespace
{
  // Taps 0 to 24 of the two interpolation tables; tap 48 - k equals tap k. Every fourth tap is 0
  // except the centre tap 24, so phase 0 passes the input delayed by six samples.
  constexpr double kHalfTableA[25] = {
    0.0, -0.0113627589, -0.0191044694, -0.0159103563,
    0.0, 0.0215911641, 0.035270536, 0.0286867231,
    0.0, -0.0376174666, -0.0607635168, -0.0490561018,
    0.0, 0.0641652807, 0.1042508861, 0.0851524187,
    0.0, -0.1167752969, -0.1977195989, -0.1714597373,
    0.0, 0.2948842718, 0.631679674, 0.8985659968,
    1.0};
  constexpr double kHalfTableB[25] = {
    0.0, -0.0044868228, -0.0088145895, -0.008280566,
    0.0, 0.0134174357, 0.0234575469, 0.0202222846,
    0.0, -0.0291478206, -0.0489424837, -0.0408855541,
    0.0, 0.0566018044, 0.0941425797, 0.0784917518,
    0.0, -0.1112852516, -0.1909072646, -0.1673657032,
    0.0, 0.2923568365, 0.6292755496, 0.8977114802,
    1.0};
  // DC gains of the tables: the sums of their taps rounded to nine decimals.
  constexpr double kGainA = 3.968955297;
  constexpr double kGainB = 3.991122427;

  void FillSymmetric(double* table, const double* half)
  {
    for (int k = 0; k <= 24; ++k)
    {
      table[k] = half[k];
      table[48 - k] = half[k];
    }
  }

  // Rates that are whole multiples of 48000 Hz (after truncation) use table B, all others table A;
  // a multiple of 44100 Hz that is also one of 48000 Hz takes A. Rates that are not numbers or lie
  // beyond a 64-bit count take A.
  bool RateUsesTableB(double sampleRate)
  {
    if (!(sampleRate > -9.0e18 && sampleRate < 9.0e18))
      return false;
    const int64_t r = static_cast<int64_t>(sampleRate);
    if (r % 44100 == 0)
      return false;
    return r % 48000 == 0;
  }
}

TruePeakOversampler::TruePeakOversampler(const TruePeakOversampler& other)
{
  *this = other;
}

TruePeakOversampler& TruePeakOversampler::operator=(const TruePeakOversampler& other)
{
  if (this == &other)
    return *this;
  std::copy(other.mTableA, other.mTableA + kNumTaps, mTableA);
  std::copy(other.mTableB, other.mTableB + kNumTaps, mTableB);
  mTable = other.UsesTableB() ? mTableB : mTableA;
  mGainA = other.mGainA;
  mGainB = other.mGainB;
  mGain = other.mGain;
  mTaps = other.mTaps;
  std::copy(other.mDelay, other.mDelay + kNumTaps, mDelay);
  mWritePos = other.mWritePos;
  mCurrentPeak = other.mCurrentPeak;
  mHeldPeak = other.mHeldPeak;
  for (int j = 0; j < kSpan; ++j)
    std::copy(other.mPhaseTaps[j], other.mPhaseTaps[j] + kNumPhases, mPhaseTaps[j]);
  std::copy(other.mHistory, other.mHistory + 2 * kSpan, mHistory);
  mHistoryPos = other.mHistoryPos;
  return *this;
}

void TruePeakOversampler::Init(double sampleRate)
{
  FillSymmetric(mTableA, kHalfTableA);
  FillSymmetric(mTableB, kHalfTableB);
  mGainA = kGainA;
  mGainB = kGainB;
  mTaps = kNumTaps;
  if (RateUsesTableB(sampleRate))
  {
    mTable = mTableB;
    mGain = mGainB;
  }
  else
  {
    mTable = mTableA;
    mGain = mGainA;
  }
  FillPhaseTaps();
  Reset();
}

void TruePeakOversampler::FillPhaseTaps()
{
  for (int j = 0; j < kSpan; ++j)
    for (int p = 0; p < kNumPhases; ++p)
    {
      const int k = p + 4 * j;
      mPhaseTaps[j][p] = k < kNumTaps ? mTable[48 - k] : 0.0;
    }
}

void TruePeakOversampler::Reset()
{
  std::fill(mDelay, mDelay + kNumTaps, 0.0);
  mWritePos = 0;
  mCurrentPeak = 0.0;
  mHeldPeak = 0.0;
  std::fill(mHistory, mHistory + 2 * kSpan, 0.0);
  mHistoryPos = 0;
}

// The ring form writes the input into four consecutive slots and sums, at phase p, the slots
// k = p, p + 4, ... places back; each of those holds the input (k - p) / 4 samples ago. So phase p
// is the sum over j of (input j samples ago) * mTable[48 - p - 4j], j rising from 0: the same
// products in the same order, read here from a contiguous history without a modulo per product.
void TruePeakOversampler::Process(double x)
{
  const double scaled = x * 4.0 / mGain;

  int32_t w = mWritePos;
  for (int p = 0; p < kNumPhases; ++p)
  {
    mDelay[w] = scaled;
    w = (w + 1 == kNumTaps) ? 0 : w + 1;
  }
  mWritePos = w;

  mHistoryPos = (mHistoryPos == 0) ? kSpan - 1 : mHistoryPos - 1;
  mHistory[mHistoryPos] = scaled;
  mHistory[mHistoryPos + kSpan] = scaled;
  const double* h = mHistory + mHistoryPos;

  // The four phases run side by side (each still summed with j rising, so the element-wise
  // lanes give the same bits); only phase 0 has a thirteenth product.
  double s[kNumPhases] = {0.0, 0.0, 0.0, 0.0};
  for (int j = 0; j < kSpan - 1; ++j)
    for (int p = 0; p < kNumPhases; ++p)
      s[p] += h[j] * mPhaseTaps[j][p];
  s[0] += h[kSpan - 1] * mPhaseTaps[kSpan - 1][0];

  // "Not smaller" rather than "larger": a sum that is not a number is taken over.
  double peak = 0.0;
  for (int p = 0; p < kNumPhases; ++p)
    if (!(std::fabs(s[p]) < peak))
      peak = std::fabs(s[p]);
  mCurrentPeak = peak;
  if (!(mCurrentPeak < mHeldPeak))
    mHeldPeak = mCurrentPeak;
}
