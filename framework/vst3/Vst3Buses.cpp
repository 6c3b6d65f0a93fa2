/*
 * Builds the bus lists of one plug-in from plain channel counts and answers lookups into them.
 * Init turns each count into a speaker arrangement with ArrangementForChannels, and
 * ChannelsOfArrangement goes the other way by counting set bits, so counts from 0 to 64 survive
 * the round trip. The lists live in fixed arrays, and the two counters say how many leading
 * entries are valid. Init must run before Bus can return anything.
 */
#include "vst3/Vst3Buses.h"

#include <cstdio>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3 {

SpeakerArrangement ArrangementForChannels(int channels) {
  switch (channels) {
    case 0: return SpeakerArr::kEmpty;
    case 1: return SpeakerArr::kMono;                 // 0x80000
    case 2: return SpeakerArr::kStereo;               // 0x3
    case 3: return SpeakerArr::k30Music;              // 0x103: L R Cs
    case 4: return SpeakerArr::kAmbi1stOrderACN;      // 0xF00000: W X Y Z
    case 5: return SpeakerArr::k50;                   // 0x37
    case 6: return SpeakerArr::k51;                   // 0x3F
    default: {
      SpeakerArrangement a = 0;
      // Seven channels set bits 0 to 6, giving 0x7F. The limit of 64 keeps the shift within the
      // 64-bit type, and a negative count gives 0.
      for (int i = 0; i < channels && i < 64; ++i) a |= SpeakerArrangement(1) << i;
      return a;
    }
  }
}

int ChannelsOfArrangement(SpeakerArrangement arrangement) {
  int n = 0;
  // Each pass clears the lowest set bit: 0x103 goes to 0x102, 0x100 and 0, so n is 3.
  for (; arrangement; arrangement &= arrangement - 1) ++n;
  return n;
}

void BusSet::Init(int nIn, int nOut, int sideChainChannels, bool isInstrument) {
  mNIn = 0;
  mNOut = 0;
  const bool sideChain = sideChainChannels > 0;
  // The side chain is counted inside nIn: 4 inputs with a 2-channel side chain leave 2 for the
  // main bus.
  const int mainIn = nIn - (sideChain ? sideChainChannels : 0);
  if (mainIn > 0) {
    AudioBus& b = mIn[mNIn++];
    std::snprintf(b.mName, sizeof b.mName, "%s", "Main Input");
    b.mType = kMain;
    b.mArrangement = ArrangementForChannels(mainIn);
  }
  if (sideChain && mNIn < kMaxBuses) {
    AudioBus& b = mIn[mNIn++];
    std::snprintf(b.mName, sizeof b.mName, "%s", "Aux Input");
    b.mType = kAux;
    b.mArrangement = ArrangementForChannels(sideChainChannels);
  }
  if (isInstrument) {
    // One bus per pair, with a mono bus for an odd last channel: 5 outputs give 2, 2 and 1. The
    // loop stops at kMaxBuses, however many channels remain.
    for (int c = 0; c < nOut && mNOut < kMaxBuses; c += 2) {
      AudioBus& b = mOut[mNOut];
      std::snprintf(b.mName, sizeof b.mName, "Output %i", mNOut + 1);
      b.mType = mNOut == 0 ? kMain : kAux;
      b.mArrangement = ArrangementForChannels(nOut - c >= 2 ? 2 : 1);
      ++mNOut;
    }
  } else if (nOut > 0) {
    AudioBus& b = mOut[mNOut++];
    std::snprintf(b.mName, sizeof b.mName, "%s", "Output");
    b.mType = kMain;
    b.mArrangement = ArrangementForChannels(nOut);
  }
}

AudioBus* BusSet::Bus(BusDirection dir, int index) {
  const int n = Count(dir);
  if (index < 0 || index >= n) return nullptr;
  return dir == kInput ? &mIn[index] : &mOut[index];
}

const AudioBus* BusSet::Bus(BusDirection dir, int index) const {
  // The non-const overload only reads members, so the cast changes nothing.
  return const_cast<BusSet*>(this)->Bus(dir, index);
}

}  // namespace vst3
