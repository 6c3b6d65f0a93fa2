/*
 * Owns one plug-in object and presents its parameters to the host as controls. The constructor
 * makes the plug-in, then adds the bypass and after it the parameters in order, which makes
 * parameter i control i + 2. The later calls handle the bypass on its own and reach a parameter
 * with control - 2.
 */
#include "rtas/IPlugProcess.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtas/IPlugRTAS.h"

namespace
{
  constexpr const char* kBypassName = "Master Bypass";

  void CopyCut(char* out, int room, const char* text)
  {
    // Room 0 still writes the ending null, so out needs at least one byte.
    if (!out || room < 0) return;
    std::snprintf(out, static_cast<size_t>(room) + 1, "%s", text ? text : "");
  }
}

IPlugProcess::IPlugProcess(OSType plugInID, MakePlugProc makePlug) : mPlugInID(plugInID)
{
  IPlugRTAS* pPlug = makePlug ? makePlug() : nullptr;
  if (!pPlug) throw CDAEError(kRtasErrOutOfMemory);
  mPlug = pPlug;
  try
  {
    AddControl(kBypassName, 0.0, 2, false);
    for (int i = 0; i < mPlug->GetNHostParams(); ++i)
    {
      const IParam* pParam = mPlug->GetParam(i);
      const bool stepped = pParam->Type() == IParam::kTypeEnum || pParam->Type() == IParam::kTypeBool ||
                           pParam->Type() == IParam::kTypeInt;
      // Counts both ends of the range: 0 to 3 gives 3 + 1 = 4 steps, a switch from 0 to 1 gives 2.
      // A continuous parameter has 0.
      const int steps = stepped ? static_cast<int>(std::lround(pParam->GetMax() - pParam->GetMin())) + 1 : 0;
      // Every parameter still holds its default here.
      AddControl(pParam->GetNameForHost(), pParam->GetDefaultNormalized(), steps, pParam->IsOutput());
    }
  }
  catch (...)
  {
    // The destructor does not run when the constructor raises, so the plug-in has to be deleted
    // here.
    delete mPlug;
    mPlug = nullptr;
    throw;
  }
  // Comes last, so that the plug-in learns of its process only when all the controls exist.
  mPlug->SetProcess(this);
}

IPlugProcess::~IPlugProcess()
{
  delete mPlug;
}

double IPlugProcess::UpdateControlValueInAlgorithm(int control, double value)
{
  if (control == IPlugRTAS::kBypassControl)
  {
    // Returning exactly 0 or 1 keeps the control from showing a value between on and off: 0.5 is
    // stored as 1.0.
    const bool bypassed = value >= 0.5;
    mPlug->SetBypassed(bypassed);
    return bypassed ? 1.0 : 0.0;
  }
  return mPlug->SetParamFromHostControl(control - 2, value);
}

void IPlugProcess::GetControlText(int control, double value, char* out, int room) const
{
  if (control == IPlugRTAS::kBypassControl)
  {
    CopyCut(out, room, value >= 0.5 ? "on" : "off");
    return;
  }
  const IParam* pParam = mPlug->GetParam(control - 2);
  if (!pParam)
  {
    CopyCut(out, room, "");
    return;
  }
  // GetDisplayForHost is given no length, so the text goes into a local buffer first and CopyCut
  // fits it to the host's room.
  char text[MAX_PARAM_DISPLAY_LEN];
  pParam->GetDisplayForHost(value, true, text);
  CopyCut(out, room, text);
}

void IPlugProcess::GetControlUnit(int control, char* out, int room) const
{
  const IParam* pParam = control == IPlugRTAS::kBypassControl ? nullptr : mPlug->GetParam(control - 2);
  CopyCut(out, room, pParam ? pParam->GetLabelForHost() : "");
}

bool IPlugProcess::GetControlValueFromText(int control, const char* text, double* pValue) const
{
  if (!text || !pValue) return false;
  if (control == IPlugRTAS::kBypassControl)
  {
    if (!std::strcmp(text, "on") || !std::strcmp(text, "1")) *pValue = 1.0;
    else if (!std::strcmp(text, "off") || !std::strcmp(text, "0")) *pValue = 0.0;
    else return false;
    return true;
  }
  const IParam* pParam = mPlug->GetParam(control - 2);
  if (!pParam) return false;
  double plain = 0.0;
  // The parameter's own display texts come first; other text must be a number from start to end.
  // Either way the result is a plain value, which is normalised below.
  if (!pParam->MapDisplayText(text, &plain))
  {
    char* end = nullptr;
    plain = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(plain)) return false;
  }
  *pValue = pParam->ToNormalizedParam(plain);
  return true;
}
