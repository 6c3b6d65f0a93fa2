// Reset, setting changes, meter click codes, saved state and presets.
#include <cstdlib>
#include <cstring>

#include "PluginHarness.h"

namespace
{
  // Indexed by parameter number. Index 4 is the RMS window, 300 ms, and index 11 the EBU channel
  // configuration; kOutRmsIL to kOutRmsCrest and kOutEbuIL to kOutEbuLRA are outputs, saved along
  // with the settings.
  constexpr double kDefaults[kNumParams] = {0, 0, 0, 0, 300, -60, -60, -60, -60, -60, 0,
                                            0, -60, -60, -60, -60, -60, -60, 0};

  // Builds a saved state by hand: the raw doubles in parameter order with no header, the layout
  // NewInstanceSavesTheDefaults expects from the plugin.
  ByteChunk StateOf(const double (&values)[kNumParams])
  {
    ByteChunk chunk;
    for (double v : values) chunk.Put(&v);
    return chunk;
  }

  std::vector<double> ValuesIn(const ByteChunk& chunk)
  {
    std::vector<double> values;
    double v = 0.0;
    // Get returns the position after the value it read, which becomes the next start; a negative
    // result ends the loop before anything is pushed.
    for (int pos = 0; (pos = chunk.Get(&v, pos)) >= 0;) values.push_back(v);
    return values;
  }
}

class SettingsTest : public PluginTest
{
protected:
  // True once a measurement has run since the last restart of both engines.
  bool RmsMeasured() const { return plug->Rms().mFollowers[0].mHold > 0.0 || plug->Rms().mCount > 0; }
  // Looks at the peak hold alone, so a test has to feed a non-zero signal before it can expect
  // true.
  bool EbuMeasured() const { return plug->Ebu().mFollowers[0].mHold > 0.0; }
};

TEST_F(SettingsTest, ResetReinitialisesOnNewRateOrWithSync)
{
  struct Case
  {
    int sync;
    double rate;
    bool cleared;
  };
  // 44100 Hz is the rate the plugin already runs at, so the first row changes nothing and is the
  // one case where the measurement must survive.
  const Case cases[] = {{0, 44100.0, false}, {0, 48000.0, true}, {1, 44100.0, true}, {1, 48000.0, true}};
  for (const Case& c : cases)
  {
    SetUp();
    SetParam(kSync, c.sync);
    plug->HostSetTransport(true);
    Run(2205, Constant(0.5));  // at the constructor's 44100 Hz: hand-overs on frames 1102 and 2204
    // 20 * log10(0.5) = -6.02, shown with one decimal and a leading blank.
    ASSERT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0");
    const auto countBefore = plug->Rms().mCount;

    plug->HostSetSampleRate(c.rate);
    plug->HostReset();
    // Drops what was reported up to and including the reset, so the LastReport check further down
    // can find nothing but an update made after it.
    plug->ClearReports();
    // A hand-over comes every 25 ms and an output update every 50 ms, cut to whole frames: 44100 /
    // 40 = 1102.5 gives 1102, 48000 / 40 gives 1200.
    const int guiPeriod = c.rate == 48000.0 ? 1200 : 1102;
    const int outputPeriod = c.rate == 48000.0 ? 2400 : 2205;
    EXPECT_EQ(plug->mGUIPeriodSamples, guiPeriod) << "sync " << c.sync << ", rate " << c.rate;
    EXPECT_EQ(plug->mOutputPeriodSamples, outputPeriod) << "sync " << c.sync << ", rate " << c.rate;
    EXPECT_EQ(plug->Rms().mCount, c.cleared ? 0 : countBefore) << "sync " << c.sync << ", rate " << c.rate;
    EXPECT_EQ(plug->Rms().mWindowMs, 300.0) << "the setting's window, not Init's 10 ms";
    // The window in frames follows the new rate: 0.3 s is 13230 frames at 44100 Hz and 14400 at
    // 48000 Hz.
    EXPECT_EQ(plug->Rms().mLength, static_cast<int>(0.3 * c.rate)) << "sync " << c.sync << ", rate " << c.rate;

    if (c.cleared)
    {
      // Both counters start again at 0: the first hand-over and output update come a full period
      // after the reset.
      Run(guiPeriod - 1, Constant(0.25), guiPeriod);
      // One frame short of the period the text is still the one written before the reset; a
      // counter that had kept its old position would have handed over by now.
      EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << "sync " << c.sync << ", rate " << c.rate;
      Run(1, Constant(0.25));
      // The frame that completes the period shows 20 * log10(0.25) = -12.04. Had the old peak of
      // 0.5 been kept, the text would still read -6.0.
      EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -12.0") << "sync " << c.sync << ", rate " << c.rate;
      Run(outputPeriod - guiPeriod, Constant(0.25), outputPeriod);
      IPlugHeadless::HostReport report{};
      EXPECT_FALSE(std::isnan(LastReport(kOutRmsPeakMax, &report))) << "sync " << c.sync << ", rate " << c.rate;
      // The offset counts from the start of the block just run, and the update falls on its last
      // frame: 2400 - 1200 - 1 = 1199 at 48000 Hz, 2205 - 1102 - 1 = 1102 at 44100 Hz.
      EXPECT_EQ(report.mFrameOffset, outputPeriod - guiPeriod - 1) << "sync " << c.sync << ", rate " << c.rate;
    }
    else
    {
      // A full period guarantees a hand-over whatever the counter's position. The new level of -12
      // dB lies below the held peak, so the text changes if the hold was lost.
      Run(guiPeriod, Constant(0.25));
      EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << "the held peak survives the reset";
    }
  }
}

