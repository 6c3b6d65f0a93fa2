#pragma once

#include <atomic>
#include <thread>

class X11EditorWindow;

// For hosts that offer no run loop: a thread of its own that waits on the window's connection and
// runs its repaint timer. Everything the window does then happens on this thread, which stands in
// for the host's GUI thread. Start after the window opened; Stop (also from the destructor) joins
// the thread before the window may close.
class X11EventThread
{
public:
  X11EventThread() = default;
  ~X11EventThread() { Stop(); }

  bool Start(X11EditorWindow* pWindow);
  void Stop();
  bool IsRunning() const { return mThread.joinable(); }

  X11EventThread(const X11EventThread&) = delete;
  X11EventThread& operator=(const X11EventThread&) = delete;

private:
  void Run();

  X11EditorWindow* mWindow = nullptr;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  int mWake[2] = {-1, -1};   // a pipe: a byte written wakes the thread to stop
};
