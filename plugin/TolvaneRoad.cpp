// The metering road: what one audio block does. Everything here runs on the audio thread inside
// the plug-in lock the framework holds, and allocates nothing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Tolvane.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"

namespace
{
  // The LED meters span -60 to +12 dB, one frame per dB.
  constexpr double kLedMinDb = -60.0;
  constexpr double kLedMaxDb = 12.0;
  // Output parameters: levels -60..12 dB (LUFS), the crest 0..30 dB, the loudness range 0..60 LU.
  constexpr double kOutLevelMin = -60.0;
  constexpr double kOutLevelMax = 12.0;
  constexpr double kOutCrestMax = 30.0;
  constexpr double kOutRangeMax = 60.0;
  // Below this integrated RMS the crest factor has no meaning and reads "-inf" (publishes 0).
  constexpr double kCrestMinIL = -140.0;

  // A value not above lo becomes lo, one not below hi becomes hi; so a NaN becomes lo.
  double Clamp(double v, double lo, double hi)
  {
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return v;
  }

  // Largest sample magnitude that is measured: 1e100 is +2000 dBFS, far beyond any real signal. From
  // about 1.3e154 on a square overflows to infinity; below this bound even the sum of a 3 s window of
  // six squared channels at 768 kHz stays finite.
  constexpr double kMaxMeasurableMagnitude = 1e100;

  // A sample that is not finite, or larger than any sum of squares can hold, is measured as silence,
  // so that it cannot poison the engines' running sums until the next reset (the audio itself still
  // passes unchanged). A NaN fails the comparison and is measured as silence too.
  double Measurable(double x)
  {
    return std::fabs(x) <= kMaxMeasurableMagnitude ? x : 0.0;
  }

  // Copies frames samples of each channel below count whose input and output are both present.
  void CopyChannelBuffers(double** inputs, double** outputs, int count, int frames)
  {
    if (!inputs || !outputs || frames <= 0) return;
    for (int i = 0; i < count; ++i)
    {
      const double* in = inputs[i];
      double* out = outputs[i];
      if (in && out && in != out) std::memmove(out, in, sizeof(double) * static_cast<size_t>(frames));
    }
  }
}

void Tolvane::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  ITimeInfo timeInfo;
  GetTime(&timeInfo);
  // In RMS mode a frame is measured, in EBU mode a block reaches the integrated loudness and the
  // loudness range, only while Sync is off or the host's transport runs.
  const bool measure = mSync == 0 || timeInfo.mTransportIsRunning;

  const double* channels[kNumChannels] = {};
  for (int k = 0; inputs && k < kNumChannels && k < mNumInputs; ++k) channels[k] = inputs[k];

  const ERmsChannelConfig rmsConfig = static_cast<ERmsChannelConfig>(mRmsChannelConfig);
  const EEbuChannelConfig ebuConfig = static_cast<EEbuChannelConfig>(mEbuChannelConfig);

  for (int u = 0; u < nFrames; ++u)
  {
    double x[kNumChannels];
    for (int k = 0; k < kNumChannels; ++k) x[k] = channels[k] ? Measurable(channels[k][u]) : 0.0;

    if (mMode == kModeRms)
    {
      mRmsMeter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], rmsConfig);
      if (measure) mRmsMeter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], rmsConfig);
    }
    else if (mMode == kModeEbu)
    {
      mEbuMeter->ProcessPeaks(x[0], x[1], x[2], x[3], x[4], x[5], ebuConfig);
      mEbuMeter->ProcessSample(x[0], x[1], x[2], x[3], x[4], x[5], ebuConfig, measure ? 1 : 0);
    }

    // Both counters run across blocks; where both fall on one frame the hand-over comes first.
    if (++mGUICounter >= mGUIPeriodSamples)
    {
      mGUICounter = 0;
      if (mMode == kModeRms) HandOverRms();
      else if (mMode == kModeEbu) HandOverEbu();
    }
    if (++mOutputCounter >= mOutputPeriodSamples)
    {
      mOutputCounter = 0;
      // The host gets each output change at the frame that computed it.
      SetOutputFrameOffset(u);
      if (mMode == kModeRms) UpdateOutputsRms();
      else if (mMode == kModeEbu) UpdateOutputsEbu();
    }
  }

  CopyChannelBuffers(inputs, outputs, mNumOutputs, nFrames);
}

