/*
 * Plays the host for the editor window tests: it serves descriptors and timers, owns the window
 * the editor sits in, and injects input through XTest. RunFor and RunUntil drive Step, which polls
 * the registered descriptors and then calls due timers, all on the calling thread. InputScript
 * methods only queue closures; Start runs them in order on a second thread with its own
 * connection, so the loop can keep turning meanwhile. Menus are recognised as mapped
 * override-redirect windows missing from mBefore, the snapshot taken before the first step.
 */
#include "X11TestHost.h"

#include "lice/lice.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace Steinberg;

namespace x11test {

namespace {
// Steady clock, so due times and timeouts do not jump when the system time is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Answers for FUnknown and the one interface T. A match hands out a counted reference that the
// caller has to release; a miss nulls *obj.
template <class T>
tresult QueryOne(T* self, const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (std::memcmp(iid, FUnknown::iid, 16) == 0 || std::memcmp(iid, T::iid, 16) == 0) {
    self->addRef();
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
}  // namespace

tresult PLUGIN_API TestRunLoop::queryInterface(const TUID iid, void** obj) { return QueryOne<Linux::IRunLoop>(this, iid, obj); }

// Each entry holds its own reference on the handler, so one handler may be registered for several
// descriptors.
tresult PLUGIN_API TestRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  handler->addRef();
  mFds.push_back({handler, fd});
  return kResultOk;
}

// Removes only the first entry of the handler: one registered on two descriptors needs two calls.
// The loop has to end after erase, which invalidates the iterator.
tresult PLUGIN_API TestRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
  for (auto it = mFds.begin(); it != mFds.end(); ++it)
    if (it->handler == handler) {
      mFds.erase(it);
      handler->release();
      return kResultOk;
    }
  return kInvalidArgument;
}

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) {
  if (!handler || ms == 0) return kInvalidArgument;
  handler->addRef();
  // Zero can stand for "none yet" because a zero interval is refused above.
  if (mFirstPeriodMs == 0) mFirstPeriodMs = static_cast<int64_t>(ms);
  // The first call comes one full period after registration, not at once.
  mTimers.push_back({handler, static_cast<int64_t>(ms), NowMs() + static_cast<int64_t>(ms)});
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
  for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
    if (it->handler == handler) {
      mTimers.erase(it);
      handler->release();
      return kResultOk;
    }
  return kInvalidArgument;
}

void TestRunLoop::Step(int maxWaitMs) {
  const int64_t now = NowMs();
  int64_t wait = maxWaitMs;
  // Sleep no longer than the nearest timer allows: with maxWaitMs 50 and a timer due in 12 ms,
  // wait is 12. An overdue timer gives 0, so poll returns immediately.
  for (const Timer& t : mTimers) wait = std::min(wait, std::max<int64_t>(0, t.dueMs - now));
  // Polls a copy, since handlers may change mFds during the dispatch below.
  std::vector<pollfd> fds;
  for (const Fd& f : mFds) fds.push_back({f.fd, POLLIN, 0});
  // Without descriptors this is a plain sleep. If poll fails, revents stay 0 and only the timers
  // are served.
  poll(fds.empty() ? nullptr : fds.data(), fds.size(), static_cast<int>(wait));
  // Handlers may unregister themselves (or others) while called: each is looked up again first.
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    for (const Fd& f : mFds)
      if (f.fd == p.fd) {
        f.handler->onFDIsSet(f.fd);
        // Needed beyond saving time: the handler may have changed mFds, which invalidates the
        // iteration.
        break;
      }
  }
  // Read again, because the poll and the handlers took time.
  const int64_t after = NowMs();
  // Collected first, as onTimer may add or remove timers and so invalidate an iteration over
  // mTimers.
  std::vector<Linux::ITimerHandler*> due;
  for (Timer& t : mTimers)
    if (t.dueMs <= after) {
      due.push_back(t.handler);
      // Missed periods are dropped, not made up. With period 30 and due time 100, after = 110
      // gives 130 and keeps the rhythm, while after = 175 gives 176.
      t.dueMs = std::max(t.dueMs + t.periodMs, after + 1);
    }
  for (Linux::ITimerHandler* h : due) {
    // An earlier handler may have unregistered this one and dropped its reference, so the pointer
    // is only compared until it is found again.
    const bool still = std::any_of(mTimers.begin(), mTimers.end(), [h](const Timer& t) { return t.handler == h; });
    if (still) {
      ++mTimerCalls;
      h->onTimer();
    }
  }
}

void TestRunLoop::RunFor(int ms) {
  const int64_t end = NowMs() + ms;
  // Step returns early for each event or timer, so the remaining time is worked out anew on every
  // round.
  for (int64_t now = NowMs(); now < end; now = NowMs()) Step(static_cast<int>(end - now));
}

