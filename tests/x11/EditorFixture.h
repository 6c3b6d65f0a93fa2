// The plug-in linked in (the bundle's own objects), an editor view embedded in a host window of the
// test, and an audio thread that processes while the editor runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "HostObjects.h"
#include "MakePlug.h"
#include "Tolvane.h"
#include "X11TestHost.h"
#include "igraphics/IGraphics.h"

namespace x11test {

// Processes blocks of 512 stereo frames at 48 kHz on a thread of its own, about in real time, with
// a sine whose peak amplitude can change at any time (0: silence).
class AudioThread {
 public:
  explicit AudioThread(Tolvane* plug);
  ~AudioThread() { Stop(); }
  void Start();
  void Stop();
  void SetAmplitude(double a) { mAmplitude.store(a); }
  long Blocks() const { return mBlocks.load(); }

 private:
  void Run();
  Steinberg::Vst::IAudioProcessor* mProc;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<double> mAmplitude{0.0};
  std::atomic<long> mBlocks{0};
};

// Sets up processing at 48 kHz for blocks of 512 (the set-up and activation calls of a host).
void SetUpProcessing(Tolvane* plug);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new view from createView("editor"), its frame set to mFrame.
  Steinberg::IPlugView* NewView(Tolvane* plug = nullptr);
  // A view made, attached to mHost and painted once.
  bool Open();
  void Close();
  // The window's pixels against the editor's surface: the number of pixels that differ (the first
  // one described in where).
  int DiffersFromSurface(std::string* where);
  // Runs the loop until a tick has drawn everything pending.
  void Settle(int ms = 120) { mLoop.RunFor(ms); }
  IGraphics* Gui() { return mPlug->GetGUI(); }
  double Plain(int paramIdx) { return mPlug->GetParam(paramIdx)->Value(); }
  InputScript Script() {
    int x = 0, y = 0;
    mHost->Origin(&x, &y);
    return InputScript(x, y);
  }
  // Runs the loop while the script plays, then a little longer.
  void Play(InputScript& script, int afterMs = 200);

  Tolvane* mPlug = nullptr;
  TestRunLoop mLoop;
  TestFrame mFrame{&mLoop};
  std::unique_ptr<HostWindow> mHost;
  Steinberg::IPlugView* mView = nullptr;
};

// The editor's surface of a plug-in whose window never opened, rendered whole (the offscreen render).
std::vector<uint32_t> OffscreenRender(Tolvane* plug);

}  // namespace x11test
