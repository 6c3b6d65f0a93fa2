// Shared pieces of the end-to-end suites: the built bundle loaded once per test program as a host
// loads it, an instance fixture, signals, and a hand-built process call for the hostile cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "HostApplication.h"
#include "HostObjects.h"
#include "Module.h"
#include "PluginInstance.h"
#include "Vst3Interfaces.h"

namespace vst3test {

using Steinberg::Vst::ParamID;

// The plug-in's parameter IDs (its parameter indices).
enum : ParamID {
  kType = 0, kSync, kRmsChannelConfig, kRmsMeterMode, kRmsWindow,
  kOutRmsIL, kOutRmsML, kOutRmsMLMax, kOutRmsPeakMax, kOutRmsTPMax, kOutRmsCrest,
  kEbuChannelConfig,
  kOutEbuIL, kOutEbuML, kOutEbuMLMax, kOutEbuSL, kOutEbuSLMax, kOutEbuTPMax, kOutEbuLRA,
  kNumParams
};
// The wrapper's own parameters ('Byps', 'Prst').
constexpr ParamID kBypassId = 0x42797073;
constexpr ParamID kPresetId = 0x50727374;

// The bundle under test, loaded on first use and kept for the program's life.
tolvane_host::Vst3Module& Bundle();
const tolvane_host::ClassEntry& PlugClass();

// channels x frames samples.
using Signal = std::vector<std::vector<double>>;
Signal Sine(int channels, int frames, double sampleRate, double frequencyHz, double amplitude);
Signal Noise(int channels, int frames, double amplitude, uint32_t seed);
// Every sample rounded through float, so 32- and 64-bit runs see the same values.
Signal ThroughFloat(const Signal& s);
Signal Concat(const Signal& a, const Signal& b);

// An output change with its frame counted from the start of the run.
struct Point {
  ParamID id;
  int64_t frame;
  double value;
  bool operator==(const Point& o) const { return id == o.id && frame == o.frame && value == o.value; }
};

inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "{id " << p.id << ", frame " << p.frame << ", " << p.value << "}";
}

struct RunOutput {
  std::vector<Point> points;
  Signal audio;
  // The points of one parameter, in order.
  std::vector<Point> Of(ParamID id) const;
  // The last value reported for a parameter, or -1 when it was never reported.
  double Last(ParamID id) const;
};

// One created and initialised instance of the bundle's plug-in per test.
class PlugTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Setup(double sampleRate = 48000.0, int maxBlock = 512, bool use64 = false);
  // Runs the signal through in blocks of `block` frames (the set-up's sample size).
  RunOutput Run(const Signal& in, int block, bool playing = true);
  // A change for the next block only (not given to the controller).
  void Change(ParamID id, double normalized) { mInst->QueueChange(id, normalized, false); }
  std::vector<uint8_t> State();
  double Normalized(ParamID id) { return mInst->NormalizedValue(id); }
  double Plain(ParamID id) { return mInst->PlainValue(id, mInst->NormalizedValue(id)); }

  tolvane_host::HostApplication mHost;
  std::unique_ptr<tolvane_host::PluginInstance> mInst;
  bool mUse64 = false;
  int64_t mFrames = 0;
};

// A process call built by hand: one input and one output bus of `channels` channels, each
// channel's buffers owned here, every pointer and count open to tampering before Process. The
// output changes take up to outPointsPerParam points per parameter.
struct RawBlock {
  RawBlock(int channels, int frames, bool use64,
           int outPointsPerParam = tolvane_host::ParamValueQueue::kDefaultPoints);
  Steinberg::tresult Process(Steinberg::Vst::IAudioProcessor* processor);
  void FillInput(double value);

  int mChannels;
  int mFrames;
  bool mUse64;
  std::vector<std::vector<float>> mIn32, mOut32;
  std::vector<std::vector<double>> mIn64, mOut64;
  std::vector<void*> mInPtrs, mOutPtrs;
  Steinberg::Vst::AudioBusBuffers mInBus, mOutBus;
  tolvane_host::ParameterChanges mInChanges, mOutChanges;
  tolvane_host::EventList mEvents;
  Steinberg::Vst::ProcessContext mContext;
  Steinberg::Vst::ProcessData mData;
};

std::vector<uint8_t> DoublesAndFlag(const std::vector<double>& values, int32_t flag);

}  // namespace vst3test
