/*
 * Runs six channels through K-weighting, loudness windows and true-peak detection. Init designs
 * the Biquad sections and copies their coefficients into lane arrays, on which the filtering
 * really runs, two channels at a time where SSE2 is available. ProcessSample feeds the filtered
 * frame to the momentary and short-term windows and passes their completed values to the
 * integrated loudness and the loudness range. ProcessPeaks is a separate path on the unfiltered
 * input, so a caller who wants both results calls both for each frame. ResetMeter clears the
 * signal state and keeps the design.
 */
#include "EbuMeter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
  // Channels 0 and 1 are always measured; 2 and 3 from "4.0 Surround", 4 from "4.1", 5 in "5.1".
  int MeasuredChannels(EEbuChannelConfig channelConfig)
  {
    // The tests run from the largest layout down and rely on the enumerators being ordered by
    // channel count.
    if (channelConfig >= kEbu51Surround)
      return 6;
    if (channelConfig >= kEbu41Surround)
      return 5;
    if (channelConfig >= kEbu40Surround)
      return 4;
    return 2;
  }

  template <class Lanes> void CopyDesign(const Biquad* sections, Lanes& lanes, int n)
  {
    for (int k = 0; k < n; ++k)
    {
      lanes.b0[k] = sections[k].mB0;
      lanes.b1[k] = sections[k].mB1;
      lanes.b2[k] = sections[k].mB2;
      lanes.a1[k] = sections[k].mA1;
      lanes.a2[k] = sections[k].mA2;
    }
  }

  template <class Lanes> void ClearHistory(Lanes& lanes, int n)
  {
    for (int k = 0; k < n; ++k)
    {
      lanes.x1[k] = 0.0;
      lanes.x2[k] = 0.0;
      lanes.y1[k] = 0.0;
      lanes.y2[k] = 0.0;
    }
  }

  // The history of lane k as Biquad::Process leaves it: mX0 is the latest input, mY0 and mOut the
  // latest output.
  template <class Lanes> void CopyHistory(const Lanes& lanes, Biquad* sections, int n)
  {
    for (int k = 0; k < n; ++k)
    {
      sections[k].mX1 = lanes.x1[k];
      sections[k].mX2 = lanes.x2[k];
      sections[k].mX0 = lanes.x1[k];
      sections[k].mY1 = lanes.y1[k];
      sections[k].mY2 = lanes.y2[k];
      sections[k].mY0 = lanes.y1[k];
      sections[k].mOut = lanes.y1[k];
    }
  }

#if defined(__SSE2__)
  // Biquad::Process on two lanes at once: the same products, summed in the same order.
  template <class Lanes> inline __m128d StepSse2(Lanes& s, int g, __m128d x)
  {
    // All four history values are loaded before any store, because the stores below shift them.
    // The aligned loads need 16-byte aligned arrays and an even g.
    const __m128d x1 = _mm_load_pd(s.x1 + g);
    const __m128d x2 = _mm_load_pd(s.x2 + g);
    const __m128d y1 = _mm_load_pd(s.y1 + g);
    const __m128d y2 = _mm_load_pd(s.y2 + g);
    __m128d y = _mm_mul_pd(_mm_load_pd(s.b0 + g), x);
    y = _mm_add_pd(y, _mm_mul_pd(_mm_load_pd(s.b1 + g), x1));
    y = _mm_add_pd(y, _mm_mul_pd(_mm_load_pd(s.b2 + g), x2));
    y = _mm_sub_pd(y, _mm_mul_pd(_mm_load_pd(s.a1 + g), y1));
    y = _mm_sub_pd(y, _mm_mul_pd(_mm_load_pd(s.a2 + g), y2));
    _mm_store_pd(s.x2 + g, x1);
    _mm_store_pd(s.x1 + g, x);
    _mm_store_pd(s.y2 + g, y1);
    _mm_store_pd(s.y1 + g, y);
    return y;
  }
#else
  template <class Lanes> inline double StepScalar(Lanes& s, int k, double x)
  {
    const double y = s.b0[k] * x + s.b1[k] * s.x1[k] + s.b2[k] * s.x2[k] - s.a1[k] * s.y1[k] - s.a2[k] * s.y2[k];
    s.x2[k] = s.x1[k];
    s.x1[k] = x;
    s.y2[k] = s.y1[k];
    s.y1[k] = y;
    return y;
  }
#endif
}