void Tolvane::SetText(int controlIdx, const char* text)
{
  IGraphics* gui = GetGUI();
  if (!gui) return;
  // Every index the road writes texts to was recorded when its ITextControl was attached.
  if (auto* control = static_cast<ITextControl*>(gui->GetControl(controlIdx))) control->SetTextFromPlug(text);
}

void Tolvane::SetReadoutText(int controlIdx, double value)
{
  if (value > level::kSilenceDb)
  {
    std::snprintf(mTextBuffer, sizeof(mTextBuffer), "%.1lf", value);
    SetText(controlIdx, mTextBuffer);
  }
  else
  {
    SetText(controlIdx, "-inf");
  }
}

void Tolvane::HandOverChannels(const PeakFollower* followers)
{
  IGraphics* gui = GetGUI();
  if (!gui) return;
  for (int k = 0; k < kNumChannels; ++k)
  {
    // AmplitudeToDb gives -144 at or below the silence floor, which the clamp lifts to -60.
    const double led = Clamp(level::AmplitudeToDb(followers[k].mFast), kLedMinDb, kLedMaxDb);
    gui->SetControlFromPlug(mLedCtrls[k], (led - kLedMinDb) / (kLedMaxDb - kLedMinDb));

    const double peak = level::RoundTenth(level::AmplitudeToDb(followers[k].mHold));
    if (peak > level::kSilenceDb)
    {
      std::snprintf(mTextBuffer, sizeof(mTextBuffer), " %.1lf", peak);
      SetText(mPeakTextCtrls[k], mTextBuffer);
    }
    else
    {
      SetText(mPeakTextCtrls[k], "-inf");
    }

    // The held peak only rises, so once lit the clip light stays lit until the next reset.
    gui->SetControlFromPlug(mClipCtrls[k], peak > 0.0 ? 1.0 : 0.0);
  }
}

void Tolvane::HandOverRms()
{
  HandOverChannels(mRmsMeter->mFollowers);

  const double il = mRmsMeter->GetIL();
  const double peakMax = mRmsMeter->GetPeakMax();
  SetReadoutText(mRmsTextCtrls[0], il);
  SetReadoutText(mRmsTextCtrls[1], mRmsMeter->GetML());
  SetReadoutText(mRmsTextCtrls[2], mRmsMeter->GetMLMax());
  SetReadoutText(mRmsTextCtrls[3], peakMax);
  SetReadoutText(mRmsTextCtrls[4], mRmsMeter->GetTPMax());
  // The crest is the difference of the two readouts as shown: in "RMS +3dB (dBFS)" IL carries the
  // offset and Peak Max does not.
  if (il < kCrestMinIL) SetText(mRmsTextCtrls[5], "-inf");
  else SetReadoutText(mRmsTextCtrls[5], peakMax - il);
}

