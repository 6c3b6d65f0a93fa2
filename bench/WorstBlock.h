// The slowest 64-frame block of EbuMeter when its integrated loudness and loudness range hold an
// hour of blocks and values, just short of their restart.
#pragma once

#include "BenchSignal.h"

#include <cstdint>

namespace worstblock
{
  constexpr int kBlockFrames = 64;

  struct Result
  {
    bool ok = false;
    const char* error = "";
    double worstUs = 0.0;           // largest per-block time (each block's fastest repetition)
    int64_t worstBlock = -1;        // index of that block in the measured run
    int64_t coincidentBlock = -1;   // block in which both windows complete and both stores restart
    double coincidentUs = 0.0;
    double medianUs = 0.0;
    double prefillSeconds = 0.0;    // time to store the hour of blocks and values, one repetition
  };

  // Fills the engine's integrated loudness with 35999 - a blocks and its loudness range with
  // 3599 - b values through AddBlock and AddValue (a and b: the blocks and values that the
  // measured run itself delivers before its coincident block), then runs the programme in
  // 64-frame blocks, 5.1 configuration, measure 1, timing every block. The coincident block is
  // the first in which the momentary and the short-term window both complete: there AddBlock
  // gates over 36000 blocks and AddValue sorts 3600 values. Each block's time is the fastest of
  // the repetitions, which keeps scheduler noise out of the maximum.
  Result Measure(benchsignal::EProgramme programme, double sampleRate, int repetitions);
}
