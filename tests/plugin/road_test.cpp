// The metering road: hand-over texts and values, output parameters, timing across blocks, Sync,
// missing channels and bad samples.
#include <cstdlib>

#include "PluginHarness.h"

namespace
{
  constexpr double kRate = 48000.0;
  constexpr int kGuiPeriod = 1200;     // frames of 25 ms at 48 kHz
  constexpr int kOutputPeriod = 2400;  // frames of 50 ms

  double LedValueOf(double amplitude)
  {
    double d = level::AmplitudeToDb(amplitude);
    d = d < -60.0 ? -60.0 : (d > 12.0 ? 12.0 : d);
    return (d + 60.0) / 72.0;
  }
}

class RoadTest : public PluginTest
{
protected:
  void SetUp() override
  {
    PluginTest::SetUp();
    StartAt(kRate);
  }
};

TEST_F(RoadTest, SilenceInBothRmsMeterModes)
{
  struct Case
  {
    int meterMode;
    const char* rmsText;   // IL, ML, ML Max
  };
  for (const Case& c : {Case{kRmsDbfs, "-inf"}, Case{kRmsPlus3Db, "-141.0"}})
  {
    SetUp();
    SetParam(kRmsMeterMode, c.meterMode);
    Run(2 * kOutputPeriod, Silence());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Text(plug->mRmsTextCtrls[i]), c.rmsText) << "meter mode " << c.meterMode << ", readout " << i;
    for (int i = 3; i < 6; ++i)
      EXPECT_EQ(Text(plug->mRmsTextCtrls[i]), "-inf") << "meter mode " << c.meterMode << ", readout " << i;
    for (int k = 0; k < 6; ++k)
    {
      EXPECT_EQ(Value(plug->mLedCtrls[k]), 0.0) << "meter mode " << c.meterMode << ", LED " << k;
      EXPECT_EQ(Text(plug->mPeakTextCtrls[k]), "-inf") << "meter mode " << c.meterMode << ", peak text " << k;
      EXPECT_EQ(Value(plug->mClipCtrls[k]), 0.0) << "meter mode " << c.meterMode << ", clip " << k;
    }
    for (int idx = kOutRmsIL; idx <= kOutRmsTPMax; ++idx)
    {
      EXPECT_EQ(ParamValue(idx), -60.0) << "meter mode " << c.meterMode << ", output " << idx;
      EXPECT_EQ(LastReport(idx), 0.0) << "meter mode " << c.meterMode << ", report of output " << idx;
    }
    EXPECT_EQ(ParamValue(kOutRmsCrest), 0.0) << "meter mode " << c.meterMode << ", crest output";
    EXPECT_EQ(LastReport(kOutRmsCrest), 0.0) << "meter mode " << c.meterMode << ", crest report";
  }
}

// The LED value of channel 0 right after a single sample that is the channel's fast value.
TEST_F(RoadTest, LedValueFollowsTheLevelFromMinus60To12Db)
{
  struct Case
  {
    double amplitude;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
    {1.0, 60.0 / 72.0, 0.0},   // 0 dB
    {4.0, 1.0, 0.0},           // +12.04 dB: at the top
    {10.0, 1.0, 0.0},          // +20 dB: clamped
    {0.001, 0.0, 1e-9},        // -60 dB
    {0.0009, 0.0, 0.0},        // below -60 dB
    {0.0, 0.0, 0.0},           // silence
  };
  for (const Case& c : cases)
  {
    SetUp();
    const long start = frame;
    // The hand-over comes with the 1200th frame; that frame alone carries the sample.
    Run(kGuiPeriod, [&](long n, int ch) { return ch == 0 && n == start + kGuiPeriod - 1 ? c.amplitude : 0.0; });
    EXPECT_NEAR(Value(plug->mLedCtrls[0]), c.expected, c.tolerance) << "amplitude " << c.amplitude;
    EXPECT_EQ(Value(plug->mLedCtrls[1]), 0.0) << "silent channel 1, amplitude " << c.amplitude << " on channel 0";
  }
}

