// Audio buses of the wrapper and the speaker arrangements it uses for each channel count.
#pragma once

#include <atomic>
#include <cstdint>

#include "vst3/Vst3Interfaces.h"

namespace vst3 {

// The arrangement a bus starts with for a channel count, until a host proposes one: 1 mono,
// 2 stereo, 3 L R Cs, 4 first-order B-format, 5 L R C Ls Rs, 6 L R C LFE Ls Rs; any other count
// that many speakers from the lowest bit up.
Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels);
int ChannelsOfArrangement(Steinberg::Vst::SpeakerArrangement arrangement);

// One audio bus: name, kind, and its current arrangement. The arrangement is an atomic because
// hosts may change it on the audio thread while another thread reads it.
struct AudioBus {
  char mName[64] = {};
  Steinberg::Vst::BusType mType = Steinberg::Vst::kMain;
  std::atomic<Steinberg::Vst::SpeakerArrangement> mArrangement{0};

  int Channels() const { return ChannelsOfArrangement(mArrangement.load(std::memory_order_relaxed)); }
};

// The bus lists of one plug-in: inputs (main, then an optional side chain) and outputs (one main
// bus for an effect, one per channel pair for an instrument). Fixed after construction.
class BusSet {
 public:
  static constexpr int kMaxBuses = 8;

  BusSet() = default;
  void Init(int nIn, int nOut, int sideChainChannels, bool isInstrument);

  int Count(Steinberg::Vst::BusDirection dir) const { return dir == Steinberg::Vst::kInput ? mNIn : mNOut; }
  AudioBus* Bus(Steinberg::Vst::BusDirection dir, int index);
  const AudioBus* Bus(Steinberg::Vst::BusDirection dir, int index) const;

  BusSet(const BusSet&) = delete;
  BusSet& operator=(const BusSet&) = delete;

 private:
  AudioBus mIn[kMaxBuses];
  AudioBus mOut[kMaxBuses];
  int mNIn = 0;
  int mNOut = 0;
};

}  // namespace vst3
