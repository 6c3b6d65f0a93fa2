// The editor's VST 3 view in a host window on a virtual X server: the view's calls, the window's
// pixels, references, the run loop, many openings while audio runs, two instances, and hosts or
// servers that go away first.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "EditorFixture.h"
#include "x11/X11Connection.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

// POSIX leaves this declaration to the program; OwnServer passes it on so that the spawned server
// inherits the test's environment.
extern char** environ;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace x11test;

namespace {

TEST_F(EditorTest, CreateViewMakesTheEditorOnlyByItsName) {
  IEditController* ctl = static_cast<IEditController*>(mPlug);
  // "editor2" and "Editor" show that the name must match in full and in case, not just by its
  // beginning.
  for (const char* name : {"", "Editor", "editor2", "generic"}) {
    EXPECT_EQ(ctl->createView(name), nullptr) << "createView(\"" << name << "\") should make no view";
  }
  EXPECT_EQ(ctl->createView(nullptr), nullptr) << "createView(null) should make no view";
  IPlugView* view = NewView();
  ASSERT_NE(view, nullptr) << "createView(\"editor\") should make the view";
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue) << "X11 embedding";
  // The last entry differs from the supported X11 type only in its letter case, so the comparison
  // has to be case-sensitive.
  for (FIDString t : {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView, "x11embedwindowid"})
    EXPECT_EQ(view->isPlatformTypeSupported(t), kResultFalse) << "platform type " << t;
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse) << "no platform type";
  ViewRect r;
  ASSERT_EQ(view->getSize(&r), kResultOk) << "getSize";
  EXPECT_EQ(r.getWidth(), 616) << "editor width";
  EXPECT_EQ(r.getHeight(), 320) << "editor height";
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument) << "getSize(null)";
  EXPECT_EQ(view->canResize(), kResultFalse) << "the editor has one size";
  // This rectangle is 890 x 880 (900 - 10 by 900 - 20); the constraint has to bring it back to 616
  // x 320 and still answer kResultOk.
  ViewRect wish(10, 20, 900, 900);
  EXPECT_EQ(view->checkSizeConstraint(&wish), kResultOk) << "checkSizeConstraint";
  EXPECT_EQ(wish.getWidth(), 616) << "the constraint keeps the editor's width";
  EXPECT_EQ(wish.getHeight(), 320) << "the constraint keeps the editor's height";
  EXPECT_EQ(view->onSize(&wish), kResultOk) << "onSize";
  EXPECT_EQ(view->onFocus(true), kResultOk) << "onFocus";
  EXPECT_EQ(view->removed(), kResultFalse) << "removed before attached";
  EXPECT_EQ(view->attached(mHost->Parent(), kPlatformTypeHWND), kResultFalse) << "attached as HWND";
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse) << "attached to no window";
  // Xlib's default error handler ends the process on a bad window id, so the view has to catch the
  // server's error to be able to answer kResultFalse here.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x7ffffff)), kPlatformTypeX11EmbedWindowID), kResultFalse)
      << "attached to a window id that names no window";
  EXPECT_TRUE(mHost->Children().empty()) << "no window after refused attachments";
  view->release();
}

TEST_F(EditorTest, AttachedMakesOneChildWindowAndRemovedTakesItAway) {
  // The second round shows that Close leaves nothing behind that would stop the same plug-in from
  // opening again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Open()) << "round " << round << ": the view should attach";
    const std::vector<WindowId> children = mHost->Children();
    ASSERT_EQ(children.size(), 1u) << "round " << round << ": one child window in the host's window";
    XWindowAttributes a;
    // The attributes are asked for over the host's connection, so they show what the server holds
    // and not what the view believes.
    ASSERT_TRUE(XGetWindowAttributes(mHost->Dpy(), children[0], &a)) << "the child's attributes";
    EXPECT_EQ(a.width, 616) << "child width";
    EXPECT_EQ(a.height, 320) << "child height";
    EXPECT_EQ(a.map_state, IsViewable) << "the child is mapped";
    const Atom embedInfo = XInternAtom(mHost->Dpy(), "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // The length of 2 counts 32-bit units, enough for version and flags. Xlib hands back format 32
    // data as an array of long, even where long has 64 bits, which is why the flags are read
    // through a long pointer.
    XGetWindowProperty(mHost->Dpy(), children[0], embedInfo, 0, 2, False, embedInfo, &type, &format, &items, &left, &data);
    EXPECT_EQ(items, 2u) << "the child carries the XEmbed record (version, flags)";
    if (data && items == 2) {
      EXPECT_EQ(reinterpret_cast<long*>(data)[1], 1) << "XEmbed flags: mapped";
    }
    if (data) XFree(data);
    EXPECT_EQ(mLoop.Handlers(), 1) << "the connection is watched on the host's run loop";
    EXPECT_EQ(mLoop.Timers(), 1) << "the repaint timer runs on the host's run loop";
    // The refusal must leave the open view as it is: Close below still has to remove its window.
    EXPECT_EQ(mView->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID), kResultFalse)
        << "a second attached without removed";
    Close();
    EXPECT_TRUE(mHost->Children().empty()) << "round " << round << ": removed takes the window away";
  }
}

