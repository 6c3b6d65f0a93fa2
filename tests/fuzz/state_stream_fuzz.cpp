// The saved state as a host hands it back: the input's first byte chooses how the stream delivers
// its bytes and which role's setState takes it, the rest is the stream. Checked after each call: the
// answer is ok exactly when the whole 156 bytes arrived, every value wholly delivered was applied
// (clamped, a non-finite one restoring the default), every other value kept, and what the instance
// saves afterwards restores to itself; a block then processes with every output in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "HostApplication.h"
#include "Module.h"
#include "PluginInstance.h"

using namespace Steinberg;

namespace {

constexpr int kParams = 19;
constexpr int kStateSize = 8 * kParams + 4;
const double kMin[kParams] = {0, 0, 0, 0, 10, -60, -60, -60, -60, -60, 0, 0, -60, -60, -60, -60, -60, -60, 0};
const double kMax[kParams] = {1, 1, 4, 1, 3000, 12, 12, 12, 12, 12, 30, 3, 12, 12, 12, 12, 12, 12, 60};
const double kDefault[kParams] = {0, 0, 0, 0, 300, -60, -60, -60, -60, -60, 0, 0, -60, -60, -60, -60, -60, -60, 0};

// How a host's stream may hand out the bytes it holds.
enum Delivery : uint8_t {
  kWhole,          // all a read asks for, as far as there is data; ok
  kShortFails,     // the same, but a read that comes short answers false
  kOneByte,        // at most one byte per read; ok
  kPieces,         // pieces of 1 to 16 bytes per read; ok
  kOneByteThenFail,// one byte per read; false once the data is out
  kDeliveries
};

class FuzzStream : public IBStream {
 public:
  FuzzStream(const uint8_t* data, size_t size, Delivery how, uint8_t seed)
      : mData(data), mSize(size), mHow(how), mSeed(seed ? seed : 1) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    if (std::memcmp(iid, FUnknown::iid, 16) == 0 || std::memcmp(iid, IBStream::iid, 16) == 0) {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++mRefs); }
  uint32 PLUGIN_API release() override { return static_cast<uint32>(--mRefs); }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
    int64 n = std::min<int64>(numBytes, static_cast<int64>(mSize - mPos));
    if (mHow == kOneByte || mHow == kOneByteThenFail) n = std::min<int64>(n, 1);
    if (mHow == kPieces) {
      mSeed = static_cast<uint8_t>(mSeed * 37 + 11);
      n = std::min<int64>(n, 1 + mSeed % 16);
    }
    if (n > 0) std::memcpy(buffer, mData + mPos, static_cast<size_t>(n));
    mPos += static_cast<size_t>(n);
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    if (mHow == kShortFails && n < numBytes) return kResultFalse;
    if (mHow == kOneByteThenFail && n == 0 && numBytes > 0) return kResultFalse;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32* n) override {
    if (n) *n = 0;
    return kResultFalse;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64* pos) override {
    if (!pos) return kInvalidArgument;
    *pos = static_cast<int64>(mPos);
    return kResultOk;
  }
  int Refs() const { return mRefs; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  Delivery mHow;
  uint8_t mSeed;
  int mRefs = 1;
};

double Expected(int i, double stored) {
  if (!std::isfinite(stored)) return kDefault[i];
  return std::min(std::max(stored, kMin[i]), kMax[i]);
}

std::vector<double> Values(const std::vector<uint8_t>& state) {
  std::vector<double> v(kParams);
  std::memcpy(v.data(), state.data(), 8 * kParams);
  return v;
}

tolvane_host::HostApplication* gHost;
tolvane_host::PluginInstance* gInst;

std::vector<uint8_t> Saved() {
  std::vector<uint8_t> s;
  std::string error;
  FUZZ_CHECK(gInst->GetState(&s, &error), "getState: %s", error.c_str());
  FUZZ_CHECK(s.size() == kStateSize, "getState wrote %zu bytes", s.size());
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static tolvane_host::Vst3Module module;
  std::string error;
  FUZZ_CHECK(module.Load(TOLVANE_VST3_BUNDLE, &error), "the bundle loads: %s", error.c_str());
  FUZZ_CHECK(module.FirstAudioEffect() != nullptr, "the bundle has an audio effect");
  gHost = new tolvane_host::HostApplication();
  gInst = new tolvane_host::PluginInstance(gHost);
  FUZZ_CHECK(gInst->Create(module, *module.FirstAudioEffect(), &error), "an instance: %s", error.c_str());
  FUZZ_CHECK(gInst->Setup(8000.0, 64, false, &error), "set-up: %s", error.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Delivery how = static_cast<Delivery>(data[0] % kDeliveries);
  const bool viaController = (data[0] / kDeliveries) % 2 == 1;
  const uint8_t seed = static_cast<uint8_t>(data[0] * 7);
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;

  const std::vector<double> before = Values(Saved());
  FuzzStream s(stream, length, how, seed);
  const tresult r = viaController ? gInst->Controller()->setState(&s) : gInst->Component()->setState(&s);
  FUZZ_CHECK(s.Refs() == 1, "the plug-in keeps no reference to the stream (%d)", s.Refs());
  // Every delivery but a failing short read hands out the whole stream in the end.
  const bool whole = length >= kStateSize;
  FUZZ_CHECK((r == kResultOk) == whole, "delivery %d, %zu bytes: setState answered %d", how, length, r);

  const std::vector<uint8_t> after = Saved();
  const std::vector<double> values = Values(after);
  for (int i = 0; i < kParams; ++i) {
    const double v = values[static_cast<size_t>(i)];
    FUZZ_CHECK(std::isfinite(v) && v >= kMin[i] && v <= kMax[i], "parameter %d is %g", i, v);
    if (how == kShortFails && !whole) continue;  // how much of a short stream applies is the plug-in's choice
    double stored = 0.0;
    const bool delivered = static_cast<size_t>(8 * i + 8) <= length;
    if (delivered) std::memcpy(&stored, stream + 8 * i, 8);
    const double want = delivered ? Expected(i, stored) : before[static_cast<size_t>(i)];
    FUZZ_CHECK(v == want, "delivery %d, %zu bytes: parameter %d is %.17g, not %.17g", how, length, i, v, want);
  }
  if (whole) {
    int32_t flag = 0, savedFlag = 0;
    std::memcpy(&flag, stream + 8 * kParams, 4);
    std::memcpy(&savedFlag, after.data() + 8 * kParams, 4);
    FUZZ_CHECK(savedFlag == (flag != 0 ? 1 : 0), "bypass flag %d saved as %d", flag, savedFlag);
  }

  // What it saves now restores to the same.
  std::string error;
  FUZZ_CHECK(gInst->SetState(after, &error), "restoring its own state: %s", error.c_str());
  FUZZ_CHECK(Saved() == after, "its own state restores to itself");

  float in[2][64], out[2][64];
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < 64; ++f) in[c][f] = static_cast<float>(std::sin(0.1 * f + c)) * 0.5f;
  void* ins[2] = {in[0], in[1]};
  void* outs[2] = {out[0], out[1]};
  FUZZ_CHECK(gInst->Process(ins, outs, 64, true), "a block after the restore");
  for (int c = 0; c < 2; ++c)
    FUZZ_CHECK(std::memcmp(in[c], out[c], sizeof in[c]) == 0, "channel %d passes unchanged", c);
  for (const tolvane_host::OutputPoint& p : gInst->LastOutputPoints())
    FUZZ_CHECK(p.value >= 0.0 && p.value <= 1.0, "output %u reads %g", p.id, p.value);
  return 0;
}
