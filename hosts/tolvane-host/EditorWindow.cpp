#include "EditorWindow.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "HostObjects.h"
#include "PluginInstance.h"
#include "Vst3Interfaces.h"
#include "lice/lice.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Steinberg;

namespace tolvane_host {

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// The host's GUI run loop: the view's descriptors and timers, served on the thread that runs it.
class RunLoop : public Linux::IRunLoop {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    return QuerySingle<Linux::IRunLoop>(this, iid, obj);
  }
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
    if (!handler || fd < 0) return kInvalidArgument;
    handler->addRef();
    mFds.push_back({handler, fd});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
    for (auto it = mFds.begin(); it != mFds.end(); ++it)
      if (it->handler == handler) {
        mFds.erase(it);
        handler->release();
        return kResultOk;
      }
    return kInvalidArgument;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
    if (!handler || ms == 0) return kInvalidArgument;
    handler->addRef();
    mTimers.push_back({handler, static_cast<int64_t>(ms), Clock::now() + std::chrono::milliseconds(ms)});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
      if (it->handler == handler) {
        mTimers.erase(it);
        handler->release();
        return kResultOk;
      }
    return kInvalidArgument;
  }

  // One round: waits at most maxWaitMs (less when a timer is due) for the view's descriptors and
  // extraFd, calls what is ready and what is due. True when extraFd is readable.
  bool Step(int maxWaitMs, int extraFd) {
    const Clock::time_point now = Clock::now();
    int64_t wait = maxWaitMs;
    for (const Timer& t : mTimers)
      wait = std::min<int64_t>(wait, std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count()));
    std::vector<pollfd> fds;
    for (const Fd& f : mFds) fds.push_back({f.fd, POLLIN, 0});
    fds.push_back({extraFd, POLLIN, 0});
    poll(fds.data(), fds.size(), static_cast<int>(wait));
    // A handler may unregister itself or others: each is looked up again before it is called.
    for (size_t i = 0; i + 1 < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      for (const Fd& f : mFds)
        if (f.fd == fds[i].fd) {
          f.handler->onFDIsSet(f.fd);
          break;
        }
    }
    const Clock::time_point after = Clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers)
      if (t.due <= after) {
        due.push_back(t.handler);
        t.due = std::max(t.due + std::chrono::milliseconds(t.periodMs), after + std::chrono::milliseconds(1));
      }
    for (Linux::ITimerHandler* h : due)
      if (std::any_of(mTimers.begin(), mTimers.end(), [h](const Timer& t) { return t.handler == h; })) h->onTimer();
    return fds.back().revents != 0;
  }

 private:
  struct Fd {
    Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Linux::ITimerHandler* handler;
    int64_t periodMs;
    Clock::time_point due;
  };
  std::vector<Fd> mFds;
  std::vector<Timer> mTimers;
  HostRefCount mRefs;
};

class PlugFrame : public IPlugFrame {
 public:
  explicit PlugFrame(RunLoop* loop) : mLoop(loop) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj && SameId(iid, Linux::IRunLoop::iid)) return mLoop->queryInterface(iid, obj);
    return QuerySingle<IPlugFrame>(this, iid, obj);
  }
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Remove(); }
  // The window has the editor's size; a view asking for another is told no.
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }

 private:
  RunLoop* mLoop;
  HostRefCount mRefs;
};

void FakeKey(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (!code) return;
  // A symbol on the shifted level of its key (capitals, most punctuation) is typed with Shift held.
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XSync(d, False);
}

void FakeClick(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, Button1, True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(d, Button1, False, CurrentTime);
  XSync(d, False);
}

