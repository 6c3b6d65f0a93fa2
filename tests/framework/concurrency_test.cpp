// Audio-thread writers against GUI-thread readers. Under ThreadSanitizer these must report no race;
// in every build the reader must never see a torn text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "iplug/IPlugHeadless.h"

namespace
{
// The last write is number 100000: letter 100000 % 26 = 4, so 22 times 'e', and meter value
// (100000 % 101) / 100 = 0.1.
constexpr int kWrites = 100000;

// Text number i: one letter repeated, its length fixed by the letter, so a mix of two texts shows
// as a wrong letter or a wrong length.
std::string PatternText(int i)
{
  // Number 27 gives letter 1, so 13 times 'b'. Lengths run from 10 for 'a' to 85 for 'z'.
  const int letter = i % 26;
  return std::string(static_cast<size_t>(10 + 3 * letter), static_cast<char>('a' + letter));
}

// Tells whether s is exactly one of PatternText's 26 texts, working the expected length out from
// the first letter alone.
bool IsWholePattern(const char* s)
{
  const size_t len = std::strlen(s);
  // No pattern is empty, so an empty read counts as torn.
  if (len == 0) return false;
  const int letter = s[0] - 'a';
  if (letter < 0 || letter >= 26 || len != static_cast<size_t>(10 + 3 * letter)) return false;
  for (size_t k = 0; k < len; ++k)
    if (s[k] != s[0]) return false;
  return true;
}

// A plug-in whose every block writes to the editor and to an output parameter, to give the other
// threads something to collide with.
class Plug : public IPlugHeadless
{
public:
  Plug()
    : IPlugHeadless(IPlugInstanceInfo(), 2, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, false, false,
                    false, 2, 0)
  {
    GetParam(0)->InitDouble("Box", 300.0, 10.0, 3000.0, 1.0, "ms", 2.5);
    GetParam(1)->InitDouble("OUT", -60.0, -60.0, 12.0, 0.1, "dB", 1.0);
  }

  // audio thread: writes a meter value, a readout text and an output parameter every block.
  void ProcessDoubleReplacing(double** in, double** out, int nFrames) override
  {
    ++mBlock;
    // Without an attached editor the block still runs and just the parameter is written.
    if (IGraphics* pGraphics = GetGUI())
    {
      // Steps through 0/72 to 72/72, so the value stays within 0 to 1.
      pGraphics->SetControlFromPlug(mMeterCtrl, (mBlock % 73) / 72.0);
      static_cast<ITextControl*>(pGraphics->GetControl(mTextCtrl))->SetTextFromPlug(PatternText(mBlock).c_str());
      pGraphics->GetControl(mTextCtrl)->Hide((mBlock & 1) != 0);
    }
    // Climbs from -60.0 to -60 + 719 * 0.1 = 11.9, just inside the parameter's upper limit of 12.
    GetParam(1)->Set(-60.0 + (mBlock % 720) * 0.1);
    InformHostOfParamChange(1, GetParam(1)->GetNormalized());
    IPlugBase::ProcessDoubleReplacing(in, out, nFrames);
  }

  // The test must set both indices before it attaches the editor, since blocks use them as soon as
  // GetGUI returns one.
  int mMeterCtrl = -1;
  int mTextCtrl = -1;
  int mBlock = 0;
};

TEST(HandOver, TextSlotNeverTearsAndEndsOnTheLatestText)
{
  Plug plug;
  IText style;
  // Starts on a whole pattern, so a read that comes before the first write passes too.
  ITextControl text(&plug, IRECT(0, 0, 10, 10), &style, PatternText(0).c_str());
  IControl meter(&plug, IRECT(0, 0, 10, 10));
  std::atomic<bool> done{false};
  // Plain ints will do: the gui thread alone changes them, and they are read here after join.
  int torn = 0;
  int reads = 0;

  std::thread gui([&] {
    char buf[ITextControl::kTextSlotSize];
    while (!done.load())
    {
      text.ReadTextForEditor(buf, sizeof(buf));
      if (!IsWholePattern(buf)) ++torn;
      const double v = meter.GetValue();
      if (v < 0.0 || v > 1.0) ++torn;
      (void)text.IsDirty();
      // Cleaning while the writer may be marking the control dirty is part of the contest.
      text.SetClean();
      meter.SetClean();
      ++reads;
    }
  });
  for (int i = 1; i <= kWrites; ++i)
  {
    text.SetTextFromPlug(PatternText(i).c_str());
    meter.SetValueFromPlug((i % 101) / 100.0);
  }
  // Raised after the last write; once join returns, no reader is left and the checks below see a
  // settled state.
  done.store(true);
  gui.join();

  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  char buf[ITextControl::kTextSlotSize];
  text.ReadTextForEditor(buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), PatternText(kWrites)) << "the last text written is what the editor reads";
  EXPECT_EQ(meter.GetValue(), (kWrites % 101) / 100.0);
}

// Three threads share one plug-in: audio runs blocks, host saves state and reads the output
// parameter, and this thread plays the GUI.
TEST(HandOver, BlocksEditsStateAndDrawingAtOnce)
{
  Plug plug;
  IGraphics* pGraphics = new IGraphics(&plug, 100, 100);
  IText style;
  plug.mMeterCtrl = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10)));
  // Ten times 'a' is PatternText(0), so a read before the first block is whole.
  plug.mTextCtrl = pGraphics->AttachControl(new ITextControl(&plug, IRECT(0, 10, 10, 20), &style, "aaaaaaaaaa"));
  const int knob = pGraphics->AttachControl(new IKnobControl(&plug, IRECT(20, 0, 84, 16), 0));
  pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), 1));
  plug.AttachGraphics(pGraphics);
  std::atomic<bool> done{false};

  std::thread audio([&] {
    // Both input channels point at the same buffer, and so do both outputs.
    std::vector<double> a(64, 0.1), b(64, 0.0);
    double* in[2] = {a.data(), a.data()};
    double* out[2] = {b.data(), b.data()};
    // The audio thread sets the length of the test; the other two loop until it raises done.
    for (int i = 0; i < 20000; ++i) plug.HostProcess(in, out, 64);
    done.store(true);
  });
  std::thread host([&] {
    while (!done.load())
    {
      ByteChunk state;
      plug.HostGetState(&state);
      char display[MAX_PARAM_DISPLAY_LEN];
      plug.GetParam(1)->GetDisplayForHost(display);
      (void)plug.NReports();
      plug.ClearReports();
    }
  });
  int torn = 0;
  IMouseMod left(true);
  char buf[ITextControl::kTextSlotSize];
  while (!done.load())
  {
    IRECT r;
    if (pGraphics->IsDirty(&r)) pGraphics->Draw(&r);
    static_cast<ITextControl*>(pGraphics->GetControl(plug.mTextCtrl))->ReadTextForEditor(buf, sizeof(buf));
    if (!IsWholePattern(buf)) ++torn;
    // A press and drag inside the knob's rectangle, so GUI edits of parameter 0 run alongside
    // blocks and state saves.
    pGraphics->OnMouseDown(30, 8, &left);
    pGraphics->OnMouseDrag(30, 4, &left);
    pGraphics->OnMouseUp(30, 4, &left);
    // Puts the knob back in the middle, so the next upward drag has room to move it.
    pGraphics->GetControl(knob)->SetValueFromPlug(0.5);
    (void)pGraphics->GetControl(plug.mTextCtrl)->IsHidden();
  }
  audio.join();
  host.join();
  EXPECT_EQ(torn, 0) << "texts read while blocks write them";
}
}  // namespace
