// Engine benchmarks.
//
// Throughput: EbuMeter (5.1, measure 1), RmsMeter (6 channels, 300 ms) and libebur128
// (M | S | I | LRA | TRUE_PEAK) on the same six-channel interleaved frames at 48 kHz; each
// iteration measures 10 s of noise from a fresh state. The ratios to libebur128 (fastest
// repetition of each) are printed at the end.
//
// Worst block: the slowest 64-frame block of EbuMeter with an hour of stored blocks and values,
// for three programmes, as microseconds and as a share of the block's real-time duration.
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

#include <unistd.h>

namespace
{
  using benchsignal::EProgramme;

  constexpr double kSampleRate = 48000.0;
  constexpr int64_t kFramesPerIteration = 480000;  // 10 s at 48 kHz
  // Host block handed to libebur128 per call.
  constexpr int64_t kHostBlock = 512;
  constexpr double kBlockRealTimeUs = worstblock::kBlockFrames * 1e6 / kSampleRate;  // 1333.3 us
  // A quarter of 1333.3 us allows 333.3 us per block. The limit only selects the word printed in
  // the summary; exceeding it does not change the exit code.
  constexpr double kWorstShareTarget = 25.0;  // per cent of the block's real-time duration
  constexpr int kWorstRepetitions = 5;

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

