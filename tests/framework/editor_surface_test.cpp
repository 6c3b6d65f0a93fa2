// The editor's side of the window layers' interface: the surface and its tick, the event record with
// double-click detection, the platform's menus and text entry (through the headless stand-in), and
// the entry's number parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsPlatform.h"
#include "igraphics/ITextEntry.h"
#include "iplug/IPlugHeadless.h"

namespace
{
enum { kSel, kBox, kNumParams };

// A plug-in with one enumerated and one numeric parameter. It logs the parameter callbacks in the
// order they arrive, so a test can check that an edit is bracketed by begin and end.
class Plug : public IPlugHeadless
{
public:
  Plug()
    : IPlugHeadless(IPlugInstanceInfo(), kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, false,
                    false, false, kNumParams, 0)
  {
    GetParam(kSel)->InitEnum("Sel", 0, 3);
    GetParam(kSel)->SetDisplayText(0, "zero");
    GetParam(kSel)->SetDisplayText(1, "one");
    GetParam(kSel)->SetDisplayText(2, "two");
    // The tests lean on these numbers: 300 is the value the first prompt shows, and 3000 is the
    // limit that a typed 99999 ends at.
    GetParam(kBox)->InitDouble("Box", 300.0, 10.0, 3000.0, 1.0, "ms", 1.0);
  }
  void OnParamChange(int idx) override { log.push_back("change " + std::to_string(idx)); }
  void BeginInformHostOfParamChange(int idx) override { log.push_back("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { log.push_back("end " + std::to_string(idx)); }
  std::vector<std::string> log;
};

// Logs the mouse calls it gets.
class Probe : public IControl
{
public:
  Probe(IPlugBase* pPlug, IRECT r, std::vector<std::string>* pLog) : IControl(pPlug, r), mLog(pLog) {}
  void OnMouseDown(int x, int y, IMouseMod* m) override { Add("down", x, y, m); }
  void OnMouseUp(int x, int y, IMouseMod* m) override { Add("up", x, y, m); }
  void OnMouseDblClick(int x, int y, IMouseMod* m) override { Add("dbl", x, y, m); }
  void OnMouseDrag(int, int, int dX, int dY, IMouseMod*) override
  {
    mLog->push_back("drag " + std::to_string(dX) + "," + std::to_string(dY));
  }
  void OnMouseWheel(int, int, IMouseMod* m, int d) override
  {
    mLog->push_back("wheel " + std::to_string(d) + (m->S ? " S" : ""));
  }

private:
  // Writes the call, its position and the held modifiers as one string, such as "down 10,10 L", so
  // that an expectation is a plain text comparison.
  void Add(const char* what, int x, int y, IMouseMod* m)
  {
    mLog->push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + (m->L ? " L" : "") +
                    (m->R ? " R" : "") + (m->S ? " S" : ""));
  }
  std::vector<std::string>* mLog;
};

// Leaves the wheel field alone; the wheel test sets it on the returned record.
IEditorEvent Event(IEditorEvent::EType type, int x, int y, int button, unsigned ms, IMouseMod mod = IMouseMod())
{
  IEditorEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  e.mod = mod;
  e.timeMs = ms;
  return e;
}

// Reads the surface row by row, with alpha in the top byte, then red, green and blue: the panel's
// (255, 50, 60, 70) reads as 0xff323c46. Coordinates are not checked and must lie inside the
// bitmap.
uint32_t Pixel(const IGraphics& g, int x, int y)
{
  const LICE_MemBitmap* s = g.GetDrawBitmap();
  return s->pixels[static_cast<size_t>(y * s->w + x)];
}

TEST(EditorSurface, TickDrawsWhatIsDirtyIntoTheSurfaceAndReportsTheArea)
{
  Plug plug;
  IGraphics* gui = new IGraphics(&plug, 40, 30);
  const IColor grey(255, 50, 60, 70), red(255, 255, 0, 0), halfBlue(128, 0, 0, 255);
  gui->AttachPanelBackground(&grey);
  const int a = gui->AttachControl(new IPanelControl(&plug, IRECT(5, 5, 15, 15), &red));
  // Overlaps the red square from (10, 10) to (15, 15), which gives the test one pixel for each
  // combination: panel alone, red alone, blue over red and blue over panel.
  const int b = gui->AttachControl(new IPanelControl(&plug, IRECT(10, 10, 20, 20), &halfBlue));
  plug.AttachGraphics(gui);
  ASSERT_EQ(gui->GetDrawBitmap()->w, 40);
  ASSERT_EQ(gui->GetDrawBitmap()->h, 30);

  IRECT updated;
  ASSERT_TRUE(gui->OnTimerTick(&updated)) << "everything starts dirty";
  EXPECT_EQ(updated, IRECT(0, 0, 40, 30));
  EXPECT_EQ(Pixel(*gui, 0, 0), 0xff323c46u) << "the panel";
  EXPECT_EQ(Pixel(*gui, 6, 6), 0xffff0000u) << "the red square over it";
  // Alpha 128 leaves 127/255 of what lies below: red 255 becomes 127 (0x7f), and blue becomes 128
  // (0x80).
  EXPECT_EQ(Pixel(*gui, 12, 12), 0xff7f0080u) << "half blue over red, straight alpha";
  // The same blend over the panel: 50 becomes 25 (0x19), 60 becomes 30 (0x1e), and 70 becomes 35 +
  // 128 = 163 (0xa3).
  EXPECT_EQ(Pixel(*gui, 18, 18), 0xff191ea3u) << "half blue over the panel";
  EXPECT_FALSE(gui->OnTimerTick(&updated)) << "nothing dirty, nothing drawn";

  gui->GetControl(a)->Hide(true);
  ASSERT_TRUE(gui->OnTimerTick(&updated));
  EXPECT_EQ(updated, IRECT(5, 5, 15, 15)) << "only the hidden square's area";
  EXPECT_EQ(Pixel(*gui, 6, 6), 0xff323c46u) << "painted over by the panel";
  // The blue square was not changed itself, but it crosses the repainted area, so it has to be
  // drawn again there on top of the fresh panel.
  EXPECT_EQ(Pixel(*gui, 12, 12), 0xff191ea3u) << "the blue square now over the panel";
  // Shows that drawing is clipped to the area. A second blend of the blue square over its own old
  // pixel would raise blue from 163 to about 209.
  EXPECT_EQ(Pixel(*gui, 18, 18), 0xff191ea3u) << "outside the area, untouched";

  // A hidden control that changes needs no repaint; showing it does.
  gui->GetControl(a)->SetValueFromPlug(0.7);
  EXPECT_FALSE(gui->OnTimerTick(&updated)) << "a hidden control's value";
  gui->GetControl(a)->Hide(false);
  ASSERT_TRUE(gui->OnTimerTick(&updated));
  EXPECT_EQ(Pixel(*gui, 6, 6), 0xffff0000u) << "shown again";
  (void)b;

  gui->SetAllControlsDirty();
  ASSERT_TRUE(gui->OnTimerTick(&updated));
  EXPECT_EQ(updated, IRECT(0, 0, 40, 30)) << "a full repaint";
}

// Feeds one running sequence of events to a control that fills the editor. The order of the steps
// matters, since each press is judged against the presses before it.
TEST(EditorEvents, PressesBecomeClicksOrDoubleClicksByTimeAndDistance)
{
  Plug plug;
  std::vector<std::string> log;
  IGraphics* gui = new IGraphics(&plug, 100, 100);
  gui->AttachControl(new Probe(&plug, IRECT(0, 0, 100, 100), &log));
  plug.AttachGraphics(gui);
  using E = IEditorEvent;
  struct Step
  {
    IEditorEvent e;
    const char* expected;  // the call the control gets, "" for none
  };
  // The distance limit works per axis: (14, 6) is 4 pixels from (10, 10) both ways, 5.7 in a
  // straight line, and still counts, while 5 pixels along x alone does not. In the wrap case the
  // 32-bit difference 100 - 4294967290 comes out as 106 ms, well within the limit. The drag
  // expects movement since the press: 53 - 50 = 3 and 40 - 50 = -10.
  const Step steps[] = {
    {Event(E::kPress, 10, 10, 1, 1000), "down 10,10 L"},
    {Event(E::kRelease, 10, 10, 1, 1050), "up 10,10 L"},
    {Event(E::kPress, 14, 6, 1, 1400), "dbl 14,6 L"},       // 400 ms and 4 pixels: still a double click
    {Event(E::kRelease, 14, 6, 1, 1450), "up 14,6 L"},
    {Event(E::kPress, 14, 6, 1, 1500), "down 14,6 L"},      // a third press starts over
    {Event(E::kRelease, 14, 6, 1, 1510), "up 14,6 L"},
    {Event(E::kPress, 14, 6, 1, 1901), "down 14,6 L"},      // 401 ms later: too slow
    {Event(E::kRelease, 14, 6, 1, 1910), "up 14,6 L"},
    {Event(E::kPress, 19, 6, 1, 1950), "down 19,6 L"},      // 5 pixels away: too far
    {Event(E::kRelease, 19, 6, 1, 1960), "up 19,6 L"},
    {Event(E::kPress, 19, 6, 3, 1970), "down 19,6 R"},      // right presses are never double clicks
    {Event(E::kRelease, 19, 6, 3, 1980), "up 19,6 R"},
    {Event(E::kPress, 19, 6, 3, 1990), "down 19,6 R"},
    {Event(E::kRelease, 19, 6, 3, 2000), "up 19,6 R"},
    {Event(E::kPress, 50, 50, 1, 4294967290u), "down 50,50 L"},
    {Event(E::kRelease, 50, 50, 1, 4294967295u), "up 50,50 L"},
    {Event(E::kPress, 50, 50, 1, 100u), "dbl 50,50 L"},     // across the time stamp's wrap
    {Event(E::kMotion, 53, 40, 0, 110u, IMouseMod(true)), "drag 3,-10"},
    {Event(E::kRelease, 53, 40, 1, 120u), "up 53,40 L"},
    {Event(E::kMotion, 60, 40, 0, 130u), ""},                // no button held: no drag
  };
  for (const Step& s : steps)
  {
    // Emptied for each step, so the last entry can only come from this event; the size check below
    // catches an event that causes two calls.
    log.clear();
    gui->OnEvent(s.e);
    const std::string got = log.empty() ? "" : log.back();
    EXPECT_EQ(got, s.expected) << "event at " << s.e.timeMs << " ms, (" << s.e.x << ", " << s.e.y << ")";
    EXPECT_LE(log.size(), 1u) << "one call per event at " << s.e.timeMs;
  }

  log.clear();
  IEditorEvent wheel = Event(E::kWheel, 20, 20, 0, 5000, IMouseMod(false, false, true));
  wheel.wheel = -2;
  gui->OnEvent(wheel);
  EXPECT_EQ(log, (std::vector<std::string>{"wheel -2 S"})) << "the wheel with its notches and Shift";
}

// A platform that records what it was asked.
class RecordingPlatform : public IGraphicsPlatform
{
public:
  int ShowPopupMenu(const IPopupMenu& menu, const IRECT& area) override
  {
    // Logs the left and bottom edges only, the corner where the menu is expected to open.
    menus.push_back(std::to_string(menu.GetNItems()) + " items at " + std::to_string(area.L) + "," +
                    std::to_string(area.B));
    return choice;
  }
  void OpenTextEntry(const IRECT&, const IText& style, const char* text, int maxLength) override
  {
    entries.push_back(std::string(text) + " size " + std::to_string(style.mSize) + " max " + std::to_string(maxLength));
  }
  void CloseTextEntry() override { ++closes; }
  // The index ShowPopupMenu answers with; -1 stands for a menu closed without a choice.
  int choice = -1;
  std::vector<std::string> menus, entries;
  int closes = 0;
};

// Gives each test a fresh plug-in with one numeric control that accepts typed input. `plug` has to
// be declared before `gui`, whose initialiser takes its address.
struct EntryFixture : ::testing::Test
{
  Plug plug;
  IGraphics* gui = new IGraphics(&plug, 100, 100);
  IControl* box = nullptr;
  void SetUp() override
  {
    IText style(12);
    box = new IControl(&plug, IRECT(10, 10, 74, 26), kBox);
    box->SetText(&style);
    box->DisablePrompt(false);
    box->SetTextEntryLength(8);
    gui->AttachControl(box);
    plug.AttachGraphics(gui);
    // Drops whatever the setup logged, so the tests see only the calls that their own edits cause.
    plug.log.clear();
  }
  void Prompt()
  {
    // Slightly inside the control's own rectangle, so the test can tell that the entry uses the
    // area passed in and not the control's bounds.
    IRECT r(12, 11, 72, 25);
    box->PromptUserInput(&r);
  }
};

// A committed text is held until something applies it: the next tick, a new prompt or a change of
// platform. The steps build on each other, so the 1000 set first is the value that the later
// rejected and cancelled entries must leave in place.
TEST_F(EntryFixture, TypedNumbersApplyAtTheNextTickAndOthersNothing)
{
  Prompt();
  const IGraphicsHeadless& h = *gui->GetHeadless();
  ASSERT_TRUE(h.EntryOpen()) << "the headless stand-in took the entry";
  EXPECT_EQ(h.EntryText(), "300") << "the value at its display precision";
  EXPECT_EQ(h.EntryMaxLength(), 8);
  EXPECT_EQ(h.EntryStyle().mSize, 12);
  EXPECT_EQ(h.EntryRect(), IRECT(12, 11, 72, 25));

  gui->CommitTextEntry(" 1000 ");
  EXPECT_FALSE(h.EntryOpen());
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 300.0) << "nothing before the tick";
  gui->OnTimerTick(nullptr);
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 1000.0) << "applied at the tick";
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 1", "change 1", "end 1"})) << "one edit for the host";

