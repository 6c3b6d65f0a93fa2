// Per-block cost of loud audio and of silence after it: 512-frame blocks of six channels at 48 kHz,
// loud noise, then silence after 1 s, 1 min and 1 h of it, in both modes. "plugin" runs the blocks
// through the plug-in as a host does (the framework flushes denormals for each block); "engine" feeds
// the engine of the mode directly with the caller's floating-point mode, where a filter or a falling
// meter decaying into the subnormal range would show as a slower silent block.
// The ratios of each silent phase to the loud one are printed at the end; flat is about 1.0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "EbuMeter.h"
#include "RmsMeter.h"
#include "Tolvane.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChannels = 6;

struct Buffers
{
  std::vector<double> data[kChannels], out[kChannels];
  double* in[kChannels];
  double* outs[kChannels];
  explicit Buffers(double amplitude)
  {
    uint32_t x = 12345;
    for (int c = 0; c < kChannels; ++c)
    {
      data[c].resize(kBlock);
      out[c].resize(kBlock);
      for (double& v : data[c])
      {
        x = x * 1664525u + 1013904223u;
        v = amplitude * (static_cast<double>(x) / 2147483648.0 - 1.0);
      }
      in[c] = data[c].data();
      outs[c] = out[c].data();
    }
  }
};

// Seconds of silence before the timed blocks of each phase; -1: the timed blocks are the loud ones.
const int64_t kPhases[] = {-1, 1, 60, 3600};

// One metering object per kind and mode, carried from phase to phase: the phases are registered
// in order, and each runs the silence on from where the previous one stopped (its timed blocks
// included), so the hour of silence is run once.
struct Road
{
  virtual ~Road() = default;
  virtual void Block(const Buffers& b) = 0;
  int64_t silentBlocks = 0;
};

struct PluginRoad : Road
{
  std::unique_ptr<Tolvane> plug;
  Buffers out{0.0};
  explicit PluginRoad(int mode) : plug(std::make_unique<Tolvane>(IPlugInstanceInfo()))
  {
    plug->HostSetSampleRate(kRate);
    plug->HostReset();
    plug->HostSetParam(kType, mode);
    plug->HostSetParam(kRmsChannelConfig, 1.0);  // normalised: "6 Channel"
    plug->HostSetParam(kEbuChannelConfig, 1.0);  // normalised: "5.1 Surround"
  }
  void Block(const Buffers& b) override
  {
    double* in[kChannels];
    for (int c = 0; c < kChannels; ++c) in[c] = const_cast<double*>(b.data[c].data());
    plug->HostProcess(in, out.outs, kBlock);
  }
};

struct EngineRoad : Road
{
  int mode;
  RmsMeter rms;
  EbuMeter ebu;
  explicit EngineRoad(int m) : mode(m)
  {
    rms.Init(10.0, 3000.0, 0.75, kRate);
    rms.SetWindowMs(300.0);
    ebu.Init(kRate);
  }
  ~EngineRoad() override { delete[] rms.mRing; }
  void Block(const Buffers& b) override
  {
    for (int f = 0; f < kBlock; ++f)
    {
      const double x0 = b.data[0][f], x1 = b.data[1][f], x2 = b.data[2][f], x3 = b.data[3][f],
                   x4 = b.data[4][f], x5 = b.data[5][f];
      if (mode == 0)
      {
        rms.ProcessPeaks(x0, x1, x2, x3, x4, x5, kRms6Channel);
        rms.ProcessSample(x0, x1, x2, x3, x4, x5, kRms6Channel);
      }
      else
      {
        ebu.ProcessPeaks(x0, x1, x2, x3, x4, x5, kEbu51Surround);
        ebu.ProcessSample(x0, x1, x2, x3, x4, x5, kEbu51Surround, 1);
      }
    }
  }
};

const Buffers& Loud()
{
  static const Buffers b(0.9);
  return b;
}

const Buffers& Quiet()
{
  static const Buffers b(0.0);
  return b;
}

Road& RoadFor(bool plugin, int mode)
{
  static std::map<std::pair<bool, int>, std::unique_ptr<Road>> roads;
  std::unique_ptr<Road>& r = roads[{plugin, mode}];
  if (!r)
  {
    if (plugin) r = std::make_unique<PluginRoad>(mode);
    else r = std::make_unique<EngineRoad>(mode);
    for (int b = 0; b < 10 * 48000 / kBlock; ++b) r->Block(Loud());
  }
  return *r;
}

template <bool kPlugin>
void BM_Block(benchmark::State& state)
{
  const int mode = static_cast<int>(state.range(0));
  const int64_t silence = kPhases[state.range(1)];
  Road& road = RoadFor(kPlugin, mode);
  for (const int64_t target = silence < 0 ? 0 : silence * 48000 / kBlock; road.silentBlocks < target;
       ++road.silentBlocks)
    road.Block(Quiet());
  const Buffers& timed = silence < 0 ? Loud() : Quiet();
  for (auto _ : state) road.Block(timed);
  if (silence >= 0) road.silentBlocks += static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

void Phases(benchmark::internal::Benchmark* b)
{
  b->ArgNames({"mode", "phase"});
  for (int mode : {0, 1})
    for (int phase = 0; phase < 4; ++phase) b->Args({mode, phase});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_Block, true)->Name("plugin")->Apply(Phases);
BENCHMARK_TEMPLATE(BM_Block, false)->Name("engine")->Apply(Phases);

// Prints each silent phase against the loud one of the same kind and mode.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
    {
      if (r.run_type == Run::RT_Iteration) mTime[r.run_name.str()] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    static const char* phaseNames[] = {"loud", "silence after 1 s", "silence after 1 min", "silence after 1 h"};
    std::printf("\nPer 512-frame block of six channels, against the loud block of the same kind:\n");
    for (const char* kind : {"plugin", "engine"})
      for (int mode : {0, 1})
      {
        const std::string stem = std::string(kind) + "/mode:" + std::to_string(mode) + "/phase:";
        const double loud = mTime[stem + "0"];
        for (int phase = 0; phase < 4; ++phase)
        {
          const double t = mTime[stem + std::to_string(phase)];
          std::printf("  %-7s %-9s %-20s %8.2f us  x%.2f\n", kind, mode ? "EBU R128" : "RMS", phaseNames[phase], t,
                      loud > 0.0 ? t / loud : 0.0);
        }
      }
  }

private:
  std::map<std::string, double> mTime;
};
}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
