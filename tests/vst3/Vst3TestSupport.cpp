/*
 * Drives a plug-in instance from the tests, either through the host classes or through a process
 * call assembled field by field. The module is loaded once and shared by the tests, while the
 * fixture makes an instance per test. Setup must come before Run, because it fixes the sample size
 * that Run uses to choose its buffers. Run cuts a signal into blocks, copies each one in and out,
 * and gathers the parameter changes the plug-in reports.
 */
#include "Vst3TestSupport.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3test {

// The lambda runs on the first call only, so a failed load is reported once, in the test that
// happens to call first, and is not retried. The module is never deleted, which keeps its code
// mapped until the process ends.
tolvane_host::Vst3Module& Bundle() {
  static tolvane_host::Vst3Module* module = [] {
    auto* m = new tolvane_host::Vst3Module();
    std::string error;
    if (!m->Load(TOLVANE_VST3_BUNDLE, &error)) ADD_FAILURE() << "the bundle loads: " << error;
    return m;
  }();
  return *module;
}

// Falls back to a static empty entry when the module has no audio effect, so the returned
// reference is valid either way.
const tolvane_host::ClassEntry& PlugClass() {
  static tolvane_host::ClassEntry empty;
  const tolvane_host::ClassEntry* e = Bundle().FirstAudioEffect();
  return e ? *e : empty;
}

Signal Sine(int channels, int frames, double sampleRate, double frequencyHz, double amplitude) {
  Signal s(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  for (int f = 0; f < frames; ++f) {
    const double v = amplitude * std::sin(6.283185307179586 * frequencyHz * f / sampleRate);
    for (auto& ch : s) ch[static_cast<size_t>(f)] = v;
  }
  return s;
}

// A xorshift generator whose state runs on from one channel to the next, so the channels differ
// while the same seed repeats the same signal. State 0 would stay 0 for ever, hence the
// replacement by 1. The states 1 to 4294967295 map to values strictly between -amplitude and
// +amplitude.
Signal Noise(int channels, int frames, double amplitude, uint32_t seed) {
  Signal s(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  uint32_t x = seed ? seed : 1;
  for (auto& ch : s) {
    for (double& v : ch) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = amplitude * (static_cast<double>(x) / 2147483648.0 - 1.0);
    }
  }
  return s;
}

Signal ThroughFloat(const Signal& s) {
  Signal r = s;
  for (auto& ch : r)
    for (double& v : ch) v = static_cast<float>(v);
  return r;
}

// The result has the channels of the first signal. Extra channels of the second are dropped, and a
// channel the second lacks keeps its old length.
Signal Concat(const Signal& a, const Signal& b) {
  Signal r = a;
  for (size_t c = 0; c < r.size() && c < b.size(); ++c) r[c].insert(r[c].end(), b[c].begin(), b[c].end());
  return r;
}

std::vector<Point> RunOutput::Of(ParamID id) const {
  std::vector<Point> r;
  for (const Point& p : points)
    if (p.id == id) r.push_back(p);
  return r;
}

// The -1 lies outside the normalised range 0 to 1, so it cannot be taken for a reported value.
double RunOutput::Last(ParamID id) const {
  double v = -1.0;
  for (const Point& p : points)
    if (p.id == id) v = p.value;
  return v;
}

void PlugTest::SetUp() {
  mInst = std::make_unique<tolvane_host::PluginInstance>(&mHost);
  std::string error;
  ASSERT_TRUE(mInst->Create(Bundle(), PlugClass(), &error)) << "an instance is made: " << error;
}

void PlugTest::TearDown() {
  // The instance must go first, since the next line counts the references still held on the host.
  mInst.reset();
  EXPECT_EQ(mHost.ExtraRefs(), 0) << "the plug-in keeps no reference to the host context once released";
}

void PlugTest::Setup(double sampleRate, int maxBlock, bool use64) {
  mUse64 = use64;
  std::string error;
  ASSERT_TRUE(mInst->Setup(sampleRate, maxBlock, use64, &error)) << error;
}

// The first channel sets the length, so the others must be at least as long, and block must be
// above zero or the loop would not advance.
RunOutput PlugTest::Run(const Signal& in, int block, bool playing) {
  RunOutput r;
  const int channels = static_cast<int>(in.size());
  const int frames = channels ? static_cast<int>(in[0].size()) : 0;
  r.audio.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  std::vector<std::vector<float>> in32(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
  std::vector<std::vector<float>> out32 = in32;
  std::vector<std::vector<double>> in64(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(block)));
  std::vector<std::vector<double>> out64 = in64;
  std::vector<void*> inPtrs(static_cast<size_t>(channels)), outPtrs(static_cast<size_t>(channels));
  for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
    // These pointers are taken once for all blocks, which holds because the buffers are not
    // resized afterwards.
    inPtrs[c] = mUse64 ? static_cast<void*>(in64[c].data()) : static_cast<void*>(in32[c].data());
    outPtrs[c] = mUse64 ? static_cast<void*>(out64[c].data()) : static_cast<void*>(out32[c].data());
  }
  for (int start = 0; start < frames; start += block) {
    // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
    const int n = std::min(block, frames - start);
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c)
      for (int f = 0; f < n; ++f) {
        const double x = in[c][static_cast<size_t>(start + f)];
        if (mUse64) in64[c][static_cast<size_t>(f)] = x;
        else in32[c][static_cast<size_t>(f)] = static_cast<float>(x);
      }
    EXPECT_TRUE(mInst->Process(inPtrs.data(), outPtrs.data(), n, playing)) << "block at frame " << start;
    // Offsets count from the start of the block. mFrames turns them into running positions and is
    // not reset here, so a second Run on the same fixture continues the numbering.
    for (const tolvane_host::OutputPoint& p : mInst->LastOutputPoints())
      r.points.push_back(Point{p.id, mFrames + p.offset, p.value});
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c)
      for (int f = 0; f < n; ++f)
        r.audio[c][static_cast<size_t>(start + f)] = mUse64 ? out64[c][static_cast<size_t>(f)] : out32[c][static_cast<size_t>(f)];
    mFrames += n;
  }
  return r;
}