  void BM_EbuMeter(benchmark::State& state)
  {
    const std::vector<double>& frames = Frames();
    auto meter = std::make_unique<EbuMeter>();
    meter->Init(kSampleRate);
    for (auto _ : state)
    {
      // Every iteration has to start from a reset meter, but the reset itself is not part of the
      // throughput, so the timer stops around it.
      state.PauseTiming();
      meter->ResetMeter();
      state.ResumeTiming();
      const double* x = frames.data();
      for (int64_t i = 0; i < kFramesPerIteration; ++i, x += benchsignal::kChannels)
      {
        meter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround);
        meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kEbu51Surround, 1);
      }
      // Reading the results through DoNotOptimize keeps the compiler from discarding the measuring
      // loop as unused work.
      benchmark::DoNotOptimize(meter->GetTPMax());
      benchmark::DoNotOptimize(meter->mIntegrated.mIntegratedLoudness);
    }
    SetFrameRate(state);
  }

  // The owner of an RmsMeter frees its window ring.
  struct RmsMeterOwner
  {
    RmsMeter* meter = new RmsMeter();
    ~RmsMeterOwner()
    {
      // The ring goes first, because its pointer is a member of the meter deleted on the next
      // line.
      delete[] meter->mRing;
      delete meter;
    }
  };

  void BM_RmsMeter(benchmark::State& state)
  {
    const std::vector<double>& frames = Frames();
    // Being a local object, the owner releases meter and ring on return, after the last use
    // through the plain pointer below.
    RmsMeterOwner owner;
    RmsMeter* meter = owner.meter;
    meter->Init(10.0, 3000.0, 0.75, kSampleRate);
    meter->SetWindowMs(300.0);
    for (auto _ : state)
    {
      state.PauseTiming();
      meter->ResetMeter();
      state.ResumeTiming();
      const double* x = frames.data();
      for (int64_t i = 0; i < kFramesPerIteration; ++i, x += benchsignal::kChannels)
      {
        meter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], kRms6Channel);
        meter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], kRms6Channel);
      }
      benchmark::DoNotOptimize(meter->GetTPMax());
      benchmark::DoNotOptimize(meter->mMaxMeanSquare);
    }
    SetFrameRate(state);
  }

  void BM_Libebur128(benchmark::State& state)
  {
    const std::vector<double>& frames = Frames();
    const int mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;
    for (auto _ : state)
    {
      // A new library state per iteration plays the part of ResetMeter in the other two
      // benchmarks; creating and destroying it is not timed.
      state.PauseTiming();
      ebur128_state* st = ebur128_init(benchsignal::kChannels, static_cast<unsigned long>(kSampleRate), mode);
      if (st == nullptr)
      {
        state.SkipWithError("ebur128_init failed");
        break;
      }
      state.ResumeTiming();
      // 480000 frames are 937 full blocks of 512 and a rest of 256, so the min shortens the 938th
      // call to stay inside the buffer.
      for (int64_t i = 0; i < kFramesPerIteration; i += kHostBlock)
        ebur128_add_frames_double(st, frames.data() + i * benchsignal::kChannels,
                                  static_cast<size_t>(std::min(kHostBlock, kFramesPerIteration - i)));
      // Only feeding the frames is timed. The peak query and the destruction happen with the timer
      // stopped.
      state.PauseTiming();
      double tp = 0.0;
      ebur128_true_peak(st, 0, &tp);
      benchmark::DoNotOptimize(tp);
      ebur128_destroy(&st);
      // The timer must be running again when the pass ends, since the next pass begins by pausing
      // it.
      state.ResumeTiming();
    }
    SetFrameRate(state);
  }

  // Hands the whole measurement to worstblock::Measure, which does its own timing and repetitions,
  // and passes the figures on as counters. SummaryReporter finds them by name, so the strings here
  // and in ReportRuns must stay the same.
  void BM_EbuMeterWorstBlock(benchmark::State& state, EProgramme programme)
  {
    for (auto _ : state)
    {
      const worstblock::Result r = worstblock::Measure(programme, kSampleRate, kWorstRepetitions);
      if (!r.ok)
      {
        state.SkipWithError(r.error);
        break;
      }
      // With UseManualTime, the reported time is the slowest block alone, not the run of Measure
      // with its calibration and prefill. The library expects seconds, hence the factor 1e-6.
      state.SetIterationTime(r.worstUs * 1e-6);
      state.counters["worst_us"] = r.worstUs;
      // For example, a worst block of 100 us is 7.5 per cent of 1333.3 us.
      state.counters["worst_pct"] = 100.0 * r.worstUs / kBlockRealTimeUs;
      state.counters["coincident_us"] = r.coincidentUs;
      state.counters["median_us"] = r.medianUs;
      state.counters["prefill_s"] = r.prefillSeconds;
      state.SetLabel("worst block " + std::to_string(r.worstBlock) + ", coincident block "
                     + std::to_string(r.coincidentBlock));
    }
  }

  // The machine may be shared: the summary takes each meter's fastest repetition, the one least
  // disturbed by other load.
  constexpr int kThroughputRepetitions = 5;
  BENCHMARK(BM_EbuMeter)->Unit(benchmark::kMillisecond)->Repetitions(kThroughputRepetitions);
  BENCHMARK(BM_RmsMeter)->Unit(benchmark::kMillisecond)->Repetitions(kThroughputRepetitions);
  BENCHMARK(BM_Libebur128)->Unit(benchmark::kMillisecond)->Repetitions(kThroughputRepetitions);
  // One iteration is enough because Measure already repeats the run kWorstRepetitions times. The
  // second argument becomes the part of the benchmark name after the slash, which ProgrammeOf
  // extracts as the row title.
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, steady_tone, EProgramme::kSteadyTone)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, slow_rise, EProgramme::kSlowRise)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  BENCHMARK_CAPTURE(BM_EbuMeterWorstBlock, noise, EProgramme::kNoise)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

  // Console output as usual, then a summary: the throughput ratios to libebur128 and each
  // programme's worst block against the target.
  class SummaryReporter : public benchmark::ConsoleReporter
  {
  public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
      // The base class prints the usual table rows; the code after it only collects figures for
      // Finalize.
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs)
      {
        // With repetitions, the library also reports aggregates such as mean and standard
        // deviation. Those are not measured runs and would distort the maxima below, so only
        // single repetitions without an error count.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
          continue;
        const std::string name = run.run_name.function_name;
        const auto rate = run.counters.find("items_per_second");
        // A name seen for the first time starts at 0.0 through operator[], so its first rate
        // replaces that. Later repetitions can only raise the value, which leaves the fastest one.
        if (rate != run.counters.end())
          mFramesPerSecond[name] = std::max(mFramesPerSecond[name], rate->second.value);
        const auto worst = run.counters.find("worst_us");
        const auto coincident = run.counters.find("coincident_us");
        const auto median = run.counters.find("median_us");
        // Throughput runs lack these counters and worst-block runs lack items_per_second, so each
        // run lands in just one of the two maps.
        if (worst != run.counters.end() && coincident != run.counters.end() && median != run.counters.end())
          mWorst[ProgrammeOf(name)] = {worst->second.value, coincident->second.value, median->second.value};
      }
    }

    // Prints the summary from the two maps once the runs have been reported. A section without
    // data is left out, for instance when a filter on the command line deselects its benchmarks.
    void Finalize() override
    {
      ConsoleReporter::Finalize();
      std::FILE* out = stdout;
      const auto lib = mFramesPerSecond.find("BM_Libebur128");
      // The library's rate is the divisor of every ratio, so without a positive one the throughput
      // table is skipped. Its own row shows 1.00x.
      if (lib != mFramesPerSecond.end() && lib->second > 0.0)
      {
        std::fprintf(out, "\nThroughput, 6 channels at 48 kHz, fastest repetition (frames/s; ratio to libebur128):\n");
        for (const auto& [name, fps] : mFramesPerSecond)
          std::fprintf(out, "  %-16s %14.0f  %6.2fx\n", name.c_str(), fps, fps / lib->second);
      }
      if (!mWorst.empty())
      {
        std::fprintf(out, "\nWorst 64-frame block of EbuMeter, 5.1, with 35999 blocks and 3599 values stored "
                          "(real time %.1f us, target %.0f %%):\n", kBlockRealTimeUs, kWorstShareTarget);
        for (const auto& [name, w] : mWorst)
        {
          // A worst block of 400 us gives 30.00 per cent and is printed as ABOVE TARGET; exactly
          // 25 per cent still counts as ok.
          const double share = 100.0 * w.worstUs / kBlockRealTimeUs;
          std::fprintf(out, "  %-12s worst %8.1f us = %6.2f %% %-12s (coincident block %.1f us, median %.2f us)\n",
                       name.c_str(), w.worstUs, share, share <= kWorstShareTarget ? "ok" : "ABOVE TARGET",
                       w.coincidentUs, w.medianUs);
        }
      }
      std::fflush(out);
    }

  private:
    // "BM_EbuMeterWorstBlock/noise/iterations:1/manual_time" -> "noise".
    static std::string ProgrammeOf(const std::string& name)
    {
      // In "BM_EbuMeterWorstBlock/noise" the first slash is at index 21 and there is no second, so
      // everything from index 22 is returned. A name without a slash comes back whole.
      const size_t first = name.find('/');
      if (first == std::string::npos)
        return name;
      const size_t second = name.find('/', first + 1);
      return name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }

    std::map<std::string, double> mFramesPerSecond;
    struct Worst
    {
      double worstUs;
      double coincidentUs;
      double medianUs;
    };
    std::map<std::string, Worst> mWorst;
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
