// The editor's 53 controls: order, fields, rectangles, bindings, initial texts and the two panels.
#include <cstring>
#include <regex>
#include <string>
#include <typeinfo>

#include "IBitmapControlClick.h"
#include "IMyPopupMenu.h"
#include "IParameterButton.h"
#include "PluginHarness.h"

namespace
{
  // Entry j is the parameter of output box j, which is control 1 + j: six RMS outputs, then seven
  // EBU ones. Entry 6, kOutEbuIL, therefore belongs to control 7. The order must follow the attach
  // order of the boxes, because the test of hidden boxes compares the two entry by entry.
  constexpr int kOutputParams[] = {kOutRmsIL, kOutRmsML, kOutRmsMLMax, kOutRmsPeakMax, kOutRmsTPMax,
                                   kOutRmsCrest, kOutEbuIL, kOutEbuML, kOutEbuMLMax, kOutEbuSL,
                                   kOutEbuSLMax, kOutEbuTPMax, kOutEbuLRA};
}

class LayoutTest : public PluginTest
{
};

// Pins the attach order that the other tests rely on when they address controls by plain number.
// The runs follow each other without gaps: panel 0, output boxes 1 to 13, background 14, settings
// 15 to 20, RMS readouts 21 to 26, EBU readouts 27 to 33, channel controls 34 to 51, version text
// 52.
TEST_F(LayoutTest, FieldsHoldTheIndicesOfTheControlsInAttachOrder)
{
  // A wrong count ends the test here, since one control inserted or dropped shifts the indices of
  // those behind it.
  ASSERT_EQ(Gui()->GetNControls(), 53);
  EXPECT_EQ(Gui()->Width(), 616);
  EXPECT_EQ(Gui()->Height(), 320);
  EXPECT_EQ(Gui()->FPS(), 25);
  EXPECT_EQ(plug->mBackgroundCtrl, 14);
  for (int j = 0; j < 13; ++j) EXPECT_EQ(plug->mOutCtrls[j], 1 + j) << "output box " << j;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plug->mRmsTextCtrls[i], 21 + i) << "RMS readout " << i;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(plug->mEbuTextCtrls[i], 27 + i) << "EBU readout " << i;
  // Each channel takes three neighbouring indices, so the stride is 3. Channel 2 has its LED at
  // 40, its peak text at 41 and its clip light at 42, and channel 5 ends at 51.
  for (int k = 0; k < 6; ++k)
  {
    EXPECT_EQ(plug->mLedCtrls[k], 34 + 3 * k) << "LED meter " << k;
    EXPECT_EQ(plug->mPeakTextCtrls[k], 35 + 3 * k) << "peak text " << k;
    EXPECT_EQ(plug->mClipCtrls[k], 36 + 3 * k) << "clip light " << k;
  }
}

