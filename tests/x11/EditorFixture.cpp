/*
 * Gives editor tests a live plug-in, a host window and a run loop, and lets an audio thread
 * process beside them. SetUp makes the plug-in and the window; a test then calls Open to attach a
 * view, plays input through the loop and compares the window with the editor's surface. The loop
 * advances only inside calls such as Settle and Play. AudioThread uses the plug-in through a plain
 * pointer, so it has to be stopped before TearDown terminates the plug-in.
 */
#include "EditorFixture.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "x11/X11Connection.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace x11test {

// The order is VST3's: the set-up is given while the component is inactive, then it is activated,
// then processing starts. The block size and rate match what AudioThread::Run sends.
void SetUpProcessing(Tolvane* plug) {
  IAudioProcessor* proc = static_cast<IAudioProcessor*>(plug);
  ProcessSetup setup = {kRealtime, kSample32, 512, 48000.0};
  proc->setupProcessing(setup);
  static_cast<IComponent*>(plug)->setActive(true);
  proc->setProcessing(true);
}

AudioThread::AudioThread(Tolvane* plug) : mProc(static_cast<IAudioProcessor*>(plug)) {}

// Clearing the flag allows a new start after Stop. Calling this while the thread runs would assign
// over a joinable std::thread, which ends the program.
void AudioThread::Start() {
  mStop.store(false);
  mThread = std::thread(&AudioThread::Run, this);
}

// Waits for the current block and its sleep to finish. A second call, or one without a Start, does
// nothing more, so the destructor can call it too.
void AudioThread::Stop() {
  mStop.store(true);
  if (mThread.joinable()) mThread.join();
}

void AudioThread::Run() {
  constexpr int kFrames = 512, kChannels = 2;
  std::vector<std::vector<float>> in(kChannels, std::vector<float>(kFrames)), out = in;
  std::vector<float*> inPtrs = {in[0].data(), in[1].data()}, outPtrs = {out[0].data(), out[1].data()};
  AudioBusBuffers inBus = {}, outBus = {};
  inBus.numChannels = outBus.numChannels = kChannels;
  inBus.channelBuffers32 = inPtrs.data();
  outBus.channelBuffers32 = outPtrs.data();
  tolvane_host::ParameterChanges inChanges(64), outChanges(64);
  tolvane_host::EventList events;
  ProcessContext context = {};
  context.state = ProcessContext::kPlaying;
  context.sampleRate = 48000.0;
  ProcessData data = {};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = kFrames;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = &inChanges;
  data.outputParameterChanges = &outChanges;
  data.inputEvents = data.outputEvents = &events;
  data.processContext = &context;
  long frame = 0;
  auto next = std::chrono::steady_clock::now();
  while (!mStop.load()) {
    // Read once per block, so a new amplitude takes effect at the next block's start.
    const double a = mAmplitude.load();
    for (int f = 0; f < kFrames; ++f) {
      // The phase follows the running frame count. A period is 48 frames and 512 is no multiple of
      // 48, so restarting at 0 in each block would put a jump at every boundary.
      const float v = static_cast<float>(a * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(frame + f) / 48000.0));
      in[0][static_cast<size_t>(f)] = in[1][static_cast<size_t>(f)] = v;
    }
    context.projectTimeSamples = frame;
    outChanges.Clear();
    mProc->process(data);
    frame += kFrames;
    ++mBlocks;
    // About real time: 512 frames are 10.7 ms.
    next += std::chrono::microseconds(10667);
    std::this_thread::sleep_until(next);
  }
}

void EditorTest::SetUp() {
  std::string why;
  // Google Test runs TearDown after a skip as well, with no plug-in or window made yet.
  if (!HaveServer(&why)) GTEST_SKIP() << why;
  // Installed while no editor connection is open: the editor's handler passes the errors of other
  // connections on to this one.
  TolerateXErrors();
  mPlug = MakePlug();
  ASSERT_NE(mPlug, nullptr) << "the plug-in object should be made";
  static_cast<IComponent*>(mPlug)->initialize(nullptr);
  SetUpProcessing(mPlug);
  mHost.reset(new HostWindow());
  ASSERT_TRUE(mHost->Ok()) << "the host window should open";
}

void EditorTest::TearDown() {
  // The view goes first, while its parent window and its plug-in still exist.
  Close();
  mHost.reset();
  if (mPlug) {
    static_cast<IComponent*>(mPlug)->terminate();
    static_cast<IComponent*>(mPlug)->release();
  }
  mPlug = nullptr;
  EXPECT_EQ(X11Connection::OpenCount(), 0) << "every editor connection should be closed";
  EXPECT_EQ(mLoop.Handlers(), 0) << "no handler should stay on the host's run loop";
  EXPECT_EQ(mLoop.Timers(), 0) << "no timer should stay on the host's run loop";
}

IPlugView* EditorTest::NewView(Tolvane* plug) {
  IPlugView* view = static_cast<IEditController*>(plug ? plug : mPlug)->createView(ViewType::kEditor);
  // Set before attached(), since the frame is what carries the test's run loop to the view. The
  // caller owns the view and must release it.
  if (view) view->setFrame(&mFrame);
  return view;
}

// When attaching fails, mView stays set and Close still releases it. An open view has to be closed
// before the next Open, or its pointer is lost.
bool EditorTest::Open() {
  mView = NewView();
  if (!mView) return false;
  if (mView->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID) != kResultOk) return false;
  Settle();
  return true;
}

void EditorTest::Close() {
  if (!mView) return;
  mView->removed();
  mView->release();
  mView = nullptr;
}

void EditorTest::Play(InputScript& script, int afterMs) {
  script.Start();
  // The loop has to run during the script so that the editor can answer the input as it arrives;
  // the wait is bounded in case the script never finishes.
  mLoop.RunUntil([&] { return script.Done(); }, 15000);
  script.Join();
  mLoop.RunFor(afterMs);
}

int EditorTest::DiffersFromSurface(std::string* where) {
  const LICE_MemBitmap* s = Gui()->GetDrawBitmap();
  const int w = Gui()->Width(), h = Gui()->Height();
  if (!s || s->w != w || s->h != h) {
    *where = "the surface is missing or of the wrong size";
    // Counts as every pixel differing, so a picture that could not be compared never passes for a
    // match.
    return w * h;
  }
  const std::vector<uint32_t> px = mHost->Pixels(0, 0, w, h);
  if (px.size() != static_cast<size_t>(w * h)) {
    *where = "the window's pixels could not be read";
    return w * h;
  }
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      // The surface's top byte is dropped because the window's pixels are compared without one.
      const uint32_t want = s->pixels[i] & 0xFFFFFFu;
      if (px[i] != want && n++ == 0) {
        char b[128];
        std::snprintf(b, sizeof b, "first at (%d, %d): window 0x%06X, surface 0x%06X", x, y, px[i], want);
        *where = b;
      }
    }
  return n;
}

std::vector<uint32_t> OffscreenRender(Tolvane* plug) {
  IGraphics* g = plug->GetGUI();
  // With every control dirty, a single tick redraws the whole surface rather than just what
  // changed, and the rectangle it reports is not needed.
  g->SetAllControlsDirty();
  IRECT r;
  g->OnTimerTick(&r);
  std::vector<uint32_t> out;
  for (uint32_t p : g->GetDrawBitmap()->pixels) out.push_back(p & 0xFFFFFFu);
  return out;
}

}  // namespace x11test
