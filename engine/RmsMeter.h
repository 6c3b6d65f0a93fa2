// Measuring engine of mode "RMS".
#pragma once

#include <cstdint>

#include "MeterTypes.h"
#include "PeakFollower.h"
#include "TruePeakOversampler.h"

// For every frame of six channels: a sliding window of frame powers that yields a new mean square
// each time more than (1 - overlap) of the window has passed (ML, ML Max), the ungated mean of all
// frame powers since the reset (IL), the largest sample peak (Peak Max), six true-peak oversamplers
// (TP Max) and six peak followers for the channel meters. The power of a frame is the sum, not the
// mean, of the squares of the selected channels' samples.
//
// Lifecycle and ownership: create with mRing null; Init allocates the ring (with new[]) and must
// come before anything else; Init again frees the old ring first. There is no destructor that
// frees it: the owner releases the ring with `delete[] meter->mRing` and then the record. Copies
// are not allowed (they would share the ring).
// Threads: no lock of its own; every call runs under the plug-in lock held by the caller, the
// per-frame calls and read-outs on the audio thread, the set-up calls on the thread of a reset or
// setting change.
struct RmsMeter
{
  double mSampleRate = 0.0;
  double* mRing = nullptr;          // mCapacity frame powers, the first mLength in use; owned
  int32_t mCapacity = 0;            // ring size in frames: the longest window at mSampleRate
  int32_t mPos = 0;                 // ring index of the next write, 0 to mLength - 1
  int32_t mFull = 0;                // 1 once mLength frames have come since the last reset
  int32_t mSinceLast = 0;           // frames since the last window value (or since the reset)
  double mSum = 0.0;                // running sum of the window's powers, clamped at 0.0
  double mLeaving = 0.0;            // the power the latest frame overwrote in the ring
  double mMeanSquare = 0.0;         // latest window value, mSum / mLength at the last hop
  double mMaxMeanSquare = 0.0;      // largest window value since the last reset
  double mTotal = 0.0;              // sum of the powers of all frames since the last reset
  // Frames since the last reset. 64 bits, so that IL stays the mean over every frame since the
  // reset however long the meter runs (32 bits would overflow after 12.4 hours at 48 kHz).
  int64_t mCount = 0;
  double mIntegratedMeanSquare = 0.0; // mTotal / mCount, refreshed every frame once full
  double mSamplePeak = 0.0;         // largest selected magnitude of the latest frame
  double mSamplePeakMax = 0.0;      // largest mSamplePeak since the last reset
  double mMinWindowMs = 10.0;       // shortest window SetWindowMs accepts
  double mMaxWindowMs = 3000.0;     // longest window SetWindowMs accepts; sizes the ring
  double mWindowMs = 10.0;          // current window length, ms
  int32_t mLength = 0;              // current window length in frames, 1 to mCapacity after Init
  double mOverlap = 0.75;           // share of the window two successive values have in common
  double mRmsOffsetDb = 0.0;        // added to the three RMS read-outs: 3.0 in kRmsPlus3Db
  TruePeakOversampler mOversamplers[6];
  PeakFollower mFollowers[6];

  // Ring size never exceeds this many frames (3000 ms up to 5.5 MHz); a larger window at an
  // absurd rate is cut to it rather than allocating without bound.
  static constexpr int32_t kMaxRingFrames = 1 << 24;

  RmsMeter() = default;
  RmsMeter(const RmsMeter&) = delete;
  RmsMeter& operator=(const RmsMeter&) = delete;

  // Sets up for a rate and clears everything; the window is minMs until SetWindowMs. The plug-in
  // passes 10.0, 3000.0 and 0.75.
  void Init(double minMs, double maxMs, double overlap, double sampleRate);
  // Applies a window length in ms; resets only when the length changes and lies within
  // [mMinWindowMs, mMaxWindowMs]; anything else is ignored.
  void SetWindowMs(double ms);
  void SetMeterMode(ERmsMeterMode mode);
  // Starts the measurement afresh; settings, ring, tables and fall factors stay. No allocation.
  void ResetMeter();

  // audio thread: per frame, updates the followers of the selected channels.
  void ProcessPeaks(double x0, double x1, double x2, double x3, double x4, double x5,
                    ERmsChannelConfig channelConfig);
  // audio thread: per measured frame, true peaks, sample peak, window and running mean.
  void ProcessSample(double x0, double x1, double x2, double x3, double x4, double x5,
                     ERmsChannelConfig channelConfig);

  // Read-outs in dB rounded to 0.1 (-144 for silence); the RMS ones carry mRmsOffsetDb. Audio
  // thread, between frames; they change nothing.
  double GetML() const;
  double GetMLMax() const;
  double GetIL() const;
  double GetPeakMax() const;
  double GetTPMax() const;
};
