// The plug-in's own controls, driven by the event records a window layer sends the editor.
#include "IBitmapControlClick.h"
#include "IMyPopupMenu.h"
#include "IParameterButton.h"
#include "PluginHarness.h"

namespace
{
  // Positions in the editor's control list, as GetControl takes them. A control attached earlier
  // in the plug-in shifts both, and the casts in the tests below would then meet another type.
  constexpr int kWindowBox = 19;
  constexpr int kRmsConfigSelector = 17;
  // The arguments of IMouseMod run left, right, Shift, Ctrl, so the third one here is Shift.
  IMouseMod Left() { return IMouseMod(true); }
  IMouseMod ShiftLeft() { return IMouseMod(true, false, true); }
}

class ControlsTest : public PluginTest
{
protected:
  void SetUp() override
  {
    PluginTest::SetUp();
    StartAt(48000.0);
  }

  // Reads the held peak of channel 0, which a restart puts back to zero. Silence reads the same as
  // a restart, so a test first runs a signal on channel 0 and only then does what should, or
  // should not, restart.
  bool Measured() const { return plug->Rms().mFollowers[0].mHold > 0.0; }

  // mod's L or R picks the button (left unless R); S, C and A are the keys held.
  void Send(IEditorEvent::EType type, int x, int y, IMouseMod mod, unsigned advanceMs = 10)
  {
    // The clock only moves forward and is not reset by SetUp, so events keep their order even when
    // a test makes a new plug-in midway.
    mNowMs += advanceMs;
    IEditorEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = mod.R ? 3 : 1;
    e.mod = mod;
    // For a press or release the button travels in e.button alone; only a motion event carries the
    // held button in its modifiers.
    if (type == IEditorEvent::kPress || type == IEditorEvent::kRelease) e.mod.L = e.mod.R = false;
    e.timeMs = mNowMs;
    Gui()->OnEvent(e);
  }

  // A press and release, a second after the last event (never part of a double click).
  void Click(int x, int y, IMouseMod mod)
  {
    Send(IEditorEvent::kPress, x, y, mod, 1000);
    Send(IEditorEvent::kRelease, x, y, mod);
  }

  void DoubleClick(int x, int y, IMouseMod mod)
  {
    Click(x, y, mod);
    // 150 ms after the release and 160 ms after the first press, close enough to count as the
    // second press of a double click.
    Send(IEditorEvent::kPress, x, y, mod, 150);
    Send(IEditorEvent::kRelease, x, y, mod);
  }

  // Presses at (x, y), moves to (x, y + dY) in steps with the button held, and releases.
  void Drag(int x, int y, int dY, IMouseMod mod)
  {
    Send(IEditorEvent::kPress, x, y, mod, 1000);
    const int steps = 4;
    // Multiplying before dividing makes the last step land exactly on dY: -30 goes through -7, -15
    // and -22 to -30.
    for (int i = 1; i <= steps; ++i) Send(IEditorEvent::kMotion, x, y + dY * i / steps, mod);
    Send(IEditorEvent::kRelease, x, y + dY, mod);
  }

  unsigned mNowMs = 0;
};

TEST_F(ControlsTest, ClickOnTheWindowBoxHandsTheSameValueAgain)
{
  Run(1000, Constant(0.5));
  const double before = Value(kWindowBox);
  // Empties the record, so that LastReport can only find what the click sends; with no report it
  // returns NAN and the comparison below fails.
  plug->ClearReports();
  Click(310, 40, Left());
  EXPECT_EQ(Value(kWindowBox), before);
  EXPECT_EQ(ParamValue(kRmsWindow), 300.0);
  EXPECT_NEAR(LastReport(kRmsWindow), before, 1e-12) << "the value goes to the host again";
  EXPECT_FALSE(Measured()) << "and restarts the measurement";
}

