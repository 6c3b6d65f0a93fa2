// The 19 host parameters and the three factory presets.
#include "Tolvane.h"

namespace
{
  struct EnumParamSpec
  {
    int mIdx;
    const char* mName;
    int mNumValues;
    const char* mTexts[5];
  };

  // The settings chosen from a list; their display texts in value order.
  constexpr EnumParamSpec kEnumParams[] = {
    {kType, "Type", kNumMeterModes, {"RMS", "EBU R128"}},
    {kSync, "Sync", 2, {"off", "on"}},
    {kRmsChannelConfig, "RMS Channel Config", kNumRmsChannelConfigs,
     {"Stereo", "Left", "Right", "4 Channel", "6 Channel"}},
    {kRmsMeterMode, "RMS Meter Mode", kNumRmsMeterModes, {"RMS (dBFS)", "RMS +3dB (dBFS)"}},
    {kEbuChannelConfig, "EBU Channel Config", kNumEbuChannelConfigs,
     {"2.0 Stereo", "4.0 Surround", "4.1 Surround", "5.1 Surround"}},
  };

  struct OutputParamSpec
  {
    int mIdx;
    const char* mName;
    double mMin;   // also the default
    double mMax;
    const char* mLabel;
  };

  // The readouts published to the host; step 0.1 gives them one decimal.
  constexpr OutputParamSpec kOutputParams[] = {
    {kOutRmsIL, "OUT:RMS IL", -60.0, 12.0, "dBFS"},
    {kOutRmsML, "OUT:RMS ML", -60.0, 12.0, "dBFS"},
    {kOutRmsMLMax, "OUT:RMS ML Max", -60.0, 12.0, "dBFS"},
    {kOutRmsPeakMax, "OUT:RMS Peak Max", -60.0, 12.0, "dBFS"},
    {kOutRmsTPMax, "OUT:RMS TP Max", -60.0, 12.0, "dBFS"},
    {kOutRmsCrest, "OUT:RMS Crest", 0.0, 30.0, "dB"},
    {kOutEbuIL, "OUT:EBU IL", -60.0, 12.0, "LUFS"},
    {kOutEbuML, "OUT:EBU ML", -60.0, 12.0, "LUFS"},
    {kOutEbuMLMax, "OUT:EBU ML Max", -60.0, 12.0, "LUFS"},
    {kOutEbuSL, "OUT:EBU SL", -60.0, 12.0, "LUFS"},
    {kOutEbuSLMax, "OUT:EBU SL Max", -60.0, 12.0, "LUFS"},
    {kOutEbuTPMax, "OUT:EBU TP Max", -60.0, 12.0, "dBFS"},
    {kOutEbuLRA, "OUT:EBU LRA", 0.0, 60.0, "LU"},
  };

  constexpr double kOutputStep = 0.1;
  // Spreads the short windows over more of the travel: 300 ms sits at n = 0.3933.
  constexpr double kRmsWindowShape = 2.5;
}

void Tolvane::DefineParam(int paramIdx)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;

  if (paramIdx == kRmsWindow)
  {
    param->InitDouble("RMS Window", mRmsWindowMs, 10.0, 3000.0, 1.0, "ms", 1.0);
    param->SetShape(kRmsWindowShape);
    return;
  }

  for (const EnumParamSpec& spec : kEnumParams)
  {
    if (spec.mIdx != paramIdx) continue;
    // The defaults are the settings mirror's initial values.
    int defaultValue = 0;
    switch (paramIdx)
    {
      case kType: defaultValue = mMode; break;
      case kSync: defaultValue = mSync; break;
      case kRmsChannelConfig: defaultValue = mRmsChannelConfig; break;
      case kRmsMeterMode: defaultValue = mRmsMeterMode; break;
      case kEbuChannelConfig: defaultValue = mEbuChannelConfig; break;
      default: break;
    }
    param->InitEnum(spec.mName, defaultValue, spec.mNumValues);
    for (int i = 0; i < spec.mNumValues; ++i) param->SetDisplayText(i, spec.mTexts[i]);
    return;
  }

  for (const OutputParamSpec& spec : kOutputParams)
  {
    if (spec.mIdx != paramIdx) continue;
    param->InitDouble(spec.mName, spec.mMin, spec.mMin, spec.mMax, kOutputStep, spec.mLabel, 1.0);
    param->SetIsOutput(true);
    return;
  }
}

void Tolvane::MakePresets()
{
  // Made while every parameter still has its default: "RMS 300 ML" stores the same values as
  // "Default", "EBU R128" differs only in "Type". Enumerations are named with ints, the rest
  // with doubles.
  MakePresetFromNamedParams("RMS 300 ML", 2, static_cast<int>(kType), 0, static_cast<int>(kRmsWindow), 300.0);
  MakePresetFromNamedParams("EBU R128", 1, static_cast<int>(kType), 1);
}
