#include "RmsMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{
  // Frames of a duration, truncated toward zero and held within [0, RmsMeter::kMaxRingFrames]
  // (a rate or duration that is negative or not a number gives 0).
  int32_t FramesOf(double ms, double sampleRate)
  {
    const double frames = ms * 0.001 * sampleRate;
    if (!(frames >= 0.0))
      return 0;
    if (frames >= static_cast<double>(RmsMeter::kMaxRingFrames))
      return RmsMeter::kMaxRingFrames;
    return static_cast<int32_t>(frames);
  }

  // The channels [first, end) a configuration selects; an unknown value selects none.
  struct Selection
  {
    int first;
    int end;
  };

  Selection Select(ERmsChannelConfig channelConfig)
  {
    switch (channelConfig)
    {
      case kRmsStereo: return {0, 2};
      case kRmsLeft: return {0, 1};
      case kRmsRight: return {1, 2};
      case kRms4Channel: return {0, 4};
      case kRms6Channel: return {0, 6};
      default: return {0, 0};
    }
  }

  double RmsLevel(double meanSquare, double offsetDb)
  {
    return level::RoundTenth(level::AmplitudeToDb(std::sqrt(meanSquare))) + offsetDb;
  }
}

void RmsMeter::Init(double minMs, double maxMs, double overlap, double sampleRate)
{
  mSampleRate = sampleRate;
  const int32_t capacity = std::max<int32_t>(FramesOf(maxMs, sampleRate), 1);

  // The new ring replaces the old one only once it exists. Without memory the old ring stays, with
  // its capacity, and every window is cut to it; with no ring at all (mCapacity 0) ProcessSample
  // keeps only the peaks.
  if (double* ring = new (std::nothrow) double[static_cast<size_t>(capacity)])
  {
    delete[] mRing;
    mRing = ring;
    mCapacity = capacity;
  }
  else if (mRing == nullptr)
  {
    mCapacity = 0;
  }

  mMinWindowMs = minMs;
  mMaxWindowMs = maxMs;
  mWindowMs = minMs;
  mLength = std::clamp<int32_t>(FramesOf(minMs, sampleRate), 1, std::max<int32_t>(mCapacity, 1));
  mOverlap = overlap;
  mRmsOffsetDb = 0.0;

  for (TruePeakOversampler& o : mOversamplers)
    o.Init(sampleRate);
  for (PeakFollower& f : mFollowers)
    f.Init(sampleRate);
  ResetMeter();
}

void RmsMeter::SetWindowMs(double ms)
{
  if (ms != mWindowMs && mMinWindowMs <= ms && ms <= mMaxWindowMs)
  {
    mWindowMs = ms;
    mLength = std::clamp<int32_t>(FramesOf(ms, mSampleRate), 1, std::max<int32_t>(mCapacity, 1));
    ResetMeter();
  }
}

void RmsMeter::SetMeterMode(ERmsMeterMode mode)
{
  mRmsOffsetDb = mode == kRmsPlus3Db ? 3.0 : 0.0;
}

void RmsMeter::ResetMeter()
{
  // Only the window's mLength entries are read (mPos stays below mLength, and the entry leaving on
  // the frame the window fills is one of them); the rest of the ring is not read before the next
  // reset, because every change of mLength (Init, SetWindowMs) resets again. Clearing just the
  // window keeps this audio-thread call short for short windows.
  if (mRing != nullptr)
    std::fill(mRing, mRing + mLength, 0.0);
  mPos = 0;
  mFull = 0;
  mSinceLast = 0;
  mCount = 0;
  mSum = 0.0;
  mLeaving = 0.0;
  mMeanSquare = 0.0;
  mMaxMeanSquare = 0.0;
  mTotal = 0.0;
  mIntegratedMeanSquare = 0.0;
  mSamplePeak = 0.0;
  mSamplePeakMax = 0.0;
  for (TruePeakOversampler& o : mOversamplers)
    o.Reset();
  for (PeakFollower& f : mFollowers)
    f.Reset();
}

void RmsMeter::ProcessPeaks(double x0, double x1, double x2, double x3, double x4, double x5,
                            ERmsChannelConfig channelConfig)
{
  const double x[6] = {x0, x1, x2, x3, x4, x5};
  const Selection sel = Select(channelConfig);
  for (int k = sel.first; k < sel.end; ++k)
    mFollowers[k].Update(std::fabs(x[k]));
}

void RmsMeter::ProcessSample(double x0, double x1, double x2, double x3, double x4, double x5,
                             ERmsChannelConfig channelConfig)
{
  const double x[6] = {x0, x1, x2, x3, x4, x5};
  const Selection sel = Select(channelConfig);

  // The selected channels are contiguous, so their oversamplers run side by side as one batch.
  if (sel.end > sel.first)
    TruePeakOversampler::ProcessBatch(mOversamplers + sel.first, x + sel.first, sel.end - sel.first);

  // "Not smaller" takes the magnitude over, written as a select (a maximum instruction) rather than
  // a branch that noise would mispredict: peak > a is false exactly when !(a < peak) is true.
  double peak = 0.0;
  for (int k = sel.first; k < sel.end; ++k)
  {
    const double a = std::fabs(x[k]);
    peak = peak > a ? peak : a;
  }
  mSamplePeak = peak;
  if (mSamplePeakMax < mSamplePeak)
    mSamplePeakMax = mSamplePeak;

  double p = 0.0;
  for (int k = sel.first; k < sel.end; ++k)
    p += x[k] * x[k];

  if (mRing == nullptr)
    return;

  mSum += p;
  mLeaving = mRing[mPos];
  mRing[mPos] = p;
  mTotal += p;
  mCount += 1;
  // Saturates only with an overlap that never lets a window value come (never with 0.75).
  if (mSinceLast < INT32_MAX)
    mSinceLast += 1;
  mPos += 1;
  if (mPos >= mLength)
  {
    mPos = 0;
    mFull = 1;
  }

  if (mFull == 1)
  {
    // The sum is never recomputed from the ring; this clamp is its only drift correction.
    mSum -= mLeaving;
    if (mSum < 0.0)
      mSum = 0.0;
    if (mSinceLast > (1.0 - mOverlap) * mLength)
    {
      mMeanSquare = mSum / mLength;
      mSinceLast = 0;
      if (mMaxMeanSquare < mMeanSquare)
        mMaxMeanSquare = mMeanSquare;
    }
    mIntegratedMeanSquare = mTotal / static_cast<double>(mCount);
  }
}

double RmsMeter::GetML() const { return RmsLevel(mMeanSquare, mRmsOffsetDb); }

double RmsMeter::GetMLMax() const { return RmsLevel(mMaxMeanSquare, mRmsOffsetDb); }

double RmsMeter::GetIL() const { return RmsLevel(mIntegratedMeanSquare, mRmsOffsetDb); }

double RmsMeter::GetPeakMax() const
{
  return level::RoundTenth(level::AmplitudeToDb(mSamplePeakMax));
}

double RmsMeter::GetTPMax() const
{
  double held = 0.0;
  for (const TruePeakOversampler& o : mOversamplers)
    if (held < o.mHeldPeak)
      held = o.mHeldPeak;
  return level::RoundTenth(level::AmplitudeToDb(held));
}
