#include "TruePeakOversampler.h"

#include <algorithm>
#include <cmath>

// The 256-bit kernel exists on x86 with GCC or Clang; a build with TOLVANE_ENGINE_BASELINE_ONLY
// defined leaves it out, so that the baseline kernel can be tested on a CPU that has AVX2.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(TOLVANE_ENGINE_BASELINE_ONLY)
#define TOLVANE_TRUE_PEAK_WIDE 1
#include <immintrin.h>
#else
#define TOLVANE_TRUE_PEAK_WIDE 0
#endif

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
  mWide = other.mWide;
  mTapsKind = other.mTapsKind;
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
  mTapsKind = UsesTableB() ? 2 : 1;
#if TOLVANE_TRUE_PEAK_WIDE
  mWide = __builtin_cpu_supports("avx2");
#else
  mWide = false;
#endif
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

// Writes the scaled input to the ring and the history; returns the history, newest first.
inline const double* TruePeakOversampler::Push(double x)
{
  const double scaled = x * 4.0 / mGain;

  // Four slots a sample, in a row unless they wrap: from positions 46 to 48, 3 samples in 49.
  int32_t w = mWritePos;
  if (w <= kNumTaps - kNumPhases)
  {
    mDelay[w] = scaled;
    mDelay[w + 1] = scaled;
    mDelay[w + 2] = scaled;
    mDelay[w + 3] = scaled;
    w = (w == kNumTaps - kNumPhases) ? 0 : w + kNumPhases;
  }
  else
  {
    for (int p = 0; p < kNumPhases; ++p)
    {
      mDelay[w] = scaled;
      w = (w + 1 == kNumTaps) ? 0 : w + 1;
    }
  }
  mWritePos = w;

  mHistoryPos = (mHistoryPos == 0) ? kSpan - 1 : mHistoryPos - 1;
  mHistory[mHistoryPos] = scaled;
  mHistory[mHistoryPos + kSpan] = scaled;
  return mHistory + mHistoryPos;
}

// Takes the largest magnitude of the four phase sums as the current peak and updates the held one.
inline void TruePeakOversampler::TakePeak(const double* sums)
{
  // "Not smaller" rather than "larger": a sum that is not a number is taken over.
  double peak = 0.0;
#pragma GCC unroll 4
  for (int p = 0; p < kNumPhases; ++p)
    if (!(std::fabs(sums[p]) < peak))
      peak = std::fabs(sums[p]);
  mCurrentPeak = peak;
  if (!(mCurrentPeak < mHeldPeak))
    mHeldPeak = mCurrentPeak;
}

// The ring form writes the input into four consecutive slots and sums, at phase p, the slots
// k = p, p + 4, ... places back; each of those holds the input (k - p) / 4 samples ago. So phase p
// is the sum over j of (input j samples ago) * mTable[48 - p - 4j], j rising from 0: the same
// products in the same order, read here from a contiguous history without a modulo per product.
// Each channel's twelve adds form one chain of dependent operations; interleaving the chains of
// several channels lets them run side by side. All N channels hold the taps of o[0].
template <int N> void TruePeakOversampler::BatchBaseline(TruePeakOversampler* o, const double* x)
{
  const double* h[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
    h[k] = o[k].Push(x[k]);

  // The four phases run side by side (each still summed with j rising, so the element-wise
  // lanes give the same bits); only phase 0 has a thirteenth product.
  const double (*taps)[kNumPhases] = o[0].mPhaseTaps;
  double s[N][kNumPhases] = {};
  for (int j = 0; j < kSpan - 1; ++j)
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
      for (int p = 0; p < kNumPhases; ++p)
        s[k][p] += h[k][j] * taps[j][p];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
  {
    s[k][0] += h[k][kSpan - 1] * taps[kSpan - 1][0];
    o[k].TakePeak(s[k]);
  }
}

#if TOLVANE_TRUE_PEAK_WIDE
// The baseline batch with the four phases of a channel as the four lanes of one register: the
// same products and sums per lane, in the same order.
template <int N>
__attribute__((target("avx2"))) void TruePeakOversampler::BatchWide(TruePeakOversampler* o, const double* x)
{
  const double* h[N];
  __m256d acc[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
  {
    h[k] = o[k].Push(x[k]);
    acc[k] = _mm256_setzero_pd();
  }
  const double (*taps)[kNumPhases] = o[0].mPhaseTaps;
  for (int j = 0; j < kSpan - 1; ++j)
  {
    const __m256d row = _mm256_load_pd(taps[j]);
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
      acc[k] = _mm256_add_pd(acc[k], _mm256_mul_pd(_mm256_broadcast_sd(h[k] + j), row));
  }
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
  {
    // The lanes straight from the register: a store and four loads cost more than the sums.
    const __m128d low = _mm256_castpd256_pd128(acc[k]);
    const __m128d high = _mm256_extractf128_pd(acc[k], 1);
    double s[kNumPhases] = { _mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)),
                             _mm_cvtsd_f64(high), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high)) };
    s[0] += h[k][kSpan - 1] * taps[kSpan - 1][0];
    o[k].TakePeak(s);
  }
}
#else
template <int N> void TruePeakOversampler::BatchWide(TruePeakOversampler* o, const double* x)
{
  BatchBaseline<N>(o, x);
}
#endif

void TruePeakOversampler::Process(double x)
{
  if (mWide)
    BatchWide<1>(this, &x);
  else
    BatchBaseline<1>(this, &x);
}

void TruePeakOversampler::ProcessBatch(TruePeakOversampler* o, const double* x, int n)
{
  // Channels with different taps (one not yet set up, or set up for another rate) go one by one.
  for (int k = 1; k < n; ++k)
    if (o[k].mTapsKind != o[0].mTapsKind)
    {
      for (int c = 0; c < n; ++c)
        o[c].Process(x[c]);
      return;
    }
  const bool wide = o[0].mWide;
  constexpr int kMaxBatch = 6;
  for (; n > kMaxBatch; n -= kMaxBatch, o += kMaxBatch, x += kMaxBatch)
    wide ? BatchWide<6>(o, x) : BatchBaseline<6>(o, x);
  switch (n)
  {
    case 1: wide ? BatchWide<1>(o, x) : BatchBaseline<1>(o, x); break;
    case 2: wide ? BatchWide<2>(o, x) : BatchBaseline<2>(o, x); break;
    case 3: wide ? BatchWide<3>(o, x) : BatchBaseline<3>(o, x); break;
    case 4: wide ? BatchWide<4>(o, x) : BatchBaseline<4>(o, x); break;
    case 5: wide ? BatchWide<5>(o, x) : BatchBaseline<5>(o, x); break;
    case 6: wide ? BatchWide<6>(o, x) : BatchBaseline<6>(o, x); break;
    default: break;
  }
}