TEST_F(LayoutTest, ControlsHaveTheirClassRectangleAndParameter)
{
  struct Case
  {
    int idx;
    // A type_info cannot be copied, so the row keeps a reference; the object behind typeid lives
    // until the program ends.
    const std::type_info& type;
    IRECT rect;
    // -1 stands for a control that is bound to no parameter.
    int paramIdx;
  };
  // The rows check mostly the ends of each run of like controls. Rows 17 and 20 share one
  // rectangle on purpose, as only one of the two selectors shows at a time.
  const Case cases[] = {
    {0, typeid(IPanelControl), IRECT(0, 0, 616, 320), -1},
    {1, typeid(IParameterButton), IRECT(0, 0, 64, 16), kOutRmsIL},
    {7, typeid(IParameterButton), IRECT(0, 0, 64, 16), kOutEbuIL},
    {13, typeid(IParameterButton), IRECT(0, 0, 64, 16), kOutEbuLRA},
    {14, typeid(IBitmapControl), IRECT(0, 0, 616, 320), -1},
    {15, typeid(IMyPopupMenu), IRECT(13, 35, 77, 51), kType},
    {16, typeid(IMyPopupMenu), IRECT(85, 35, 149, 51), kSync},
    {17, typeid(IMyPopupMenu), IRECT(157, 35, 221, 51), kRmsChannelConfig},
    {18, typeid(IMyPopupMenu), IRECT(229, 35, 293, 51), kRmsMeterMode},
    {19, typeid(IParameterButton), IRECT(301, 35, 365, 51), kRmsWindow},
    {20, typeid(IMyPopupMenu), IRECT(157, 35, 221, 51), kEbuChannelConfig},
    {21, typeid(ITextControl), IRECT(303, 76, 357, 318), -1},
    {26, typeid(ITextControl), IRECT(303, 276, 357, 318), -1},
    {27, typeid(ITextControl), IRECT(303, 72, 357, 318), -1},
    {33, typeid(ITextControl), IRECT(303, 264, 357, 318), -1},
    {34, typeid(IBitmapControlClick), IRECT(400, 74, 432, 289), -1},
    {35, typeid(ITextControl), IRECT(401, 292, 429, 301), -1},
    {36, typeid(IBitmapControl), IRECT(400, 71, 432, 74), -1},
    {49, typeid(IBitmapControlClick), IRECT(560, 74, 592, 289), -1},
    {51, typeid(IBitmapControl), IRECT(560, 71, 592, 74), -1},
    {52, typeid(ITextControl), IRECT(478, 8, 592, 19), -1},
  };
  for (const Case& c : cases)
  {
    IControl* control = Control(c.idx);
    // Must stop the test on null, because typeid of a dereferenced null pointer throws.
    ASSERT_NE(control, nullptr) << "control " << c.idx;
    // Compares the exact dynamic class, so a subclass of the expected type fails too, which a
    // dynamic_cast would let through.
    EXPECT_EQ(typeid(*control), c.type) << "control " << c.idx;
    const IRECT r = *control->GetRECT();
    EXPECT_TRUE(r == c.rect) << "control " << c.idx << ": " << r.L << ", " << r.T << ", " << r.R << ", " << r.B;
    EXPECT_TRUE(*control->GetTargetRECT() == c.rect) << "target area of control " << c.idx;
    EXPECT_EQ(control->ParamIdx(), c.paramIdx) << "control " << c.idx;
  }
  for (int k = 0; k < 6; ++k)
  {
    auto* led = dynamic_cast<IBitmapControlClick*>(Control(34 + 3 * k));
    ASSERT_NE(led, nullptr) << "LED meter " << k;
    // The click code counts up with the channel: meter 3, control 43, carries kMeterClickBase + 3.
    EXPECT_EQ(led->GetClickCode(), kMeterClickBase + k) << "LED meter " << k;
    EXPECT_EQ(led->GetBitmap()->N, 73) << "LED meter " << k;
    EXPECT_TRUE(led->GetBitmap()->mFramesAreHorizontal) << "LED meter " << k;
  }
}

// Checks the state before any parameter is set, which is the RMS panel.
TEST_F(LayoutTest, OutputBoxesAreHiddenAndTheRmsPanelShows)
{
  for (int j = 0; j < 13; ++j)
  {
    EXPECT_TRUE(Control(1 + j)->IsHidden()) << "output box " << j;
    EXPECT_EQ(Control(1 + j)->ParamIdx(), kOutputParams[j]) << "output box " << j;
  }
  for (int idx : {0, 14, 15, 16, 17, 18, 19}) EXPECT_FALSE(Control(idx)->IsHidden()) << "control " << idx;
  EXPECT_TRUE(Control(20)->IsHidden()) << "EBU Channel Config selector";
  for (int idx = 21; idx <= 26; ++idx) EXPECT_FALSE(Control(idx)->IsHidden()) << "RMS readout " << idx;
  for (int idx = 27; idx <= 33; ++idx) EXPECT_TRUE(Control(idx)->IsHidden()) << "EBU readout " << idx;
  for (int idx = 34; idx <= 52; ++idx) EXPECT_FALSE(Control(idx)->IsHidden()) << "channel control " << idx;
  EXPECT_EQ(Value(14), 0.0) << "background frame of the RMS panel";

  // The press at (5, 5) goes to the background, never to a hidden output box.
  EXPECT_EQ(Gui()->GetMouseControlIdx(5, 5), 14);
  // The point lies inside the rectangles of both 17 and 20, so the answer depends on which of them
  // is hidden.
  EXPECT_EQ(Gui()->GetMouseControlIdx(160, 40), 17) << "RMS Channel Config selector";
}

