// Sliding mean-square window over the K-weighted, channel-weighted power of the "EBU R128" mode.
#pragma once

// Keeps a running sum over the last N frame powers. Once N frames have arrived it yields a value
// (the mean square over the window) and from then on a new one whenever more than (1 - overlap)·N
// frames have passed since the previous one.
// Lifecycle: created with a null ring; Init (allocates) must come first, then AddSample once per
// frame; Reset at any time between calls; the read-outs at any time. The destructor frees the ring.
// An Init whose allocation fails keeps the old ring and length; while there is no ring at all (the
// first Init failed) mLength is 0 and AddSample yields nothing.
class LoudnessWindow
{
public:
  // The ring never exceeds this many frames (3000 ms up to 5.5 MHz, 128 MiB); a longer window at an
  // absurd rate is cut to it rather than allocated without bound.
  static constexpr int kMaxLength = 1 << 24;

  LoudnessWindow() = default;
  ~LoudnessWindow();
  LoudnessWindow(const LoudnessWindow&) = delete;
  LoudnessWindow& operator=(const LoudnessWindow&) = delete;

  // Length lengthMs·0.001·sampleRate frames (truncated, 1 to kMaxLength); allocates the new ring,
  // then frees the old one (keeping the old ring and length when the allocation fails); sets the
  // overlap and clears the state. Never throws.
  void Init(double lengthMs, double overlap, double sampleRate);
  // Clears the ring and the state; length, overlap and allocation stay.
  void Reset();
  // audio thread: adds one frame of six K-weighted samples weighted by channelConfig (an
  // EEbuChannelConfig); returns 1 when this frame produced a new value (then mMeanSquare holds it),
  // else 0. Constant time, no allocation, no maths-library call.
  int AddSample(double y0, double y1, double y2, double y3, double y4, double y5, int channelConfig);
  // audio thread (readout): loudness of the latest value in LUFS, rounded to 0.1; -144.0 before the first.
  double GetLoudness() const;
  // audio thread (readout): loudness of the largest value since Init or Reset, LUFS, rounded to 0.1.
  double GetMaxLoudness() const;

  double* mRing = nullptr;     // mLength weighted powers, the newest overwriting the oldest
  int mLength = 0;             // N, the window length in frames; 0 while there is no ring
  double mOverlap = 0.0;       // share of the window that two successive values have in common
  int mPos = 0;                // ring index of the next write, 0 to N - 1
  double mSum = 0.0;           // running sum of the ring's powers, never below 0.0
  double mLeaving = 0.0;       // the power that the latest frame overwrote
  double mMeanSquare = 0.0;    // latest value (mean square at the last hop); 0.0 before the first
  double mMaxMeanSquare = 0.0; // largest value since Init or Reset
  int mFull = 0;               // 1 once N frames have been added since Init or Reset
  int mReady = 0;              // 1 when the latest AddSample produced a new value
  int mSinceLast = 0;          // frames added since the last value (since Init or Reset before the first)
};
