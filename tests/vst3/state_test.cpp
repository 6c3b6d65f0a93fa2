// The saved state through the built bundle: the 156-byte stream (19 doubles and the bypass flag),
// restores as hosts make them, short, long and hostile streams, and state calls during processing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "Vst3TestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace {

// One plain value per parameter, indexed by ParamID; a stream stores the values in this order, so
// index 4, the 300, is kRmsWindow. The tests copy this list and change single entries.
const std::vector<double> kDefaults = {0, 0, 0, 0, 300, -60, -60, -60, -60, -60, 0,
                                       0, -60, -60, -60, -60, -60, -60, 0};
// Plain limits in the same id order as kDefaults. A value loaded from any stream must end up
// between these two tables, both ends included.
const double kMin[kNumParams] = {0, 0, 0, 0, 10, -60, -60, -60, -60, -60, 0, 0, -60, -60, -60, -60, -60, -60, 0};
const double kMax[kNumParams] = {1, 1, 4, 1, 3000, 12, 12, 12, 12, 12, 30, 3, 12, 12, 12, 12, 12, 12, 60};

// Reads the leading 8 * 19 = 152 bytes as native doubles and leaves out the bypass flag. Shorter
// input gives all zeros instead of an error, so check the size before trusting the result.
std::vector<double> ValuesOf(const std::vector<uint8_t>& state) {
  std::vector<double> v(kNumParams);
  if (state.size() >= 8 * kNumParams) std::memcpy(v.data(), state.data(), 8 * kNumParams);
  return v;
}

// A stream that takes nothing.
class FullStream : public IBStream {
 public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  // The count is constant because the stream lives on the test's stack: release must never delete
  // it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API read(void*, int32, int32* n) override {
    // The count pointer is optional. Reporting zero next to kResultFalse means a caller that looks
    // only at the count also sees that nothing moved.
    if (n) *n = 0;
    return kResultFalse;
  }
  tresult PLUGIN_API write(void*, int32, int32* n) override {
    if (n) *n = 0;
    return kResultFalse;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
  tresult PLUGIN_API tell(int64* pos) override {
    if (pos) *pos = 0;
    return kResultOk;
  }
};

// A stream that moves at most a few bytes per call, as a pipe or a host's chunked stream may.
class TricklingStream : public tolvane_host::MemoryStream {
 public:
  TricklingStream(int32 bytesPerCall, std::vector<uint8_t> data = {})
      : MemoryStream(std::move(data)), mBytesPerCall(bytesPerCall) {}
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    ++mCalls;
    // Only the request is cut down; the count pointer goes on to the base class, so the caller
    // learns how much really moved and has to ask again. With 3 bytes per call, a request for 8
    // takes three calls: 3, 3 and 2.
    return MemoryStream::read(buffer, std::min(numBytes, mBytesPerCall), numBytesRead);
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    ++mCalls;
    return MemoryStream::write(buffer, std::min(numBytes, mBytesPerCall), numBytesWritten);
  }
  // Counts reads and writes together, so a test that wants the number of reads alone needs a
  // stream it only reads from.
  int mCalls = 0;

 private:
  int32 mBytesPerCall;
};

class StateTest : public PlugTest {
 protected:
  tresult SetComponentState(const std::vector<uint8_t>& data, bool shortReadFails = false) {
    tolvane_host::MemoryStream stream(data);
    stream.ShortReadFails(shortReadFails);
    const tresult r = mInst->Component()->setState(&stream);
    // The stream is a local that dies when this returns, so a reference kept by the plug-in would
    // dangle.
    EXPECT_EQ(stream.ExtraRefs(), 0) << "the plug-in keeps no reference to the stream";
    return r;
  }
  // Covers the ids below kNumParams only; the bypass flag is not among them and is checked through
  // Normalized(kBypassId).
  std::vector<double> Plains() {
    std::vector<double> v;
    for (ParamID id = 0; id < kNumParams; ++id) v.push_back(Plain(id));
    return v;
  }
};

TEST_F(StateTest, NewInstanceSavesTheDefaults) {
  const std::vector<uint8_t> s = State();
  EXPECT_EQ(s.size(), 156u) << "19 doubles and a 32-bit bypass flag";
  EXPECT_EQ(s, DoublesAndFlag(kDefaults, 0)) << "0 0 0 0 300, -60 x5, 0, 0, -60 x6, 0, then bypass 0";
  tolvane_host::MemoryStream viaController;
  ASSERT_EQ(mInst->Controller()->getState(&viaController), kResultOk);
  EXPECT_EQ(viaController.Data(), s) << "the controller's state call writes the same stream";
}