void EbuMeter::Init(double sampleRate)
{
  using kweighting::kHighPass;
  using kweighting::kShelf;
  for (Biquad& b : mShelf)
    b.Init(sampleRate, kShelf.f0, kShelf.vb, kShelf.vl, kShelf.vh, kShelf.q);
  for (Biquad& b : mHighPass)
    b.Init(sampleRate, kHighPass.f0, kHighPass.vb, kHighPass.vl, kHighPass.vh, kHighPass.q);
  // The copies must follow the Biquad designs above; a section redesigned later would not affect
  // the lanes until copied again.
  CopyDesign(mShelf, mShelfLanes, kNumChannels);
  CopyDesign(mHighPass, mHighPassLanes, kNumChannels);
  for (TruePeakOversampler& o : mOversamplers)
    o.Init(sampleRate);
  mMomentary.Init(kMomentaryMs, kMomentaryOverlap, sampleRate);
  mShortTerm.Init(kShortTermMs, kShortTermOverlap, sampleRate);
  mIntegrated.Init(kBlockCapacity);
  mLoudnessRange.Init(kValueCapacity);
  for (PeakFollower& f : mFollowers)
    f.Init(sampleRate);
  ResetMeter();
}

void EbuMeter::ResetMeter()
{
  for (TruePeakOversampler& o : mOversamplers)
    o.Reset();
  for (Biquad& b : mShelf)
    b.Reset();
  for (Biquad& b : mHighPass)
    b.Reset();
  // The lanes hold the running filter history, so resetting the sections alone would let old
  // signal leak into the next measurement.
  ClearHistory(mShelfLanes, kNumChannels);
  ClearHistory(mHighPassLanes, kNumChannels);
  for (PeakFollower& f : mFollowers)
    f.Reset();
  mMomentary.Reset();
  mShortTerm.Reset();
  mIntegrated.Reset();
  mLoudnessRange.Reset();
}

void EbuMeter::ProcessPeaks(double x0, double x1, double x2, double x3, double x4, double x5,
                            EEbuChannelConfig channelConfig)
{
  const double x[kNumChannels] = { x0, x1, x2, x3, x4, x5 };
  const int measured = MeasuredChannels(channelConfig);
  // The batch comes first because the followers read the mCurrentPeak of each measured channel.
  TruePeakOversampler::ProcessBatch(mOversamplers, x, measured);
  for (int k = 0; k < measured; ++k)
    mFollowers[k].Update(mOversamplers[k].mCurrentPeak);
}

void EbuMeter::ProcessSample(double x0, double x1, double x2, double x3, double x4, double x5,
                             EEbuChannelConfig channelConfig, int measure)
{
  alignas(16) double x[kNumChannels] = { x0, x1, x2, x3, x4, x5 };
  const int measured = MeasuredChannels(channelConfig);
  // Unmeasured inputs are silenced before filtering, so whatever the caller passes there cannot
  // enter the filter history.
  for (int k = measured; k < kNumChannels; ++k)
    x[k] = 0.0;

  // All twelve sections run, those of unmeasured channels on zeros.
  alignas(16) double y[kNumChannels];
  FilterLanes(x, y);

  mMomentary.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], channelConfig);
  mShortTerm.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], channelConfig);

  // A window's value is taken in the same call in which AddSample marks it ready. With measure 0
  // the windows still advance and complete, but nothing reaches the two stores.
  if (mMomentary.mReady != 0 && measure != 0)
    mIntegrated.AddBlock(mMomentary.mMeanSquare);
  if (mShortTerm.mReady != 0 && measure != 0)
    mLoudnessRange.AddValue(mShortTerm.mMeanSquare);
}

double EbuMeter::GetTPMax() const
{
  // The scan covers all six channels whatever the configuration, and takes the largest held
  // amplitude before converting to decibels once.
  double m = 0.0;
  for (const TruePeakOversampler& o : mOversamplers)
  {
    if (o.mHeldPeak > m)
      m = o.mHeldPeak;
  }
  return level::AmplitudeToDb(m);
}

void EbuMeter::FilterLanes(const double* x, double* y)
{
#if defined(__SSE2__)
  // The inner call is the shelf, whose output feeds the high-pass. The step of 2 handles channels
  // 0-1, 2-3 and 4-5.
  for (int g = 0; g < kNumChannels; g += 2)
    _mm_store_pd(y + g, StepSse2(mHighPassLanes, g, StepSse2(mShelfLanes, g, _mm_load_pd(x + g))));
#else
  for (int k = 0; k < kNumChannels; ++k)
    y[k] = StepScalar(mHighPassLanes, k, StepScalar(mShelfLanes, k, x[k]));
#endif
}

// Filtering updates only the lanes, so the sections' history is out of date until this is called.
// It copies one way and leaves the lanes unchanged.
void EbuMeter::CopyFilterHistoryToSections()
{
  CopyHistory(mShelfLanes, mShelf, kNumChannels);
  CopyHistory(mHighPassLanes, mHighPass, kNumChannels);
}