// Plays the actions from a connection of its own, so that a menu that blocks the GUI thread still
// receives them. Coordinates are the editor's, from the window's place on the screen.
class InputPlayer {
 public:
  InputPlayer(const std::vector<EditorAction>& actions, Window window) : mActions(actions), mWindow(window) {}
  ~InputPlayer() { Join(); }
  bool Start(std::string* error) {
    mDisplay = XOpenDisplay(nullptr);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!mDisplay || !XTestQueryExtension(mDisplay, &ev, &err, &major, &minor)) {
      *error = "the X server has no XTest extension, which replays --click, --type and --key";
      if (mDisplay) XCloseDisplay(mDisplay);
      mDisplay = nullptr;
      return false;
    }
    mThread = std::thread([this] { Run(); });
    return true;
  }
  void Join() {
    if (mThread.joinable()) mThread.join();
    if (mDisplay) XCloseDisplay(mDisplay);
    mDisplay = nullptr;
  }
  bool Done() const { return mDone.load(); }

 private:
  // Mapped override-redirect windows on the screen (menus), other than those in except.
  static std::vector<Window> Popups(Display* d, const std::vector<Window>& except) {
    std::vector<Window> out;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (std::find(except.begin(), except.end(), kids[i]) == except.end() && XGetWindowAttributes(d, kids[i], &a) &&
          a.override_redirect && a.map_state == IsViewable)
        out.push_back(kids[i]);
    }
    if (kids) XFree(kids);
    return out;
  }

  // Whether the editor (the one child of the window) holds a window of its own: an edit field.
  bool EntryOpen(Display* d) const {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    Window editor = 0;
    if (XQueryTree(d, mWindow, &root, &parent, &kids, &n) && n == 1) editor = kids[0];
    if (kids) XFree(kids);
    kids = nullptr;
    n = 0;
    const bool open = editor && XQueryTree(d, editor, &root, &parent, &kids, &n) && n > 0;
    if (kids) XFree(kids);
    return open;
  }

  void Run() {
    Display* d = mDisplay;
    const std::vector<Window> before = Popups(d, {});
    for (const EditorAction& a : mActions) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      if (a.kind == EditorAction::kType || a.kind == EditorAction::kKey) {
        // Keys are meant for a menu or an edit field that the input before opened: give a slow
        // editor up to two seconds to show it (a menu grabs the keyboard just after it maps).
        for (int waited = 0; waited < 2000 && Popups(d, before).empty() && !EntryOpen(d); waited += 20)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      int ox = 0, oy = 0;
      Window child = 0;
      XTranslateCoordinates(d, mWindow, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
      switch (a.kind) {
        case EditorAction::kClick:
          FakeClick(d, ox + a.x, oy + a.y);
          break;
        case EditorAction::kDoubleClick:
          FakeClick(d, ox + a.x, oy + a.y);
          std::this_thread::sleep_for(std::chrono::milliseconds(80));
          FakeClick(d, ox + a.x, oy + a.y);
          break;
        case EditorAction::kType:
          for (unsigned char c : a.text) {
            FakeKey(d, static_cast<KeySym>(c));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
          }
          break;
        case EditorAction::kKey:
          FakeKey(d, XStringToKeysym(a.text.c_str()));
          break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // A menu the input left open would hold the editor's thread for good: Escape closes it.
    for (int i = 0; i < 5 && !Popups(d, before).empty(); ++i) {
      FakeKey(d, XK_Escape);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    mDone.store(true);
  }
  std::vector<EditorAction> mActions;
  Window mWindow;
  Display* mDisplay = nullptr;
  std::thread mThread;
  std::atomic<bool> mDone{false};
};

bool SaveWindow(Display* d, Window w, int width, int height, const std::string& path, std::string* error) {
  XSync(d, False);
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) {
    *error = "the editor window's pixels could not be read for " + path;
    return false;
  }
  LICE_MemBitmap bmp(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bmp.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          0xFF000000u | (static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu);
  XDestroyImage(img);
  if (!LICE_WritePNG(path.c_str(), bmp)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool RunEditor(PluginInstance& inst, const EditorSettings& settings, double sampleRate, const AudioBlock& block,
               std::string* error) {
  // The host's connections look at windows that may go at any moment (a menu closing while the
  // input looks for it): their request errors are ignored instead of ending the program. Set
  // before the plug-in opens its connection, whose handler passes other connections' errors on.
  const XErrorHandler previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  struct RestoreHandler {
    XErrorHandler previous;
    ~RestoreHandler() { XSetErrorHandler(previous); }
  } restore{previousHandler};
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    *error = "--editor: no X server answers (DISPLAY is " + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set") + ")";
    return false;
  }
  IPlugView* view = inst.Controller() ? inst.Controller()->createView(Vst::ViewType::kEditor) : nullptr;
  if (!view || view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
    if (view) view->release();
    XCloseDisplay(d);
    *error = "the plug-in has no editor for an X11 window";
    return false;
  }
  ViewRect size;
  if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0) size = ViewRect(0, 0, 640, 480);
  const int w = size.getWidth(), h = size.getHeight();

  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                         0, BlackPixel(d, DefaultScreen(d)), BlackPixel(d, DefaultScreen(d)));
  XStoreName(d, win, "tolvane-host");
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = w;
  hints->min_height = hints->max_height = h;
  XSetWMNormalHints(d, win, hints);
  XFree(hints);
  Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, win, &deleteAtom, 1);
  XSelectInput(d, win, StructureNotifyMask);
  XMapWindow(d, win);
  for (const Clock::time_point t0 = Clock::now(); MsSince(t0) < 5000;) {
    XEvent e;
    if (XCheckTypedWindowEvent(d, win, MapNotify, &e)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  RunLoop loop;
  PlugFrame frame(&loop);
  view->setFrame(&frame);
  bool ok = view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(win)), kPlatformTypeX11EmbedWindowID) == kResultOk;
  if (!ok) *error = "the plug-in's view refused the window";

  AudioPlayer audio(block, sampleRate);
  InputPlayer input(settings.actions, win);
  if (ok) {
    audio.Start();
    // The input starts once the editor has painted.
    const Clock::time_point opened = Clock::now();
    while (MsSince(opened) < 200) loop.Step(20, ConnectionNumber(d));
    if (!settings.actions.empty() && !input.Start(error)) ok = false;
    const int64_t openMs = static_cast<int64_t>(settings.seconds * 1000.0);
    bool closed = false;
    while (ok && !closed && (MsSince(opened) < openMs || (!settings.actions.empty() && !input.Done()))) {
      if (loop.Step(20, ConnectionNumber(d))) {
        while (XPending(d)) {
          XEvent e;
          XNextEvent(d, &e);
          if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom) closed = true;
        }
      }
    }
    // One more tick shows the last changes before the picture is taken.
    for (const Clock::time_point t = Clock::now(); MsSince(t) < 60;) loop.Step(20, ConnectionNumber(d));
    if (ok && !settings.screenshot.empty()) ok = SaveWindow(d, win, w, h, settings.screenshot, error);
  }
  input.Join();
  audio.Stop();
  if (audio.Failed() && error->empty()) {
    *error = "process failed while the editor was open";
    ok = false;
  }
  view->removed();
  view->setFrame(nullptr);
  view->release();
  XDestroyWindow(d, win);
  XCloseDisplay(d);
  return ok;
}

}  // namespace tolvane_host
