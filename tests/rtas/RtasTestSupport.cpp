/*
 * Gives the suites one loaded module shared by all callers, finds effect types in it by channel
 * count, builds sine input and unpacks the doubles of a saved chunk for comparison.
 */
#include "RtasTestSupport.h"

#include <cmath>
#include <cstring>

namespace rtastest {

rtas_host::RtasModule& Module() {
  // The static local makes the load happen once. The object is never deleted, and a failed load is
  // reported once while callers still get a reference.
  static rtas_host::RtasModule* module = [] {
    auto* m = new rtas_host::RtasModule();
    std::string error;
    if (!m->Load(TOLVANE_RTAS_MODULE, rtas_host::DaeFlavour::kFull, &error)) ADD_FAILURE() << "the module loads: " << error;
    return m;
  }();
  return *module;
}

int TypeWithChannels(int channels) {
  for (int t = 0; t < Module().NumTypes(); ++t) {
    const RtasEffectTypeInfo info = Module().TypeInfo(t);
    if (info.inputChannels == channels && info.outputChannels == channels) return t;
  }
  return -1;
}

std::vector<std::vector<float>> Sine(int channels, int frames, double sampleRate, double frequencyHz,
                                     double amplitude) {
  std::vector<std::vector<float>> s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (int f = 0; f < frames; ++f) {
    const float v = static_cast<float>(amplitude * std::sin(6.283185307179586 * frequencyHz * f / sampleRate));
    for (auto& ch : s) ch[static_cast<size_t>(f)] = v;
  }
  return s;
}

std::vector<double> ChunkValues(const std::vector<uint8_t>& record) {
  std::vector<double> v;
  // A tail shorter than 8 bytes is dropped: 208 bytes less 56 of header give 19 doubles.
  for (size_t pos = RTAS_CHUNK_HEADER_SIZE; pos + 8 <= record.size(); pos += 8) {
    double d = 0.0;
    std::memcpy(&d, record.data() + pos, 8);
    v.push_back(d);
  }
  return v;
}

}  // namespace rtastest
