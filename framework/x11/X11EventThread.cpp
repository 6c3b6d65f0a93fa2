#include "x11/X11EventThread.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>

#include "x11/X11EditorWindow.h"

bool X11EventThread::Start(X11EditorWindow* pWindow)
{
  Stop();
  if (!pWindow || pWindow->ConnectionFd() < 0 || pipe(mWake) != 0) return false;
  mWindow = pWindow;
  mStop.store(false);
  mThread = std::thread(&X11EventThread::Run, this);
  // Named, so a look at a host's threads tells whether the host offered no run loop.
  pthread_setname_np(mThread.native_handle(), "tolvane-editor");
  return true;
}

void X11EventThread::Stop()
{
  if (mThread.joinable())
  {
    mStop.store(true);
    const char byte = 1;
    (void)!write(mWake[1], &byte, 1);
    mThread.join();
  }
  for (int& fd : mWake)
  {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  mWindow = nullptr;
}

void X11EventThread::Run()
{
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(mWindow->TimerPeriodMs());
  auto next = Clock::now() + period;
  while (!mStop.load())
  {
    const auto now = Clock::now();
    if (now >= next)
    {
      mWindow->OnTimer();
      next += period;
      // After a stall (a menu held open) the timer goes on from now instead of catching up.
      if (next < now) next = now + period;
      continue;
    }
    const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
    pollfd fds[2] = {{mWindow->ConnectionFd(), POLLIN, 0}, {mWake[0], POLLIN, 0}};
    const bool lost = mWindow->IsLost() || fds[0].fd < 0;
    // A lost connection is not watched any more (its socket would stay readable).
    const int n = poll(lost ? fds + 1 : fds, lost ? 1 : 2, waitMs);
    if (n > 0 && !lost && fds[0].revents) mWindow->OnEvents();
  }
}
