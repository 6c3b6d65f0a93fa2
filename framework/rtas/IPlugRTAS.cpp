/*
 * Carries parameter changes in both directions between the plug-in and its process's controls.
 * Outgoing changes and edit gestures pass through mProcess, for host-visible parameters only, and
 * are dropped while no process is set. Incoming host values are stored under the plug-in lock,
 * shown in the editor if there is one, then announced through OnParamChange.
 */
#include "rtas/IPlugRTAS.h"

#include <algorithm>

#include "igraphics/IGraphics.h"
#include "rtas/IPlugProcess.h"

// The host-visible count is held to 0..NParams(): 12 asked for with 10 parameters gives 10, and -1
// gives 0.
IPlugRTAS::IPlugRTAS(IPlugInstanceInfo, int nHostParams, int nParams, const char* channelIOStr,
                     int nPresets, const char* effectName, const char* productName,
                     const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
                     bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int sideChainChannels)
  : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIRTAS),
    mNHostParams(std::clamp(nHostParams, 0, NParams())),
    mSideChainChannels(std::max(0, sideChainChannels))
{
}

void IPlugRTAS::InformHostOfParamChange(int idx, double)
{
  if (!mProcess || !IsHostParam(idx)) return;
  mProcess->SetControlValueFromPlug(ControlOfParam(idx), GetParam(idx)->GetNormalized());
}

void IPlugRTAS::BeginInformHostOfParamChange(int idx)
{
  if (mProcess && IsHostParam(idx)) mProcess->TouchControl(ControlOfParam(idx), true);
}

void IPlugRTAS::EndInformHostOfParamChange(int idx)
{
  if (mProcess && IsHostParam(idx)) mProcess->TouchControl(ControlOfParam(idx), false);
}

double IPlugRTAS::SetParamFromHostControl(int idx, double normalized)
{
  IParam* pParam = GetParam(idx);
  if (!pParam) return normalized;
  IMutexLock lock(this);
  pParam->SetNormalized(normalized);
  // Read back after storing, so that the editor and the caller get what the parameter holds, not
  // what was asked.
  const double stored = pParam->GetNormalized();
  if (IGraphics* pGraphics = GetGUI()) pGraphics->SetParameterFromPlug(idx, stored, true);
  OnParamChange(idx);
  return stored;
}

void IPlugRTAS::InitializeFromHost(double sampleRate, int maxFrames)
{
  IMutexLock lock(this);
  SetSampleRate(sampleRate);
  SetBlockSize(maxFrames);
  Reset();
}
