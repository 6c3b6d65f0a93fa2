/*
 * Drives the editor classes with no window and checks what they draw, log and store. The Editor
 * fixture pairs a logging plug-in with a graphics object that records draw calls, so a test
 * attaches controls, sends mouse or plug-in calls and compares two lists of strings: the shared
 * log and mDraws. Tests that hand the graphics object to the plug-in with AttachGraphics leave it
 * there, while the others delete it themselves. The last three tests stand outside the fixture,
 * with a null log, and cover allocation, image loading and the MakeGraphics factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestAllocator.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsLinux.h"
#include "iplug/IPlugHeadless.h"
#include "test_resources.h"

#if __has_include("lice/lice.h")
#include "lice/lice.h"
#define HAVE_LICE_HEADER 1
#endif

namespace
{
// These indices appear as digits in the expected logs: "begin 0" is an edit of kSel and "change 1"
// a new value of kBox.
enum { kSel, kBox, kNumParams };

// Points at the running fixture's vector between SetUp and TearDown and is null otherwise, so a
// Plug made in a plain TEST logs nothing.
std::vector<std::string>* gLog = nullptr;
void Log(const std::string& s)
{
  if (gLog) gLog->push_back(s);
}

// Logs the host seams and parameter changes into the shared log.
class Plug : public IPlugHeadless
{
public:
  Plug()
    : IPlugHeadless(IPlugInstanceInfo(), kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, false,
                    false, false, kNumParams, 0)
  {
    GetParam(kSel)->InitEnum("Sel", 0, 3);
    GetParam(kBox)->InitDouble("Box", 300.0, 10.0, 3000.0, 1.0, "ms", 1.0);
  }
  void OnParamChange(int idx) override { Log("change " + std::to_string(idx)); }
  void BeginInformHostOfParamChange(int idx) override { Log("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { Log("end " + std::to_string(idx)); }
  // The returned flag decides who gets a right press. True means the host showed its own menu and
  // the control sees neither press nor release; false lets the press go on to the control as a
  // normal edit.
  bool PopupHostContextMenuForParam(int idx, int, int) override
  {
    Log("context " + std::to_string(idx));
    return mHostContextMenu;
  }
  bool mHostContextMenu = false;
};

// Logs every mouse call with the editor's button flag as the control saw it.
class ProbeControl : public IControl
{
public:
  // With the default paramIdx of -1 the control is bound to no parameter, so a press on it logs no
  // "begin" or "end".
  ProbeControl(IPlugBase* pPlug, IRECT r, const char* name, int paramIdx = -1)
    : IControl(pPlug, r, paramIdx), mName(name) {}
  void OnMouseDown(int, int, IMouseMod*) override { Log(Event("down")); }
  void OnMouseUp(int, int, IMouseMod*) override { Log(Event("up")); }
  void OnMouseDblClick(int, int, IMouseMod*) override { Log(Event("dbl")); }
  void OnMouseDrag(int, int, int dX, int dY, IMouseMod*) override
  {
    Log(mName + " drag " + std::to_string(dX) + "," + std::to_string(dY));
  }

private:
  std::string Event(const char* what) const
  {
    // The flag is read from the editor during the call, which shows whether it was set or cleared
    // before the control was told. The control must be attached first, since GetGUI() is
    // dereferenced here.
    return mName + " " + what + (GetGUI()->mMouseButtonDown ? " pressed" : " released");
  }
  std::string mName;
};

// Records what controls draw.
class RecordingGraphics : public IGraphics
{
public:
  using IGraphics::DrawBitmap;
  RecordingGraphics(IPlugBase* pPlug) : IGraphics(pPlug, 200, 100) {}
  bool DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int srcX, int srcY, const IChannelBlend*) override
  {
    // A bitmap is identified only by its frame count N, so bitmaps in one test need different
    // counts to be told apart.
    mDraws.push_back("bitmap " + std::to_string(pBitmap->N) + " at " + std::to_string(pDest->L) + " src " +
                     std::to_string(srcX) + "," + std::to_string(srcY));
    return true;
  }
  bool DrawIText(IText*, const char* str, IRECT*, bool) override
  {
    mDraws.push_back(std::string("text ") + str);
    return true;
  }
  bool FillIRect(const IColor* pColor, IRECT*, const IChannelBlend*) override
  {
    // Only the red component is recorded: IColor(255, 9, 9, 9) gives "fill 9".
    mDraws.push_back("fill " + std::to_string(pColor->R));
    return true;
  }
  std::vector<std::string> mDraws;
};

// The log is declared before the plug-in and so outlives it, and TearDown clears gLog before
// either is destroyed. A test that calls Attach() must not delete gui; one that doesn't has to.
struct Editor : ::testing::Test
{
  std::vector<std::string> log;
  Plug plug;
  RecordingGraphics* gui = nullptr;
  void SetUp() override
  {
    gLog = &log;
    gui = new RecordingGraphics(&plug);
  }
  void TearDown() override { gLog = nullptr; }
  // Attaches the editor to the plug-in (pushes parameter values) and forgets what that logged.
  void Attach()
  {
    plug.AttachGraphics(gui);
    // Cleared last, so that expected logs hold just the calls a test makes itself and not the
    // values pushed on attaching.
    log.clear();
  }
};

TEST_F(Editor, ControlListIndicesFollowAttachOrderWithThePanelInsertedFirst)
{
  const int a = gui->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10)));
  const int b = gui->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kSel));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  IControl* pB = gui->GetControl(b);
  const IColor black(255, 0, 0, 0);
  // Inserting at the front shifts existing controls, so an index kept from an earlier
  // AttachControl goes stale: b was 1 and its control is now at 2. Pointers such as pB stay valid.
  gui->AttachPanelBackground(&black);
  ASSERT_EQ(gui->GetNControls(), 3);
  EXPECT_NE(dynamic_cast<IPanelControl*>(gui->GetControl(0)), nullptr) << "the panel is control 0";
  EXPECT_EQ(*gui->GetControl(0)->GetRECT(), IRECT(0, 0, 200, 100)) << "panel covers the editor";
  EXPECT_EQ(gui->GetControl(2), pB) << "later controls move up by one";
  EXPECT_EQ(gui->AttachControl(new IControl(&plug, IRECT())), 3);
  EXPECT_EQ(gui->GetControl(4), nullptr);
  EXPECT_EQ(gui->GetControl(-1), nullptr);
  // A null control is refused without using up an index, which is why the count below is still 4.
  EXPECT_EQ(gui->AttachControl(nullptr), -1);
  EXPECT_EQ(gui->GetNControls(), 4);
  EXPECT_EQ(pB->GetGUI(), gui) << "an attached control knows its editor";
  delete gui;
}

TEST_F(Editor, HideControlActsOnEveryControlBoundToTheParameter)
{
  const int s1 = gui->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kSel));
  const int s2 = gui->AttachControl(new IControl(&plug, IRECT(20, 0, 30, 10), kSel));
  const int box = gui->AttachControl(new IControl(&plug, IRECT(40, 0, 50, 10), kBox));
  const int none = gui->AttachControl(new IControl(&plug, IRECT(60, 0, 70, 10)));
  Attach();
  IRECT all(0, 0, 200, 100);
  // New controls start dirty. Without this draw the rectangles at x 40 and 60 would still be
  // waiting for a repaint and would widen the union checked below beyond x 30.
  gui->Draw(&all);
  gui->HideControl(kSel, true);
  EXPECT_TRUE(gui->GetControl(s1)->IsHidden());
  EXPECT_TRUE(gui->GetControl(s2)->IsHidden());
  EXPECT_FALSE(gui->GetControl(box)->IsHidden()) << "other parameter";
  EXPECT_FALSE(gui->GetControl(none)->IsHidden()) << "unbound";
  IRECT dirty;
  ASSERT_TRUE(gui->IsDirty(&dirty)) << "hiding marks for repainting";
  EXPECT_EQ(dirty, IRECT(0, 0, 30, 10)) << "union of the two hidden controls";
  gui->HideControl(kSel, false);
  EXPECT_FALSE(gui->GetControl(s2)->IsHidden());
}

TEST_F(Editor, SetControlFromPlugClampsMarksChangesAndIgnoresUnknownIndices)
{
  const int c = gui->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10)));
  IControl* pC = gui->GetControl(c);
  EXPECT_LT(pC->GetDefaultValue(), 0.0) << "no default before the first value from the plug-in";
  gui->SetControlFromPlug(c, 0.25);
  EXPECT_EQ(pC->GetValue(), 0.25);
  EXPECT_EQ(pC->GetDefaultValue(), 0.25) << "first value is also the default";
  pC->SetClean();
  gui->SetControlFromPlug(c, 0.25);
  EXPECT_FALSE(pC->IsDirty()) << "same value: no repaint";
  // The loop goes back to 0.75 before each case, so each stored result differs from the value
  // before it and must mark the control dirty. NaN needs its own case because it compares false
  // with both limits, so an ordinary clamp can let it through.
  struct Case { double in, stored; } cases[] = {
    {0.5, 0.5}, {1.5, 1.0}, {-2.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
  for (const Case& k : cases)
  {
    gui->SetControlFromPlug(c, 0.75);
    pC->SetClean();
    gui->SetControlFromPlug(c, k.in);
    EXPECT_EQ(pC->GetValue(), k.stored) << "value " << k.in;
    EXPECT_TRUE(pC->IsDirty()) << "changed by " << k.in;
  }
  EXPECT_EQ(pC->GetDefaultValue(), 0.25) << "later values leave the default";
  // With one control attached, 1 is the first index past the end. The NaN case left the value at
  // 0.0, so a stray write of 0.9 would show.
  for (int bad : {-1, 1, 1000})
  {
    gui->SetControlFromPlug(bad, 0.9);
    EXPECT_EQ(pC->GetValue(), 0.0) << "index " << bad << " does nothing";
  }
  delete gui;
}

TEST_F(Editor, BitmapControlShowsTheRoundedFrameAndCoversOneFrame)
{
  // The last argument says the 73 frames lie side by side: 2336 / 73 = 32 pixels wide and the full
  // 215 high, hence a rectangle from (400, 74) to (432, 289). The next bitmap stacks its two
  // frames, so one is 6 / 2 = 3 high.
  IBitmap meter(nullptr, 2336, 215, 73, true);
  IBitmap two(nullptr, 32, 6, 2, false);
  IBitmap one(nullptr, 64, 16, 1, false);
  const int m = gui->AttachControl(new IBitmapControl(&plug, 400, 74, &meter));
  const int t = gui->AttachControl(new IBitmapControl(&plug, 400, 71, -1, &two));
  const int o = gui->AttachControl(new IBitmapControl(&plug, 0, 0, &one));
  EXPECT_EQ(*gui->GetControl(m)->GetRECT(), IRECT(400, 74, 432, 289)) << "side by side frames";
  EXPECT_EQ(*gui->GetControl(t)->GetRECT(), IRECT(400, 71, 432, 74)) << "stacked frames";
  // The expected frames follow 1 + floor(0.5 + value * (N - 1)), counted from 1. For the meter,
  // 0.4 / 72 scales to 0.4 and stays on frame 1, while 0.6 / 72 scales to 0.6 and rounds up to
  // frame 2. With a single frame the factor is 0, so any value shows frame 1.
  struct Case { int ctrl; double value; int frame; } cases[] = {
    {m, 0.0, 1}, {m, (0.0 + 60) / 72, 61}, {m, (-59.6 + 60) / 72, 1}, {m, (-59.4 + 60) / 72, 2}, {m, 1.0, 73},
    {t, 0.0, 1}, {t, 0.49, 1}, {t, 0.5, 2}, {t, 1.0, 2}, {o, 0.0, 1}, {o, 1.0, 1}};
  for (const Case& c : cases)
  {
    auto* pCtrl = static_cast<IBitmapControl*>(gui->GetControl(c.ctrl));
    gui->SetControlFromPlug(c.ctrl, c.value);
    EXPECT_EQ(pCtrl->GetFrame(), c.frame) << "control " << c.ctrl << " value " << c.value;
  }
  // Drawing picks the frame's source offset: frame 61 of the meter, frame 2 of the stacked light.
  gui->SetControlFromPlug(m, 60.0 / 72);
  gui->SetControlFromPlug(t, 1.0);
  // Larger than the 200 x 100 editor, because two of the controls sit at x 400 and a rectangle of
  // the editor's size would miss them.
  IRECT all(0, 0, 1000, 1000);
  gui->Draw(&all);
  ASSERT_EQ(gui->mDraws.size(), 3u);
  EXPECT_EQ(gui->mDraws[0], "bitmap 73 at 400 src 1920,0") << "32 px per frame, 60 frames in";
  // Stacked frames move the source down instead of across: (2 - 1) * 3 pixels gives y 3.
  EXPECT_EQ(gui->mDraws[1], "bitmap 2 at 400 src 0,3");
  EXPECT_EQ(gui->mDraws[2], "bitmap 1 at 0 src 0,0");
  delete gui;
}

TEST_F(Editor, DrawGoesInAttachOrderSkipsHiddenControlsAndCleans)
{
  const IColor grey(255, 9, 9, 9);
  gui->AttachPanelBackground(&grey);
  IText style;
  const int text = gui->AttachControl(new ITextControl(&plug, IRECT(0, 0, 50, 10), &style, "-inf"));
  const int hidden = gui->AttachControl(new ITextControl(&plug, IRECT(0, 20, 50, 30), &style, "hidden"));
  gui->AttachControl(new ITextControl(&plug, IRECT(0, 40, 50, 50), &style, ""));
  gui->GetControl(hidden)->Hide(true);
  IRECT dirty;
  ASSERT_TRUE(gui->IsDirty(&dirty)) << "new controls start dirty";
  gui->Draw(&dirty);
  EXPECT_EQ(gui->mDraws, (std::vector<std::string>{"fill 9", "text -inf"})) << "hidden and empty texts draw nothing";
  // Hiding marks a control dirty too, so Draw has to clean the hidden one even though it skips
  // drawing it. Otherwise the editor would keep asking for repaints.
  EXPECT_FALSE(gui->IsDirty(&dirty)) << "all clean after drawing";
  static_cast<ITextControl*>(gui->GetControl(text))->SetTextFromPlug("-12.5");
  ASSERT_TRUE(gui->IsDirty(&dirty));
  EXPECT_EQ(dirty, IRECT(0, 0, 50, 10));
  delete gui;
}

TEST_F(Editor, TextControlMarksOnlyChangedTextsAndCutsLongOnes)
{
  IText style;
  auto* pText = new ITextControl(&plug, IRECT(0, 0, 50, 10), &style, "-inf");
  gui->AttachControl(pText);
  char buf[ITextControl::kTextSlotSize];
  pText->ReadTextForEditor(buf, sizeof(buf));
  EXPECT_STREQ(buf, "-inf") << "initial text";
  pText->SetClean();
  pText->SetTextFromPlug("-inf");
  EXPECT_FALSE(pText->IsDirty()) << "same text: no repaint";
  pText->SetTextFromPlug(" 0.0");
  EXPECT_TRUE(pText->IsDirty());
  // Two writes with no read in between: the second replaces the first, and nothing is queued.
  pText->SetTextFromPlug("-1.0");
  pText->SetTextFromPlug("-2.0");
  pText->ReadTextForEditor(buf, sizeof(buf));
  EXPECT_STREQ(buf, "-2.0") << "the reader gets the latest text";
  // The size counts the terminating zero, so 3 bytes leave room for two characters of "-2.0".
  pText->ReadTextForEditor(buf, 3);
  EXPECT_STREQ(buf, "-2") << "cut to the reader's buffer";
  const std::string longText(300, 'x');
  pText->SetTextFromPlug(longText.c_str());
  pText->ReadTextForEditor(buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), std::string(ITextControl::kTextSlotSize - 1, 'x')) << "cut to the slot";
  pText->SetTextFromPlug(nullptr);
  pText->ReadTextForEditor(buf, sizeof(buf));
  EXPECT_STREQ(buf, "") << "null text is empty";
  delete gui;
}

// Three overlapping controls: "bottom" fills 100 x 100 without a parameter, while "middle", bound
// to kSel, and "top" share the 50 x 50 corner. With "top" hidden, a press at (10, 10) belongs to
// "middle".
TEST_F(Editor, PressGoesToTheTopmostVisibleControlWithTheButtonFlagSetFirst)
{
  gui->AttachControl(new ProbeControl(&plug, IRECT(0, 0, 100, 100), "bottom"));
  gui->AttachControl(new ProbeControl(&plug, IRECT(0, 0, 50, 50), "middle", kSel));
  const int top = gui->AttachControl(new ProbeControl(&plug, IRECT(0, 0, 50, 50), "top"));
  Attach();
  gui->GetControl(top)->Hide(true);
  IMouseMod left(true);
  gui->OnMouseDown(10, 10, &left);
  EXPECT_TRUE(gui->mMouseButtonDown);
  gui->OnMouseDrag(12, 7, &left);
  // A repeated position is no movement, so the log holds one drag. Its deltas run from the press:
  // (12 - 10, 7 - 10) = 2,-3.
  gui->OnMouseDrag(12, 7, &left);
  // The release point lies outside "middle" and over "bottom", yet "middle" gets the release
  // because it took the press.
  gui->OnMouseUp(60, 60, &left);
  EXPECT_FALSE(gui->mMouseButtonDown);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 0", "middle down pressed", "middle drag 2,-3", "middle up released",
                                           "end 0"}))
      << "hidden top skipped; edit begun before the press and ended after the release, on the pressed control";

  log.clear();
  gui->OnMouseDown(70, 70, &left);
  gui->OnMouseUp(70, 70, &left);
  EXPECT_EQ(log, (std::vector<std::string>{"bottom down pressed", "bottom up released"})) << "no parameter, no edit";

  log.clear();
  gui->GetControl(0)->Hide(true);
  IMouseMod middle;
  gui->OnMouseDown(70, 70, &middle);
  EXPECT_TRUE(gui->mMouseButtonDown) << "set for a press over no control too";
  EXPECT_TRUE(log.empty()) << "nothing under the pointer";
  gui->OnMouseUp(70, 70, &middle);
  EXPECT_FALSE(gui->mMouseButtonDown);
}

// A host expects each begin of an edit to be matched by one end. Here a second press, or the loss
// of the window, arrives before the release, so the editor has to close the open edit itself, and
// before it starts the next one.
TEST_F(Editor, APressWhileAnotherIsHeldEndsTheHeldEdit)
{
  gui->AttachControl(new ProbeControl(&plug, IRECT(0, 0, 50, 50), "sel", kSel));
  gui->AttachControl(new ProbeControl(&plug, IRECT(50, 0, 100, 50), "box", kBox));
  gui->AttachControl(new ProbeControl(&plug, IRECT(100, 0, 150, 50), "plain"));
  Attach();
  IMouseMod left(true), right(false, true);
  struct Case
  {
    const char* what;
    int secondX;           // where the second press lands
    bool secondIsDouble;   // delivered as the second press of a double click
    std::vector<std::string> expected;
  };
  const Case cases[] = {
    {"a right press on another control", 60, false, {"begin 0", "sel down pressed", "end 0", "context 1", "begin 1", "box down pressed", "box up released", "end 1"}},
    {"a press on a control without a parameter", 110, false, {"begin 0", "sel down pressed", "end 0", "plain down pressed", "plain up released"}},
    {"a double click elsewhere", 60, true, {"begin 0", "sel down pressed", "end 0", "box dbl pressed", "box up released"}},
  };
  for (const Case& c : cases)
  {
    log.clear();
    gui->OnMouseDown(10, 10, &left);
    if (c.secondIsDouble)
      gui->OnMouseDblClick(c.secondX, 10, &left);
    else
      gui->OnMouseDown(c.secondX, 10, &right);
    gui->OnMouseUp(c.secondX, 10, &right);
    EXPECT_EQ(log, c.expected) << c.what << ": every edit begun is ended once";
  }

  // The window closes while the button is held: no release will come.
  log.clear();
  gui->OnMouseDown(10, 10, &left);
  IGraphicsHeadless window;
  gui->SetPlatform(&window);
  EXPECT_FALSE(gui->mMouseButtonDown) << "no button is down once the window changed";
  // A late release finds no pressed control and must not end the edit a second time.
  gui->OnMouseUp(10, 10, &left);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 0", "sel down pressed", "end 0"})) << "the edit ends with the window";
  // The window is a local that dies with this test body, while gui stays with the fixture's
  // plug-in, so the pointer is taken back first.
  gui->SetPlatform(nullptr);
}

TEST_F(Editor, DoubleClickRightPressAndWheel)
{
  gui->AttachControl(new ProbeControl(&plug, IRECT(0, 0, 50, 50), "sel", kSel));
  gui->AttachControl(new IControl(&plug, IRECT(50, 0, 100, 50), kBox));
  Attach();
  IMouseMod left(true);
  // A real double click arrives after an ordinary press and release. Their log entries are dropped
  // so the comparison covers only the second press.
  gui->OnMouseDown(10, 10, &left);
  gui->OnMouseUp(10, 10, &left);
  log.clear();
  EXPECT_FALSE(gui->OnMouseDblClick(10, 10, &left));
  EXPECT_TRUE(gui->mMouseButtonDown) << "the second press of a double click is a press";
  gui->OnMouseUp(10, 10, &left);
  EXPECT_EQ(log, (std::vector<std::string>{"sel dbl pressed", "sel up released"})) << "double click in place of a press";

  log.clear();
  IMouseMod right(false, true);
  plug.mHostContextMenu = true;
  gui->OnMouseDown(10, 10, &right);
  gui->OnMouseUp(10, 10, &right);
  EXPECT_EQ(log, (std::vector<std::string>{"context 0"})) << "the host's menu takes the right press";
  plug.mHostContextMenu = false;
  log.clear();
  gui->OnMouseDown(10, 10, &right);
  EXPECT_EQ(log, (std::vector<std::string>{"context 0", "begin 0", "sel down pressed"})) << "no host menu";
  gui->OnMouseUp(10, 10, &right);

  log.clear();
  IControl* pBox = gui->GetControl(1);
  const double before = pBox->GetValue();
  // Null modifiers count as no Shift: three notches add 3 * 0.01. The Shift call below starts from
  // that result and takes off 2 * 0.001, leaving 0.028 above the start.
  gui->OnMouseWheel(60, 10, nullptr, 3);
  EXPECT_NEAR(pBox->GetValue(), before + 0.03, 1e-12) << "0.01 per notch";
  IMouseMod shift(false, false, true);
  gui->OnMouseWheel(60, 10, &shift, -2);
  EXPECT_NEAR(pBox->GetValue(), before + 0.028, 1e-12) << "0.001 per notch with Shift";
  EXPECT_NEAR(plug.GetParam(kBox)->GetNormalized(), before + 0.028, 1e-12) << "the parameter follows";
  // Each wheel call is a complete edit of its own, with the change between its begin and end.
  EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "change 1", "end 1", "begin 1", "change 1", "end 1"}));
}

TEST_F(Editor, KnobDragMovesByHeightOverGearingAndPushesToThePlugIn)
{
  const int k = gui->AttachControl(new IKnobControl(&plug, IRECT(0, 0, 64, 16), kBox));
  Attach();
  IControl* pKnob = gui->GetControl(k);
  // The knob is 16 high, and dragging up, a negative dY, raises the value. A drag over the full
  // height moves it by 0.25, which is a gearing of 4, so -4 gives 4 / 16 / 4 = 0.0625. Shift
  // divides the step by 10.
  struct Case { bool fine; int dY; double delta; } cases[] = {
    {false, -16, 0.25}, {false, 16, -0.25}, {false, -4, 0.0625}, {true, -16, 0.025}};
  for (const Case& c : cases)
  {
    pKnob->SetValueFromPlug(0.5);
    IMouseMod mod(true, false, c.fine, false);
    pKnob->OnMouseDrag(0, 0, 0, c.dY, &mod);
    EXPECT_NEAR(pKnob->GetValue(), 0.5 + c.delta, 1e-12) << "dY " << c.dY << (c.fine ? " with Shift" : "");
    EXPECT_NEAR(plug.GetParam(kBox)->GetNormalized(), pKnob->GetValue(), 1e-3) << "pushed as the parameter";
  }
  IMouseMod ctrl(true, false, false, true);
  pKnob->SetValueFromPlug(0.5);
  pKnob->OnMouseDrag(0, 0, 0, -16, &ctrl);
  EXPECT_NEAR(pKnob->GetValue(), 0.525, 1e-12) << "Ctrl is fine too";
  // Even at the fine rate this is 1000 / 16 / 4 / 10 = 1.5625, more than the whole range, so the
  // value must stop at 1.0.
  pKnob->OnMouseDrag(0, 0, 0, -1000, &ctrl);
  EXPECT_EQ(pKnob->GetValue(), 1.0) << "clamped at the top";
  pKnob->OnMouseDrag(0, 0, 0, 1000, nullptr);
  EXPECT_EQ(pKnob->GetValue(), 0.0) << "clamped at the bottom";
}

TEST_F(Editor, MenusAnswerWithTheHeadlessChoice)
{
  IPopupMenu menu;
  for (const char* t : {"a", "b", "c"}) menu.AddItem(t);
  // Inserting at index 0 moves the others up, giving first, a, b, c at 0 to 3. So choice 3 below
  // is "c", and 4 is one past the end.
  menu.AddItem("first", 0);
  EXPECT_STREQ(menu.GetItemText(0), "first") << "inserted at an index";
  menu.CheckItemAlone(2);
  EXPECT_TRUE(menu.IsItemChecked(2));
  menu.CheckItemAlone(1);
  EXPECT_FALSE(menu.IsItemChecked(2)) << "alone";
  IRECT r(0, 0, 10, 10);
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &r), nullptr) << "dismissed by default";
  gui->SetHeadlessMenuChoice(3);
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &r), &menu);
  EXPECT_EQ(menu.GetChosenItemIdx(), 3);
  gui->SetHeadlessMenuChoice(4);
  EXPECT_EQ(gui->CreateIPopupMenu(&menu, &r), nullptr) << "no such item";
  delete gui;
}

TEST(EditorThreads, AudioThreadWritesAllocateNothing)
{
  Plug plug;
  // A plain IGraphics, because RecordingGraphics grows its list of draws and that would be counted
  // as allocation.
  IGraphics* gui = new IGraphics(&plug, 100, 100);
  IText style;
  const int text = gui->AttachControl(new ITextControl(&plug, IRECT(0, 0, 50, 10), &style, "-inf"));
  const int value = gui->AttachControl(new IControl(&plug, IRECT(0, 0, 50, 10), kBox));
  plug.AttachGraphics(gui);
  auto* pText = static_cast<ITextControl*>(gui->GetControl(text));
  char buf[ITextControl::kTextSlotSize];
  const std::string longText(300, 'y');
  // The first repaint loads the font; later ones reuse it.
  IRECT all(0, 0, 100, 100);
  gui->Draw(&all);

  // Counting starts here, so whatever needs the heap comes earlier: the controls, the
  // 300-character string and the font loaded by the first draw.
  tolvane_test::ScopedAllocationCounter allocs;
  pText->SetTextFromPlug("-12.3");
  pText->SetTextFromPlug(longText.c_str());
  pText->ReadTextForEditor(buf, sizeof(buf));
  gui->SetControlFromPlug(value, 0.4);
  gui->SetParameterFromPlug(kBox, 1000.0, false);
  gui->HideControl(kBox, true);
  IRECT r;
  if (gui->IsDirty(&r)) gui->Draw(&r);
  EXPECT_EQ(allocs.Count(), 0u) << "text and value hand-over, hiding and a repaint once the font is loaded";
}

TEST(EditorImages, LoadIBitmapDecodesEmbeddedImagesOnceById)
{
  Plug plug;
  IGraphics* pGraphics = MakeGraphics(&plug, 616, 320);
  // The counter runs on across tests, so the check below compares with this starting value and not
  // with zero.
  const int lookups = TestResourceLookups();
  IBitmap a = pGraphics->LoadIBitmap(kTestImageId, "test.png", kTestImageFrames);
#if defined(HAVE_LICE_HEADER)
  ASSERT_NE(a.mData, nullptr) << "decoded";
  EXPECT_EQ(a.W, kTestImageW);
  EXPECT_EQ(a.H, kTestImageH);
  EXPECT_EQ(a.N, kTestImageFrames);
  EXPECT_EQ(a.FrameH(), kTestImageH / kTestImageFrames);
  const auto* pSurface = static_cast<const LICE_MemBitmap*>(a.mData);
  for (int k = 0; k < kTestImageFrames; ++k)
    EXPECT_EQ(pSurface->pixels[static_cast<size_t>(2 * k * kTestImageW + 1)], TestFrameColour(k)) << "frame " << k;
  // The same id with another layout: the decoded surface is shared, while frame count and
  // direction belong to each IBitmap handle.
  IBitmap b = pGraphics->LoadIBitmap(kTestImageId, "test.png", 1, true);
  EXPECT_EQ(b.mData, a.mData) << "the same surface from the cache";
  EXPECT_EQ(b.N, 1);
  EXPECT_TRUE(b.mFramesAreHorizontal);
  EXPECT_EQ(TestResourceLookups(), lookups + 1) << "looked up and decoded once";
#else
  GTEST_SKIP() << "no imaging layer in this build";
#endif
  // An undecodable image and an unknown id fail alike: no surface and zero width, but the
  // requested frame count is kept.
  for (int id : {kCorruptImageId, 999})
  {
    IBitmap bad = pGraphics->LoadIBitmap(id, "bad.png", 2);
    EXPECT_EQ(bad.mData, nullptr) << "id " << id;
    EXPECT_EQ(bad.W, 0) << "id " << id;
    EXPECT_EQ(bad.N, 2) << "id " << id;
  }
  delete pGraphics;
}

TEST(EditorImages, MakeGraphicsMakesAHeadlessLinuxEditorWithTheModuleHandle)
{
  Plug plug;
  // Only the address matters, as an opaque module handle to compare with GetHInstance().
  int module = 0;
  IGraphics::SetModuleHandle(&module);
  IGraphics* pGraphics = MakeGraphics(&plug, 616, 320, 0);
  EXPECT_NE(dynamic_cast<IGraphicsLinux*>(pGraphics), nullptr);
  EXPECT_EQ(pGraphics->Width(), 616);
  EXPECT_EQ(pGraphics->Height(), 320);
  EXPECT_EQ(pGraphics->FPS(), 25) << "0 means the default rate";
  EXPECT_EQ(pGraphics->GetHInstance(), &module);
  EXPECT_FALSE(pGraphics->WindowIsOpen());
  // The handle is set through a static call and points at a local, so it is reset before that
  // local goes out of scope.
  IGraphics::SetModuleHandle(nullptr);
  plug.AttachGraphics(pGraphics);
  EXPECT_EQ(plug.GetGUI(), pGraphics);
}
}  // namespace
