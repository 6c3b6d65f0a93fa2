#pragma once

#include "rtas/CEffectProcess.h"

class IPlugRTAS;

// Makes the plug-in object of a process (the plug-in's MakePlug); null when none could be made.
using MakePlugProc = IPlugRTAS* (*)();

// The framework's part of a process: it owns one plug-in object, made in its constructor, and
// offers the plug-in's parameters to the host as controls (1: master bypass, i + 2: parameter i).
class IPlugProcess : public virtual CEffectProcess
{
public:
  // Raises CDAEError(kRtasErrOutOfMemory) when makePlug makes no object; what makePlug raises
  // passes on.
  IPlugProcess(OSType plugInID, MakePlugProc makePlug);
  ~IPlugProcess() override;

  IPlugRTAS* GetPlug() const { return mPlug; }
  OSType GetPlugInID() const { return mPlugInID; }

  void GetControlText(int control, double value, char* out, int room) const override;
  void GetControlUnit(int control, char* out, int room) const override;
  bool GetControlValueFromText(int control, const char* text, double* pValue) const override;

protected:
  double UpdateControlValueInAlgorithm(int control, double value) override;

private:
  OSType mPlugInID;
  IPlugRTAS* mPlug = nullptr;
};