  // The empty log matters as much as the unchanged value: a rejected text must not even open an
  // edit towards the host. "1e999" is well formed but too large for a double.
  for (const char* typed : {"abc", "", "nan", "1e999", "12abc"})
  {
    plug.log.clear();
    Prompt();
    gui->CommitTextEntry(typed);
    gui->OnTimerTick(nullptr);
    EXPECT_EQ(plug.GetParam(kBox)->Value(), 1000.0) << "typed \"" << typed << "\"";
    EXPECT_TRUE(plug.log.empty()) << "typed \"" << typed << "\"";
  }

  Prompt();
  gui->CommitTextEntry("1000");
  // Cleared between commit and tick, so only what the tick does is judged.
  plug.log.clear();
  gui->OnTimerTick(nullptr);
  EXPECT_TRUE(plug.log.empty()) << "the same value is no edit";

  Prompt();
  gui->CancelTextEntry();
  // The cancel has closed the entry, so this commit finds none open.
  gui->CommitTextEntry("20");
  gui->OnTimerTick(nullptr);
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 1000.0) << "a cancelled entry applies nothing, and a late commit is ignored";

  Prompt();
  gui->CommitTextEntry("99999");
  gui->OnTimerTick(nullptr);
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 3000.0) << "out of range: the maximum";

  // A confirmed entry is not lost to a new prompt, nor to the window closing, before the tick.
  Prompt();
  gui->CommitTextEntry("500");
  // No tick ran since the commit, so the prompt itself has to apply the 500 before it reads the
  // value to show.
  Prompt();
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 500.0) << "applied before the new entry opens";
  EXPECT_EQ(gui->GetHeadless()->EntryText(), "500") << "which shows the new value";
  gui->CommitTextEntry("600");
  RecordingPlatform window;
  gui->SetPlatform(&window);
  EXPECT_EQ(plug.GetParam(kBox)->Value(), 600.0) << "applied when the platform changes";
  // `window` is a local while the editor belongs to the fixture and outlives it, so the pointer
  // must be taken back before the test body ends.
  gui->SetPlatform(nullptr);
}

