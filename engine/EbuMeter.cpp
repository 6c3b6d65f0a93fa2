#include "EbuMeter.h"

namespace
{
  // Channels 0 and 1 are always measured; 2 and 3 from "4.0 Surround", 4 from "4.1", 5 in "5.1".
  int MeasuredChannels(EEbuChannelConfig channelConfig)
  {
    if (channelConfig >= kEbu51Surround)
      return 6;
    if (channelConfig >= kEbu41Surround)
      return 5;
    if (channelConfig >= kEbu40Surround)
      return 4;
    return 2;
  }
}

void EbuMeter::Init(double sampleRate)
{
  using kweighting::kHighPass;
  using kweighting::kShelf;
  for (Biquad& b : mShelf)
    b.Init(sampleRate, kShelf.f0, kShelf.vb, kShelf.vl, kShelf.vh, kShelf.q);
  for (Biquad& b : mHighPass)
    b.Init(sampleRate, kHighPass.f0, kHighPass.vb, kHighPass.vl, kHighPass.vh, kHighPass.q);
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
  TruePeakOversampler::ProcessBatch(mOversamplers, x, measured);
  for (int k = 0; k < measured; ++k)
    mFollowers[k].Update(mOversamplers[k].mCurrentPeak);
}

void EbuMeter::ProcessSample(double x0, double x1, double x2, double x3, double x4, double x5,
                             EEbuChannelConfig channelConfig, int measure)
{
  double x[kNumChannels] = { x0, x1, x2, x3, x4, x5 };
  const int measured = MeasuredChannels(channelConfig);
  for (int k = measured; k < kNumChannels; ++k)
    x[k] = 0.0;

  // All twelve sections run, those of unmeasured channels on zeros.
  double y[kNumChannels];
  for (int k = 0; k < kNumChannels; ++k)
    y[k] = mHighPass[k].Process(mShelf[k].Process(x[k]));

  mMomentary.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], channelConfig);
  mShortTerm.AddSample(y[0], y[1], y[2], y[3], y[4], y[5], channelConfig);

  if (mMomentary.mReady != 0 && measure != 0)
    mIntegrated.AddBlock(mMomentary.mMeanSquare);
  if (mShortTerm.mReady != 0 && measure != 0)
    mLoudnessRange.AddValue(mShortTerm.mMeanSquare);
}

double EbuMeter::GetTPMax() const
{
  double m = 0.0;
  for (const TruePeakOversampler& o : mOversamplers)
  {
    if (o.mHeldPeak > m)
      m = o.mHeldPeak;
  }
  return level::AmplitudeToDb(m);
}
