// Mode "EBU R128": the seven readouts with their "---" rules and the seven output parameters.
#include "PluginHarness.h"

namespace
{
  // Feeds silence and a steady tone in mode EBU R128 and compares the readouts and output
  // parameters at chosen frame counts. The texts change at a hand-over, which comes every 1200
  // frames, so the runs are cut to end just on or one period before the frame where a window
  // fills. Frames add up across runs within a test, and a press on a channel meter starts the
  // measurement again.
  constexpr double kRate = 48000.0;
  constexpr int kGuiPeriod = 1200;
  constexpr int kMomentaryFrames = 19200;   // 400 ms
  constexpr int kShortTermFrames = 144000;  // 3 s
}

class EbuTest : public PluginTest
{
protected:
  void SetUp() override
  {
    PluginTest::SetUp();
    StartAt(kRate);
    SetParam(kType, kModeEbu);
  }

  // IL, ML, ML Max, SL, SL Max, TP Max, LRA.
  std::vector<std::string> Readouts() const
  {
    std::vector<std::string> texts;
    for (int idx : plug->mEbuTextCtrls) texts.push_back(Text(idx));
    return texts;
  }

  static std::string Joined(const std::vector<std::string>& texts)
  {
    std::string s;
    for (const auto& t : texts) s += t + " | ";
    return s;
  }
};

TEST_F(EbuTest, SilenceFillsTheWindowsButKeepsILAndLRAWaiting)
{
  using V = std::vector<std::string>;
  // Frames count from the end of the previous step, while the texts are those expected at the end
  // of this one.
  struct Step
  {
    long frames;   // to run from the previous step
    V texts;
  };
  // The steps end at frames 1200, 18000, 19200, 142800 and 144000. Each window is thus seen one
  // hand-over before it is full, still at "---", and then on the very frame that fills it, at
  // "-inf".
  const Step steps[] = {
    {kGuiPeriod, V{"---", "---", "---", "---", "---", "-inf", "---"}},
    {kMomentaryFrames - 2 * kGuiPeriod, V{"---", "---", "---", "---", "---", "-inf", "---"}},
    {kGuiPeriod, V{"---", "-inf", "-inf", "---", "---", "-inf", "---"}},  // the hand-over on frame 19200
    {kShortTermFrames - kMomentaryFrames - kGuiPeriod, V{"---", "-inf", "-inf", "---", "---", "-inf", "---"}},
    {kGuiPeriod, V{"---", "-inf", "-inf", "-inf", "-inf", "-inf", "---"}},  // frame 144000
  };
  long total = 0;
  for (const Step& s : steps)
  {
    Run(s.frames, Silence());
    total += s.frames;
    EXPECT_EQ(Readouts(), s.texts) << "after " << total << " frames: " << Joined(Readouts());
  }
  for (int idx = kOutEbuIL; idx <= kOutEbuTPMax; ++idx)
  {
    // Silence has no finite level, so the outputs rest at the bottom of their range, -60 dB, which
    // the host sees as 0.0.
    EXPECT_EQ(ParamValue(idx), -60.0) << "output " << idx;
    EXPECT_EQ(LastReport(idx), 0.0) << "output " << idx;
  }
  EXPECT_EQ(ParamValue(kOutEbuLRA), 0.0);
  EXPECT_EQ(LastReport(kOutEbuLRA), 0.0);
  for (int idx = kOutRmsIL; idx <= kOutRmsCrest; ++idx)
    EXPECT_TRUE(std::isnan(LastReport(idx))) << "RMS output " << idx << " is not updated in mode EBU R128";
}

TEST_F(EbuTest, ToneGivesEveryReadoutAValueAndARestartTakesThemBack)
{
  // The mean square of this sine is 0.5 * 0.5 / 2 = 0.125, or -9.03 dB, while its peak of 0.5 is
  // -6.02 dB; hence the two different readouts below.
  const Signal tone = Sine(997.0, 0.5, kRate);  // -9.0 LUFS on one channel
  Run(kMomentaryFrames, tone);
  std::vector<std::string> texts = Readouts();
  EXPECT_EQ(texts[0], "-9.0") << "IL once the first block is kept: " << Joined(texts);
  EXPECT_EQ(texts[1], "-9.0") << Joined(texts);
  EXPECT_EQ(texts[3], "---") << Joined(texts);
  EXPECT_EQ(texts[6], "---") << Joined(texts);

  // Brings the total to 163200 frames, so the 3 s window is full and holds nothing but tone.
  Run(kShortTermFrames, tone);
  texts = Readouts();
  const std::vector<std::string> expected = {"-9.0", "-9.0", "-9.0", "-9.0", "-9.0", "-6.0", "0.0"};
  EXPECT_EQ(texts, expected) << Joined(texts);
  EXPECT_NEAR(ParamValue(kOutEbuML), -9.0, 1e-12);
  // The range runs from -60 to 12 dB: (-9 + 60) / 72 = 51 / 72. The tight tolerance holds because
  // ML is published rounded to a tenth.
  EXPECT_NEAR(LastReport(kOutEbuML), 51.0 / 72.0, 1e-12);
  // The true-peak maximum is published unrounded.
  EXPECT_EQ(ParamValue(kOutEbuTPMax), plug->Ebu().GetTPMax());
  EXPECT_NE(ParamValue(kOutEbuTPMax), level::RoundTenth(ParamValue(kOutEbuTPMax)));

  // A press on a channel meter starts afresh: the loudness texts wait again.
  Gui()->mMouseButtonDown = true;
  plug->OnParamChange(kMeterClickBase);
  Gui()->mMouseButtonDown = false;
  // One period of silence is needed for a hand-over to refresh the texts; until then the old ones
  // would still stand.
  Run(kGuiPeriod, Silence());
  texts = Readouts();
  EXPECT_EQ(texts, (std::vector<std::string>{"---", "---", "---", "---", "---", "-inf", "---"})) << Joined(texts);
}

TEST_F(EbuTest, StereoConfigurationLeavesTheOtherChannelMetersAtRest)
{
  // Ignores the channel number, so channels 2 to 5 carry the same signal as the measured pair and
  // their resting meters must come from the configuration, not from silence.
  const Signal everywhere = [](long n, int) { return 0.5 * std::sin(0.1 * static_cast<double>(n)); };
  Run(4 * kGuiPeriod, everywhere);
  // 0.5 on the meter's scale of -60 to 12 dB is -24 dB, well below this signal's peak of about -6
  // dB.
  for (int k = 0; k < 2; ++k) EXPECT_GT(Value(plug->mLedCtrls[k]), 0.5) << "measured channel " << k;
  for (int k = 2; k < 6; ++k)
  {
    EXPECT_EQ(Value(plug->mLedCtrls[k]), 0.0) << "channel " << k << " in 2.0 Stereo";
    EXPECT_EQ(Text(plug->mPeakTextCtrls[k]), "-inf") << "channel " << k << " in 2.0 Stereo";
  }
  SetParam(kEbuChannelConfig, kEbu51Surround);
  Run(4 * kGuiPeriod, everywhere);
  for (int k = 0; k < 6; ++k) EXPECT_GT(Value(plug->mLedCtrls[k]), 0.5) << "channel " << k << " in 5.1 Surround";
}