TEST_F(EntryFixture, APlatformServesMenusAndEntriesInsteadOfTheStandIn)
{
  RecordingPlatform platform;
  gui->SetPlatform(&platform);
  Prompt();
  EXPECT_EQ(platform.entries, (std::vector<std::string>{"300 size 12 max 8"}));
  EXPECT_FALSE(gui->GetHeadless()->EntryOpen()) << "the stand-in is not asked";
  Prompt();
  EXPECT_EQ(platform.closes, 1) << "a new prompt closes the open entry first";
  gui->SetPlatform(nullptr);
  // The second prompt's entry was still open; with the close made by that prompt this is the
  // second call.
  EXPECT_EQ(platform.closes, 2) << "unsetting the platform closes its entry";
  EXPECT_FALSE(gui->TextEntryOpen());

  gui->SetPlatform(&platform);
  IPopupMenu menu;
  menu.AddItem("a");
  menu.AddItem("b");
  IRECT area(13, 35, 77, 51);
  platform.choice = 1;
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &area), &menu);
  EXPECT_EQ(menu.GetChosenItemIdx(), 1);
  platform.choice = -1;
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &area), nullptr) << "dismissed";
  // The menu has two items, so 0 and 1 are the only valid answers.
  platform.choice = 7;
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &area), nullptr) << "an index out of range is a dismissal";
  // All three calls reached the platform, including the two that ended as dismissals.
  EXPECT_EQ(platform.menus, (std::vector<std::string>(3, "2 items at 13,51"))) << "at the area's lower-left corner";

  // An enumerated parameter's prompt is a menu of its display texts.
  IControl* sel = new IControl(&plug, IRECT(80, 0, 90, 10), kSel);
  sel->DisablePrompt(false);
  gui->AttachControl(sel);
  // The third item, "two"; its index becomes the parameter's value.
  platform.choice = 2;
  sel->PromptUserInput();
  EXPECT_EQ(plug.GetParam(kSel)->Value(), 2.0);
  gui->SetPlatform(nullptr);
}

