// The wrapper's own paths that the meter cannot show through its bundle, on a small plug-in
// linked in directly: edits from the editor's thread to the component handler, outputs marked by
// the plug-in, reports from inside a block at their frame (also when the block is processed in
// pieces), the host being told of a preset the plug-in recalled itself, and host calls made with
// no lock of the plug-in's held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostApplication.h"
#include "HostObjects.h"
#include "vst3/IPlugVST3.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Two settings and two outputs, with just enough behaviour to be observed: processing reports at a
// chosen frame, and the changes heard are counted per parameter. It is reference counted, so the
// tests create it with new and end it with release(), not delete.
class TinyPlug : public IPlugVST3 {
 public:
  enum { kGain, kMode, kOutLevel, kMeter, kNumTiny };
  static constexpr int kReportFrame = 3;

  TinyPlug()
      : IPlugVST3(IPlugInstanceInfo(), kNumTiny, "1-1 2-2", 2, "Tiny", "", "Tests", 0x10000, 0x54494E59,
                  0x54455354, 0, false, false, false, kNumTiny, 0) {
    GetParam(kGain)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 0, 3);
    GetParam(kOutLevel)->InitDouble("OUT:Level", 0.0, 0.0, 1.0, 0.01);
    GetParam(kOutLevel)->SetIsOutput(true);
    GetParam(kMeter)->InitDouble("Meter", 0.0, 0.0, 1.0, 0.01);
    GetParam(kMeter)->SetIsOutput(true);
    // "First" takes the defaults set above, so the parameters have to be initialised before it.
    // "Second" names one pair, kMode = 2, and so differs from "First" in Mode alone.
    MakeDefaultPreset("First");
    MakePresetFromNamedParams("Second", 1, kMode, 2);
  }

  // audio thread: passes the audio and reports "OUT:Level" at a fixed frame of every block it sees
  // (a frame beyond a short block too, as a faulty plug-in might).
  void ProcessDoubleReplacing(double** in, double** out, int nFrames) override {
    for (int c = 0; c < 2; ++c)
      if (in[c] && out[c]) std::memcpy(out[c], in[c], sizeof(double) * static_cast<size_t>(nFrames));
    if (nFrames > 0) {
      // The frame is set first because it applies to the report that follows. It counts from the
      // start of the piece passed in, not of the host's block.
      SetOutputFrameOffset(mReportAt);
      InformHostOfParamChange(kOutLevel, 0.25);
    }
  }
  void OnParamChange(int idx) override {
    if (idx >= 0 && idx < kNumTiny) ++mChanges[idx];
  }

  int mReportAt = kReportFrame;
  int mChanges[kNumTiny] = {};
};

// Asks from another thread (the holder could take a re-entrant lock again) whether the plug-in's
// locks are free: its plug-in lock, and the lock around its component handler, which
// setComponentHandler takes. Used from inside host calls, each of which the plug-in must make with
// neither held, so that the audio thread never waits on the host through them.
class LockProbe {
 public:
  explicit LockProbe(IPlugVST3* plug) : mPlug(plug) {}
  // A std::thread destroyed while still joinable ends the program, and a probe that timed out may
  // still be waiting for the lock.
  ~LockProbe() {
    for (std::thread& t : mWaiting) t.join();
  }

  // Runs on the thread that makes the host call, while that call is still open, so a lock the
  // plug-in holds around it is still held here. The helper threads write only their flags, so
  // mCalls and mHeld need no lock of their own.
  void Check(const std::string& call, IComponentHandler* handler) {
    ++mCalls;
    bool plugLockFree = false;
    // Joined at once, which is possible because TryEnter does not wait; the join also makes the
    // flag written by reference ready to read.
    std::thread([&] {
      if (mPlug->mMutex.TryEnter()) {
        plugLockFree = true;
        mPlug->mMutex.Leave();
      }
    }).join();
    if (!plugLockFree) mHeld.push_back(call + ": the plug-in lock");
    if (!handler) return;
    // A held handler lock keeps the probe waiting until the call returns: joined at the end.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // This thread can outlive Check, so it takes copies, and the shared pointer keeps the flag
    // alive for it. It sets the handler that is already installed, which leaves the test's wiring
    // as it was.
    mWaiting.emplace_back([this, handler, done] {
      mPlug->setComponentHandler(handler);
      *done = true;
    });
    // Joining here instead would deadlock on a held lock: its holder is waiting for this very call
    // to return. After 500 ms without an answer the lock counts as held.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!*done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*done) mHeld.push_back(call + ": the component handler's lock");
  }