TEST_F(SettingsTest, ResetKeepsTheMeterModeOffset)
{
  SetParam(kRmsMeterMode, kRmsPlus3Db);
  // The new rate makes the reset reinitialise the engine, and the 3 dB chosen before it must still
  // be in force afterwards.
  StartAt(96000.0);
  EXPECT_EQ(plug->Rms().mRmsOffsetDb, 3.0);
  EXPECT_EQ(plug->Rms().mSampleRate, 96000.0);
  EXPECT_EQ(plug->mSampleRate, 96000.0);
}

TEST_F(SettingsTest, ResetIgnoresUnusableRates)
{
  // 2000 and 3000 Hz lie below twice the K-weighting shelf's design frequency (about 3364 Hz),
  // where the shelf diverges.
  for (double rate : {0.0, -48000.0, kNaN, kInf, 1e12, 2000.0, 3000.0, 7999.0})
  {
    SetUp();
    plug->HostSetSampleRate(rate);
    plug->HostReset();
    EXPECT_EQ(plug->mSampleRate, 44100.0) << "rate " << rate;
    EXPECT_EQ(plug->mGUIPeriodSamples, 1102) << "rate " << rate;
    // A refused rate must leave a working meter, not just the old numbers: 2205 frames cover two
    // hand-overs at the 44100 Hz still in use.
    Run(2205, Constant(0.5));
    EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << "rate " << rate;
  }

  SetUp();
  StartAt(8000.0);
  EXPECT_EQ(plug->mSampleRate, 8000.0) << "8000 Hz, the lowest rate hosts use, is taken";
  SetParam(kType, kModeEbu);
  // Four seconds, because the short-term window needs three before SL and SL Max have a value.
  Run(4 * 8000, Sine(1000.0, 0.5, 8000.0));
  // ML, ML Max, SL, SL Max of a steady 1 kHz sine at -6 dBFS on one channel: about -9 LUFS.
  for (int slot = 1; slot <= 4; ++slot)
  {
    // A readout still at "---" parses as 0 and "-inf" as minus infinity, so both fail the
    // comparison. The expected figure comes from the mean square 0.5 * 0.5 / 2 = 0.125, which is
    // -9.03 dB.
    const double lufs = std::atof(Text(plug->mEbuTextCtrls[slot]).c_str());
    EXPECT_NEAR(lufs, -9.0, 0.5) << "EBU readout " << slot << " at 8000 Hz: " << Text(plug->mEbuTextCtrls[slot]);
  }
}

