#pragma once

#include "iplug/IPlugBase.h"

class IPlugProcess;

// The RTAS wrapper of the plug-in base. Made by the plug-in's process (IPlugProcessRTAS) through
// MakePlug; the process then introduces itself (SetProcess) before the host can reach either. The
// host sees every parameter as a control of the process: control 1 is the master bypass, parameter
// i is control i + 2.
class IPlugRTAS : public IPlugBase
{
public:
  static constexpr int kBypassControl = 1;
  static constexpr int ControlOfParam(int paramIdx) { return paramIdx + 2; }

  // The host-visible parameter count comes first, the base's values follow in the base's order.
  IPlugRTAS(IPlugInstanceInfo instanceInfo, int nHostParams, int nParams, const char* channelIOStr,
            int nPresets, const char* effectName, const char* productName, const char* mfrName,
            int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
            bool plugDoesChunks, bool plugIsInst, int sideChainChannels);

  // Any thread, the audio thread among them: hands the parameter's own value (the value passed is
  // not used) to its host control. Allocation- and lock-free.
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  // GUI thread: the host control of the parameter is touched and released.
  void BeginInformHostOfParamChange(int idx) override;
  void EndInformHostOfParamChange(int idx) override;

  void SetProcess(IPlugProcess* pProcess) { mProcess = pProcess; }
  IPlugProcess* GetProcess() const { return mProcess; }
  int GetNHostParams() const { return mNHostParams; }
  int GetSideChainChannels() const { return mSideChainChannels; }

  // Host's main thread: the host set the control of parameter idx. Under the plug-in lock: stores
  // the value, pushes it to the editor, then OnParamChange. Returns the normalised value stored.
  double SetParamFromHostControl(int idx, double normalized);
  // Host's main thread: the effect is initialised; stores the rate and block size and calls Reset
  // under the plug-in lock.
  void InitializeFromHost(double sampleRate, int maxFrames);

private:
  bool IsHostParam(int idx) const { return idx >= 0 && idx < mNHostParams; }

  IPlugProcess* mProcess = nullptr;
  int mNHostParams;
  int mSideChainChannels;
};