TEST_F(RoadTest, ClipLightComesOnWhenThePeakRoundsAboveZero)
{
  struct Case
  {
    double db;
    const char* text;
    double clip;
  };
  for (const Case& c : {Case{0.04, " 0.0", 0.0}, Case{0.05, " 0.1", 1.0}, Case{-0.04, " 0.0", 0.0}})
  {
    SetUp();
    const double a = AmplitudeAtLeast(c.db);
    const long start = frame;
    Run(kGuiPeriod, [&](long n, int ch) { return ch == 0 && n == start ? a : 0.0; });
    EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), c.text) << c.db << " dB";
    EXPECT_EQ(Value(plug->mClipCtrls[0]), c.clip) << c.db << " dB";
    // The held peak only rises: the light keeps its state through later silence.
    Run(4 * kGuiPeriod, Silence());
    EXPECT_EQ(Value(plug->mClipCtrls[0]), c.clip) << c.db << " dB, after silence";
  }
}

TEST_F(RoadTest, FirstHandOverOnFrame1200AndFirstOutputOnFrame2400)
{
  // A rising ramp: the fast value at a hand-over is the sample of that frame, so the LED value
  // tells which frame the hand-over followed.
  const Signal ramp = [](long n, int ch) { return ch == 0 ? 1e-5 * static_cast<double>(n + 1) : 0.0; };
  ASSERT_EQ(frame, 0);
  plug->ClearReports();

  Run(1024, ramp);
  EXPECT_EQ(Value(plug->mLedCtrls[0]), 0.0) << "no hand-over in the first two blocks";
  Run(512, ramp);
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(1e-5 * 1200), 1e-12) << "hand-over after frame 1200";
  EXPECT_TRUE(std::isnan(LastReport(kOutRmsIL))) << "no output update before frame 2400";

  Run(1024, ramp);  // blocks 3 and 4: frames 1537 to 2560
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(1e-5 * 2400), 1e-12) << "second hand-over after frame 2400";

  for (int idx = kOutRmsIL; idx <= kOutRmsCrest; ++idx)
  {
    int reports = 0;
    for (const auto& r : plug->GetReports())
    {
      if (r.mKind != IPlugHeadless::kReportPerform || r.mIdx != idx) continue;
      ++reports;
      EXPECT_EQ(r.mBlock, 4) << "output " << idx << ": frame 2400 lies in the fifth block";
      EXPECT_EQ(r.mFrameOffset, 2399 - 4 * 512) << "output " << idx << ": frame 352 of the fifth block";
    }
    EXPECT_EQ(reports, 1) << "output " << idx;
  }
  for (int idx = kOutEbuIL; idx <= kOutEbuLRA; ++idx)
    EXPECT_TRUE(std::isnan(LastReport(idx))) << "EBU output " << idx << " is not updated in mode RMS";
}

TEST_F(RoadTest, ZeroFrameBlockChangesNothing)
{
  const Signal ramp = [](long n, int ch) { return ch == 0 ? 1e-5 * static_cast<double>(n + 1) : 0.0; };
  Run(kGuiPeriod - 1, ramp, kGuiPeriod);
  for (int k = 0; k < kChannels; ++k) outputs[k].assign(kMaxBlock, 7.0);
  RunBlock(0, ramp);
  EXPECT_EQ(Value(plug->mLedCtrls[0]), 0.0) << "a zero-frame block is no frame";
  EXPECT_EQ(outputs[0][0], 7.0) << "a zero-frame block copies nothing";
  RunBlock(1, ramp);
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(1e-5 * 1200), 1e-12) << "hand-over still on frame 1200";

  plug->ProcessDoubleReplacing(nullptr, nullptr, 0);
  plug->ProcessDoubleReplacing(nullptr, nullptr, -5);
  RunBlock(kGuiPeriod - 1, ramp);
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(1e-5 * 1200), 1e-12) << "no hand-over before frame 2400";
  RunBlock(1, ramp);
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(1e-5 * 2400), 1e-12) << "next hand-over on frame 2400";
}

// Sets RMS Window to 10 ms so IL is valid after 480 frames, then runs one second.
class CrestTest : public RoadTest
{
protected:
  void Measure(int meterMode, const Signal& signal)
  {
    SetUp();
    SetParam(kRmsWindow, 10.0);
    SetParam(kRmsMeterMode, meterMode);
    plug->ClearReports();
    Run(48000, signal, 4800);  // the last frame carries a hand-over and an output update
  }
};