TEST_F(StateTest, RoundTripIntoAnotherInstance) {
  Setup();
  IEditController* c = mInst->Controller();
  Change(kType, 1.0);
  Change(kSync, 1.0);
  // Changes travel as normalized values, so 1234 is converted here and back inside the plug-in.
  // That is why the saved value is compared with a tolerance and not exactly.
  Change(kRmsWindow, c->plainParamToNormalized(kRmsWindow, 1234.0));
  Change(kEbuChannelConfig, 1.0);
  // The tone lifts the measured outputs off their -60 default; without it, the check on kOutEbuIL
  // could not tell a saved reading from an untouched one.
  Run(Sine(2, 48000, 48000.0, 997.0, 0.3), 512);
  RawBlock flush(2, 0, false);  // a block of zero frames still delivers the change
  flush.mInChanges.Add(kBypassId, 0, 1.0);
  ASSERT_EQ(flush.Process(mInst->Processor()), kResultOk);
  const std::vector<uint8_t> saved = State();
  ASSERT_EQ(saved.size(), 156u);
  int32_t flag = 0;
  // The flag follows the 19 doubles, at offset 19 * 8 = 152, and fills the last four bytes.
  std::memcpy(&flag, saved.data() + 152, 4);
  EXPECT_EQ(flag, 1) << "the bypass flag is saved";
  const std::vector<double> values = ValuesOf(saved);
  EXPECT_EQ(values[kType], 1.0);
  EXPECT_NEAR(values[kRmsWindow], 1234.0, 1e-6);
  EXPECT_GT(values[kOutEbuIL], -60.0) << "the last published outputs are saved";

  tolvane_host::PluginInstance other(&mHost);
  std::string error;
  ASSERT_TRUE(other.Create(Bundle(), PlugClass(), &error)) << error;
  ASSERT_TRUE(other.SetState(saved, &error)) << error;
  std::vector<uint8_t> again;
  ASSERT_TRUE(other.GetState(&again, &error)) << error;
  EXPECT_EQ(again, saved) << "a restored instance saves the same 156 bytes";
  for (ParamID id : std::initializer_list<ParamID>{kType, kSync, kRmsWindow, kEbuChannelConfig, kOutEbuIL, kBypassId})
    EXPECT_EQ(other.NormalizedValue(id), Normalized(id)) << "parameter " << id << " restored";
}

TEST_F(StateTest, LoadAsArdourDoesIt) {
  std::vector<double> v = kDefaults;
  v[kType] = 1;
  v[kRmsMeterMode] = 1;
  v[kRmsWindow] = 750;
  const std::vector<uint8_t> s = DoublesAndFlag(v, 0);
  // The object is initialised once per role, and each role's setState carries the stream.
  ASSERT_EQ(mInst->Controller()->initialize(&mHost), kResultOk);
  // Each call gets its own stream over the same bytes, because a stream that has been read no
  // longer stands at its start.
  tolvane_host::MemoryStream a(s), b(s), c(s);
  EXPECT_EQ(mInst->Component()->setState(&a), kResultOk);
  EXPECT_EQ(mInst->Controller()->setComponentState(&b), kNotImplemented);
  EXPECT_EQ(mInst->Controller()->setState(&c), kResultOk);
  EXPECT_EQ(Plains()[kType], 1.0);
  EXPECT_EQ(Plains()[kRmsMeterMode], 1.0);
  EXPECT_EQ(Plains()[kRmsWindow], 750.0);
  // This pairs with the second initialize above, so the first one is still in force afterwards.
  EXPECT_EQ(mInst->Controller()->terminate(), kResultOk);
  EXPECT_GT(mHost.ExtraRefs(), 0) << "still initialised once: the host context is kept";
}

TEST_F(StateTest, StreamWithoutBypassFlagRestoresValuesAndAnswersFalse) {
  for (bool shortReadFails : {false, true}) {
    SCOPED_TRACE(shortReadFails ? "a stream that fails short reads" : "a stream that answers ok to short reads");
    // Each pass starts from a full load of the defaults; otherwise the second pass would find Type
    // 1 and a window of 2000 already set and prove nothing.
    ASSERT_EQ(SetComponentState(DoublesAndFlag(kDefaults, 0)), kResultOk);
    // Bypass is set to 1, which differs from the flag loaded just before, so a load that reset the
    // flag would show.
    ASSERT_EQ(mInst->Controller()->setParamNormalized(kBypassId, 1.0), kResultOk);
    std::vector<double> v = kDefaults;
    v[kType] = 1;
    v[kRmsWindow] = 2000;
    std::vector<uint8_t> s = DoublesAndFlag(v, 0);
    s.resize(152);
    EXPECT_EQ(SetComponentState(s, shortReadFails), kResultFalse) << "152 bytes: no bypass flag";
    EXPECT_EQ(Plains()[kType], 1.0) << "the values read before stay applied";
    EXPECT_EQ(Plains()[kRmsWindow], 2000.0);
    EXPECT_EQ(Normalized(kBypassId), 1.0) << "the bypass flag keeps its value";
  }
}