  int mCalls = 0;
  std::vector<std::string> mHeld;  // "call: lock" for each host call made with a lock held

 private:
  IPlugVST3* mPlug;
  std::vector<std::thread> mWaiting;
};

// Probes first and then forwards to the base class, so edits and restart flags are still recorded
// as usual. Passing itself gives the probe the handler to set again.
class ProbingHandler : public tolvane_host::ComponentHandler {
 public:
  explicit ProbingHandler(LockProbe* probe) : mProbe(probe) {}
  tresult PLUGIN_API beginEdit(ParamID id) override {
    mProbe->Check("beginEdit", this);
    return ComponentHandler::beginEdit(id);
  }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override {
    mProbe->Check("performEdit", this);
    return ComponentHandler::performEdit(id, value);
  }
  tresult PLUGIN_API endEdit(ParamID id) override {
    mProbe->Check("endEdit", this);
    return ComponentHandler::endEdit(id);
  }
  tresult PLUGIN_API restartComponent(int32 flags) override {
    mProbe->Check("restartComponent", this);
    return ComponentHandler::restartComponent(flags);
  }

 private:
  LockProbe* mProbe;
};

// A stream is no component handler, so it passes null and only the plug-in lock is probed. Without
// data it starts empty, to be saved into; with data it is read back.
class ProbingStream : public tolvane_host::MemoryStream {
 public:
  ProbingStream(LockProbe* probe, std::vector<uint8_t> data = {}) : MemoryStream(std::move(data)), mProbe(probe) {}
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    mProbe->Check("IBStream::read", nullptr);
    return MemoryStream::read(buffer, numBytes, numBytesRead);
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    mProbe->Check("IBStream::write", nullptr);
    return MemoryStream::write(buffer, numBytes, numBytesWritten);
  }

 private:
  LockProbe* mProbe;
};

// A host's parameter queue whose every call checks the plug-in's locks first.
class ProbingQueue : public IParamValueQueue {
 public:
  ProbingQueue(LockProbe* probe, IParamValueQueue* inner) : mProbe(probe), mInner(inner) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override { return mInner->queryInterface(iid, obj); }
  uint32 PLUGIN_API addRef() override { return mInner->addRef(); }
  uint32 PLUGIN_API release() override { return mInner->release(); }
  ParamID PLUGIN_API getParameterId() override {
    mProbe->Check("IParamValueQueue::getParameterId", nullptr);
    return mInner->getParameterId();
  }
  int32 PLUGIN_API getPointCount() override {
    mProbe->Check("IParamValueQueue::getPointCount", nullptr);
    return mInner->getPointCount();
  }
  tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    mProbe->Check("IParamValueQueue::getPoint", nullptr);
    return mInner->getPoint(index, offset, value);
  }
  tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
    mProbe->Check("IParamValueQueue::addPoint", nullptr);
    return mInner->addPoint(offset, value, index);
  }

 private:
  LockProbe* mProbe;
  IParamValueQueue* mInner;
};

// A block's parameter changes (in or out) whose every call, and every call of its queues, checks
// the plug-in's locks first.
class ProbingChanges : public tolvane_host::ParameterChanges {
 public:
  explicit ProbingChanges(LockProbe* probe) : mProbe(probe) {}
  int32 PLUGIN_API getParameterCount() override {
    mProbe->Check("IParameterChanges::getParameterCount", nullptr);
    return ParameterChanges::getParameterCount();
  }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
    mProbe->Check("IParameterChanges::getParameterData", nullptr);
    return Wrap(ParameterChanges::getParameterData(index));
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
    mProbe->Check("IParameterChanges::addParameterData", nullptr);
    return Wrap(ParameterChanges::addParameterData(id, index));
  }

 private:
  IParamValueQueue* Wrap(IParamValueQueue* queue) {
    if (!queue) return nullptr;
    mWrappers.push_back(std::make_unique<ProbingQueue>(mProbe, queue));
    return mWrappers.back().get();
  }

  LockProbe* mProbe;
  std::vector<std::unique_ptr<ProbingQueue>> mWrappers;
};

