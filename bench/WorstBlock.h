// The slowest 64-frame blocks of EbuMeter when its integrated loudness and loudness range hold an
// hour of blocks and values, up to and past their restart.
#pragma once

#include "BenchSignal.h"

#include <cstdint>

class EbuMeter;

namespace worstblock
{
  constexpr int kBlockFrames = 64;

  // What the hour of stored blocks and values looks like. The first three repeat what the engine
  // measured of a programme, in the programme's order; the last two are drawn at random, so that
  // stored levels lie on both sides of both relative gates in no order a predictor can learn.
  enum class EHistory
  {
    kSteadyTone,   // every block and value alike
    kSlowRise,     // rising from -50 to -10 dBFS over the hour
    kNoise,        // noise: alike within a few parts per million
    kMixed,        // levels uniform over -66 to -14 LUFS, independent per block and per value
    kGateHugging   // half at -20 LUFS, half spread over 6 LU around where each relative gate settles
  };

  const char* Name(EHistory history);
  // The live programme measured after the history.
  benchsignal::EProgramme LiveProgramme(EHistory history);

  // Stores blocks and values of a random history (kMixed or kGateHugging) straight into the
  // engine's integrated loudness and loudness range, as an hour of measuring would have.
  void PrefillRandom(EbuMeter& meter, EHistory history, int blocks, int values);

  struct Result
  {
    bool ok = false;
    const char* error = "";
    int repetitions = 0;
    // Per block, across the repetitions: its median time and its slowest time. The worst block by
    // each measure, with its index in the measured run.
    double worstSlowestUs = 0.0;
    int64_t worstSlowestBlock = -1;
    double worstMedianUs = 0.0;
    int64_t worstMedianBlock = -1;
    double worstMedianSlowestUs = 0.0;  // the slowest repetition of the block with the largest median
    // The block in which both windows complete and both stores restart.
    int64_t coincidentBlock = -1;
    double coincidentMedianUs = 0.0;
    double coincidentSlowestUs = 0.0;
    // The median over all blocks of their medians: an ordinary block.
    double typicalUs = 0.0;
    double prefillSeconds = 0.0;    // time to store the hour of blocks and values (fastest repetition)
    // Whether the timed runs had a real-time scheduling class (SCHED_FIFO), as a host's audio thread
    // has, so that ordinary processes on a shared machine could not preempt them.
    bool realTime = false;
  };

  // Fills the engine's integrated loudness with 35999 - a blocks and its loudness range with
  // 3599 - b values through AddBlock and AddValue (a and b: the blocks and values that the
  // measured run itself delivers before its coincident block), then runs the live programme in
  // 64-frame blocks, 5.1 configuration, measure 1, timing every block (ProcessPeaks and
  // ProcessSample of its 64 frames). The coincident block is the first in which the momentary and
  // the short-term window both complete: there AddBlock gates over 36000 blocks, AddValue over
  // 3600 values, and both stores restart. Each repetition starts from a new engine and a new fill;
  // every block's time is kept from every repetition. The repetitions run at the lowest real-time
  // priority where the system allows it, and at the normal one where it does not.
  Result Measure(EHistory history, double sampleRate, int repetitions);
}