TEST_F(StateTest, ShorterStreamsFillFromTheCurrentValues) {
  std::vector<double> v = kDefaults;
  v[kType] = 1;
  v[kSync] = 1;
  ASSERT_EQ(SetComponentState(DoublesAndFlag(v, 0)), kResultOk);
  std::vector<double> head = {0.0, 0.0, 2.0};  // Type, Sync, RMS Channel Config only
  std::vector<uint8_t> s = DoublesAndFlag(head, 0);
  // Three doubles take 24 bytes; the cut removes the flag that DoublesAndFlag put right after
  // them.
  s.resize(24);
  EXPECT_EQ(SetComponentState(s), kResultFalse);
  EXPECT_EQ(Plains()[kType], 0.0) << "values in the stream apply";
  EXPECT_EQ(Plains()[kRmsChannelConfig], 2.0);
  EXPECT_EQ(Plains()[kRmsWindow], 300.0) << "the rest keep their current values";
  // Ending inside a value: "RMS Window" saved as 1234.5678, of which four of eight bytes arrive.
  std::vector<double> cut = kDefaults;
  cut[kType] = 1;
  cut[kRmsChannelConfig] = 2;
  // The fraction matters. On a little-endian machine the four bytes that arrive are the low half
  // of the double, which is zero for both 300 and a round 1234, so mixing them in would go unseen.
  // The low half of 1234.5678 is not zero.
  cut[kRmsWindow] = 1234.5678;
  s = DoublesAndFlag(cut, 0);
  // 8 * 4 + 4 = 36 bytes: four whole values, then half of the window.
  s.resize(8 * kRmsWindow + 4);
  EXPECT_EQ(SetComponentState(s), kResultFalse);
  EXPECT_EQ(Plains()[kType], 1.0) << "the whole values before the cut apply";
  EXPECT_EQ(Plains()[kRmsWindow], 300.0) << "the value the stream ended inside keeps its current value, unmixed";
  EXPECT_EQ(SetComponentState({}), kResultFalse) << "an empty stream";
  EXPECT_EQ(Plains()[kRmsChannelConfig], 2.0) << "an empty stream changes nothing";
}

TEST_F(StateTest, ValuesOutOfRangeOrNotFiniteAreBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  // Finite values are held to the nearest limit, so 5000 becomes 3000. Infinity is not: the window
  // comes back as 300, not 3000. Since 300 is both the default and the value held from the case
  // before, this does not show which of the two is used.
  struct Case {
    ParamID id;
    double stored, restored;
  } cases[] = {
      {kRmsWindow, 5000, 3000}, {kRmsWindow, 2, 10},   {kType, 7, 1},       {kRmsChannelConfig, -3, 0},
      {kOutRmsIL, 40, 12},      {kOutEbuLRA, 61, 60},  {kSync, NAN, 0},     {kOutRmsIL, -inf, -60},
      {kRmsWindow, inf, 300},
  };
  for (const Case& k : cases) {
    std::vector<double> v = kDefaults;
    v[k.id] = k.stored;
    ASSERT_EQ(SetComponentState(DoublesAndFlag(v, 0)), kResultOk);
    EXPECT_EQ(Plains()[k.id], k.restored) << "parameter " << k.id << " saved as " << k.stored;
  }
  // The flag is 1 here, while the loads above stored 0, so the check below proves it was read from
  // its place ahead of the extra bytes.
  std::vector<uint8_t> longer = DoublesAndFlag(kDefaults, 1);
  longer.insert(longer.end(), 100, 0xAB);
  EXPECT_EQ(SetComponentState(longer), kResultOk) << "bytes after the stream are not read";
  EXPECT_EQ(Normalized(kBypassId), 1.0);
}

TEST_F(StateTest, HostileStreamsLeaveEveryValueInRange) {
  Setup();
  // The fixed seed makes each run produce the same streams, so a failing round number can be
  // reproduced.
  std::mt19937 rng(20240611);
  // Lengths around the two edges that matter, 152 (all values) and 156 (values and flag). Rounds 0
  // to 10 use them in order; later rounds draw 0 to 419.
  const size_t lengths[] = {0, 1, 4, 8, 151, 152, 153, 155, 156, 157, 400};
  for (int round = 0; round < 300; ++round) {
    const size_t len = round < 11 ? lengths[round] : rng() % 420;
    std::vector<uint8_t> s(len);
    // Random bytes form arbitrary doubles, which can be huge, infinite or not a number.
    for (uint8_t& b : s) b = static_cast<uint8_t>(rng());
    const tresult r = SetComponentState(s, round % 2 == 1);
    // Success depends on the length alone: bad values are bounded, not refused.
    EXPECT_EQ(r == kResultOk, len >= 156) << "round " << round << ": " << len << " bytes";
    for (ParamID id = 0; id < kNumParams; ++id) {
      const double p = Plain(id);
      ASSERT_TRUE(std::isfinite(p) && p >= kMin[id] && p <= kMax[id])
          << "round " << round << ": parameter " << id << " = " << p;
    }
  }
  // Processing runs on whatever the last round left behind, to show that those values do not spoil
  // the outputs, which must stay normalized.
  const RunOutput out = Run(Noise(2, 4800, 0.5, 3), 480);
  for (const Point& p : out.points) EXPECT_TRUE(p.value >= 0.0 && p.value <= 1.0) << "output " << p.id;
  EXPECT_EQ(State().size(), 156u) << "the instance still saves its stream";
}