class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlug = new TinyPlug();
    ASSERT_EQ(mPlug->initialize(&mHost), kResultOk);
    mPlug->setComponentHandler(&mHandler);
  }
  void TearDown() override {
    // terminate comes first since it drops the handler. The release then has to give up the last
    // reference, so a result other than 0 means that something still holds the plug-in.
    mPlug->terminate();
    EXPECT_EQ(mPlug->release(), 0u);
    EXPECT_EQ(mHandler.ExtraRefs(), 0) << "the handler is let go at terminate";
  }

  struct OutPoint {
    ParamID id;
    int32 offset;
    double value;
  };

  // One 2-channel block with the host's queued changes (if any); every output point of the block.
  std::vector<OutPoint> Process(int frames, bool use64, int maxBlock, IParameterChanges* inChanges = nullptr,
                                tolvane_host::ParameterChanges* hostOutChanges = nullptr) {
    ProcessSetup setup = {kRealtime, use64 ? kSample64 : kSample32, maxBlock, 48000.0};
    EXPECT_EQ(mPlug->setupProcessing(setup), kResultOk);
    std::vector<float> f(static_cast<size_t>(frames), 0.5f);
    std::vector<double> d(static_cast<size_t>(frames), 0.5);
    void* in[2] = {use64 ? static_cast<void*>(d.data()) : static_cast<void*>(f.data()),
                   use64 ? static_cast<void*>(d.data()) : static_cast<void*>(f.data())};
    std::vector<float> fo(static_cast<size_t>(frames) * 2);
    std::vector<double> dout(static_cast<size_t>(frames) * 2);
    void* out[2] = {use64 ? static_cast<void*>(dout.data()) : static_cast<void*>(fo.data()),
                    use64 ? static_cast<void*>(dout.data() + frames) : static_cast<void*>(fo.data() + frames)};
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers64 = reinterpret_cast<Sample64**>(in);
    outBus.channelBuffers64 = reinterpret_cast<Sample64**>(out);
    tolvane_host::ParameterChanges ownOutChanges;
    tolvane_host::ParameterChanges& outChanges = hostOutChanges ? *hostOutChanges : ownOutChanges;
    ProcessData data;
    data.symbolicSampleSize = use64 ? kSample64 : kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = inChanges;
    data.outputParameterChanges = &outChanges;
    EXPECT_EQ(mPlug->process(data), kResultOk);
    std::vector<OutPoint> points;
    for (int q = 0; q < outChanges.getParameterCount(); ++q) {
      auto* queue = outChanges.Queue(q);
      for (int k = 0; k < queue->getPointCount(); ++k)
        points.push_back({queue->getParameterId(), queue->PointAt(k).offset, queue->PointAt(k).value});
    }
    return points;
  }

  // One 2-channel block without changes; the frames of its "OUT:Level" points.
  std::vector<int32> Block(int frames, bool use64, int maxBlock) {
    std::vector<int32> offsets;
    for (const OutPoint& p : Process(frames, use64, maxBlock)) {
      EXPECT_EQ(p.id, static_cast<ParamID>(TinyPlug::kOutLevel)) << "only the output is reported";
      offsets.push_back(p.offset);
    }
    return offsets;
  }

  tolvane_host::HostApplication mHost;
  tolvane_host::ComponentHandler mHandler;
  TinyPlug* mPlug = nullptr;
};

TEST_F(WrapperTest, OutputParametersAreReadOnlyForTheHost) {
  const int32 readOnly = ParameterInfo::kIsReadOnly;
  struct Case {
    int idx;
    bool output;
  } cases[] = {{TinyPlug::kGain, false}, {TinyPlug::kMode, false}, {TinyPlug::kOutLevel, true}, {TinyPlug::kMeter, true}};
  for (const Case& k : cases) {
    ParameterInfo info = {};
    ASSERT_EQ(mPlug->getParameterInfo(k.idx, info), kResultOk);
    EXPECT_EQ((info.flags & readOnly) != 0, k.output) << "parameter " << k.idx;
    EXPECT_EQ(mPlug->IsOutputParam(k.idx), k.output) << "parameter " << k.idx;
  }
}