bool TestRunLoop::RunUntil(const std::function<bool()>& pred, int timeoutMs) {
  const int64_t end = NowMs() + timeoutMs;
  while (!pred()) {
    const int64_t now = NowMs();
    // One last look, as pred may have become true since the loop condition was checked.
    if (now >= end) return pred();
    // Slices of at most 10 ms, since pred may depend on another thread that does not wake the
    // poll.
    Step(static_cast<int>(std::min<int64_t>(10, end - now)));
  }
  return true;
}

tresult PLUGIN_API TestFrame::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  // The loop answers for itself, so the reference is counted on the loop and not on the frame.
  if (mLoop && std::memcmp(iid, Linux::IRunLoop::iid, 16) == 0) return mLoop->queryInterface(iid, obj);
  return QueryOne<IPlugFrame>(this, iid, obj);
}

// Without a server mWindow stays 0 and Ok() is false.
HostWindow::HostWindow(int x, int y, int w, int h, const char* display) {
  mDisplay = XOpenDisplay(display);
  if (!mDisplay) return;
  // The host's connection survives its server for the tests that take the server away.
  XSetIOErrorExitHandler(mDisplay, [](Display*, void*) {}, nullptr);
  XSetWindowAttributes wa;
  wa.background_pixel = 0x808080;
  // Keeps a window manager from moving or framing the window. It also makes the window look like a
  // popup to PopupWindows, so callers have to exclude it.
  wa.override_redirect = True;
  wa.event_mask = StructureNotifyMask;
  mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect | CWEventMask, &wa);
  XMapRaised(mDisplay, mWindow);
  // The window must exist on the server before other connections use its id.
  XSync(mDisplay, False);
}

HostWindow::~HostWindow() {
  Destroy();
  if (mDisplay) XCloseDisplay(mDisplay);
}

// May be called repeatedly, and the destructor calls it too: mWindow is 0 after the first time.
// The server destroys child windows, such as an embedded editor, along with it.
void HostWindow::Destroy() {
  if (mDisplay && mWindow) {
    XDestroyWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
  }
  mWindow = 0;
}

std::vector<WindowId> HostWindow::Children() const {
  std::vector<WindowId> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (mWindow && XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n)) {
    out.assign(children, children + n);
    if (children) XFree(children);
  }
  return out;
}

// Returns an empty vector when the server gives no image.
std::vector<uint32_t> HostWindow::Pixels(int x, int y, int w, int h) const {
  std::vector<uint32_t> out;
  XSync(mDisplay, False);
  XImage* img = XGetImage(mDisplay, mWindow, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return out;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
        static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFFu;
  XDestroyImage(img);
  return out;
}

// Translates the window's own (0, 0) into root window coordinates.
void HostWindow::Origin(int* x, int* y) const {
  Window child = 0;
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0, x, y, &child);
}

InputScript& InputScript::Pause(int ms) {
  mSteps.push_back([ms](Display*) { Sleep(ms); });
  return *this;
}

InputScript& InputScript::Move(int x, int y) {
  // Made absolute when queued: with origin (100, 50), Move(45, 43) goes to (145, 93).
  const int ax = mX + x, ay = mY + y;
  mSteps.push_back([ax, ay](Display* d) {
    XTestFakeMotionEvent(d, DefaultScreen(d), ax, ay, CurrentTime);
    XSync(d, False);
  });
  return *this;
}

// Queues two steps, the motion first, because a fake button event happens wherever the pointer is.
InputScript& InputScript::Press(int x, int y, int button) {
  Move(x, y);
  mSteps.push_back([button](Display* d) {
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
    XSync(d, False);
  });
  return *this;
}

InputScript& InputScript::Release(int button) {
  mSteps.push_back([button](Display* d) {
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    XSync(d, False);
  });
  return *this;
}

InputScript& InputScript::Click(int x, int y, int button) {
  Press(x, y, button);
  Pause(30);
  return Release(button);
}

// The second press follows the first by about 90 ms: 30 held and 60 between the clicks.
InputScript& InputScript::DoubleClick(int x, int y) {
  Click(x, y);
  Pause(60);
  return Click(x, y);
}

namespace {
// Types one keysym by way of the server's current key map; a symbol on no key is dropped silently.
// For 'A' the plain level gives 'a' and the shifted level 'A', so Shift is held; Return matches
// the plain level and goes without.
void FakeKeysym(Display* d, KeySym sym) {
  KeyCode code = XKeysymToKeycode(d, sym);
  if (!code) return;
  // Upper-case letters and shifted symbols need Shift held.
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XSync(d, False);
}
}  // namespace

InputScript& InputScript::Key(const char* keysymName) {
  const KeySym sym = XStringToKeysym(keysymName);
  mSteps.push_back([sym](Display* d) { FakeKeysym(d, sym); });
  return Pause(20);
}

InputScript& InputScript::Type(const char* text) {
  for (const char* p = text; *p; ++p) {
    // Latin-1 keysyms equal their character codes ('1' is 0x31). The unsigned cast keeps bytes
    // above 0x7F from turning into huge values.
    const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(*p));
    mSteps.push_back([sym](Display* d) { FakeKeysym(d, sym); });
    Pause(15);
  }
  return *this;
}