TEST_F(SettingsTest, WhichCodesRestartTheMeasurement)
{
  struct Case
  {
    int code;
    bool mouseDown;
    bool restarts;
  };
  std::vector<Case> cases;
  for (int code = kOutRmsIL; code <= kOutRmsCrest; ++code) cases.push_back({code, true, false});
  for (int code = kOutEbuIL; code <= kOutEbuLRA; ++code) cases.push_back({code, true, false});
  // Codes that are neither parameters, which end at 18, nor meter clicks must be ignored, negative
  // and large ones included.
  for (int code : {19, 20, 27, -1, 1000}) cases.push_back({code, true, false});
  for (int k = 0; k < 6; ++k)
  {
    // A click code counts as a click while the mouse button is down; the same code without the
    // button must leave the measurement running.
    cases.push_back({kMeterClickBase + k, false, false});
    cases.push_back({kMeterClickBase + k, true, true});
  }
  for (const Case& c : cases)
  {
    SetUp();
    Run(1000, Constant(0.5));
    const double windowMs = plug->Rms().mWindowMs;
    Gui()->mMouseButtonDown = c.mouseDown;
    // Called directly, since these codes need not belong to a parameter that could be set.
    plug->OnParamChange(c.code);
    EXPECT_EQ(!RmsMeasured(), c.restarts) << "code " << c.code << ", mouse button down " << c.mouseDown;
    // A restart clears the measurement but leaves the settings alone: window and mode stay as they
    // were.
    EXPECT_EQ(plug->Rms().mWindowMs, windowMs) << "code " << c.code;
    EXPECT_EQ(plug->mMode, kModeRms) << "code " << c.code;
  }
}

TEST_F(SettingsTest, EverySettingRestartsBothEngines)
{
  struct Case
  {
    int idx;
    double value;
    double expectedWindowMs;
  };
  // Sync is already 0 in a new instance, so the second row, like the 300 ms one, shows that
  // setting an unchanged value restarts too.
  const Case cases[] = {
    {kSync, 1, 300.0},
    {kSync, 0, 300.0},
    {kRmsChannelConfig, kRmsLeft, 300.0},
    {kRmsMeterMode, kRmsPlus3Db, 300.0},
    {kRmsWindow, 300.0, 300.0},   // the same value: restart, window untouched
    {kRmsWindow, 10.0, 10.0},
    {kRmsWindow, 3000.0, 3000.0},
    {kEbuChannelConfig, kEbu51Surround, 300.0},
    {kType, kModeRms, 300.0},
  };
  for (const Case& c : cases)
  {
    SetUp();
    SetParam(kType, kModeEbu);
    Run(1000, Constant(0.5));
    ASSERT_TRUE(EbuMeasured());
    // Writing the member bypasses the parameter change, which would clear the EBU measurement just
    // taken. Both engines then hold data when the setting under test arrives.
    plug->mMode = kModeRms;  // feed the RMS engine as well without a restart
    Run(1000, Constant(0.5));
    plug->mMode = kModeEbu;
    ASSERT_TRUE(RmsMeasured() && EbuMeasured());

    SetParam(c.idx, c.value);
    EXPECT_FALSE(RmsMeasured()) << "RMS engine after setting " << c.idx << " to " << c.value;
    EXPECT_FALSE(EbuMeasured()) << "EBU engine after setting " << c.idx << " to " << c.value;
    EXPECT_EQ(plug->Rms().mWindowMs, c.expectedWindowMs) << "setting " << c.idx << " to " << c.value;
  }
}