TEST_F(EditorTest, TimerRunsAtTwentyFivePerSecond) {
  ASSERT_TRUE(Open());
  // 1000 ms divided by 25 ticks gives the period of 40 ms.
  EXPECT_EQ(mLoop.FirstTimerPeriodMs(), 40) << "the repaint timer asks the run loop for 40 ms";
  // Only ticks after this point count, so those served while the editor was opening cannot satisfy
  // the check.
  const int before = mLoop.TimerCalls();
  mLoop.RunFor(1000);
  // Only that it ticks on the host's loop: a loaded machine may serve fewer than 25.
  EXPECT_GE(mLoop.TimerCalls() - before, 5) << "the timer ticks on the host's run loop";
}

TEST_F(EditorTest, WindowPixelsEqualTheSurfaceAndTheOffscreenRender) {
  // A separate instance gives the expected pixels, so this also shows that two new instances draw
  // the same picture. It is released before the editor opens.
  Tolvane* reference = MakePlug();
  ASSERT_NE(reference, nullptr);
  const std::vector<uint32_t> offscreen = OffscreenRender(reference);
  static_cast<IComponent*>(reference)->release();

  ASSERT_TRUE(Open());
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "window against surface after opening: " << where;
  const std::vector<uint32_t> px = mHost->Pixels(0, 0, 616, 320);
  ASSERT_EQ(px.size(), offscreen.size());
  int differ = 0;
  for (size_t i = 0; i < px.size(); ++i) differ += px[i] != offscreen[i];
  EXPECT_EQ(differ, 0) << "the window of a new instance against the offscreen render of another";

  // An expose repaints from the surface: the area is cleared to the host's grey first.
  const WindowId child = mHost->Children().at(0);
  XSetWindowBackground(mHost->Dpy(), child, 0x00FF00);
  // The True argument makes the server send an Expose event for the cleared area. Without a
  // repaint the 200 x 100 pixels would stay in the background colour and be counted as different.
  XClearArea(mHost->Dpy(), child, 100, 50, 200, 100, True);
  XSync(mHost->Dpy(), False);
  Settle();
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "window against surface after an expose: " << where;
}

TEST_F(EditorTest, MeterUpdatesFromAudioReachTheWindow) {
  // Audio starts before the editor opens, so the view has to attach while the plug-in is already
  // processing.
  AudioThread audio(mPlug);
  audio.SetAmplitude(0.5);
  audio.Start();
  ASSERT_TRUE(Open());
  mLoop.RunFor(600);
  audio.Stop();
  // Audio is stopped first, then the pending repaints are served; otherwise the surface could
  // change between reading it and reading the window.
  Settle(150);
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "window against surface after metering: " << where;
  // The LED column of channel 0 now differs from a silent instance's.
  Tolvane* silent = MakePlug();
  const std::vector<uint32_t> quiet = OffscreenRender(silent);
  static_cast<IComponent*>(silent)->release();
  const std::vector<uint32_t> px = mHost->Pixels(0, 0, 616, 320);
  int changed = 0;
  for (int y = 74; y < 289; ++y)
    for (int x = 400; x < 432; ++x) changed += px[static_cast<size_t>(y * 616 + x)] != quiet[static_cast<size_t>(y * 616 + x)];
  // An amplitude of 0.5 is 20 * log10(0.5), about -6 dB. The column has 32 x 215 = 6880 pixels, so
  // 100 asks for a clear change without fixing the exact level.
  EXPECT_GT(changed, 100) << "the LED meter of channel 0 should light up for a -6 dBFS sine";
}

TEST_F(EditorTest, TheViewHoldsThePlugInUntilItGoes) {
  IPlugView* view = NewView();
  ASSERT_NE(view, nullptr);
  FUnknown* unknown = static_cast<IComponent*>(mPlug);
  // addRef answers the new count, and the release right after takes the extra reference back: the
  // pair reads the count without changing it. Only the difference between two such readings is
  // used, so other holders don't matter.
  const uint32 withView = unknown->addRef();
  unknown->release();
  IPlugView* second = NewView();
  const uint32 withTwo = unknown->addRef();
  unknown->release();
  EXPECT_EQ(withTwo, withView + 1) << "each view holds one reference on the plug-in";
  second->release();
  // The host lets the plug-in go first; the view keeps it alive and still opens.
  static_cast<IComponent*>(mPlug)->terminate();
  // Gives up the test's own reference. The second view is gone by now, so the first one is what
  // keeps the plug-in alive; mPlug is cleared because this pointer no longer owns anything.
  unknown->release();
  mPlug = nullptr;
  ASSERT_EQ(view->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID), kResultOk)
      << "a view whose plug-in the host released should still open";
  mLoop.RunFor(100);
  EXPECT_EQ(mHost->Children().size(), 1u) << "the window of the last reference";
  // removed, then the last release deletes the view and with it the plug-in (AddressSanitizer would
  // see a use after free or a leak).
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(mHost->Children().empty()) << "removed takes the window";
  view->release();
}