namespace {
// Gives up silently after the timeout, and the script goes on. Only the sleeps are counted, so a
// slow pred stretches the real time.
template <class Pred>
void WaitUntil(Pred pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs && !pred(); waited += 10) Sleep(10);
}

// Returns 0 unless the host has exactly one child, which is then taken as the editor.
WindowId EditorOf(Display* d, WindowId host) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  WindowId editor = 0;
  if (XQueryTree(d, host, &root, &parent, &kids, &n) && n == 1) editor = kids[0];
  if (kids) XFree(kids);
  return editor;
}

bool HasChild(Display* d, WindowId w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  const bool has = w && XQueryTree(d, w, &root, &parent, &kids, &n) && n > 0;
  if (kids) XFree(kids);
  return has;
}
}  // namespace

InputScript& InputScript::WaitForMenu() {
  // Captures this, so the script object has to stay in place until the thread is joined.
  mSteps.push_back([this](Display* d) {
    WaitUntil([&] { return !PopupWindows(d, mBefore).empty(); }, 5000);
    // The menu grabs the pointer and keyboard just after it maps.
    Sleep(50);
  });
  return *this;
}

InputScript& InputScript::WaitForNoMenu() {
  mSteps.push_back([this](Display* d) { WaitUntil([&] { return PopupWindows(d, mBefore).empty(); }, 5000); });
  return *this;
}

InputScript& InputScript::WaitForEntry(WindowId host) {
  mSteps.push_back([host](Display* d) {
    WaitUntil([&] { return HasChild(d, EditorOf(d, host)); }, 5000);
    Sleep(30);
  });
  return *this;
}

// Whatever the step captures by reference must live until the input thread has finished.
InputScript& InputScript::Call(std::function<void(Display*)> step) {
  mSteps.push_back(std::move(step));
  return *this;
}

// A second Start needs a Join first, as assigning to a joinable std::thread ends the process. If
// the connection fails the steps are skipped, but mDone is still set, so nobody waits for good.
void InputScript::Start() {
  mDone.store(false);
  mThread = std::thread([this] {
    Display* d = XOpenDisplay(nullptr);
    if (d) {
      // Includes the host window when it is mapped by now, so that it never counts as a menu.
      mBefore = PopupWindows(d, {});
      for (auto& step : mSteps) step(d);
      // A menu left open would hold the test's loop for good: Escape closes it, and the test's own
      // checks then fail instead of hanging.
      for (int i = 0; i < 5 && !PopupWindows(d, mBefore).empty(); ++i) {
        FakeKeysym(d, XK_Escape);
        Sleep(100);
      }
      XCloseDisplay(d);
    }
    mDone.store(true);
  });
}

void InputScript::Join() {
  // Not joinable before Start or after an earlier Join, so the destructor can always call this.
  if (mThread.joinable()) mThread.join();
}

std::vector<WindowId> PopupWindows(Display* d, const std::vector<WindowId>& except) {
  std::vector<WindowId> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    // A window may vanish between the query and the attribute call; with TolerateXErrors in force
    // that call returns 0 and the window is skipped.
    if (std::find(except.begin(), except.end(), children[i]) != except.end()) continue;
    if (XGetWindowAttributes(d, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

bool SaveScreen(Display* d, int x, int y, int w, int h, const std::string& path) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                          ZPixmap);
  if (!img) return false;
  LICE_MemBitmap bmp;
  bmp.w = w;
  bmp.h = h;
  // Pixels are stored with the alpha byte forced to opaque: 0x336699 becomes 0xFF336699.
  bmp.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      bmp.pixels[static_cast<size_t>(j * w + i)] = 0xFF000000u | (static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFFu);
  XDestroyImage(img);
  return LICE_WritePNG(path.c_str(), bmp);
}

// Takes screen coordinates as they are, unlike InputScript::Click, which adds an origin.
void ClickAtScreen(Display* d, int x, int y, int button) {
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
  XSync(d, False);
}

bool WindowRect(Display* d, WindowId w, int* x, int* y, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return false;
  Window child = 0;
  // The attributes give a position relative to the parent, so the screen position has to be
  // translated.
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child);
  *width = a.width;
  *height = a.height;
  return true;
}

// The handler is process-wide. Failed requests then show only as zero or null results, which
// callers have to check.
void TolerateXErrors() {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// Writes *why only when the answer is false.
bool HaveServer(std::string* why) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    *why = "no X server on DISPLAY (the editor window tests run under tests/x11/with_xvfb.sh)";
    return false;
  }
  int ev = 0, err = 0, major = 0, minor = 0;
  const bool xtest = XTestQueryExtension(d, &ev, &err, &major, &minor);
  XCloseDisplay(d);
  if (!xtest) *why = "the X server has no XTest extension";
  return xtest;
}

}  // namespace x11test