TEST(TextEntryNumber, AcceptsPlainNumbersOnly)
{
  // The rejected texts include forms that strtod would take whole, such as "nan", "inf" and
  // "0x10", and others where it would stop after a valid start, such as "1000ms" and "1e". The
  // parser has to be stricter than that on both counts.
  struct Case
  {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
    {"1000", true, 1000.0}, {"  12.5\t", true, 12.5}, {"-3", true, -3.0}, {"+4.", true, 4.0}, {".25", true, 0.25},
    {"1e3", true, 1000.0}, {"2E-1", true, 0.2}, {"0", true, 0.0},
    {"", false, 0}, {"   ", false, 0}, {"abc", false, 0}, {"1000ms", false, 0}, {"1 000", false, 0},
    {"1,5", false, 0}, {"nan", false, 0}, {"inf", false, 0}, {"-infinity", false, 0}, {"0x10", false, 0},
    {"1e999", false, 0}, {"1e", false, 0}, {"e5", false, 0}, {".", false, 0}, {"--1", false, 0}, {"+", false, 0},
  };
  for (const Case& c : cases)
  {
    // A marker that none of the cases parses to, so a failed parse that writes to the output is
    // noticed.
    double v = -12345.0;
    EXPECT_EQ(ParseTextEntryNumber(c.text, &v), c.ok) << "\"" << c.text << "\"";
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value) << "\"" << c.text << "\"";
    else EXPECT_EQ(v, -12345.0) << "untouched for \"" << c.text << "\"";
  }
  double v = 0.0;
  EXPECT_FALSE(ParseTextEntryNumber(nullptr, &v));
  EXPECT_FALSE(ParseTextEntryNumber("1", nullptr));
  // Nothing past the terminator is read: a number right at the end of a buffer of its own size.
  const char exact[3] = {'4', '2', '\0'};
  EXPECT_TRUE(ParseTextEntryNumber(exact, &v));
  EXPECT_EQ(v, 42.0);
}
}  // namespace