TEST_F(EditorTest, OneViewOfAPlugInIsAttachedAtATime) {
  ASSERT_TRUE(Open());
  IPlugView* other = NewView();
  // The refused view stays usable: the same object is attached below, once the first view has been
  // closed.
  EXPECT_EQ(other->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID), kResultFalse)
      << "a second view of the same plug-in while the first is open";
  Close();
  EXPECT_EQ(other->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID), kResultOk)
      << "the second view once the first was removed";
  mLoop.RunFor(60);
  EXPECT_EQ(other->removed(), kResultOk);
  other->release();
}

TEST_F(EditorTest, OpenAndCloseFiftyTimesWhileAudioRuns) {
  // The switch to EBU R128 is made before the loop so that the checks at the end can tell whether
  // 50 openings disturbed the parameter or the visibility of the controls.
  static_cast<IEditController*>(mPlug)->setParamNormalized(kType, 1.0);
  AudioThread audio(mPlug);
  audio.SetAmplitude(0.25);
  audio.Start();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(Open()) << "opening " << i;
    // Openings 0, 10, 20, 30 and 40 last 90 ms, long enough for ticks of the 40 ms timer; the
    // other 45 last 15 ms and so mostly close before a tick is due.
    mLoop.RunFor(i % 10 == 0 ? 90 : 15);
    Close();
    ASSERT_TRUE(mHost->Children().empty()) << "closing " << i;
  }
  audio.Stop();
  EXPECT_GT(audio.Blocks(), 20) << "the audio ran all along";
  EXPECT_EQ(Plain(kType), 1.0) << "Type is still EBU R128";
  EXPECT_TRUE(Gui()->GetControl(17)->IsHidden()) << "the RMS channel selector stays hidden in EBU mode";
  EXPECT_FALSE(Gui()->GetControl(20)->IsHidden()) << "the EBU channel selector stays shown";
  // The count is static, so it covers the connections of all views in the process and would show a
  // leak from any of the 50 rounds.
  EXPECT_EQ(X11Connection::OpenCount(), 0) << "no connection left open";
}