TEST_F(LayoutTest, InitialTextsAndStyles)
{
  for (int idx = 21; idx <= 26; ++idx) EXPECT_EQ(Text(idx), "-inf") << "RMS readout " << idx;
  // Control 32 is EBU readout 5, the place kOutEbuTPMax has among the EBU outputs; it alone of the
  // seven starts at "-inf".
  for (int idx = 27; idx <= 33; ++idx) EXPECT_EQ(Text(idx), idx == 32 ? "-inf" : "---") << "EBU readout " << idx;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Text(35 + 3 * k), "-inf") << "peak text " << k;
  // The build date as the compiler writes it ("Mmm dd yyyy", the day padded with a blank).
  const std::regex versionForm("V1\\.3 Build: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4}");
  const std::string version = Text(52);
  EXPECT_TRUE(std::regex_match(version, versionForm)) << "version text \"" << version << "\"";

  struct Case
  {
    int idx;
    int size;
    // Alpha comes first, then red, green and blue; 255 is opaque.
    IColor colour;
    IText::EStyle style;
    IText::EAlign align;
  };
  const Case cases[] = {
    {1, 12, IColor(255, 255, 255, 255), IText::kStyleNormal, IText::kAlignCenter},
    {19, 12, IColor(255, 255, 255, 255), IText::kStyleNormal, IText::kAlignCenter},
    {21, 18, IColor(255, 255, 255, 255), IText::kStyleBold, IText::kAlignFar},
    {33, 18, IColor(255, 255, 255, 255), IText::kStyleBold, IText::kAlignFar},
    {35, 10, IColor(255, 255, 255, 255), IText::kStyleNormal, IText::kAlignCenter},
    {52, 11, IColor(255, 172, 172, 172), IText::kStyleNormal, IText::kAlignNear},
  };
  for (const Case& c : cases)
  {
    const IText* t = Control(c.idx)->GetText();
    EXPECT_EQ(t->mSize, c.size) << "control " << c.idx;
    EXPECT_TRUE(t->mColor == c.colour) << "control " << c.idx;
    EXPECT_EQ(t->mStyle, c.style) << "control " << c.idx;
    EXPECT_EQ(t->mAlign, c.align) << "control " << c.idx;
    // Compares the characters of the font name, not the addresses of the two strings.
    EXPECT_STREQ(t->mFont, "Verdana") << "control " << c.idx;
  }
}

TEST_F(LayoutTest, TypeSwitchesThePanel)
{
  // No audio runs in this test, so the parameter change alone has to switch the panel.
  SetParam(kType, kModeEbu);
  EXPECT_EQ(Value(14), 1.0) << "background frame of the EBU R128 panel";
  for (int idx : {17, 18, 19}) EXPECT_TRUE(Control(idx)->IsHidden()) << "RMS setting control " << idx;
  EXPECT_FALSE(Control(20)->IsHidden());
  for (int idx = 21; idx <= 26; ++idx) EXPECT_TRUE(Control(idx)->IsHidden()) << "RMS readout " << idx;
  for (int idx = 27; idx <= 33; ++idx) EXPECT_FALSE(Control(idx)->IsHidden()) << "EBU readout " << idx;
  // Showing the EBU readouts must not bring up the output boxes along with them.
  for (int j = 0; j < 13; ++j) EXPECT_TRUE(Control(1 + j)->IsHidden()) << "output box " << j;
  EXPECT_EQ(Gui()->GetMouseControlIdx(160, 40), 20) << "the EBU selector takes the press at 157, 35";

  // Switching back has to undo the change, so that neither panel leaves controls behind on the
  // other.
  SetParam(kType, kModeRms);
  EXPECT_EQ(Value(14), 0.0);
  for (int idx : {17, 18, 19}) EXPECT_FALSE(Control(idx)->IsHidden()) << "RMS setting control " << idx;
  EXPECT_TRUE(Control(20)->IsHidden());
  for (int idx = 27; idx <= 33; ++idx) EXPECT_TRUE(Control(idx)->IsHidden()) << "EBU readout " << idx;
}