TEST_F(CrestTest, CrestIsPeakMaxMinusIL)
{
  // Channel 0 holds c except for one frame of p; c is chosen so that the mean power over the 48000
  // frames is exactly that of ilDb.
  auto withMeanPower = [](double ilDb, double p) {
    const double meanPower = std::pow(10.0, ilDb / 10.0);
    const double c = std::sqrt((48000.0 * meanPower - p * p) / 47999.0);
    return Signal([=](long n, int ch) { return ch != 0 ? 0.0 : (n % 48000 == 100 ? p : c); });
  };
  const Signal square = [](long n, int ch) { return ch == 0 ? (n % 2 ? 1.0 : -1.0) : 0.0; };
  struct Case
  {
    const char* name;
    int meterMode;
    Signal signal;
    const char* text;
    double output;
  };
  const Case cases[] = {
    {"peak -3, IL -20", kRmsDbfs, withMeanPower(-20.0, std::pow(10.0, -3.0 / 20.0)), "17.0", 17.0},
    {"peak 0, IL -35", kRmsDbfs, withMeanPower(-35.0, 1.0), "35.0", 30.0},
    {"full-scale square, +3 dB", kRmsPlus3Db, square, "-3.0", 0.0},
    {"silence", kRmsDbfs, Silence(), "-inf", 0.0},
  };
  for (const Case& c : cases)
  {
    Measure(c.meterMode, c.signal);
    EXPECT_EQ(Text(plug->mRmsTextCtrls[5]), c.text) << c.name << " (IL " << Text(plug->mRmsTextCtrls[0])
                                                    << ", Peak Max " << Text(plug->mRmsTextCtrls[3]) << ")";
    EXPECT_DOUBLE_EQ(ParamValue(kOutRmsCrest), c.output) << c.name;
    EXPECT_DOUBLE_EQ(LastReport(kOutRmsCrest), c.output / 30.0) << c.name;
  }
}

TEST_F(CrestTest, ReadoutAbove12DbIsShownInFullButPublishedAt12)
{
  Measure(kRmsDbfs, Constant(5.0));  // 13.98 dB
  EXPECT_EQ(Text(plug->mRmsTextCtrls[3]), "14.0") << "Peak Max text";
  EXPECT_EQ(Text(plug->mRmsTextCtrls[0]), "14.0") << "IL text";
  EXPECT_EQ(ParamValue(kOutRmsPeakMax), 12.0);
  EXPECT_EQ(LastReport(kOutRmsPeakMax), 1.0);
  EXPECT_EQ(Value(plug->mOutCtrls[3]), 1.0) << "hidden box of Peak Max";
  EXPECT_EQ(Value(plug->mLedCtrls[0]), 1.0);
}

TEST_F(RoadTest, SyncOnWithTransportStopped)
{
  SetParam(kSync, 1);
  plug->HostSetTransport(false);

  // Mode RMS: the channel meters move, the six readouts stay.
  Run(kOutputPeriod, Constant(0.5));
  EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0");
  EXPECT_EQ(Value(plug->mClipCtrls[0]), 0.0);
  EXPECT_GT(Value(plug->mLedCtrls[0]), 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(plug->mRmsTextCtrls[i]), "-inf") << "RMS readout " << i;
  EXPECT_EQ(ParamValue(kOutRmsPeakMax), -60.0);

  // Mode EBU R128: meters, windows and true peak move; IL and LRA stay at "---".
  SetParam(kType, kModeEbu);
  const Signal tone = Sine(997.0, 0.5, kRate);
  Run(4 * 48000, tone);
  const int* ebu = plug->mEbuTextCtrls;
  EXPECT_EQ(Text(ebu[0]), "---") << "IL";
  EXPECT_EQ(Text(ebu[6]), "---") << "LRA";
  for (int i = 1; i <= 5; ++i) EXPECT_NE(Text(ebu[i]).find('.'), std::string::npos) << "EBU readout " << i << ": " << Text(ebu[i]);
  EXPECT_EQ(Text(ebu[1]), "-9.0") << "ML of a -6 dBFS sine on one channel";
  EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0");

  // Once the transport runs, blocks reach the integrated loudness.
  plug->HostSetTransport(true);
  Run(48000, tone);
  EXPECT_EQ(Text(ebu[0]), "-9.0") << "IL once the transport runs";
}