TEST_F(EditorTest, TwoInstancesOpenAtOnce) {
  Tolvane* second = MakePlug();
  ASSERT_NE(second, nullptr);
  // The second instance runs in the other mode and, below, at another amplitude, so a mix-up of
  // state between the two would show in the pixels.
  static_cast<IEditController*>(second)->setParamNormalized(kType, 1.0);
  HostWindow otherHost(640, 0);
  ASSERT_TRUE(Open());
  IPlugView* otherView = NewView(second);
  ASSERT_EQ(otherView->attached(otherHost.Parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
  AudioThread a1(mPlug), a2(second);
  a1.SetAmplitude(0.5);
  a2.SetAmplitude(0.1);
  a1.Start();
  a2.Start();
  mLoop.RunFor(400);
  a1.Stop();
  a2.Stop();
  // Three timer periods of 40 ms after both threads have stopped let the last meter values reach
  // the windows.
  mLoop.RunFor(120);
  EXPECT_EQ(X11Connection::OpenCount(), 2) << "each instance has its own connection";
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "first instance: " << where;
  const std::vector<uint32_t> px = otherHost.Pixels(0, 0, 616, 320);
  // This is a reference to the live surface, not a copy. The run loop must not be served between
  // reading the window and the comparison below, or the two could come from different moments.
  const std::vector<uint32_t>& s = second->GetGUI()->GetDrawBitmap()->pixels;
  int differ = 0;
  for (size_t i = 0; i < px.size() && i < s.size(); ++i) differ += px[i] != (s[i] & 0xFFFFFFu);
  EXPECT_EQ(differ, 0) << "second instance's window against its own surface";
  otherView->removed();
  otherView->release();
  static_cast<IComponent*>(second)->release();
}

TEST_F(EditorTest, AHostWithoutARunLoopGetsAThreadOfTheView) {
  // The null argument stands for a host whose frame offers no run loop. The view is created
  // directly here so that this frame can be set before attached, which is when the view needs to
  // know.
  TestFrame bare(nullptr);
  IPlugView* view = static_cast<IEditController*>(mPlug)->createView(ViewType::kEditor);
  view->setFrame(&bare);
  ASSERT_EQ(view->attached(mHost->Parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(mLoop.Handlers() + mLoop.Timers(), 0) << "nothing on a run loop the host does not have";
  // A plain sleep, because serving mLoop would do nothing for this view: painting has to happen on
  // its own thread meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Tolvane* reference = MakePlug();
  const std::vector<uint32_t> offscreen = OffscreenRender(reference);
  static_cast<IComponent*>(reference)->release();
  const std::vector<uint32_t> px = mHost->Pixels(0, 0, 616, 320);
  int differ = 0;
  for (size_t i = 0; i < px.size() && i < offscreen.size(); ++i) differ += px[i] != offscreen[i];
  EXPECT_EQ(differ, 0) << "the view's own thread painted the window";
  EXPECT_EQ(view->removed(), kResultOk);
  view->release();
  // Read after the view's release, since until then the view may rightly hold the frame.
  EXPECT_EQ(bare.ExtraRefs(), 0) << "the frame is released with the view";
}

TEST_F(EditorTest, AHostThatDestroysItsWindowFirst) {
  ASSERT_TRUE(Open());
  // Destroying a window also destroys its children on the server, so the editor's window vanishes
  // without the view having been told through removed.
  mHost->Destroy();
  // Lets the view process the events of the loss before removed is called on it.
  mLoop.RunFor(150);
  EXPECT_EQ(mView->removed(), kResultOk) << "removed after the host's window went";
  mView->release();
  mView = nullptr;
  // The editor is headless again and opens once more in a new window.
  mHost.reset(new HostWindow());
  ASSERT_TRUE(Open()) << "a new window after the old one was destroyed";
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << where;
}

// A server of the test's own, which it can take away.
class OwnServer {
 public:
  // Starts Xvfb with -displayfd, which makes the server choose a free display and write its number
  // to the given descriptor once it is ready. On failure the name stays empty, which the test
  // checks before going on.
  OwnServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The pipe's write end becomes descriptor 3 in the child, the number passed in a2.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char a0[] = "Xvfb", a1[] = "-displayfd", a2[] = "3", a3[] = "-nolisten", a4[] = "tcp";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    if (posix_spawnp(&mPid, "Xvfb", &fa, nullptr, argv, environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to close its copy of the write end, or the read below would never see the end
    // of the pipe if the server died without writing.
    close(fds[1]);
    char buf[32] = {};
    size_t got = 0;
    // A read may return only part of the line, so it goes on until a newline, the end or 31 bytes.
    // The last byte of the zeroed buffer stays a terminator for strcspn; "99\n" gives the name
    // ":99".
    while (got < sizeof buf - 1) {
      const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(buf, '\n', got)) break;
    }
    close(fds[0]);
    if (got > 0) mName = ":" + std::string(buf, std::strcspn(buf, "\n"));
  }
  ~OwnServer() { Kill(); }
  const std::string& Name() const { return mName; }
  void Kill() {
    // The check matters beyond a failed start: kill with -1 would signal every process the user
    // may signal. Resetting mPid afterwards makes the destructor's second call do nothing.
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      // Reaps the child and returns only once the server has ended, so the caller can rely on its
      // being gone.
      waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
  }

 private:
  pid_t mPid = -1;
  std::string mName;
};

TEST_F(EditorTest, AServerThatGoesAway) {
  OwnServer server;
  ASSERT_FALSE(server.Name().empty()) << "a second virtual server should start";
  // The test's own connection to that server must survive it too (Xlib's default ends the process).
  const XIOErrorHandler previous = XSetIOErrorHandler([](Display*) { return 0; });
  // Copied into a string because setenv below may invalidate the pointer that getenv returned.
  const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  // attached passes a window id, which doesn't say which server it belongs to, so the environment
  // has to name this one while the view opens.
  setenv("DISPLAY", server.Name().c_str(), 1);
  {
    // The inner scope destroys the host window while the test's I/O error handler is still
    // installed, as its connection is dead by then.
    HostWindow host(0, 0, 616, 320, server.Name().c_str());
    ASSERT_TRUE(host.Ok());
    IPlugView* view = NewView();
    ASSERT_EQ(view->attached(host.Parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    mLoop.RunFor(100);
    server.Kill();
    // Serving the loop after the kill gives the view the chance to notice the broken connection
    // and take its handler off.
    mLoop.RunFor(200);
    EXPECT_EQ(mLoop.Handlers(), 0) << "a lost connection is no longer watched";
    EXPECT_EQ(view->removed(), kResultOk) << "removed after the server went";
    view->release();
  }
  setenv("DISPLAY", saved.c_str(), 1);
  XSetIOErrorHandler(previous);
  EXPECT_EQ(X11Connection::OpenCount(), 0);
  // The editor still opens on the first server.
  ASSERT_TRUE(Open()) << "the editor opens again on a live server";
}

}  // namespace