TEST_F(StateTest, StreamsThatMoveAFewBytesPerCall) {
  std::vector<double> v = kDefaults;
  v[kType] = 1;
  v[kSync] = 1;
  v[kRmsChannelConfig] = 3;
  v[kRmsWindow] = 1234;
  v[kEbuChannelConfig] = 2;
  v[kOutEbuLRA] = 7.5;
  const std::vector<uint8_t> saved = DoublesAndFlag(v, 1);
  for (int32 perCall : {1, 3, 7, 100}) {
    SCOPED_TRACE(std::to_string(perCall) + " bytes per call");
    ASSERT_EQ(SetComponentState(DoublesAndFlag(kDefaults, 0)), kResultOk);
    TricklingStream in(perCall, saved);
    EXPECT_EQ(mInst->Component()->setState(&in), kResultOk) << "a whole state, read in pieces";
    EXPECT_EQ(State(), saved) << "every value and the bypass flag restored";
    // The quotient is 156 / perCall rounded up, the fewest calls that can deliver the state: 156
    // for 1, 52 for 3, 23 for 7 and 2 for 100.
    EXPECT_GE(in.mCalls, (156 + perCall - 1) / perCall) << "the plug-in asked until it had every byte";

    TricklingStream out(perCall);
    EXPECT_EQ(mInst->Component()->getState(&out), kResultOk) << "a whole state, written in pieces";
    EXPECT_EQ(out.Data(), saved) << "every byte written";
  }
  // A stream that ends after a few pieces: what arrived applies, the answer is false.
  const std::vector<uint8_t> head(saved.begin(), saved.begin() + 16);
  ASSERT_EQ(SetComponentState(DoublesAndFlag(kDefaults, 0)), kResultOk);
  TricklingStream cut(3, head);
  EXPECT_EQ(mInst->Component()->setState(&cut), kResultFalse) << "16 bytes of 156";
  EXPECT_EQ(Plains()[kType], 1.0) << "Type arrived";
  EXPECT_EQ(Plains()[kSync], 1.0) << "Sync arrived";
  EXPECT_EQ(Plains()[kRmsChannelConfig], 0.0) << "the rest keep their values";
}

TEST_F(StateTest, StreamsThatRefuseOrAreMissing) {
  FullStream full;
  EXPECT_EQ(mInst->Component()->getState(&full), kResultFalse) << "a stream that takes nothing";
  EXPECT_EQ(mInst->Component()->setState(&full), kResultFalse) << "a stream that gives nothing";
  EXPECT_EQ(mInst->Component()->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(mInst->Component()->setState(nullptr), kInvalidArgument);
  // Runs after all four refused calls, so it also shows that the failed loads left the values
  // alone.
  EXPECT_EQ(State(), DoublesAndFlag(kDefaults, 0)) << "nothing changed";
}

TEST_F(StateTest, StateCallsWhileTheAudioThreadProcesses) {
  Setup(48000.0, 256, false);
  // The thread captures the test by reference and has to be joined before the test ends;
  // destroying a joinable std::thread terminates the program.
  std::thread audio([&] {
    const Signal s = Sine(2, 256, 48000.0, 440.0, 0.5);
    for (int i = 0; i < 200; ++i) Run(s, 256);
  });
  const std::vector<uint8_t> saved = DoublesAndFlag(kDefaults, 0);
  for (int i = 0; i < 100; ++i) {
    tolvane_host::MemoryStream out;
    // EXPECT, not ASSERT, inside this loop: an ASSERT returns from the test at once and would skip
    // the join. Only the size is compared, since the audio thread may change the outputs between
    // saves.
    EXPECT_EQ(mInst->Component()->getState(&out), kResultOk);
    EXPECT_EQ(out.Data().size(), 156u) << "every save is whole";
    tolvane_host::MemoryStream in(saved);
    EXPECT_EQ(mInst->Controller()->setState(&in), kResultOk);
  }
  audio.join();
}

}  // namespace