TEST_F(WrapperTest, EditorEditsReachTheComponentHandler) {
  mPlug->SetParameterFromGUI(TinyPlug::kGain, 0.75);
  std::vector<tolvane_host::ComponentHandler::Edit> edits = mHandler.TakeEdits();
  ASSERT_EQ(edits.size(), 3u) << "a lone edit is wrapped in beginEdit and endEdit";
  EXPECT_EQ(edits[0].kind, tolvane_host::ComponentHandler::kBegin);
  EXPECT_EQ(edits[1].kind, tolvane_host::ComponentHandler::kPerform);
  EXPECT_EQ(edits[1].id, static_cast<ParamID>(TinyPlug::kGain));
  EXPECT_DOUBLE_EQ(edits[1].value, 0.75);
  EXPECT_EQ(edits[2].kind, tolvane_host::ComponentHandler::kEnd);
  EXPECT_EQ(mPlug->mChanges[TinyPlug::kGain], 1) << "the plug-in heard the edit";

  // A drag: one begin, the moves, one end.
  mPlug->BeginInformHostOfParamChange(TinyPlug::kMode);
  // Mode has three values, so 0.5 is value 1 and 1.0 is value 2. The open gesture keeps these
  // edits from each being wrapped in a begin and end of their own.
  mPlug->SetParameterFromGUI(TinyPlug::kMode, 0.5);
  mPlug->SetParameterFromGUI(TinyPlug::kMode, 1.0);
  mPlug->EndInformHostOfParamChange(TinyPlug::kMode);
  edits = mHandler.TakeEdits();
  ASSERT_EQ(edits.size(), 4u) << "begin, two performs, end";
  EXPECT_EQ(edits[0].kind, tolvane_host::ComponentHandler::kBegin);
  EXPECT_EQ(edits[1].kind, tolvane_host::ComponentHandler::kPerform);
  EXPECT_EQ(edits[2].kind, tolvane_host::ComponentHandler::kPerform);
  EXPECT_DOUBLE_EQ(edits[2].value, 1.0);
  EXPECT_EQ(edits[3].kind, tolvane_host::ComponentHandler::kEnd);

  // Outputs are no edits, and nothing reaches a handler that was taken away.
  mPlug->InformHostOfParamChange(TinyPlug::kOutLevel, 0.5);
  mPlug->setComponentHandler(nullptr);
  mPlug->SetParameterFromGUI(TinyPlug::kGain, 0.25);
  EXPECT_TRUE(mHandler.TakeEdits().empty()) << "no edit of an output, none without a handler";
}

TEST_F(WrapperTest, ReportsCarryTheirFrameAlsoWhenABlockIsPieced) {
  EXPECT_EQ(Block(250, true, 100), (std::vector<int32>{3})) << "64-bit: one block, one report at frame 3";
  // 250 frames in 100-frame buffers make pieces of 100, 100 and 50; each reports at its own frame
  // 3, to which the piece's start is added.
  EXPECT_EQ(Block(250, false, 100), (std::vector<int32>{3, 103, 203}))
      << "32-bit with 100-frame buffers: pieces at 0, 100, 200 report at their frames within the host's block";
  mPlug->mReportAt = 40;
  // Frame 40 is the last of 41, so it passes unchanged; in 10 frames the last is 9.
  EXPECT_EQ(Block(41, true, 512), (std::vector<int32>{40}));
  EXPECT_EQ(Block(10, true, 512), (std::vector<int32>{9})) << "a frame beyond the block is held to its last frame";
}

TEST_F(WrapperTest, APresetRecalledInABlockIsReportedAtTheBlocksStart) {
  mPlug->mReportAt = 40;
  // This block leaves 40 as the last frame set, so a recall that reused it would report at 40
  // below instead of 0.
  EXPECT_EQ(Block(64, true, 512), (std::vector<int32>{40})) << "the block before reports at frame 40";
  tolvane_host::ParameterChanges in;
  // 1.0 is the last of the two presets. The change is queued for frame 10, yet the recall is
  // expected to report at 0.
  in.Add(IPlugVST3::kPresetParamID, 10, 1.0);
  const std::vector<OutPoint> points = Process(64, true, 512, &in);
  EXPECT_EQ(mPlug->GetParam(TinyPlug::kMode)->Int(), 2) << "\"Second\" recalled";
  // Gain is the same in both presets and is still expected: a recall reports the settings whether
  // or not they changed.
  for (ParamID id : {ParamID(TinyPlug::kGain), ParamID(TinyPlug::kMode), IPlugVST3::kPresetParamID}) {
    int found = 0;
    for (const OutPoint& p : points) {
      if (p.id != id) continue;
      ++found;
      EXPECT_EQ(p.offset, 0) << "parameter " << id << ": the recall happened before the block's first frame";
    }
    EXPECT_EQ(found, 1) << "parameter " << id << " is reported once";
  }
  for (const OutPoint& p : points) {
    if (p.id == static_cast<ParamID>(TinyPlug::kOutLevel)) {
      EXPECT_EQ(p.offset, 40) << "the plug-in's own report";
    }
  }
}

