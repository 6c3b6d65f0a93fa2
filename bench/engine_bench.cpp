// Engine benchmarks.
//
// Throughput: EbuMeter (5.1, measure 1), RmsMeter (6 channels, 300 ms) and libebur128
// (M | S | I | LRA | TRUE_PEAK) on the same six-channel interleaved frames (10 s of noise) at
// 48 kHz, each in two states: from a reset (the stores empty, as after a click on a meter) and in
// steady state after an hour of measuring (EbuMeter's stores holding an hour of mixed blocks and
// values; RmsMeter and libebur128 fed an hour of frames first). The summary gives the median and
// the slowest repetition of each, and the ratios to libebur128 in the same state. The paired runs
// time the three meters in turn within each iteration (thread CPU time), which keeps the ratios
// steady where the machine is shared and a core's speed changes from one benchmark to the next.
//
// Worst block: every 64-frame block of EbuMeter around the restart of both stores after an hour,
// for five histories, timed in every repetition; the summary gives, per history, the block with
// the largest median, its slowest repetition, the coincident block (both windows complete, both
// stores restart) and the slowest repetition of any block, against the block's real-time duration.
#include "BenchSignal.h"
#include "EbuMeter.h"
#include "MeterTypes.h"
#include "RmsMeter.h"
#include "WorstBlock.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace
{
  using benchsignal::EProgramme;
  using worstblock::EHistory;

  constexpr double kSampleRate = 48000.0;
  constexpr int64_t kFramesPerIteration = 480000;  // 10 s at 48 kHz
  constexpr int64_t kHourFrames = 3600 * 48000;
  // Host block handed to libebur128 per call.
  constexpr int64_t kHostBlock = 512;
  constexpr double kBlockRealTimeUs = worstblock::kBlockFrames * 1e6 / kSampleRate;  // 1333.3 us
  constexpr double kWorstShareTarget = 10.0;  // per cent of the block's real-time duration
  constexpr double kWorstShareAim = 5.0;
  constexpr int kWorstRepetitions = 9;
  // Steady state: the stores hold this much of an hour before every iteration, so that the 100
  // blocks and 10 values an iteration adds never reach the restart (the worst-block runs time it).
  constexpr int kSteadyBlocks = EbuMeter::kBlockCapacity - 200;
  constexpr int kSteadyValues = EbuMeter::kValueCapacity - 20;

  enum class EState
  {
    kFromReset,
    kSteady
  };

  // The noise is generated once, on the first call, and then shared by the throughput benchmarks.
  // Each of them calls this before its timed loop, so generation stays out of the measurement and
  // all meters read identical samples.
  const std::vector<double>& Frames()
  {
    static const std::vector<double> frames =
      benchsignal::Generate(EProgramme::kNoise, kSampleRate, kFramesPerIteration);
    return frames;
  }

  // Call this after the timed loop, when the iteration count is final. Three iterations give
  // 1,440,000 items and 30 s of audio.
  void SetFrameRate(benchmark::State& state)
  {
    // This produces the items_per_second counter that SummaryReporter looks up for its throughput
    // table.
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
    // Seconds of audio per second of processing: how many times faster than real time.
    state.counters["audio_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kFramesPerIteration) / kSampleRate, benchmark::Counter::kIsRate);
  }

  template <class Meter, class Frame> void RunFrames(Meter& meter, int64_t count, Frame frame)
  {
    const std::vector<double>& frames = Frames();
    for (int64_t done = 0; done < count; done += kFramesPerIteration)
    {
      const double* x = frames.data();
      const int64_t n = std::min(kFramesPerIteration, count - done);
      for (int64_t i = 0; i < n; ++i, x += benchsignal::kChannels)
        frame(meter, x);
    }
  }

  void EbuFrame(EbuMeter& meter, const double* x)
  {
    meter.ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround);
    meter.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 1);
  }

  void BM_EbuMeter(benchmark::State& state, EState mode)
  {
    auto meter = std::make_unique<EbuMeter>();
    meter->Init(kSampleRate);
    if (mode == EState::kSteady)
      RunFrames(*meter, 4 * 48000, EbuFrame);  // both windows full, as after an hour
    for (auto _ : state)
    {
      state.PauseTiming();
      if (mode == EState::kFromReset)
      {
        meter->ResetMeter();
      }
      else
      {
        meter->mIntegrated.Reset();
        meter->mLoudnessRange.Reset();
        worstblock::PrefillRandom(*meter, EHistory::kMixed, kSteadyBlocks, kSteadyValues);
      }
      state.ResumeTiming();
      RunFrames(*meter, kFramesPerIteration, EbuFrame);
      benchmark::DoNotOptimize(meter->GetTPMax());
      benchmark::DoNotOptimize(meter->mIntegrated.mIntegratedLoudness);
      benchmark::DoNotOptimize(meter->mLoudnessRange.mRange);
    }
    SetFrameRate(state);
  }

  // The owner of an RmsMeter frees its window ring.
  struct RmsMeterOwner
  {
    RmsMeter* meter = new RmsMeter();
    RmsMeterOwner()
    {
      meter->Init(10.0, 3000.0, 0.75, kSampleRate);
      meter->SetWindowMs(300.0);
    }
    ~RmsMeterOwner()
    {
      delete[] meter->mRing;
      delete meter;
    }
  };

  void RmsFrame(RmsMeter& meter, const double* x)
  {
    meter.ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kRms6Channel);
    meter.ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kRms6Channel);
  }

  void BM_RmsMeter(benchmark::State& state, EState mode)
  {
    // The steady meter measures on from one repetition to the next, an hour in from the first.
    static RmsMeterOwner steady;
    static bool steadyFilled = false;
    RmsMeterOwner fresh;
    RmsMeter* meter = mode == EState::kSteady ? steady.meter : fresh.meter;
    if (mode == EState::kSteady && !steadyFilled)
    {
      RunFrames(*meter, kHourFrames, RmsFrame);
      steadyFilled = true;
    }
    for (auto _ : state)
    {
      if (mode == EState::kFromReset)
      {
        state.PauseTiming();
        meter->ResetMeter();
        state.ResumeTiming();
      }
      RunFrames(*meter, kFramesPerIteration, RmsFrame);
      benchmark::DoNotOptimize(meter->GetTPMax());
      benchmark::DoNotOptimize(meter->mMaxMeanSquare);
    }
    SetFrameRate(state);
  }

  constexpr int kLibMode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

  void AddToLib(ebur128_state* st, int64_t count)
  {
    const std::vector<double>& frames = Frames();
    for (int64_t done = 0; done < count; done += kFramesPerIteration)
    {
      const int64_t n = std::min(kFramesPerIteration, count - done);
      for (int64_t i = 0; i < n; i += kHostBlock)
        ebur128_add_frames_double(st, frames.data() + i * benchsignal::kChannels,
                                  static_cast<size_t>(std::min(kHostBlock, n - i)));
    }
  }

  // libebur128 keeps every block and value in its own store (it gates only when asked for a
  // readout), so its steady state is an hour of frames fed to it first.
  struct LibState
  {
    ebur128_state* st = nullptr;
    ~LibState()
    {
      if (st != nullptr)
        ebur128_destroy(&st);
    }
  };

  void BM_Libebur128(benchmark::State& state, EState mode)
  {
    static LibState steady;
    if (mode == EState::kSteady && steady.st == nullptr)
    {
      steady.st = ebur128_init(benchsignal::kChannels, static_cast<unsigned long>(kSampleRate), kLibMode);
      if (steady.st == nullptr)
      {
        state.SkipWithError("ebur128_init failed");
        return;
      }
      AddToLib(steady.st, kHourFrames);
    }
    for (auto _ : state)
    {
      ebur128_state* st = steady.st;
      if (mode == EState::kFromReset)
      {
        state.PauseTiming();
        st = ebur128_init(benchsignal::kChannels, static_cast<unsigned long>(kSampleRate), kLibMode);
        if (st == nullptr)
        {
          state.SkipWithError("ebur128_init failed");
          break;
        }
        state.ResumeTiming();
      }
      AddToLib(st, kFramesPerIteration);
      state.PauseTiming();
      double tp = 0.0;
      ebur128_true_peak(st, 0, &tp);
      benchmark::DoNotOptimize(tp);
      if (mode == EState::kFromReset)
        ebur128_destroy(&st);
      state.ResumeTiming();
    }
    SetFrameRate(state);
  }

  double MedianOf(std::vector<double> v);

  // Seconds of this thread's CPU time.
  double ThreadSeconds()
  {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }

  // The three meters in turn within every iteration, each over the same 10 s of frames and timed
  // by this thread's CPU time, so that a ratio compares runs a second apart: on a shared machine
  // the speed of the core can change from one benchmark to the next by more than the ratios.
  void BM_Paired(benchmark::State& state, EState mode)
  {
    static RmsMeterOwner steadyRms;
    static bool steadyRmsFilled = false;
    static LibState steadyLib;
    auto ebu = std::make_unique<EbuMeter>();
    ebu->Init(kSampleRate);
    RmsMeterOwner freshRms;
    RmsMeter* rms = mode == EState::kSteady ? steadyRms.meter : freshRms.meter;
    if (mode == EState::kSteady)
    {
      RunFrames(*ebu, 4 * 48000, EbuFrame);
      if (!steadyRmsFilled)
      {
        RunFrames(*rms, kHourFrames, RmsFrame);
        steadyRmsFilled = true;
      }
      if (steadyLib.st == nullptr)
      {
        steadyLib.st = ebur128_init(benchsignal::kChannels, static_cast<unsigned long>(kSampleRate), kLibMode);
        if (steadyLib.st == nullptr)
        {
          state.SkipWithError("ebur128_init failed");
          return;
        }
        AddToLib(steadyLib.st, kHourFrames);
      }
    }
    std::vector<double> ebuRatio, rmsRatio, ebuFps, rmsFps, libFps;
    int turn = 0;
    for (auto _ : state)
    {
      if (mode == EState::kFromReset)
      {
        ebu->ResetMeter();
        rms->ResetMeter();
      }
      else
      {
        ebu->mIntegrated.Reset();
        ebu->mLoudnessRange.Reset();
        worstblock::PrefillRandom(*ebu, EHistory::kMixed, kSteadyBlocks, kSteadyValues);
      }
      ebur128_state* lib = mode == EState::kSteady ? steadyLib.st
                                                  : ebur128_init(benchsignal::kChannels,
                                                                 static_cast<unsigned long>(kSampleRate), kLibMode);
      if (lib == nullptr)
      {
        state.SkipWithError("ebur128_init failed");
        break;
      }
      double seconds[3] = {};
      // A different meter goes first in each iteration.
      for (int k = 0; k < 3; ++k)
      {
        const int which = (turn + k) % 3;
        const double t0 = ThreadSeconds();
        if (which == 0)
          RunFrames(*ebu, kFramesPerIteration, EbuFrame);
        else if (which == 1)
          RunFrames(*rms, kFramesPerIteration, RmsFrame);
        else
          AddToLib(lib, kFramesPerIteration);
        seconds[which] = ThreadSeconds() - t0;
      }
      ++turn;
      benchmark::DoNotOptimize(ebu->mIntegrated.mIntegratedLoudness);
      benchmark::DoNotOptimize(rms->mMaxMeanSquare);
      if (mode == EState::kFromReset)
        ebur128_destroy(&lib);
      const double frames = static_cast<double>(kFramesPerIteration);
      ebuFps.push_back(frames / seconds[0]);
      rmsFps.push_back(frames / seconds[1]);
      libFps.push_back(frames / seconds[2]);
      ebuRatio.push_back(seconds[2] / seconds[0]);
      rmsRatio.push_back(seconds[2] / seconds[1]);
    }
    if (ebuRatio.empty())
      return;
    state.counters["ebu_fps"] = MedianOf(ebuFps);
    state.counters["rms_fps"] = MedianOf(rmsFps);
    state.counters["lib_fps"] = MedianOf(libFps);
    state.counters["ebu_ratio"] = MedianOf(ebuRatio);
    state.counters["ebu_ratio_low"] = *std::min_element(ebuRatio.begin(), ebuRatio.end());
    state.counters["rms_ratio"] = MedianOf(rmsRatio);
    state.counters["rms_ratio_low"] = *std::min_element(rmsRatio.begin(), rmsRatio.end());
  }

  void BM_EbuMeterWorstBlock(benchmark::State& state, EHistory history)
  {
    for (auto _ : state)
    {
      const worstblock::Result r = worstblock::Measure(history, kSampleRate, kWorstRepetitions);
      if (!r.ok)
      {
        state.SkipWithError(r.error);
        break;
      }
      state.SetIterationTime(r.worstMedianUs * 1e-6);
      state.counters["worst_median_us"] = r.worstMedianUs;
      state.counters["worst_slowest_us"] = r.worstSlowestUs;
      state.counters["worst_median_slowest_us"] = r.worstMedianSlowestUs;
      state.counters["coincident_median_us"] = r.coincidentMedianUs;
      state.counters["coincident_slowest_us"] = r.coincidentSlowestUs;
      state.counters["typical_us"] = r.typicalUs;
      state.counters["prefill_s"] = r.prefillSeconds;
      state.counters["worst_median_block"] = static_cast<double>(r.worstMedianBlock);
      state.counters["worst_slowest_block"] = static_cast<double>(r.worstSlowestBlock);
      state.counters["coincident_block"] = static_cast<double>(r.coincidentBlock);
      state.counters["real_time"] = r.realTime ? 1.0 : 0.0;
    }
  }

  // The machine may be shared: every figure is given as the median and the slowest repetition.
  constexpr int kThroughputRepetitions = 7;
  constexpr int kThroughputIterations = 3;
  BENCHMARK_CAPTURE(BM_EbuMeter, reset, EState::kFromReset)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  BENCHMARK_CAPTURE(BM_EbuMeter, steady, EState::kSteady)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  BENCHMARK_CAPTURE(BM_RmsMeter, reset, EState::kFromReset)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  BENCHMARK_CAPTURE(BM_RmsMeter, steady, EState::kSteady)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  BENCHMARK_CAPTURE(BM_Libebur128, reset, EState::kFromReset)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  BENCHMARK_CAPTURE(BM_Libebur128, steady, EState::kSteady)
    ->Unit(benchmark::kMillisecond)->Iterations(kThroughputIterations)->Repetitions(kThroughputRepetitions);
  constexpr int kPairedIterations = 15;
  BENCHMARK_CAPTURE(BM_Paired, reset, EState::kFromReset)->Unit(benchmark::kMillisecond)->Iterations(kPairedIterations);
  BENCHMARK_CAPTURE(BM_Paired, steady, EState::kSteady)->Unit(benchmark::kMillisecond)->Iterations(kPairedIterations);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, steady_tone, EHistory::kSteadyTone)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, slow_rise, EHistory::kSlowRise)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, noise, EHistory::kNoise)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, mixed, EHistory::kMixed)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, gate_hugging, EHistory::kGateHugging)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

  double MedianOf(std::vector<double> v)
  {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }

  // Console output as usual, then a summary: the throughput of each meter and state (median and
  // slowest repetition, ratio to libebur128 in the same state) and each history's worst blocks
  // against the target.
  class SummaryReporter : public benchmark::ConsoleReporter
  {
  public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs)
      {
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
          continue;
        const std::string name = run.run_name.function_name.substr(0, run.run_name.function_name.find('/'));
        const std::string arg = ArgumentOf(run.run_name.str());
        const auto rate = run.counters.find("items_per_second");
        if (rate != run.counters.end())
          mFramesPerSecond[arg][name].push_back(rate->second.value);
        if (run.counters.count("ebu_ratio") != 0)
        {
          std::map<std::string, double>& w = mPaired[arg];
          for (const auto& [key, counter] : run.counters)
            w[key] = counter.value;
        }
        if (run.counters.count("worst_median_us") != 0)
        {
          std::map<std::string, double>& w = mWorst[arg];
          for (const auto& [key, counter] : run.counters)
            w[key] = counter.value;
        }
      }
    }

    void Finalize() override
    {
      ConsoleReporter::Finalize();
      std::FILE* out = stdout;
      std::fprintf(out, "\nThroughput, 6 channels at 48 kHz (frames/s over the repetitions; ratio of medians "
                        "to libebur128 in the same state):\n");
      for (const char* state : {"reset", "steady"})
      {
        const auto byMeter = mFramesPerSecond.find(state);
        if (byMeter == mFramesPerSecond.end())
          continue;
        const auto lib = byMeter->second.find("BM_Libebur128");
        const double libMedian = lib != byMeter->second.end() ? MedianOf(lib->second) : 0.0;
        for (const auto& [name, fps] : byMeter->second)
        {
          const double median = MedianOf(fps);
          const double slowest = *std::min_element(fps.begin(), fps.end());
          std::fprintf(out, "  %-6s %-14s median %12.0f  slowest %12.0f", state, name.c_str(), median, slowest);
          if (libMedian > 0.0)
            std::fprintf(out, "  %6.2fx (slowest %5.2fx)", median / libMedian, slowest / libMedian);
          std::fprintf(out, "\n");
        }
      }
      if (!mPaired.empty())
      {
        std::fprintf(out, "\nThroughput, the three meters in turn in every iteration (thread CPU time; medians of "
                          "frames/s, ratios to libebur128: median and lowest of the iterations):\n");
        for (const auto& [state, w] : mPaired)
          std::fprintf(out, "  %-6s EbuMeter %11.0f  %5.2fx (lowest %5.2fx)   RmsMeter %11.0f  %5.2fx (lowest %5.2fx)"
                            "   libebur128 %10.0f\n",
                       state.c_str(), w.at("ebu_fps"), w.at("ebu_ratio"), w.at("ebu_ratio_low"), w.at("rms_fps"),
                       w.at("rms_ratio"), w.at("rms_ratio_low"), w.at("lib_fps"));
      }
      if (!mWorst.empty())
      {
        std::fprintf(out, "\nWorst 64-frame blocks of EbuMeter, 5.1, around the restart of both stores after an hour "
                          "(%d repetitions; real time %.1f us, target %.0f %%, aim %.0f %%):\n",
                     kWorstRepetitions, kBlockRealTimeUs, kWorstShareTarget, kWorstShareAim);
        for (const auto& [name, w] : mWorst)
        {
          const double share = 100.0 * w.at("coincident_slowest_us") / kBlockRealTimeUs;
          const double anyShare = 100.0 * w.at("worst_slowest_us") / kBlockRealTimeUs;
          std::fprintf(out,
                       "  %-12s coincident block %6.0f: median %7.1f us, slowest %7.1f us = %5.2f %% %s\n"
                       "  %-12s largest median   %6.0f: median %7.1f us, slowest %7.1f us; slowest of any block %6.0f: %7.1f us = %5.2f %% %s;"
                       " typical %.2f us; prefill %.2f s; %s\n",
                       name.c_str(), w.at("coincident_block"), w.at("coincident_median_us"),
                       w.at("coincident_slowest_us"), share, Verdict(share), "", w.at("worst_median_block"),
                       w.at("worst_median_us"), w.at("worst_median_slowest_us"), w.at("worst_slowest_block"), w.at("worst_slowest_us"), anyShare,
                       Verdict(anyShare), w.at("typical_us"), w.at("prefill_s"),
                       w.at("real_time") != 0.0 ? "timed at real-time priority" : "timed at normal priority");
        }
      }
      std::fflush(out);
    }

  private:
    static const char* Verdict(double share)
    {
      return share <= kWorstShareAim ? "(within aim)" : share <= kWorstShareTarget ? "(within target)" : "(ABOVE TARGET)";
    }

    // "BM_EbuMeterWorstBlock/noise/iterations:1/manual_time" -> "noise".
    static std::string ArgumentOf(const std::string& name)
    {
      const size_t first = name.find('/');
      if (first == std::string::npos)
        return name;
      const size_t second = name.find('/', first + 1);
      return name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }

    // state ("reset", "steady") -> meter -> frames per second of each repetition.
    std::map<std::string, std::map<std::string, std::vector<double>>> mFramesPerSecond;
    // state -> counters of the paired run.
    std::map<std::string, std::map<std::string, double>> mPaired;
    // history -> counters of its worst-block run.
    std::map<std::string, std::map<std::string, double>> mWorst;
  };
}

int main(int argc, char** argv)
{
  // Initialize removes the flags it recognises from argv, so the check after it sees just the
  // leftovers and stops on a mistyped option.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Colour only on a terminal, so that logs stay plain text.
  SummaryReporter reporter(isatty(fileno(stdout))
                             ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular);
  // The reporter collects across all benchmarks, so one object has to serve the whole run.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
