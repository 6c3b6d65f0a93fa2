#include "WorstBlock.h"

#include "EbuMeter.h"
#include "MeterTypes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <sched.h>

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

    constexpr uint64_t kBlockSeed = 0xB10C;
    constexpr uint64_t kValueSeed = 0x7A1E;

    // 10^((L + 0.691) / 10): the mean square of loudness L.
    double MeanSquareOf(double lufs) { return std::pow(10.0, (lufs + 0.691) / 10.0); }

    // Loudness of the i-th block (or value) of a random history.
    double RandomLufs(EHistory history, bool value, int64_t i)
    {
      const uint64_t seed = value ? kValueSeed : kBlockSeed;
      const double u = benchsignal::Hash01(seed, static_cast<uint64_t>(i));
      if (history == EHistory::kMixed)
        return -66.0 + 52.0 * u;
      // Half the stores at -20 LUFS put the mean near -22.8 LUFS, so the integrated loudness gates
      // near -32.8 and the loudness range near -42.8: the other half is spread over 6 LU around it.
      const double v = benchsignal::Hash01(seed + 1, static_cast<uint64_t>(i));
      if (u < 0.5)
        return -20.0;
      return (value ? -45.8 : -35.8) + 6.0 * v;
    }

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
    // so they arrive in rising order; the random histories draw each level afresh.
    struct History
    {
      EHistory history;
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
      double At(bool value, int64_t i, double hopSeconds)
      {
        const std::vector<double>& recorded = value ? rec.values : rec.blocks;
        switch (history)
        {
          case EHistory::kSteadyTone: return recorded[static_cast<size_t>(i) % recorded.size()];
          case EHistory::kNoise: return recorded[static_cast<size_t>(i) % recorded.size()] * Jitter();
          case EHistory::kSlowRise:
            return recorded[static_cast<size_t>(i) % recorded.size()]
                   * std::pow(10.0, (levels.LevelDbAt(static_cast<double>(i) * hopSeconds) - recordedDb) / 10.0);
          case EHistory::kMixed:
          case EHistory::kGateHugging: return MeanSquareOf(RandomLufs(history, value, i));
        }
        return 0.0;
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

    // Puts the calling thread into SCHED_FIFO at the lowest priority for its lifetime, if allowed.
    class RealTimeScope
    {
    public:
      RealTimeScope()
      {
        mOldPolicy = sched_getscheduler(0);
        sched_getparam(0, &mOldParam);
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        mActive = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
      }
      ~RealTimeScope()
      {
        if (mActive)
          sched_setscheduler(0, mOldPolicy, &mOldParam);
      }
      RealTimeScope(const RealTimeScope&) = delete;
      RealTimeScope& operator=(const RealTimeScope&) = delete;
      bool Active() const { return mActive; }

    private:
      int mOldPolicy = SCHED_OTHER;
      sched_param mOldParam{};
      bool mActive = false;
    };

    double Median(std::vector<double> v)
    {
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
  }

  const char* Name(EHistory history)
  {
    switch (history)
    {
      case EHistory::kSteadyTone: return "steady_tone";
      case EHistory::kSlowRise: return "slow_rise";
      case EHistory::kNoise: return "noise";
      case EHistory::kMixed: return "mixed";
      case EHistory::kGateHugging: return "gate_hugging";
    }
    return "?";
  }

  EProgramme LiveProgramme(EHistory history)
  {
    switch (history)
    {
      case EHistory::kSteadyTone: return EProgramme::kSteadyTone;
      case EHistory::kSlowRise: return EProgramme::kSlowRise;
      case EHistory::kNoise: return EProgramme::kNoise;
      case EHistory::kMixed:
      case EHistory::kGateHugging: return EProgramme::kMixedLevels;
    }
    return EProgramme::kNoise;
  }

  void PrefillRandom(EbuMeter& meter, EHistory history, int blocks, int values)
  {
    for (int i = 0; i < blocks; ++i)
      meter.mIntegrated.AddBlock(MeanSquareOf(RandomLufs(history, false, i)));
    for (int i = 0; i < values; ++i)
      meter.mLoudnessRange.AddValue(MeanSquareOf(RandomLufs(history, true, i)));
  }

  Result Measure(EHistory kind, double sampleRate, int repetitions)
  {
    using Clock = std::chrono::steady_clock;
    Result result;
    result.repetitions = repetitions;
    const EProgramme programme = LiveProgramme(kind);

    const EProgramme recorded = programme == EProgramme::kSlowRise ? EProgramme::kSteadyTone : programme;
    History history{kind, Programme(programme, sampleRate), Programme(recorded, sampleRate).LevelDbAt(0.0),
                    Record(recorded, sampleRate)};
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

    // The live frames are the same in every repetition: generate them once.
    std::vector<double> frames(static_cast<size_t>(runBlocks) * kBlockFrames * benchsignal::kChannels);
    Programme(programme, sampleRate).Fill(liveStart, static_cast<int>(runBlocks * kBlockFrames), frames.data());

    std::vector<std::vector<double>> times(static_cast<size_t>(repetitions), std::vector<double>(static_cast<size_t>(runBlocks)));
    const RealTimeScope realTime;
    result.realTime = realTime.Active();
    for (int rep = 0; rep < repetitions; ++rep)
    {
      auto meter = std::make_unique<EbuMeter>();
      meter->Init(sampleRate);
      history.jitterState = History::kJitterSeed;
      const double blockHop = HopSeconds(meter->mMomentary, sampleRate);
      const double valueHop = HopSeconds(meter->mShortTerm, sampleRate);

      const auto fillStart = Clock::now();
      for (int i = 0; i < storedBlocks; ++i)
        meter->mIntegrated.AddBlock(history.At(false, i, blockHop));
      for (int i = 0; i < storedValues; ++i)
        meter->mLoudnessRange.AddValue(history.At(true, i, valueHop));
      const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
      result.prefillSeconds = rep == 0 ? fillSeconds : std::min(result.prefillSeconds, fillSeconds);
      if (meter->mIntegrated.mCount != storedBlocks || meter->mLoudnessRange.mCount != storedValues)
      {
        result.error = "history did not pass the absolute gate";
        return result;
      }

      std::vector<double>& t = times[static_cast<size_t>(rep)];
      const double* x = frames.data();
      for (int64_t b = 0; b < runBlocks; ++b)
      {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlockFrames; ++i, x += benchsignal::kChannels)
        {
          meter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround);
          meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 1);
        }
        const auto t1 = Clock::now();
        t[static_cast<size_t>(b)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
        if (b == co.block && (meter->mIntegrated.mCount != 0 || meter->mLoudnessRange.mCount != 0))
        {
          result.error = "the coincident block did not restart both stores";
          return result;
        }
      }
    }

    std::vector<double> medians(static_cast<size_t>(runBlocks));
    std::vector<double> slowest(static_cast<size_t>(runBlocks));
    std::vector<double> column(static_cast<size_t>(repetitions));
    for (int64_t b = 0; b < runBlocks; ++b)
    {
      for (int rep = 0; rep < repetitions; ++rep)
        column[static_cast<size_t>(rep)] = times[static_cast<size_t>(rep)][static_cast<size_t>(b)];
      medians[static_cast<size_t>(b)] = Median(column);
      slowest[static_cast<size_t>(b)] = *std::max_element(column.begin(), column.end());
    }
    const auto worstSlowest = std::max_element(slowest.begin(), slowest.end());
    const auto worstMedian = std::max_element(medians.begin(), medians.end());
    result.worstSlowestUs = *worstSlowest;
    result.worstSlowestBlock = worstSlowest - slowest.begin();
    result.worstMedianUs = *worstMedian;
    result.worstMedianBlock = worstMedian - medians.begin();
    result.worstMedianSlowestUs = slowest[static_cast<size_t>(result.worstMedianBlock)];
    result.coincidentMedianUs = medians[static_cast<size_t>(co.block)];
    result.coincidentSlowestUs = slowest[static_cast<size_t>(co.block)];
    result.typicalUs = Median(medians);
    result.ok = true;
    return result;
  }
}