TEST_F(RoadTest, MissingChannelsReadAsSilence)
{
  SetParam(kRmsChannelConfig, kRms6Channel);
  double* in[kChannels] = {};
  double* out[kChannels] = {};
  std::vector<double> loud(kGuiPeriod, 0.5), copy(kGuiPeriod, 7.0);
  in[0] = loud.data();
  out[0] = copy.data();
  in[1] = loud.data();  // channel 1 has an input but no output
  plug->HostProcess(in, out, kGuiPeriod);
  EXPECT_EQ(copy[kGuiPeriod - 1], 0.5) << "channel 0 passes through";
  EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0");
  EXPECT_EQ(Text(plug->mPeakTextCtrls[1]), " -6.0");
  for (int k = 2; k < kChannels; ++k)
  {
    EXPECT_EQ(Value(plug->mLedCtrls[k]), 0.0) << "null channel " << k;
    EXPECT_EQ(Text(plug->mPeakTextCtrls[k]), "-inf") << "null channel " << k;
  }

  // The framework never hands over null arrays; the road still reads them as silence.
  plug->ProcessDoubleReplacing(nullptr, nullptr, kGuiPeriod);
  EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << "no buffers at all: silence, the held peak stays";
  // The fast value was 0.5 / fall factor at the first hand-over (equal inputs fall every other
  // frame) and then falls on every silent frame: 20 dB per 24000 frames.
  EXPECT_NEAR(Value(plug->mLedCtrls[0]), LedValueOf(0.5 / std::pow(10.0, (kGuiPeriod + 1) / 24000.0)), 1e-9)
    << "the fast value falls through a block without buffers";
}

TEST_F(RoadTest, AudioPassesUnchangedAlsoInPlace)
{
  const Signal noise = [](long n, int ch) { return std::sin(0.37 * static_cast<double>(n) * (ch + 1)); };
  Run(700, noise, 700);
  for (int k = 0; k < kChannels; ++k)
    for (int u = 0; u < 700; ++u) ASSERT_EQ(outputs[k][u], inputs[k][u]) << "channel " << k << " frame " << u;

  double* same[kChannels];
  for (int k = 0; k < kChannels; ++k) same[k] = inputs[k].data();
  const std::vector<double> before = inputs[3];
  plug->HostProcess(same, same, 700);
  EXPECT_EQ(inputs[3], before) << "in-place buffers stay unchanged";
}

// A sample that is not finite, or so large that its square overflows (1e200, -1e155), is measured
// as silence: the readouts carry on, the audio is untouched.
TEST_F(RoadTest, NonFiniteSampleDoesNotKillTheReadouts)
{
  const double bad[] = {kNaN, kInf, -kInf, 1e200, -1e155};
  for (int mode : {kModeRms, kModeEbu})
    for (double b : bad)
    {
      SetUp();
      SetParam(kType, mode);
      const Signal tone = Sine(997.0, 0.5, kRate);
      const long badFrame = frame + 1000;
      const Signal spoiled = [&](long n, int ch) { return ch == 0 && n == badFrame ? b : tone(n, ch); };
      Run(2 * 48000, spoiled);
      // A -6 dBFS sine on one channel: -9.0 dB RMS over a stereo pair, -9.0 LUFS.
      const int ilCtrl = mode == kModeRms ? plug->mRmsTextCtrls[0] : plug->mEbuTextCtrls[0];
      const std::string il = Text(ilCtrl);
      char* end = nullptr;
      const double v = std::strtod(il.c_str(), &end);
      EXPECT_TRUE(end && *end == '\0' && std::isfinite(v)) << "mode " << mode << ", sample " << b << ": IL text " << il;
      EXPECT_NEAR(v, -9.0, 0.15) << "mode " << mode << ", sample " << b;
      EXPECT_GT(LastReport(mode == kModeRms ? kOutRmsML : kOutEbuML), 0.5) << "mode " << mode << ", sample " << b;

      // The bad sample itself reaches the output as it came.
      plug->HostSetTransport(false);
      std::vector<double> in(8, 0.25), out(8, 0.0);
      in[3] = b;
      double* pin[kChannels] = {in.data()};
      double* pout[kChannels] = {out.data()};
      plug->HostProcess(pin, pout, 8);
      EXPECT_TRUE(out[3] == b || (std::isnan(b) && std::isnan(out[3]))) << "mode " << mode << ", sample " << b;
    }
}