std::vector<uint8_t> PlugTest::State() {
  std::vector<uint8_t> s;
  std::string error;
  EXPECT_TRUE(mInst->GetState(&s, &error)) << error;
  return s;
}

// The data record points into this object's own members, so a copied or moved RawBlock would still
// refer to the old one. Buffers hold at least one frame even when frames is zero or negative,
// while numSamples keeps the value as given.
RawBlock::RawBlock(int channels, int frames, bool use64, int outPointsPerParam)
    : mChannels(channels), mFrames(frames), mUse64(use64), mInChanges(64), mOutChanges(64, outPointsPerParam) {
  const size_t c = static_cast<size_t>(channels), n = static_cast<size_t>(frames > 0 ? frames : 1);
  mIn32.assign(c, std::vector<float>(n, 0.0f));
  mOut32 = mIn32;
  mIn64.assign(c, std::vector<double>(n, 0.0));
  mOut64 = mIn64;
  mInPtrs.resize(c);
  mOutPtrs.resize(c);
  for (size_t i = 0; i < c; ++i) {
    mInPtrs[i] = use64 ? static_cast<void*>(mIn64[i].data()) : static_cast<void*>(mIn32[i].data());
    mOutPtrs[i] = use64 ? static_cast<void*>(mOut64[i].data()) : static_cast<void*>(mOut32[i].data());
  }
  mInBus.numChannels = channels;
  // One pointer table serves both sample sizes; symbolicSampleSize tells the plug-in which type
  // the pointers lead to.
  mInBus.channelBuffers64 = reinterpret_cast<Sample64**>(mInPtrs.data());
  mOutBus.numChannels = channels;
  mOutBus.channelBuffers64 = reinterpret_cast<Sample64**>(mOutPtrs.data());
  std::memset(&mContext, 0, sizeof mContext);
  mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
  mContext.sampleRate = 48000.0;
  mContext.tempo = 120.0;
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = use64 ? kSample64 : kSample32;
  mData.numSamples = frames;
  mData.numInputs = 1;
  mData.numOutputs = 1;
  mData.inputs = &mInBus;
  mData.outputs = &mOutBus;
  mData.inputParameterChanges = &mInChanges;
  mData.outputParameterChanges = &mOutChanges;
  mData.inputEvents = &mEvents;
  mData.outputEvents = &mEvents;
  mData.processContext = &mContext;
}

tresult RawBlock::Process(IAudioProcessor* processor) {
  // Output changes are cleared before the call so that they can be read after it. Input changes
  // are cleared after it, so they apply to one call only.
  mOutChanges.Clear();
  const tresult r = processor->process(mData);
  mInChanges.Clear();
  return r;
}

void RawBlock::FillInput(double value) {
  // Both sample sizes are filled, so the result does not depend on mUse64.
  for (auto& ch : mIn32) std::fill(ch.begin(), ch.end(), static_cast<float>(value));
  for (auto& ch : mIn64) std::fill(ch.begin(), ch.end(), value);
}

// Packs the doubles and then the flag without padding, in the machine's byte order: two values
// give 20 bytes, with the flag at offset 16.
std::vector<uint8_t> DoublesAndFlag(const std::vector<double>& values, int32_t flag) {
  std::vector<uint8_t> s(values.size() * 8 + 4);
  std::memcpy(s.data(), values.data(), values.size() * 8);
  std::memcpy(s.data() + values.size() * 8, &flag, 4);
  return s;
}

}  // namespace vst3test
