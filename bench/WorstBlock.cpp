#include "WorstBlock.h"

#include "EbuMeter.h"
#include "MeterTypes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace worstblock
{
  namespace
  {
    using benchsignal::EProgramme;
    using benchsignal::Programme;

    // The measured run starts this long before the end of the hour (where the slow rise ends).
    constexpr double kLiveLeadSeconds = 20.0;
    // The coincident block is searched for within this much audio.
    constexpr double kSearchSeconds = 120.0;
    // Blocks timed after the coincident one.
    constexpr int kTailBlocks = 750;
    // Calibration run whose window values stand for the hour's blocks and values.
    constexpr double kCalibrationSeconds = 20.0;

    struct Recorded
    {
      std::vector<double> blocks;
      std::vector<double> values;
    };

    // Runs a programme with measure 1 and records every momentary block and short-term value
    // that the engine hands on.
    Recorded Record(EProgramme programme, double sampleRate)
    {
      Recorded rec;
      auto meter = std::make_unique<EbuMeter>();
      meter->Init(sampleRate);
      Programme p(programme, sampleRate);
      std::vector<double> buf(kBlockFrames * benchsignal::kChannels);
      const int64_t blocks = static_cast<int64_t>(kCalibrationSeconds * sampleRate) / kBlockFrames;
      for (int64_t b = 0; b < blocks; ++b)
      {
        p.Fill(b * kBlockFrames, kBlockFrames, buf.data());
        for (int i = 0; i < kBlockFrames; ++i)
        {
          const double* x = &buf[i * benchsignal::kChannels];
          meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 1);
          if (meter->mMomentary.mReady)
            rec.blocks.push_back(meter->mMomentary.mMeanSquare);
          if (meter->mShortTerm.mReady)
            rec.values.push_back(meter->mShortTerm.mMeanSquare);
        }
      }
      return rec;
    }

    // The hour's block and value sequences. A steady tone repeats its recorded values; noise
    // repeats them with a jitter of a few parts per million, since an hour of noise never gives
    // the same value twice; the slow rise scales the steady tone's values along its level curve,
    // so they arrive in rising order.
    struct History
    {
      EProgramme programme;
      Programme levels;        // the programme's level curve
      double recordedDb;       // level of the recorded programme
      Recorded rec;
      uint64_t jitterState = kJitterSeed;

      static constexpr uint64_t kJitterSeed = 0x9E3779B97F4A7C15ull;

      double Jitter()
      {
        jitterState ^= jitterState >> 12;
        jitterState ^= jitterState << 25;
        jitterState ^= jitterState >> 27;
        const double u = static_cast<double>((jitterState * 2685821657736338717ull) >> 11) / 9007199254740992.0;
        return 1.0 + 4e-6 * (u - 0.5);
      }

      // Mean square of the i-th block or value of the hour, hopSeconds apart.
      double At(const std::vector<double>& recorded, int64_t i, double hopSeconds)
      {
        const double m = recorded[static_cast<size_t>(i) % recorded.size()];
        switch (programme)
        {
          case EProgramme::kSteadyTone: return m;
          case EProgramme::kNoise: return m * Jitter();
          case EProgramme::kSlowRise:
            return m * std::pow(10.0, (levels.LevelDbAt(static_cast<double>(i) * hopSeconds) - recordedDb) / 10.0);
        }
        return m;
      }
    };

    // Seconds between two values of a full window: floor((1 - overlap) * N) + 1 frames.
    double HopSeconds(const LoudnessWindow& w, double sampleRate)
    {
      return (std::floor((1.0 - w.mOverlap) * w.mLength) + 1.0) / sampleRate;
    }

    struct Coincidence
    {
      int64_t block = -1;
      int blocksBefore = 0;   // momentary blocks completed before the coincident block
      int valuesBefore = 0;   // short-term values completed before it
    };

    // Dry run with measure 0 (which completes the windows exactly as measure 1 does).
    Coincidence FindCoincidence(EProgramme programme, double sampleRate, int64_t liveStart)
    {
      Coincidence c;
      auto meter = std::make_unique<EbuMeter>();
      meter->Init(sampleRate);
      Programme p(programme, sampleRate);
      std::vector<double> buf(kBlockFrames * benchsignal::kChannels);
      const int64_t blocks = static_cast<int64_t>(kSearchSeconds * sampleRate) / kBlockFrames;
      for (int64_t b = 0; b < blocks; ++b)
      {
        p.Fill(liveStart + b * kBlockFrames, kBlockFrames, buf.data());
        int momentary = 0;
        int shortTerm = 0;
        for (int i = 0; i < kBlockFrames; ++i)
        {
          const double* x = &buf[i * benchsignal::kChannels];
          meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 0);
          momentary += meter->mMomentary.mReady;
          shortTerm += meter->mShortTerm.mReady;
        }
        if (momentary > 0 && shortTerm > 0)
        {
          c.block = b;
          return c;
        }
        c.blocksBefore += momentary;
        c.valuesBefore += shortTerm;
      }
      return c;
    }
  }

  Result Measure(EProgramme programme, double sampleRate, int repetitions)
  {
    using Clock = std::chrono::steady_clock;
    Result result;

    const EProgramme recorded = programme == EProgramme::kSlowRise ? EProgramme::kSteadyTone : programme;
    History history{programme, Programme(programme, sampleRate),
                    Programme(recorded, sampleRate).LevelDbAt(0.0), Record(recorded, sampleRate)};
    if (history.rec.blocks.empty() || history.rec.values.empty())
    {
      result.error = "calibration run gave no blocks or values";
      return result;
    }

    const int64_t liveStart = static_cast<int64_t>((Programme::kRiseSeconds - kLiveLeadSeconds) * sampleRate);
    const Coincidence co = FindCoincidence(programme, sampleRate, liveStart);
    if (co.block < 0)
    {
      result.error = "no block completes both windows";
      return result;
    }
    result.coincidentBlock = co.block;

    const int storedBlocks = EbuMeter::kBlockCapacity - 1 - co.blocksBefore;
    const int storedValues = EbuMeter::kValueCapacity - 1 - co.valuesBefore;
    const int64_t runBlocks = co.block + 1 + kTailBlocks;
    double blockHop = 0.0;
    double valueHop = 0.0;

    std::vector<double> best(static_cast<size_t>(runBlocks), std::numeric_limits<double>::infinity());
    std::vector<double> buf(kBlockFrames * benchsignal::kChannels);
    for (int rep = 0; rep < repetitions; ++rep)
    {
      auto meter = std::make_unique<EbuMeter>();
      meter->Init(sampleRate);
      history.jitterState = History::kJitterSeed;
      blockHop = HopSeconds(meter->mMomentary, sampleRate);
      valueHop = HopSeconds(meter->mShortTerm, sampleRate);

      const auto fillStart = Clock::now();
      for (int i = 0; i < storedBlocks; ++i)
        meter->mIntegrated.AddBlock(history.At(history.rec.blocks, i, blockHop));
      for (int i = 0; i < storedValues; ++i)
        meter->mLoudnessRange.AddValue(history.At(history.rec.values, i, valueHop));
      const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
      result.prefillSeconds = rep == 0 ? fillSeconds : std::min(result.prefillSeconds, fillSeconds);
      if (meter->mIntegrated.mCount != storedBlocks || meter->mLoudnessRange.mCount != storedValues)
      {
        result.error = "history did not pass the absolute gate";
        return result;
      }

      Programme p(programme, sampleRate);
      for (int64_t b = 0; b < runBlocks; ++b)
      {
        p.Fill(liveStart + b * kBlockFrames, kBlockFrames, buf.data());
        const double* x = buf.data();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlockFrames; ++i, x += benchsignal::kChannels)
        {
          meter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround);
          meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 1);
        }
        const auto t1 = Clock::now();
        best[static_cast<size_t>(b)] = std::min(best[static_cast<size_t>(b)],
                                                std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (b == co.block && (meter->mIntegrated.mCount != 0 || meter->mLoudnessRange.mCount != 0))
        {
          result.error = "the coincident block did not restart both stores";
          return result;
        }
      }
    }

    const auto worst = std::max_element(best.begin(), best.end());
    result.worstUs = *worst;
    result.worstBlock = worst - best.begin();
    result.coincidentUs = best[static_cast<size_t>(co.block)];
    std::vector<double> sorted = best;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    result.medianUs = sorted[sorted.size() / 2];
    result.ok = true;
    return result;
  }
}
