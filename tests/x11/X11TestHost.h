// The host's side of the editor window tests: a run loop, a plug frame, a top-level window to embed
// the editor in, input through the XTest extension (as real as input gets on a virtual server), and
// the window's pixels read back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vst3/Vst3Interfaces.h"

typedef struct _XDisplay Display;

namespace x11test {

// An X window id (Xlib's Window), without Xlib's macros in the tests' headers.
using WindowId = unsigned long;

// Linux::IRunLoop as a host's GUI thread runs it: timers and descriptors served from one loop
// (RunFor / RunUntil), on the thread that calls those.
class TestRunLoop : public Steinberg::Linux::IRunLoop {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  void RunFor(int ms);
  // Runs until pred holds or timeoutMs passed; returns pred().
  bool RunUntil(const std::function<bool()>& pred, int timeoutMs);
  int Handlers() const { return static_cast<int>(mFds.size()); }
  int Timers() const { return static_cast<int>(mTimers.size()); }
  int ExtraRefs() const { return mRefs.load() - 1; }
  int TimerCalls() const { return mTimerCalls; }
  // The interval of the first timer registered, in ms (0: none yet).
  int64_t FirstTimerPeriodMs() const { return mFirstPeriodMs; }

 private:
  void Step(int maxWaitMs);
  struct Fd {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    int64_t periodMs;
    int64_t dueMs;
  };
  std::vector<Fd> mFds;
  std::vector<Timer> mTimers;
  std::atomic<int> mRefs{1};
  int mTimerCalls = 0;
  int64_t mFirstPeriodMs = 0;
};

// IPlugFrame; hands out the run loop when it has one.
class TestFrame : public Steinberg::IPlugFrame {
 public:
  explicit TestFrame(TestRunLoop* loop) : mLoop(loop) {}
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override {
    return Steinberg::kResultFalse;
  }
  int ExtraRefs() const { return mRefs.load() - 1; }

 private:
  TestRunLoop* mLoop;
  std::atomic<int> mRefs{1};
};

// A top-level window of the host's own connection, mapped at (x, y) of the screen.
class HostWindow {
 public:
  explicit HostWindow(int x = 0, int y = 0, int w = 616, int h = 320, const char* display = nullptr);
  ~HostWindow();
  bool Ok() const { return mWindow != 0; }
  Display* Dpy() const { return mDisplay; }
  WindowId Id() const { return mWindow; }
  void* Parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  // Child windows of the host window (the embedded editor).
  std::vector<WindowId> Children() const;
  // The window's pixels as 0x00RRGGBB, row-major, w x h from (x, y).
  std::vector<uint32_t> Pixels(int x, int y, int w, int h) const;
  void Destroy();
  // The window's origin on the screen.
  void Origin(int* x, int* y) const;

 private:
  Display* mDisplay = nullptr;
  WindowId mWindow = 0;
};

// Real input through the XTest extension, from a thread and a connection of its own, since the
// editor's menus block the thread that runs the loop. Coordinates are the editor's: the host
// window's origin on the screen is added.
class InputScript {
 public:
  InputScript(int originX, int originY) : mX(originX), mY(originY) {}
  ~InputScript() { Join(); }
  // Steps, run in order by Start, each after the pause before it.
  InputScript& Pause(int ms);
  InputScript& Move(int x, int y);
  InputScript& Click(int x, int y, int button = 1);
  InputScript& Press(int x, int y, int button = 1);
  InputScript& Release(int button = 1);
  InputScript& DoubleClick(int x, int y);
  // A key by X keysym name ("Return", "Escape", "Down") or the characters of a text.
  InputScript& Key(const char* keysymName);
  InputScript& Type(const char* text);
  // Waits (5 s at most) until a menu opened: an override-redirect window that was not on the screen
  // when the script started; then until it closed again.
  InputScript& WaitForMenu();
  InputScript& WaitForNoMenu();
  // Waits (5 s at most) until the editor window inside host holds an edit field.
  InputScript& WaitForEntry(WindowId host);
  // A step of the test's own (it runs on the input thread).
  InputScript& Call(std::function<void(Display*)> step);
  void Start();
  void Join();
  bool Done() const { return mDone.load(); }

 private:
  int mX, mY;
  std::vector<std::function<void(Display*)>> mSteps;
  std::vector<WindowId> mBefore;   // override-redirect windows mapped when the script started
  std::thread mThread;
  std::atomic<bool> mDone{false};
};

// Mapped override-redirect windows on the screen other than those in except (the editor's menus).
std::vector<WindowId> PopupWindows(Display* d, const std::vector<WindowId>& except);
// A window's place on the screen and its size; false when it is gone.
bool WindowRect(Display* d, WindowId w, int* x, int* y, int* width, int* height);

// A click at a place on the screen, from the input thread's connection.
void ClickAtScreen(Display* d, int x, int y, int button = 1);

// Saves a part of the screen (all windows on it, menus included) as a PNG for a person to look at.
bool SaveScreen(Display* d, int x, int y, int w, int h, const std::string& path);

// The tests' own connections look at windows that may go at any moment (a menu closing): their
// request errors are ignored instead of ending the process, as Xlib's default handler would.
void TolerateXErrors();

// True when an X server answers on $DISPLAY and has the XTest extension.
bool HaveServer(std::string* why);

}  // namespace x11test
