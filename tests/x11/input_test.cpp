// Input to the editor window through the server, as a user gives it: the selector menus, a click
// on a channel meter, text entry in the "RMS Window" box, the wheel, and the host's context menu on
// a right press.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "EditorFixture.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace x11test;

namespace {

// The middle of the rectangle: (13 + 77) / 2 = 45 and (35 + 51) / 2 = 43.
constexpr int kTypeX = 45, kTypeY = 43;          // the "Type" selector, 13,35 - 77,51
constexpr int kWindowBoxX = 333, kWindowBoxY = 43;  // the "RMS Window" box, 301,35 - 365,51
// Indexes for GetControl, used to tell which of the two panels is showing.
constexpr int kEbuChannelSelector = 20, kRmsChannelSelector = 17;

// The menu that opened over the editor: its place and size, read from the input thread.
struct MenuSeen {
  // Atomic because the input thread writes them and the test thread reads them. A width still 0
  // means that no menu was found.
  std::atomic<int> x{-1}, y{-1}, w{0}, h{0};
};

// An input step that finds the open menu and clicks the middle of item `item` of `items`.
std::function<void(Display*)> ClickMenuItem(int item, int items, WindowId host, MenuSeen* seen) {
  // Captures by value, so the step holds a copy of the seen pointer; the MenuSeen itself has to
  // outlive the script.
  return [=](Display* d) {
    // The menu gets about a second (50 tries, 20 ms apart). After that the step ends without a
    // click and leaves seen untouched.
    for (int tries = 0; tries < 50; ++tries) {
      // The host window is override-redirect as well and would otherwise be listed as a menu.
      const std::vector<WindowId> menus = PopupWindows(d, {host});
      int x = 0, y = 0, w = 0, h = 0;
      // Acts only on a single popup, since with several it could not tell which one to click.
      if (menus.size() == 1 && WindowRect(d, menus[0], &x, &y, &w, &h)) {
        seen->x = x;
        seen->y = y;
        seen->w = w;
        seen->h = h;
        // Leaves out one pixel of border at the top and bottom. For h = 34 and 2 items, itemH is
        // 16, and item 1 is clicked at y + 1 + 16 + 8 = y + 25.
        const int itemH = (h - 2) / items;
        ClickAtScreen(d, x + w / 2, y + 1 + itemH * item + itemH / 2);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
}

class InputTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The base SetUp may have skipped or failed the test, and then there may be nothing to open.
    if (IsSkipped() || HasFatalFailure()) return;
    // A fatal failure here keeps the test body from running without an editor.
    ASSERT_TRUE(Open()) << "the editor should open";
  }
  bool MenuOpen() {
    // Asked over the host's own connection from the test thread, so it works after the script has
    // ended.
    return !PopupWindows(mHost->Dpy(), {mHost->Id()}).empty();
  }
};

// Chooses the second of two items with the mouse, then checks the parameter, the visible controls,
// the menu's place and finally the pixels.
TEST_F(InputTest, ChoosingEbuR128InTheTypeMenuSwitchesThePanel) {
  MenuSeen seen;
  InputScript s = Script();
  int ox = 0, oy = 0;
  // The origin turns editor coordinates into screen coordinates, both for the picture and for the
  // menu's expected place.
  mHost->Origin(&ox, &oy);
  // The open menu, kept as a picture for people (x11_menu_open.png in the test's folder).
  s.Click(kTypeX, kTypeY).WaitForMenu()
      .Call([=](Display* d) { SaveScreen(d, ox, oy, 616, 320, "x11_menu_open.png"); })
      .Call(ClickMenuItem(1, 2, mHost->Id(), &seen));
  Play(s);
  EXPECT_GT(seen.w.load(), 0) << "the input thread found the open menu to click in";
  EXPECT_EQ(Plain(kType), 1.0) << "Type should be EBU R128 after choosing it";
  EXPECT_FALSE(Gui()->GetControl(kEbuChannelSelector)->IsHidden()) << "the EBU channel selector shows";
  EXPECT_TRUE(Gui()->GetControl(kRmsChannelSelector)->IsHidden()) << "the RMS channel selector is hidden";
  // 13 and 51 are the left and bottom edges of the Type selector, relative to the window.
  EXPECT_EQ(seen.x.load(), ox + 13) << "the menu's left edge is the selector's";
  EXPECT_EQ(seen.y.load(), oy + 51) << "the menu's top is the selector's bottom";
  EXPECT_FALSE(MenuOpen()) << "the menu closed";
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "the window shows the EBU panel as drawn: " << where;
  // The window now equals the offscreen render of an instance switched to EBU R128.
  Tolvane* reference = MakePlug();
  // The second instance gets the value directly, without input, so its render shows what the panel
  // should look like however it was reached.
  static_cast<IEditController*>(reference)->setParamNormalized(kType, 1.0);
  const std::vector<uint32_t> ebu = OffscreenRender(reference);
  // The render is held in ebu, so the instance can go before the comparison.
  static_cast<IComponent*>(reference)->release();
  const std::vector<uint32_t> px = mHost->Pixels(0, 0, 616, 320);
  int differ = 0;
  // Each unequal pixel adds 1, so the failure message tells how many differ.
  for (size_t i = 0; i < px.size() && i < ebu.size(); ++i) differ += px[i] != ebu[i];
  EXPECT_EQ(differ, 0) << "the window against the offscreen render of the EBU panel";
}

// The second round starts from the value the first one chose, so Up has to lead back from EBU R128
// to RMS. Return and space each get a turn as the confirming key.
TEST_F(InputTest, TheMenuAnswersTheKeyboard) {
  InputScript s = Script();
  s.Click(kTypeX, kTypeY).WaitForMenu().Key("Down").Key("Return").WaitForNoMenu().Pause(100);
  s.Click(kTypeX, kTypeY).WaitForMenu().Key("Up").Key("space").WaitForNoMenu();
  Play(s);
  EXPECT_EQ(Plain(kType), 0.0) << "Down, Return chose EBU R128; Up, space chose RMS again";
  EXPECT_FALSE(Gui()->GetControl(kRmsChannelSelector)->IsHidden()) << "back on the RMS panel";
}

TEST_F(InputTest, EscapeOrAClickOutsideDismissesTheMenu) {
  // Atomic, as the step that sets it runs on the input thread.
  std::atomic<bool> openSeen{false};
  InputScript s = Script();
  const WindowId host = mHost->Id();
  // Down comes before Escape on purpose: moving the highlight must not change Type by itself.
  s.Click(kTypeX, kTypeY).WaitForMenu()
      .Call([&](Display* d) { openSeen = PopupWindows(d, {host}).size() == 1; })
      .Key("Down").Key("Escape").WaitForNoMenu().Pause(100);
  // (500, 300) lies far from the menu, which opens below the selector near the left edge.
  s.Click(kTypeX, kTypeY).WaitForMenu().Click(500, 300).WaitForNoMenu();
  Play(s);
  EXPECT_TRUE(openSeen.load()) << "the click opened a menu";
  EXPECT_EQ(Plain(kType), 0.0) << "a dismissed menu leaves Type as it was";
  EXPECT_FALSE(MenuOpen()) << "no menu left open";
}

// Plays a sine, then silence, and checks that the held maximum survives the silence but not the
// click.
TEST_F(InputTest, AClickOnAChannelMeterRestartsTheMeasurement) {
  AudioThread audio(mPlug);
  // Amplitude 0.5 is 20 * log10(0.5), about -6.02 dBFS, which lies within the 0.2 allowed below.
  audio.SetAmplitude(0.5);
  audio.Start();
  mLoop.RunFor(400);
  // Silence has to be in place before the click; a sine still playing would lift the restarted
  // maximum back to -6.
  audio.SetAmplitude(0.0);
  mLoop.RunFor(200);
  const double before = Plain(kOutRmsPeakMax);
  EXPECT_NEAR(before, -6.0, 0.2) << "the peak maximum holds the -6 dBFS sine after it stopped";
  InputScript s = Script();
  s.Click(440, 200);   // the LED meter of channel 1
  Play(s, 300);
  // Read while the audio thread is still running, before Stop.
  const double after = Plain(kOutRmsPeakMax);
  audio.Stop();
  EXPECT_LT(after, -59.0) << "after the click the peak maximum starts again from silence";
}

TEST_F(InputTest, DoubleClickTypeAndEnterSetsTheRmsWindow) {
  // -1 marks a count that never took place, as distinct from 0 fields found.
  std::atomic<int> entries{-1};
  const WindowId host = mHost->Id();
  InputScript s = Script();
  s.DoubleClick(kWindowBoxX, kWindowBoxY).WaitForEntry(host)
      .Call([&](Display* d) {
        // The edit field is a window inside the editor's.
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        Window editor = 0;
        // Goes down two levels: the host's only child is the editor, and the editor's children are
        // the edit fields.
        if (XQueryTree(d, host, &root, &parent, &kids, &n) && n == 1) editor = kids[0];
        if (kids) XFree(kids);
        // Without this reset, a skipped or failed second query would leave the old pointer to be
        // freed twice.
        kids = nullptr;
        n = 0;
        if (editor && XQueryTree(d, editor, &root, &parent, &kids, &n)) entries = static_cast<int>(n);
        if (kids) XFree(kids);
      })
      .Type("1000")
      .Call([&](Display* d) {
        int ox = 0, oy = 0, w = 0, h = 0;
        // Asks for the rectangle on the input thread's own connection, leaving the host's
        // connection to the test thread.
        WindowRect(d, host, &ox, &oy, &w, &h);
        SaveScreen(d, ox, oy, w, h, "x11_text_entry.png");
      })
      .Key("Return");
  Play(s);
  EXPECT_EQ(entries.load(), 1) << "one edit field opened over the box";
  EXPECT_NEAR(Plain(kRmsWindow), 1000.0, 1e-6) << "typing 1000 and Enter sets 1000 ms";
  EXPECT_FALSE(Gui()->TextEntryOpen()) << "the entry closed";
  std::string where;
  EXPECT_EQ(DiffersFromSurface(&where), 0) << "the field is gone from the window: " << where;
}

// Runs each case against the same open editor, starting from 300 ms every time; c.keys appends its
// steps after the field has opened.
TEST_F(InputTest, TheEntryFieldEditsCancelsAndCommitsOnAClick) {
  struct Case {
    const char* name;
    std::function<void(InputScript&)> keys;
    double expected;
  };
  // In the 8-character case "2000.0000001" is cut to "2000.000". The uncut number would be off by
  // 1e-7, which the 1e-9 tolerance below would catch.
  const Case cases[] = {
      {"Escape drops the entry", [](InputScript& s) { s.Type("55").Key("Escape"); }, 300.0},
      {"a click elsewhere in the editor applies it", [](InputScript& s) { s.Type("500").Click(500, 10); }, 500.0},
      {"Backspace and cursor keys edit", [](InputScript& s) {
         // "1234" loses the 4; two Lefts put the cursor after the 1; Delete removes the 2, leaving
         // "13"; typing 9 gives "193".
         s.Type("1234").Key("BackSpace").Key("Left").Key("Left").Key("Delete").Type("9").Key("Return");
       }, 193.0},
      {"at most 8 characters", [](InputScript& s) { s.Type("2000.0000001").Key("Return"); }, 2000.0},
      {"a number out of range is clamped", [](InputScript& s) { s.Type("99999").Key("Return"); }, 3000.0},
  };
  for (const Case& c : cases) {
    // Resets what the previous case left behind. The Escape case relies on it, since it expects
    // 300 to stay.
    static_cast<IEditController*>(mPlug)->setParamNormalized(kRmsWindow, mPlug->GetParam(kRmsWindow)->ToNormalizedParam(300.0));
    // Lets the loop run after the change, before any input arrives.
    mLoop.RunFor(100);
    InputScript s = Script();
    s.DoubleClick(kWindowBoxX, kWindowBoxY).WaitForEntry(mHost->Id());
    c.keys(s);
    Play(s);
    EXPECT_NEAR(Plain(kRmsWindow), c.expected, 1e-9) << c.name;
    EXPECT_FALSE(Gui()->TextEntryOpen()) << c.name << ": the entry is closed";
  }
}

TEST_F(InputTest, TheWheelOverTheBoxStepsTheValue) {
  const double before = mPlug->GetParam(kRmsWindow)->GetNormalized();
  InputScript s = Script();
  // X reports the wheel as buttons, 4 being one notch up. Two notches make 0.02, so each is worth
  // 0.01 of the normalized range.
  s.Click(kWindowBoxX, kWindowBoxY, 4).Pause(50).Click(kWindowBoxX, kWindowBoxY, 4);
  Play(s);
  EXPECT_NEAR(mPlug->GetParam(kRmsWindow)->GetNormalized(), before + 0.02, 1e-6) << "two notches up";
}

TEST_F(InputTest, DraggingTheBoxUpByItsHeightRaisesItByAQuarter) {
  const double before = mPlug->GetParam(kRmsWindow)->GetNormalized();
  InputScript s = Script();
  s.Press(kWindowBoxX, kWindowBoxY).Pause(30);
  // Screen y grows downward, so dy is subtracted to move up. Eight moves of 2 pixels add up to 16,
  // and 0.25 / 16 makes 1/64 per pixel.
  for (int dy = 2; dy <= 16; dy += 2) s.Move(kWindowBoxX, kWindowBoxY - dy).Pause(15);
  s.Release();
  Play(s);
  EXPECT_NEAR(mPlug->GetParam(kRmsWindow)->GetNormalized(), before + 0.25, 1e-6)
      << "moving up by the box's 16 pixels with the button held raises the value by 0.25";
}

// A host's component handler that offers a context menu and records what the plug-in asked of it.
class ContextMenuHost : public IComponentHandler, public IComponentHandler3, public IContextMenu {
 public:
  // The casts matter: with several bases each interface has its own address inside the object.
  // FUnknown is reached through IComponentHandler, because a direct cast would be ambiguous.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (std::memcmp(iid, IComponentHandler3::iid, 16) == 0) {
      *obj = static_cast<IComponentHandler3*>(this);
      return kResultOk;
    }
    if (std::memcmp(iid, IComponentHandler::iid, 16) == 0 || std::memcmp(iid, FUnknown::iid, 16) == 0) {
      *obj = static_cast<IComponentHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Fixed counts, as the object lives on the test's stack and must not be deleted by a release.
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const ParamID* id) override {
    views = view;
    // -1 records a call without a parameter, while the initial -2 means that no call came.
    param = id ? static_cast<int>(*id) : -1;
    ++created;
    return static_cast<IContextMenu*>(this);
  }
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  // Only notes the position and returns at once; no window opens, so nothing blocks the loop.
  tresult PLUGIN_API popup(UCoord x, UCoord y) override {
    px = x;
    py = y;
    return kResultOk;
  }
  IPlugView* views = nullptr;
  int param = -2, created = 0, px = -1, py = -1;
};

// Button 3 is the right button. The Escape afterwards would dismiss the selector's own menu, had
// the press opened one.
TEST_F(InputTest, ARightPressOnASettingOpensTheHostsContextMenu) {
  ContextMenuHost host;
  static_cast<IEditController*>(mPlug)->setComponentHandler(&host);
  InputScript s = Script();
  s.Click(kTypeX, kTypeY, 3).Pause(150).Key("Escape");
  Play(s);
  EXPECT_EQ(host.created, 1) << "one context menu for the right press";
  EXPECT_EQ(host.param, static_cast<int>(kType)) << "for the Type parameter";
  EXPECT_EQ(host.views, mView) << "for this view";
  EXPECT_EQ(host.px, kTypeX) << "at the press, in editor coordinates";
  EXPECT_EQ(host.py, kTypeY) << "at the press, in editor coordinates";
  EXPECT_EQ(Plain(kType), 0.0) << "the selector's own menu did not act";
  // The handler is a local object, so the controller has to let go of it before the test returns.
  static_cast<IEditController*>(mPlug)->setComponentHandler(nullptr);
}

}  // namespace