TEST_F(SettingsTest, SettingsMirrorTheParameters)
{
  SetParam(kSync, 1);
  SetParam(kRmsChannelConfig, kRms4Channel);
  SetParam(kRmsMeterMode, kRmsPlus3Db);
  SetParam(kRmsWindow, 1234.0);
  SetParam(kEbuChannelConfig, kEbu41Surround);
  SetParam(kType, kModeEbu);
  EXPECT_EQ(plug->mSync, 1);
  EXPECT_EQ(plug->mRmsChannelConfig, kRms4Channel);
  EXPECT_EQ(plug->mRmsMeterMode, kRmsPlus3Db);
  // The tolerance allows for rounding on the way to the member. The engine check below is exact,
  // because the engine must hold the very same double.
  EXPECT_NEAR(plug->mRmsWindowMs, 1234.0, 1e-9);
  EXPECT_EQ(plug->mEbuChannelConfig, kEbu41Surround);
  EXPECT_EQ(plug->mMode, kModeEbu);
  EXPECT_EQ(plug->Rms().mRmsOffsetDb, 3.0);
  EXPECT_EQ(plug->Rms().mWindowMs, plug->mRmsWindowMs);
}

TEST_F(SettingsTest, NewInstanceSavesTheDefaults)
{
  ByteChunk state;
  ASSERT_TRUE(plug->HostGetState(&state));
  // 19 parameters of 8 bytes each, with nothing before or after them.
  EXPECT_EQ(state.Size(), 152);
  const std::vector<double> values = ValuesIn(state);
  ASSERT_EQ(values.size(), 19u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(values[i], kDefaults[i]) << "parameter " << i;
}

TEST_F(SettingsTest, RestoreClampsTheRmsWindow)
{
  for (double stored : {5000.0, 2.0, -1e300})
  {
    SetUp();
    double values[kNumParams];
    std::memcpy(values, kDefaults, sizeof(values));
    values[kRmsWindow] = stored;
    ByteChunk state = StateOf(values);
    EXPECT_TRUE(plug->HostSetState(&state)) << "window " << stored;
    // 5000 is cut to the upper limit of 3000 ms; 2 and -1e300 both rise to the lower limit of 10
    // ms.
    const double expected = stored > 3000.0 ? 3000.0 : 10.0;
    // The clamped value has to reach three places: the parameter, the plugin's own copy and the
    // running engine.
    EXPECT_EQ(ParamValue(kRmsWindow), expected) << "window " << stored;
    EXPECT_EQ(plug->mRmsWindowMs, expected) << "window " << stored;
    EXPECT_EQ(plug->Rms().mWindowMs, expected) << "window " << stored;
  }
}

TEST_F(SettingsTest, RestoredTypeSwitchesThePanelAndOutputsKeepTheirValues)
{
  double values[kNumParams];
  std::memcpy(values, kDefaults, sizeof(values));
  values[kType] = 1.0;
  values[kOutEbuIL] = -23.0;
  values[kOutEbuLRA] = 70.0;  // clamped to 60
  ByteChunk state = StateOf(values);
  ASSERT_TRUE(plug->HostSetState(&state));
  EXPECT_EQ(plug->mMode, kModeEbu);
  EXPECT_EQ(Value(plug->mBackgroundCtrl), 1.0);
  for (int idx : plug->mEbuTextCtrls) EXPECT_FALSE(Control(idx)->IsHidden()) << "EBU readout " << idx;
  for (int idx : plug->mRmsTextCtrls) EXPECT_TRUE(Control(idx)->IsHidden()) << "RMS readout " << idx;
  // Controls 17 to 19 go with the RMS panel and control 20 with the EBU panel, so the restored
  // type must swap them too.
  EXPECT_TRUE(Control(17)->IsHidden() && Control(18)->IsHidden() && Control(19)->IsHidden());
  EXPECT_FALSE(Control(20)->IsHidden());
  EXPECT_EQ(ParamValue(kOutEbuIL), -23.0);
  EXPECT_EQ(ParamValue(kOutEbuLRA), 60.0);
  // The box shows the value normalised over -60 to 12: (-23 + 60) / 72 = 37 / 72.
  EXPECT_NEAR(Value(plug->mOutCtrls[6]), 37.0 / 72.0, 1e-12) << "the box of OUT:EBU IL shows the restored value";
}

// A value that is not finite, in a state or a preset, restores as the parameter's default.
TEST_F(SettingsTest, NonFiniteStateValuesRestoreTheDefaults)
{
  // Every entry differs from its default, so a value that fell back can be told from one that was
  // restored.
  const double changed[kNumParams] = {1, 1, 3, 1, 1000, -10, -10, -10, -10, -10, 5,
                                      2, -10, -10, -10, -10, -10, -10, 5};
  for (double bad : {kNaN, kInf, -kInf})
    for (int idx = 0; idx < kNumParams; ++idx)
    {
      SetUp();
      double values[kNumParams];
      std::memcpy(values, changed, sizeof(values));
      // One bad value at a time: it must not keep the other 18 from being restored.
      values[idx] = bad;
      ByteChunk state = StateOf(values);
      ASSERT_TRUE(plug->HostSetState(&state));
      for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(ParamValue(i), i == idx ? kDefaults[i] : changed[i]) << "parameter " << i << ", " << bad << " at " << idx;
      EXPECT_EQ(plug->mMode, idx == kType ? 0 : 1) << bad << " at " << idx;
      EXPECT_EQ(plug->mSync, idx == kSync ? 0 : 1) << bad << " at " << idx;
      EXPECT_EQ(plug->mRmsChannelConfig, idx == kRmsChannelConfig ? 0 : 3) << bad << " at " << idx;
      EXPECT_EQ(plug->mRmsMeterMode, idx == kRmsMeterMode ? 0 : 1) << bad << " at " << idx;
      EXPECT_EQ(plug->mRmsWindowMs, idx == kRmsWindow ? 300.0 : 1000.0) << bad << " at " << idx;
      EXPECT_EQ(plug->Rms().mWindowMs, plug->mRmsWindowMs) << bad << " at " << idx;
      EXPECT_EQ(plug->mEbuChannelConfig, idx == kEbuChannelConfig ? 0 : 2) << bad << " at " << idx;
    }
}

TEST_F(SettingsTest, ThreePresets)
{
  ASSERT_EQ(plug->NPresets(), 3);
  EXPECT_STREQ(plug->GetPresetName(0), "Default");
  EXPECT_STREQ(plug->GetPresetName(1), "RMS 300 ML");
  EXPECT_STREQ(plug->GetPresetName(2), "EBU R128");

  struct Case
  {
    int preset;
    int mode;
  };
  // The order makes each restore switch the mode: a new instance starts in RMS, then goes to EBU,
  // RMS, EBU and back to RMS.
  for (const Case& c : {Case{2, kModeEbu}, Case{1, kModeRms}, Case{2, kModeEbu}, Case{0, kModeRms}})
  {
    // Moves the window off 300 ms, so the check below passes only if the preset writes it back.
    SetParam(kRmsWindow, 50.0);  // every preset stores the default 300 ms
    ASSERT_TRUE(plug->RestorePreset(c.preset)) << "preset " << c.preset;
    // The presets differ in the type alone, so "Default" and "RMS 300 ML" restore identical
    // values.
    for (int i = 0; i < kNumParams; ++i)
      EXPECT_EQ(ParamValue(i), i == kType ? c.mode : kDefaults[i]) << "preset " << c.preset << ", parameter " << i;
    EXPECT_EQ(plug->mMode, c.mode) << "preset " << c.preset;
    EXPECT_EQ(Value(plug->mBackgroundCtrl), c.mode) << "preset " << c.preset;
    EXPECT_EQ(Control(20)->IsHidden(), c.mode == kModeRms) << "preset " << c.preset;
  }
}
