// 4x true-peak estimator of one channel.
#pragma once

#include <cstdint>

// Interpolates four values per input sample with a 49-tap polyphase filter and keeps the largest
// magnitude of the latest sample (mCurrentPeak) and the largest since Init or Reset (mHeldPeak).
// Values are linear amplitudes, full scale 1.0.
//
// Lifecycle: default construction leaves tables empty; Init(sampleRate) fills the tables, chooses
// the one for the rate and clears the state; Reset clears the state and keeps the table choice;
// Process runs once per input sample of the channel. Copies rebind mTable to their own table.
// Init and Reset run under the plug-in lock on the thread of a set-up or reset.
class TruePeakOversampler
{
public:
  static constexpr int kNumTaps = 49;
  static constexpr int kNumPhases = 4;
  // Input samples one interpolated value depends on: taps p, p + 4, ... p + 48.
  static constexpr int kSpan = 13;

  double mTableA[kNumTaps] = {};     // taps for rates that are multiples of 44100 Hz (and odd rates)
  double mTableB[kNumTaps] = {};     // taps for multiples of 48000 Hz
  const double* mTable = mTableA;    // the table in use: mTableA or mTableB
  double mGainA = 3.968955297;       // DC gain of table A (sum of its taps, nine decimals)
  double mGainB = 3.991122427;       // DC gain of table B
  double mGain = 3.968955297;        // gain of the table in use; Process divides by it
  int32_t mTaps = kNumTaps;
  double mDelay[kNumTaps] = {};      // ring of scaled inputs, one slot written per phase
  int32_t mWritePos = 0;             // ring index of the next write, 0 to 48
  double mCurrentPeak = 0.0;         // true peak of the latest input sample, never negative
  double mHeldPeak = 0.0;            // largest mCurrentPeak since Init or Reset

  TruePeakOversampler() = default;
  TruePeakOversampler(const TruePeakOversampler& other);
  TruePeakOversampler& operator=(const TruePeakOversampler& other);

  // Also picks the phase-sum kernel: 256-bit (AVX2) where the CPU has it, else the baseline one.
  void Init(double sampleRate);
  void Reset();
  // audio thread: once per input sample; no allocation, no library maths.
  void Process(double x);
  // audio thread: Process(x[k]) on o[k] for every k below n, with the sums of up to six channels
  // interleaved so that their add chains overlap; the same bits as the n single calls. The kernel
  // is the one o[0] picked.
  static void ProcessBatch(TruePeakOversampler* o, const double* x, int n);

  bool UsesTableB() const { return mTable == mTableB; }

private:
  // Helpers of the fast route, not part of the measured state's definition: the ring above is
  // still written exactly as the one-slot-per-phase form does, but the sums read these instead.
  // mPhaseTaps[j][p] = mTable[48 - p - 4j]: the tap phase p puts on the input j samples ago
  // (0.0 where p + 4j passes 48; that entry is never used).
  // Rows 32-byte aligned so that one row is one aligned 256-bit load.
  alignas(32) double mPhaseTaps[kSpan][kNumPhases] = {};
  // Scaled inputs, newest at mHistoryPos, mirrored kSpan entries further on so that the latest
  // kSpan inputs always lie in a row: mHistory[mHistoryPos + j] is the input j samples ago.
  double mHistory[2 * kSpan] = {};
  int32_t mHistoryPos = 0;
  // Set by Init from the CPU: Process sums the four phases in one 256-bit register (AVX2 without
  // FMA: separate multiplies and adds, the same bits as the baseline SSE2 lanes).
  bool mWide = false;
  // Which taps mPhaseTaps holds: 0 before the first Init (all 0.0), 1 table A, 2 table B. Batches
  // whose channels hold the same taps load each row once for all of them.
  int32_t mTapsKind = 0;

  void FillPhaseTaps();
  const double* Push(double x);
  void TakePeak(const double* sums);
  template <int N> static void BatchBaseline(TruePeakOversampler* o, const double* x);
  template <int N> static void BatchWide(TruePeakOversampler* o, const double* x);
};