// The presets as a user selects them in a host: through the controller (setParamNormalized), in a
// block's changes, or both for one selection, in either order (Ardour hands a selection to the
// controller and to the next block; a host passes a block's report of a recall back to the
// controller). "First" holds Mode 0, "Second" Mode 2.
class PresetSelectionTest : public WrapperTest {
 protected:
  void SelectFromController(double normalized) {
    ASSERT_EQ(mPlug->setParamNormalized(IPlugVST3::kPresetParamID, normalized), kResultOk);
  }
  // The points the block reported besides the plug-in's own output.
  int SelectInBlock(double normalized) {
    tolvane_host::ParameterChanges in;
    in.Add(IPlugVST3::kPresetParamID, 0, normalized);
    int reported = 0;
    for (const OutPoint& p : Process(64, true, 512, &in)) reported += p.id != static_cast<ParamID>(TinyPlug::kOutLevel);
    return reported;
  }
  void EditMode(double normalized) { mPlug->SetParameterFromGUI(TinyPlug::kMode, normalized); }
  void LoadStateWithMode(int mode) {
    tolvane_host::MemoryStream saved;
    ASSERT_EQ(mPlug->getState(&saved), kResultOk);
    std::vector<uint8_t> bytes = saved.Data();
    const double value = mode;
    std::memcpy(bytes.data() + 8 * TinyPlug::kMode, &value, sizeof value);
    tolvane_host::MemoryStream stream(bytes);
    ASSERT_EQ(mPlug->setState(&stream), kResultOk);
  }
  int Mode() const { return mPlug->GetParam(TinyPlug::kMode)->Int(); }
  // Every recall (and every state load) restores all values, so the plug-in hears of the output
  // "Meter", which nothing else changes.
  int Restores() const { return mPlug->mChanges[TinyPlug::kMeter]; }
};

TEST_F(PresetSelectionTest, EverySelectionRecallsTheCurrentPresetIncluded) {
  SelectFromController(0.0);
  EXPECT_EQ(Restores(), 1) << "a new instance: \"First\", the current preset, is recalled";
  EXPECT_TRUE(mHandler.RestartFlags() & kParamValuesChanged) << "and the host told";

  EditMode(0.5);
  SelectFromController(0.0);
  EXPECT_EQ(Mode(), 0) << "after an edit, selecting the current preset recalls it";

  LoadStateWithMode(1);
  SelectFromController(0.0);
  EXPECT_EQ(Mode(), 0) << "after a state load, selecting the current preset recalls it";

  EditMode(0.5);
  EXPECT_EQ(SelectInBlock(0.0), 3) << "the first Preset value a block brings recalls, the current preset too";
  EXPECT_EQ(Restores(), 5) << "three recalls through the controller, a state load, a recall in a block";
  EditMode(1.0);
  EXPECT_EQ(SelectInBlock(1.0), 3) << "another preset in a block";
  EXPECT_EQ(Mode(), 2);

  // The host did not pass the block's report back; a selection after an edit is the user's own.
  EditMode(0.5);
  SelectFromController(1.0);
  EXPECT_EQ(Mode(), 2) << "after an edit, the preset a block recalled is recalled again";
}

TEST_F(PresetSelectionTest, OneSelectionDeliveredTwiceRecallsOnce) {
  EditMode(0.5);
  SelectFromController(1.0);
  EXPECT_EQ(Mode(), 2) << "\"Second\" recalled through the controller";
  EXPECT_EQ(SelectInBlock(1.0), 0) << "the same selection in the next block recalls and reports nothing";
  EXPECT_EQ(Restores(), 1) << "controller, then block: one recall";

  EditMode(0.5);
  EXPECT_EQ(SelectInBlock(0.0), 3) << "\"First\" recalled in a block, reported to the host";
  const int32 restartsBefore = mHandler.RestartFlags();
  SelectFromController(0.0);
  EXPECT_EQ(Restores(), 2) << "block, then the controller's copy of the report: one recall";
  EXPECT_EQ(mHandler.RestartFlags(), restartsBefore) << "and no restart asked of the host for the copy";
}

