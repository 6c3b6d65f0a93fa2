#include "Tolvane.h"

#include <cmath>

#include "PluginIdentity.h"
#include "igraphics/IGraphics.h"

namespace
{
  // The RMS engine's window range and overlap: "RMS Window" runs from 10 to 3000 ms and a new
  // value comes whenever more than a quarter of the window has passed.
  constexpr double kRmsMinWindowMs = 10.0;
  constexpr double kRmsMaxWindowMs = 3000.0;
  constexpr double kRmsOverlap = 0.75;

  // Host rates outside this range are not taken: the update periods are ints of frames, and the
  // engines' buffers grow with the rate. The K-weighting shelf (f0 about 1682 Hz) is prewarped with
  // tan(pi * f0 / rate), which reaches its pole at twice f0 (about 3364 Hz): below that the shelf
  // diverges and every loudness readout turns infinite. 8000 Hz, the lowest rate hosts use, keeps
  // well clear of it.
  constexpr double kMinHostRate = 8000.0;
  constexpr double kMaxHostRate = 768000.0;

  // Frames in one update period: the product formed in this order and truncated toward zero
  // (1102 / 2205 at 44100 Hz, 1200 / 2400 at 48000 Hz).
  int PeriodFrames(double periodMs, double sampleRate)
  {
    return static_cast<int>(periodMs * 0.001 * sampleRate);
  }

  bool IsUsableRate(double sampleRate)
  {
    return std::isfinite(sampleRate) && sampleRate >= kMinHostRate && sampleRate <= kMaxHostRate;
  }
}

Tolvane::Tolvane(IPlugInstanceInfo instanceInfo)
#if defined(TOLVANE_API_RTAS)
  : IPlugWrapper(instanceInfo, PluginIdentity::numHostParams, PluginIdentity::numParams,
                 PluginIdentity::channelIO, PluginIdentity::numPresets, PluginIdentity::effectName,
                 PluginIdentity::productName, PluginIdentity::makerName,
                 static_cast<int>(PluginIdentity::version), PluginIdentity::uniqueId,
                 PluginIdentity::makerId, PluginIdentity::latency, PluginIdentity::doesMidi,
                 PluginIdentity::doesChunks, PluginIdentity::isInstrument,
                 PluginIdentity::sideChainChannels),
#else
  : IPlugWrapper(instanceInfo, PluginIdentity::numParams, PluginIdentity::channelIO,
                 PluginIdentity::numPresets, PluginIdentity::effectName, PluginIdentity::productName,
                 PluginIdentity::makerName, static_cast<int>(PluginIdentity::version),
                 PluginIdentity::uniqueId, PluginIdentity::makerId, PluginIdentity::latency,
                 PluginIdentity::doesMidi, PluginIdentity::doesChunks, PluginIdentity::isInstrument,
                 PluginIdentity::numHostParams, PluginIdentity::sideChainChannels),
#endif
    mSampleRate(GetSampleRate()),
    mNumInputs(NInChannels()),
    mNumOutputs(NOutChannels())
{
  try
  {
    mRmsMeter = new RmsMeter();
    mRmsMeter->Init(kRmsMinWindowMs, kRmsMaxWindowMs, kRmsOverlap, mSampleRate);
    mRmsMeter->SetWindowMs(mRmsWindowMs);
    mRmsMeter->SetMeterMode(static_cast<ERmsMeterMode>(mRmsMeterMode));

    mEbuMeter = new EbuMeter();
    mEbuMeter->Init(mSampleRate);

    mGUIPeriodSamples = PeriodFrames(mGUIPeriodMs, mSampleRate);
    mGUICounter = 0;
    mOutputPeriodSamples = PeriodFrames(mOutputPeriodMs, mSampleRate);
    mOutputCounter = 0;

    // Parameters, controls, AttachGraphics, presets, version text and the first panel.
    BuildEditor();
  }
  catch (...)
  {
    FreeMeters();
    throw;
  }
}

Tolvane::~Tolvane()
{
  // No lock: the host destroys the instance only once it no longer processes.
  FreeMeters();
}

void Tolvane::FreeMeters()
{
  if (mRmsMeter)
  {
    // The RMS record has no teardown of its own: its owner frees the window ring.
    delete[] mRmsMeter->mRing;
    mRmsMeter->mRing = nullptr;
    delete mRmsMeter;
    mRmsMeter = nullptr;
  }
  delete mEbuMeter;
  mEbuMeter = nullptr;
}