void Tolvane::HandOverEbu()
{
  HandOverChannels(mEbuMeter->mFollowers);

  // "---" while a loudness readout has no value yet: a window not yet full, or no block or value
  // kept since the last reset.
  const LoudnessWindow& momentary = mEbuMeter->mMomentary;
  const LoudnessWindow& shortTerm = mEbuMeter->mShortTerm;
  const IntegratedLoudness& integrated = mEbuMeter->mIntegrated;
  const LoudnessRange& range = mEbuMeter->mLoudnessRange;

  if (integrated.mCount <= 0) SetText(mEbuTextCtrls[0], "---");
  else SetReadoutText(mEbuTextCtrls[0], integrated.GetLoudness());
  if (!momentary.mFull)
  {
    SetText(mEbuTextCtrls[1], "---");
    SetText(mEbuTextCtrls[2], "---");
  }
  else
  {
    SetReadoutText(mEbuTextCtrls[1], momentary.GetLoudness());
    SetReadoutText(mEbuTextCtrls[2], momentary.GetMaxLoudness());
  }
  if (!shortTerm.mFull)
  {
    SetText(mEbuTextCtrls[3], "---");
    SetText(mEbuTextCtrls[4], "---");
  }
  else
  {
    SetReadoutText(mEbuTextCtrls[3], shortTerm.GetLoudness());
    SetReadoutText(mEbuTextCtrls[4], shortTerm.GetMaxLoudness());
  }
  // The true-peak maximum is not rounded by the engine; the format alone shows one decimal.
  SetReadoutText(mEbuTextCtrls[5], mEbuMeter->GetTPMax());
  if (range.mCount <= 0) SetText(mEbuTextCtrls[6], "---");
  else SetReadoutText(mEbuTextCtrls[6], range.GetRange());
}

void Tolvane::PublishOutput(int outSlot, int paramIdx, double value, double lo, double hi)
{
  // The published value is clamped to the parameter's range; the texts show it unclamped.
  const double c = Clamp(value, lo, hi);
  const double n = (c - lo) / (hi - lo);
  if (IGraphics* gui = GetGUI()) gui->SetControlFromPlug(mOutCtrls[outSlot], n);
  if (IParam* param = GetParam(paramIdx)) param->Set(c);
  InformHostOfParamChange(paramIdx, n);
}

void Tolvane::UpdateOutputsRms()
{
  const double il = mRmsMeter->GetIL();
  const double peakMax = mRmsMeter->GetPeakMax();
  PublishOutput(0, kOutRmsIL, il, kOutLevelMin, kOutLevelMax);
  PublishOutput(1, kOutRmsML, mRmsMeter->GetML(), kOutLevelMin, kOutLevelMax);
  PublishOutput(2, kOutRmsMLMax, mRmsMeter->GetMLMax(), kOutLevelMin, kOutLevelMax);
  PublishOutput(3, kOutRmsPeakMax, peakMax, kOutLevelMin, kOutLevelMax);
  PublishOutput(4, kOutRmsTPMax, mRmsMeter->GetTPMax(), kOutLevelMin, kOutLevelMax);
  PublishOutput(5, kOutRmsCrest, il < kCrestMinIL ? 0.0 : peakMax - il, 0.0, kOutCrestMax);
}

void Tolvane::UpdateOutputsEbu()
{
  // Before a readout has its first value the engine's own value is published ("---" is a text
  // rule only): -60 for an empty window or integrated loudness, 0 for the loudness range.
  const LoudnessWindow& momentary = mEbuMeter->mMomentary;
  const LoudnessWindow& shortTerm = mEbuMeter->mShortTerm;
  PublishOutput(6, kOutEbuIL, mEbuMeter->mIntegrated.GetLoudness(), kOutLevelMin, kOutLevelMax);
  PublishOutput(7, kOutEbuML, momentary.GetLoudness(), kOutLevelMin, kOutLevelMax);
  PublishOutput(8, kOutEbuMLMax, momentary.GetMaxLoudness(), kOutLevelMin, kOutLevelMax);
  PublishOutput(9, kOutEbuSL, shortTerm.GetLoudness(), kOutLevelMin, kOutLevelMax);
  PublishOutput(10, kOutEbuSLMax, shortTerm.GetMaxLoudness(), kOutLevelMin, kOutLevelMax);
  PublishOutput(11, kOutEbuTPMax, mEbuMeter->GetTPMax(), kOutLevelMin, kOutLevelMax);
  PublishOutput(12, kOutEbuLRA, mEbuMeter->mLoudnessRange.GetRange(), 0.0, kOutRangeMax);
}