TEST_F(PresetSelectionTest, AnUnchangedPresetResentEveryBlockUndoesNoEdit) {
  EXPECT_EQ(SelectInBlock(1.0), 3) << "the first block recalls \"Second\"";
  EditMode(0.0);
  for (int block = 0; block < 4; ++block)
    EXPECT_EQ(SelectInBlock(1.0), 0) << "block " << block << ": the resent value recalls nothing";
  EXPECT_EQ(Mode(), 0) << "the edit after the recall stays";

  // The user picks "First" through the controller and edits; the host goes on resending the
  // block's old value, which names "Second".
  SelectFromController(0.0);
  EditMode(0.5);
  for (int block = 0; block < 4; ++block)
    EXPECT_EQ(SelectInBlock(1.0), 0) << "block " << block << ": the old value resent recalls nothing";
  EXPECT_EQ(Mode(), 1) << "the edit after the controller's selection stays";
  EXPECT_EQ(Restores(), 2) << "the recall in the first block and the controller's";
}

TEST_F(WrapperTest, APresetTheHostSelectsIsAnnounced) {
  EXPECT_EQ(mPlug->setParamNormalized(IPlugVST3::kPresetParamID, 1.0), kResultOk);
  EXPECT_EQ(mPlug->GetParam(TinyPlug::kMode)->Int(), 2) << "\"Second\" recalled";
  // Unlike an echo, this selects a preset not yet in force: Mode moves without the host having set
  // it, so the host must be told.
  EXPECT_TRUE(mHandler.RestartFlags() & kParamValuesChanged) << "the host re-reads the values";
  EXPECT_EQ(mPlug->getParamNormalized(IPlugVST3::kPresetParamID), 1.0);
}

TEST_F(WrapperTest, HostCallsComeWithNoLockOfThePlugInsHeld) {
  LockProbe probe(mPlug);
  ProbingHandler handler(&probe);
  mPlug->setComponentHandler(&handler);
  mPlug->SetParameterFromGUI(TinyPlug::kGain, 0.75);  // beginEdit, performEdit, endEdit
  mPlug->BeginInformHostOfParamChange(TinyPlug::kMode);
  mPlug->SetParameterFromGUI(TinyPlug::kMode, 0.5);
  mPlug->EndInformHostOfParamChange(TinyPlug::kMode);
  mPlug->setParamNormalized(IPlugVST3::kPresetParamID, 1.0);  // restartComponent
  EXPECT_EQ(probe.mCalls, 7) << "three edit calls, then begin, perform, end, then one restart";

  ProbingStream saved(&probe);
  ASSERT_EQ(mPlug->getState(&saved), kResultOk);
  ProbingStream restored(&probe, saved.Data());
  EXPECT_EQ(mPlug->setState(&restored), kResultOk);
  EXPECT_GT(probe.mCalls, 8) << "the state calls wrote and read their streams";

  // A block that brings changes (a preset among them) and reports changes back.
  const int callsBeforeBlock = probe.mCalls;
  ProbingChanges in(&probe), out(&probe);
  in.Add(TinyPlug::kGain, 0, 0.25);
  in.Add(IPlugVST3::kPresetParamID, 0, 0.0);
  const std::vector<OutPoint> points = Process(64, true, 512, &in, &out);
  EXPECT_EQ(mPlug->GetParam(TinyPlug::kMode)->Int(), 0) << "\"First\" recalled in the block";
  EXPECT_GE(points.size(), 4u) << "the block reported the output and the recalled Gain, Mode and Preset";
  EXPECT_GE(probe.mCalls - callsBeforeBlock, 2 + 2 * 3 + 4 * 2)
      << "process read both queues (count, data, id, points) and added each report (data, point)";
  EXPECT_EQ(probe.mHeld, std::vector<std::string>{}) << "no host call is made under a lock of the plug-in's";
  mPlug->setComponentHandler(&mHandler);
}

}  // namespace
