#include "x11/X11Connection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace
{
// A small fixed table, so that the error handlers (called from inside Xlib, on any thread that
// made the failing call) find their connection without taking a lock.
constexpr int kMaxConnections = 64;

struct Slot
{
  std::atomic<Display*> display{nullptr};
  std::atomic<int> errors{0};
  std::atomic<bool> broken{false};
};

Slot sSlots[kMaxConnections];
std::mutex sInstallMutex;   // guards the fields below; never taken by the handlers
int sOpen = 0;
std::atomic<XErrorHandler> sPreviousError{nullptr};
std::atomic<XIOErrorHandler> sPreviousIOError{nullptr};

Slot* FindSlot(Display* d)
{
  for (Slot& s : sSlots)
    if (s.display.load(std::memory_order_acquire) == d) return &s;
  return nullptr;
}

int OnError(Display* d, XErrorEvent* e)
{
  if (Slot* s = FindSlot(d))
  {
    s->errors.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  const XErrorHandler previous = sPreviousError.load();
  return previous ? previous(d, e) : 0;
}

int OnIOError(Display* d)
{
  if (Slot* s = FindSlot(d))
  {
    s->broken.store(true);
    // Returning hands over to the connection's exit handler, which returns as well.
    return 0;
  }
  const XIOErrorHandler previous = sPreviousIOError.load();
  return previous ? previous(d) : 0;
}

void OnIOErrorExit(Display* d, void*)
{
  if (Slot* s = FindSlot(d)) s->broken.store(true);
}
}  // namespace

bool X11Connection::Open(const char* displayName)
{
  Close();
  Display* d = XOpenDisplay(displayName);
  if (!d) return false;
  std::lock_guard<std::mutex> guard(sInstallMutex);
  int slot = -1;
  for (int i = 0; i < kMaxConnections && slot < 0; ++i)
  {
    Display* expected = nullptr;
    if (sSlots[i].display.compare_exchange_strong(expected, d)) slot = i;
  }
  if (slot < 0)
  {
    XCloseDisplay(d);
    return false;
  }
  sSlots[slot].errors.store(0);
  sSlots[slot].broken.store(false);
  XSetIOErrorExitHandler(d, OnIOErrorExit, nullptr);
  // Installed again whenever someone else replaced them since, so our connections stay covered.
  const XErrorHandler prevError = XSetErrorHandler(OnError);
  if (prevError != OnError) sPreviousError.store(prevError);
  const XIOErrorHandler prevIO = XSetIOErrorHandler(OnIOError);
  if (prevIO != OnIOError) sPreviousIOError.store(prevIO);
  ++sOpen;
  mDisplay = d;
  mSlot = slot;
  return true;
}

void X11Connection::Close()
{
  if (!mDisplay) return;
  Display* d = mDisplay;
  mDisplay = nullptr;
  // XCloseDisplay of a connection whose server is gone sends nothing; its errors still come here.
  XCloseDisplay(d);
  std::lock_guard<std::mutex> guard(sInstallMutex);
  sSlots[mSlot].display.store(nullptr, std::memory_order_release);
  mSlot = -1;
  if (--sOpen == 0)
  {
    // The handlers live in this module, which the host may unload: hand the process back its own
    // handlers, unless someone installed theirs over ours meanwhile.
    const XErrorHandler current = XSetErrorHandler(sPreviousError.load());
    if (current != OnError) XSetErrorHandler(current);
    const XIOErrorHandler currentIO = XSetIOErrorHandler(sPreviousIOError.load());
    if (currentIO != OnIOError) XSetIOErrorHandler(currentIO);
  }
}

bool X11Connection::IsBroken() const
{
  return mSlot >= 0 && sSlots[mSlot].broken.load();
}

int X11Connection::TakeErrors()
{
  return mSlot >= 0 ? sSlots[mSlot].errors.exchange(0) : 0;
}

bool X11Connection::SyncOk()
{
  if (!mDisplay || IsBroken()) return false;
  XSync(mDisplay, False);
  return TakeErrors() == 0 && !IsBroken();
}

int X11Connection::Fd() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }

int X11Connection::OpenCount()
{
  std::lock_guard<std::mutex> guard(sInstallMutex);
  return sOpen;
}

void X11Connection::DestroyWindow(unsigned long window, GC gc)
{
  if (!mDisplay) return;
  if (gc) XFreeGC(mDisplay, gc);
  if (IsBroken()) return;
  if (window) XDestroyWindow(mDisplay, window);
  XFlush(mDisplay);
}