TEST_F(ControlsTest, DraggingTheWindowBox)
{
  const double start = plug->GetParam(kRmsWindow)->GetNormalized();
  EXPECT_NEAR(start, 0.3933, 5e-5) << "300 ms on the shaped travel";
  struct Case
  {
    int dY;
    IMouseMod mod;
    double expected;
  };
  // The expected travel is -dY / 64, and a tenth of that with Shift or Ctrl: 16 pixels give 0.25,
  // or 0.025 when fine. 400 pixels would give 6.25, so those two cases show the stop at either end
  // of the range.
  const Case cases[] = {
    {-16, Left(), start + 0.25},       // up by the box's height
    {16, Left(), start - 0.25},
    {-16, ShiftLeft(), start + 0.025},
    {-16, IMouseMod(true, false, false, true), start + 0.025},  // Ctrl
    {-400, Left(), 1.0},
    {400, Left(), 0.0},
  };
  for (const Case& c : cases)
  {
    // A new plug-in for each case, so that every drag starts from the default of 300 ms and not
    // from where the last one ended.
    SetUp();
    Drag(310, 40, c.dY, c.mod);
    EXPECT_NEAR(Value(kWindowBox), c.expected, 1e-12) << "drag by " << c.dY << ", shift " << c.mod.S;
    EXPECT_NEAR(plug->GetParam(kRmsWindow)->GetNormalized(), c.expected, 1e-12) << "drag by " << c.dY;
    // A tolerance of zero asks for the exact value: the field the plug-in keeps must be the
    // parameter's own value, with no second conversion.
    EXPECT_NEAR(plug->mRmsWindowMs, ParamValue(kRmsWindow), 0.0) << "drag by " << c.dY;
  }
}

TEST_F(ControlsTest, ShiftClickReturnsToTheDefault)
{
  // 30 pixels up add 30 / 64 = 0.469 to the start of 0.393. The assertion after it makes sure
  // there is a changed value for the click to undo.
  Drag(310, 40, -30, Left());
  ASSERT_GT(ParamValue(kRmsWindow), 1000.0);
  Click(310, 40, ShiftLeft());
  EXPECT_NEAR(ParamValue(kRmsWindow), 300.0, 1e-9);
  EXPECT_EQ(plug->Rms().mWindowMs, plug->mRmsWindowMs);
}

TEST_F(ControlsTest, WindowBoxTextEntry)
{
  auto* box = dynamic_cast<IParameterButton*>(Control(kWindowBox));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsPromptDisabled());
  EXPECT_EQ(box->GetTextEntryLength(), 8);
  // The box's own rectangle, (301, 35) to (365, 51), drawn in by 2 pixels at the sides and 1 at
  // top and bottom.
  EXPECT_TRUE(box->GetTextEntryRect() == IRECT(303, 36, 363, 50));
  const IGraphicsHeadless& entry = *Gui()->GetHeadless();

  Click(310, 40, Left());
  EXPECT_EQ(entry.EntriesOpened(), 0) << "a single click opens no entry";
  // Its first press comes a second after the click above, so that click cannot pair with it and
  // exactly one entry opens.
  DoubleClick(310, 40, Left());
  ASSERT_EQ(entry.EntriesOpened(), 1) << "the double click opens one";
  EXPECT_TRUE(entry.EntryOpen());
  EXPECT_EQ(entry.EntryRect(), IRECT(303, 36, 363, 50)) << "over the inset rectangle";
  EXPECT_EQ(entry.EntryStyle().mSize, 13) << "at size 13";
  EXPECT_STREQ(entry.EntryStyle().mFont, "Verdana");
  EXPECT_EQ(entry.EntryMaxLength(), 8) << "at most 8 characters";
  EXPECT_EQ(entry.EntryText(), "300") << "holding the value at its display precision";
  EXPECT_EQ(box->GetText()->mSize, 12) << "the box keeps its own text size";

  Run(1000, Constant(0.5));
  // The commit only leaves the text waiting; the timer tick applies it. The parameter is therefore
  // read once before the tick and once after.
  Gui()->CommitTextEntry("1000");
  EXPECT_EQ(ParamValue(kRmsWindow), 300.0) << "applied only at the next tick";
  Gui()->OnTimerTick(nullptr);
  // Through the shaped normalised travel and back: exact to within rounding.
  const double typedMs = ParamValue(kRmsWindow);
  EXPECT_NEAR(typedMs, 1000.0, 1e-9) << "typing 1000 and Enter";
  EXPECT_EQ(plug->mRmsWindowMs, typedMs);
  EXPECT_FALSE(Measured()) << "a new window restarts the measurement";

  // No number, nothing at all, a number with text after it, and a word that number parsers accept
  // but that is no usable value. "12 ms" must be refused as a whole, not read as 12.
  for (const char* typed : {"abc", "", "12 ms", "nan"})
  {
    DoubleClick(310, 40, Left());
    EXPECT_EQ(entry.EntryText(), "1000") << "the entry shows the current value";
    // Has to come after the double click, because a press on the box restarts the measurement by
    // itself; run earlier, the signal would be wiped before the typed text is tried.
    Run(1000, Constant(0.5));
    Gui()->CommitTextEntry(typed);
    Gui()->OnTimerTick(nullptr);
    EXPECT_EQ(ParamValue(kRmsWindow), typedMs) << "typing \"" << typed << "\" sets nothing";
    EXPECT_TRUE(Measured()) << "and restarts nothing after \"" << typed << "\"";
  }

  DoubleClick(310, 40, Left());
  Gui()->CancelTextEntry();
  Gui()->OnTimerTick(nullptr);
  EXPECT_EQ(ParamValue(kRmsWindow), typedMs) << "the focus went elsewhere: nothing applied";
}

