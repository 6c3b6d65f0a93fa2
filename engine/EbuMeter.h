// The measuring engine of mode "EBU R128": true peaks, K-weighting, momentary and short-term
// loudness, gated integrated loudness and loudness range of up to six channels.
#pragma once

#include "Biquad.h"
#include "IntegratedLoudness.h"
#include "LoudnessRange.h"
#include "LoudnessWindow.h"
#include "MeterTypes.h"
#include "PeakFollower.h"
#include "TruePeakOversampler.h"

// Holds its sub-records by value; their buffers are its only heap memory. Constructing it allocates
// nothing, so Init must run before any other operation but the destructor.
// Lifecycle: Init(sampleRate) sets every sub-record up for the rate (allocating) and starts afresh;
// ResetMeter starts afresh without allocating; per frame ProcessPeaks then ProcessSample with the
// same six samples; readouts between frames. All calls come from one thread at a time (the plug-in
// lock serialises them).
class EbuMeter
{
public:
  static constexpr int kNumChannels = 6;
  static constexpr double kMomentaryMs = 400.0;
  static constexpr double kMomentaryOverlap = 0.75;           // a block every 100 ms
  static constexpr double kShortTermMs = 3000.0;
  static constexpr double kShortTermOverlap = 0.6666666666666666; // a value every second
  static constexpr int kBlockCapacity = 36000;                // one hour of momentary blocks
  static constexpr int kValueCapacity = 3600;                 // one hour of short-term values

  EbuMeter() = default;
  ~EbuMeter() = default;  // the sub-records free their buffers, in reverse member order
  EbuMeter(const EbuMeter&) = delete;
  EbuMeter& operator=(const EbuMeter&) = delete;

  // Designs the K-weighting and the oversamplers for sampleRate, sizes the windows, allocates every
  // buffer (freeing the old ones) and starts the measurement afresh.
  void Init(double sampleRate);
  // Starts the measurement afresh for the same rate; allocates and frees nothing.
  void ResetMeter();
  // audio thread: true peak and peak follower of each channel that channelConfig measures, from
  // the unfiltered samples. No allocation, no maths-library call.
  void ProcessPeaks(double x0, double x1, double x2, double x3, double x4, double x5,
                    EEbuChannelConfig channelConfig);
  // audio thread: K-weighting and both windows for one frame; a completed block reaches the
  // integrated loudness and a completed short-term value the loudness range only when measure is
  // not 0. No allocation; maths-library calls only in the work of a completed block or value.
  void ProcessSample(double x0, double x1, double x2, double x3, double x4, double x5,
                     EEbuChannelConfig channelConfig, int measure);
  // audio thread (readout): largest true peak of all six channels since the last reset, in dB,
  // unrounded; -144.0 for silence.
  double GetTPMax() const;

  // Copies the K-weighting history that ProcessSample keeps in its lanes into the history fields
  // of mShelf and mHighPass, for inspection; the per-frame path does not write those fields.
  void CopyFilterHistoryToSections();

  TruePeakOversampler mOversamplers[kNumChannels];
  // The twelve K-weighting sections. Init designs them and copies the designs into the lanes below;
  // Init and ResetMeter clear their history together with the lanes'. Between those calls the
  // lanes hold the filters' history and the sections' history fields stay as they were until
  // CopyFilterHistoryToSections.
  Biquad mShelf[kNumChannels];     // first K-weighting stage of each channel
  Biquad mHighPass[kNumChannels];  // second K-weighting stage of each channel
  LoudnessWindow mMomentary;
  LoudnessWindow mShortTerm;
  IntegratedLoudness mIntegrated;
  LoudnessRange mLoudnessRange;
  PeakFollower mFollowers[kNumChannels];

private:
  // One K-weighting stage of all channels as lanes, channel k in lane k, so that the six channels
  // run side by side, two to a 128-bit register, with each lane's arithmetic that of
  // Biquad::Process. (Four to a 256-bit register measured no faster.)
  struct StageLanes
  {
    alignas(16) double b0[kNumChannels] = {};
    alignas(16) double b1[kNumChannels] = {};
    alignas(16) double b2[kNumChannels] = {};
    alignas(16) double a1[kNumChannels] = {};
    alignas(16) double a2[kNumChannels] = {};
    alignas(16) double x1[kNumChannels] = {};   // input one frame back
    alignas(16) double x2[kNumChannels] = {};   // input two frames back
    alignas(16) double y1[kNumChannels] = {};   // output one frame back
    alignas(16) double y2[kNumChannels] = {};   // output two frames back
  };
  StageLanes mShelfLanes;
  StageLanes mHighPassLanes;

  // Both stages for one frame: six inputs x, six outputs y, both 16-byte aligned.
  void FilterLanes(const double* x, double* y);
};
