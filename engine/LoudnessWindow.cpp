#include "LoudnessWindow.h"

#include <cstddef>
#include <new>

#include "MeterTypes.h"

namespace
{
  // Power weight of the LFE-or-surround channels 3, 4 and 5 in each configuration; channels 0 to 2
  // always weigh 1.0. The surround weight is the constant 1.41 itself (+1.49 dB), not √2.
  struct ChannelWeights
  {
    double w3, w4, w5;
  };

  ChannelWeights WeightsFor(int channelConfig)
  {
    switch (channelConfig)
    {
      case kEbu41Surround: return { 1.41, 1.41, 0.0 };
      case kEbu51Surround: return { 0.0, 1.41, 1.41 };
      default: return { 1.0, 1.0, 1.0 };
    }
  }
}

LoudnessWindow::~LoudnessWindow()
{
  delete[] mRing;
}

void LoudnessWindow::Init(double lengthMs, double overlap, double sampleRate)
{
  const double frames = lengthMs * 0.001 * sampleRate;
  // A window needs at least one frame; the bounds also keep the conversion defined for odd rates.
  int length;
  if (!(frames >= 1.0))
    length = 1;
  else if (frames >= static_cast<double>(kMaxLength))
    length = kMaxLength;
  else
    length = static_cast<int>(frames);

  // The old ring goes only once the new one exists: a failed allocation leaves the window of the
  // previous set-up, whole and usable, instead of a length without a ring.
  if (double* ring = new (std::nothrow) double[static_cast<std::size_t>(length)])
  {
    delete[] mRing;
    mRing = ring;
    mLength = length;
  }

  // A negative or NaN overlap would make the hop threshold exceed the window (or never be passed),
  // and mSinceLast would count without bound; 0.0 (no overlap) keeps the hop at most N + 1 frames.
  mOverlap = overlap >= 0.0 ? overlap : 0.0;
  Reset();
}

void LoudnessWindow::Reset()
{
  for (int i = 0; i < mLength; ++i)
    mRing[i] = 0.0;
  mSum = 0.0;
  mLeaving = 0.0;
  mMeanSquare = 0.0;
  mMaxMeanSquare = 0.0;
  mPos = 0;
  mFull = 0;
  mReady = 0;
  mSinceLast = 0;
}

int LoudnessWindow::AddSample(double y0, double y1, double y2, double y3, double y4, double y5, int channelConfig)
{
  mReady = 0;
  if (mRing == nullptr)
    return 0;  // no Init has allocated a ring yet: nothing to measure into

  const ChannelWeights w = WeightsFor(channelConfig);
  const double p = y0 * y0 + y1 * y1 + y2 * y2 + w.w3 * (y3 * y3) + w.w4 * (y4 * y4) + w.w5 * (y5 * y5);

  mSum += p;
  mLeaving = mRing[mPos];
  mRing[mPos] = p;
  ++mSinceLast;
  ++mPos;

  if (mPos == mLength)
  {
    mPos = 0;
    if (mFull == 0)
    {
      mMaxMeanSquare = mSum / mLength;
      mFull = 1;
    }
  }

  if (mFull == 1)
  {
    mSum -= mLeaving;
    // Rounding drift is only ever corrected by this clamp; the sum is never recomputed from the ring.
    if (mSum < 0.0)
      mSum = 0.0;
    if (mSinceLast > (1.0 - mOverlap) * mLength)
    {
      mMeanSquare = mSum / mLength;
      mSinceLast = 0;
      if (mMeanSquare > mMaxMeanSquare)
        mMaxMeanSquare = mMeanSquare;
      mReady = 1;
    }
  }
  return mReady;
}

double LoudnessWindow::GetLoudness() const
{
  return level::RoundTenth(level::MeanSquareToLufs(mMeanSquare));
}

double LoudnessWindow::GetMaxLoudness() const
{
  return level::RoundTenth(level::MeanSquareToLufs(mMaxMeanSquare));
}