TEST_F(ControlsTest, SelectorMenuChoosesOrKeepsTheValue)
{
  auto* selector = dynamic_cast<IMyPopupMenu*>(Control(kRmsConfigSelector));
  ASSERT_NE(selector, nullptr);
  const IPopupMenu& menu = selector->GetMenu();
  ASSERT_EQ(menu.GetNItems(), 5);
  const char* names[] = {"Stereo", "Left", "Right", "4 Channel", "6 Channel"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(menu.GetItemText(i), names[i]) << "item " << i;
  EXPECT_TRUE(menu.IsItemChecked(0));

  struct Case
  {
    int choice;   // -1: dismissed
    int expected;
  };
  // The cases build on one another, with no new plug-in between them: a dismissed menu expects the
  // value the case before it chose, 3 after 3 and 0 after 0.
  for (const Case& c : {Case{3, 3}, Case{-1, 3}, Case{4, 4}, Case{0, 0}, Case{-1, 0}})
  {
    Run(1000, Constant(0.5));
    // The answer is set before the click, since the menu opens and takes its choice while the
    // press is handled.
    Gui()->SetHeadlessMenuChoice(c.choice);
    Click(160, 40, Left());
    EXPECT_EQ(ParamValue(kRmsChannelConfig), c.expected) << "choice " << c.choice;
    EXPECT_EQ(plug->mRmsChannelConfig, c.expected) << "choice " << c.choice;
    // The control holds the item over the highest item number: item 3 of 5 gives 3 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(Value(kRmsConfigSelector), c.expected / 4.0) << "choice " << c.choice;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(menu.IsItemChecked(i), i == c.expected) << "choice " << c.choice << ", item " << i;
    EXPECT_FALSE(Measured()) << "every use restarts the measurement, choice " << c.choice;
  }

  // The check mark follows the parameter each time the menu opens.
  SetParam(kRmsChannelConfig, kRmsRight);
  // A dismissed menu changes no value, so a moved check mark can only come from the refresh on
  // opening.
  Gui()->SetHeadlessMenuChoice(-1);
  Click(160, 40, Left());
  EXPECT_TRUE(menu.IsItemChecked(kRmsRight));
}

// The channel selectors of the two panels lie at the same place, so the mode alone decides which
// of them a press at (160, 40) reaches.
TEST_F(ControlsTest, SelectorOfTheOtherPanelTakesThePress)
{
  SetParam(kType, kModeEbu);
  Gui()->SetHeadlessMenuChoice(3);
  Click(160, 40, Left());
  EXPECT_EQ(ParamValue(kEbuChannelConfig), kEbu51Surround);
  EXPECT_EQ(ParamValue(kRmsChannelConfig), kRmsStereo) << "the hidden RMS selector takes no press";
}

TEST_F(ControlsTest, MenuHasOneItemPerDisplayText)
{
  // A parameter whose display texts skip a value: the skipped value gets an empty item.
  IPlugHeadless host(IPlugInstanceInfo(), 1, "1-1", 0, "t", "", "m", 0x10000, 1, 1, 0, false, false, false, 1, 0);
  IParam* param = host.GetParam(0);
  // Default value 2 out of three values, of which only 0 and 2 get a text. The menu has as many
  // items as there are texts and looks each up by item number, so item 1 finds no text and value 2
  // falls past the end.
  param->InitEnum("Gappy", 2, 3);
  param->SetDisplayText(0, "zero");
  param->SetDisplayText(2, "two");
  // Three frames stacked in 48 rows make one frame 64 by 16, which is the size of the rectangle
  // expected below.
  IBitmap strip(nullptr, 64, 48, 3);
  IMyPopupMenu selector(&host, 10, 35, 0, &strip);
  EXPECT_TRUE(*selector.GetRECT() == IRECT(10, 35, 74, 51));
  ASSERT_EQ(selector.GetItemCount(), 2);
  EXPECT_STREQ(selector.GetMenu().GetItemText(0), "zero");
  EXPECT_STREQ(selector.GetMenu().GetItemText(1), "");
  EXPECT_FALSE(selector.GetMenu().IsItemChecked(0)) << "the value 2 has no item";
  EXPECT_FALSE(selector.GetMenu().IsItemChecked(1)) << "the value 2 has no item";
}

TEST_F(ControlsTest, PressOnAChannelMeterRestarts)
{
  struct Case
  {
    const char* what;
    int x, y;
    IMouseMod mod;
    bool restarts;
  };
  // The meter columns are 32 pixels wide from x = 400: x = 410 falls in column 0, 470 in column 2
  // and 570 in column 5.
  const Case cases[] = {
    {"left press on LED meter 0", 410, 100, Left(), true},
    {"right press on LED meter 5", 570, 280, IMouseMod(false, true), true},
    {"press on clip light 0", 410, 72, Left(), false},
    {"press on peak text 2", 470, 295, Left(), false},
  };
  for (const Case& c : cases)
  {
    SetUp();
    Run(1000, Constant(0.5));
    Send(IEditorEvent::kPress, c.x, c.y, c.mod, 1000);
    // Checked before the release is sent, so it is the press itself that restarts.
    EXPECT_EQ(!Measured(), c.restarts) << c.what;
    Send(IEditorEvent::kRelease, c.x, c.y, c.mod);
    EXPECT_FALSE(Gui()->mMouseButtonDown) << c.what;
  }

  // The first press of a double click reports its code once, the second nothing.
  Run(1000, Constant(0.5));
  Send(IEditorEvent::kPress, 410, 100, Left(), 1000);
  EXPECT_FALSE(Measured()) << "the first press of a double click restarts";
  Send(IEditorEvent::kRelease, 410, 100, Left());
  Run(1000, Constant(0.5));
  // 210 ms after the first press and one pixel off in each direction, which still makes a double
  // click.
  Send(IEditorEvent::kPress, 411, 101, Left(), 200);
  Send(IEditorEvent::kRelease, 411, 101, Left());
  EXPECT_TRUE(Measured()) << "the second press of the double click reports nothing";
  Send(IEditorEvent::kPress, 411, 101, Left(), 200);
  EXPECT_FALSE(Measured()) << "a third press is a press again";
  Send(IEditorEvent::kRelease, 411, 101, Left());
}

TEST_F(ControlsTest, EverySelectorSetsTheChosenItemOverItsCount)
{
  struct Selector
  {
    int ctrl, param, mode, x, n;
  };
  const Selector selectors[] = {
    {15, kType, kModeRms, 20, 2},  {16, kSync, kModeRms, 90, 2}, {17, kRmsChannelConfig, kModeRms, 160, 5},
    {18, kRmsMeterMode, kModeRms, 240, 2}, {20, kEbuChannelConfig, kModeEbu, 160, 4},
  };
  // Items run from the last down to 0, so that choosing item 0 follows item 1 and is a real
  // change, except for the mode selector, whose parameter is set back before each choice.
  for (const Selector& s : selectors)
    for (int j = s.n - 1; j >= 0; --j)
    {
      // Brings back the panel that shows this selector; a choice in the mode selector itself may
      // have switched it.
      SetParam(kType, s.mode);
      Gui()->SetHeadlessMenuChoice(j);
      const int menusBefore = Gui()->GetHeadless()->MenusShown();
      Click(s.x, 40, Left());
      EXPECT_EQ(Gui()->GetHeadless()->MenusShown(), menusBefore + 1) << "one menu per press, parameter " << s.param;
      EXPECT_EQ(Gui()->GetHeadless()->LastMenuArea(), *Control(s.ctrl)->GetRECT()) << "over the selector";
      EXPECT_DOUBLE_EQ(Value(s.ctrl), static_cast<double>(j) / (s.n - 1)) << "parameter " << s.param << " item " << j;
      EXPECT_EQ(ParamValue(s.param), j) << "parameter " << s.param << " item " << j;
    }
}