void Tolvane::Reset()
{
  // The host calls this from its set-up; no exception may unwind into it (see InitMeters).
  try
  {
    IMutexLock lock(this);
    const double hostRate = GetSampleRate();
    const bool newRate = hostRate != mSampleRate && IsUsableRate(hostRate);
    if (newRate || mSync != 0)
    {
      if (newRate) mSampleRate = hostRate;
      InitMeters();
    }
  }
  catch (...)
  {
  }
}

void Tolvane::InitMeters()
{
  IMutexLock lock(this);
  // The engines allocate with nothrow new and stay usable when that fails (the loudness records
  // keep their old buffers, the RMS meter keeps its peaks without a window), so they throw nothing;
  // the catch only makes sure nothing ever unwinds into the host.
  try
  {
    // Init leaves a 10 ms window and no offset; the settings step puts the settings back.
    mRmsMeter->Init(kRmsMinWindowMs, kRmsMaxWindowMs, kRmsOverlap, mSampleRate);
    ApplyRmsSettings();
    mRmsMeter->ResetMeter();
    mEbuMeter->Init(mSampleRate);
    mEbuMeter->ResetMeter();
  }
  catch (...)
  {
  }
  mGUIPeriodSamples = PeriodFrames(mGUIPeriodMs, mSampleRate);
  mGUICounter = 0;
  mOutputPeriodSamples = PeriodFrames(mOutputPeriodMs, mSampleRate);
  mOutputCounter = 0;
}

void Tolvane::ApplyRmsSettings()
{
  // Takes the window only when it differs from the current one and lies within 10..3000 ms.
  mRmsMeter->SetWindowMs(mRmsWindowMs);
  mRmsMeter->SetMeterMode(static_cast<ERmsMeterMode>(mRmsMeterMode));
}

void Tolvane::RestartMeters()
{
  mRmsMeter->ResetMeter();
  mEbuMeter->ResetMeter();
}

double Tolvane::SettingValue(int paramIdx) const
{
  const IParam* param = GetParam(paramIdx);
  double value = param->Value();
  // The parameter never holds a non-finite value; should one arrive anyway, the setting takes the
  // default rather than turning it into an int.
  if (!std::isfinite(value)) value = param->GetDefault();
  if (value < param->GetMin()) value = param->GetMin();
  if (value > param->GetMax()) value = param->GetMax();
  return value;
}

int Tolvane::EnumSetting(int paramIdx) const
{
  return static_cast<int>(SettingValue(paramIdx));
}

void Tolvane::OnParamChange(int paramIdx)
{
  IMutexLock lock(this);
  switch (paramIdx)
  {
    case kType:
      mMode = EnumSetting(kType);
      // Background frame 0 is the RMS panel, frame 1 the EBU R128 panel.
      if (IGraphics* gui = GetGUI()) gui->SetControlFromPlug(mBackgroundCtrl, mMode);
      UpdateGUIMode();
      ApplyRmsSettings();
      RestartMeters();
      break;
    case kSync:
      mSync = EnumSetting(kSync);
      RestartMeters();
      break;
    case kRmsChannelConfig:
      mRmsChannelConfig = EnumSetting(kRmsChannelConfig);
      ApplyRmsSettings();
      RestartMeters();
      break;
    case kRmsMeterMode:
      mRmsMeterMode = EnumSetting(kRmsMeterMode);
      ApplyRmsSettings();
      RestartMeters();
      break;
    case kRmsWindow:
      mRmsWindowMs = SettingValue(kRmsWindow);
      ApplyRmsSettings();
      RestartMeters();
      break;
    case kEbuChannelConfig:
      mEbuChannelConfig = EnumSetting(kEbuChannelConfig);
      ApplyRmsSettings();
      RestartMeters();
      break;
    default:
      // A press on a channel meter; the output parameters and codes 19 and 20 do nothing.
      if (paramIdx >= kMeterClickBase && paramIdx < kMeterClickBase + kNumChannels)
      {
        const IGraphics* gui = GetGUI();
        if (gui && gui->mMouseButtonDown) RestartMeters();
      }
      break;
  }
}
