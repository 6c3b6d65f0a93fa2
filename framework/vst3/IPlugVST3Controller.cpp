// IPlugVST3, controller side: the parameter list, value texts and conversions, edits from the
// host, and the presets as the program list of the root unit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "igraphics/IGraphics.h"
#include "vst3/IPlugVST3.h"
#include "vst3/IPlugVST3Private.h"
#if TOLVANE_VST3_X11_VIEW
#include "vst3/IPlugVST3View.h"
#elif defined(_WIN32)
#include "vst3/IPlugVST3ViewWin.h"
#endif
#include "vst3/Vst3Strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
  // Steps of a parameter whose values are whole steps (enumerations, integers, switches); 0 for a
  // continuous one.
  int32 StepCount(const IParam& param)
  {
    switch (param.Type())
    {
      case IParam::kTypeBool:
        return 1;
      case IParam::kTypeInt:
      case IParam::kTypeEnum:
      {
        // A step of zero or less falls back to 1, so the division below can't be by zero. The
        // result counts intervals, not values: an enumeration from 0 to 3 gives lround(3 / 1) = 3
        // steps for its four values.
        const double step = param.GetStep() > 0.0 ? param.GetStep() : 1.0;
        // Rounding absorbs a quotient that lands just beside a whole number, and a maximum below
        // the minimum ends as 0, which the host reads as continuous.
        return std::max<int32>(0, static_cast<int32>(std::lround((param.GetMax() - param.GetMin()) / step)));
      }
      default:
        return 0;
    }
  }

  // Reads the number at the start of the text and ignores what follows, so "-6 dB" gives -6. Text
  // without a leading number, and infinite or NaN results, return false and leave *value
  // untouched.
  bool ParseNumber(const char* text, double* value)
  {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *value = v;
    return true;
  }

  // Folds the letters A to Z only; other bytes, including those of multi-byte UTF-8 characters,
  // must match exactly.
  bool EqualsIgnoringCase(const char* a, const char* b)
  {
    for (; *a && *b; ++a, ++b)
    {
      const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
      const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
      if (ca != cb) return false;
    }
    // The loop stops at the shorter text's end, so this holds only if both ended together: "on"
    // against "one" compares the terminator with 'e' and fails.
    return *a == *b;
  }
}

// ---- Parameter list: the host parameters, then Bypass, then Preset.

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return mPriv->mNHostParams + (HasBypassParam() ? 1 : 0) + (HasPresetParam() ? 1 : 0);
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  // This check also carries the end of the method: an index that passes it and is neither a host
  // parameter nor Bypass can only be Preset.
  if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
  // Fields that a branch below doesn't set, such as the units of Bypass and Preset, reach the host
  // as zeros.
  std::memset(&info, 0, sizeof info);
  info.unitId = kRootUnitId;
  const int nHost = mPriv->mNHostParams;
  if (paramIndex < nHost)
  {
    const IParam* pParam = GetParam(paramIndex);
    // A host parameter's id is its index, which is why the other methods cast the id straight back
    // to int once IsHostParam has accepted it.
    info.id = static_cast<ParamID>(paramIndex);
    vst3::Utf8ToUtf16(pParam->GetNameForHost(), info.title, 128);
    vst3::Utf8ToUtf16(pParam->GetNameForHost(), info.shortTitle, 128);
    vst3::Utf8ToUtf16(pParam->GetLabelForHost(), info.units, 128);
    info.stepCount = StepCount(*pParam);
    info.defaultNormalizedValue = pParam->GetDefaultNormalized();
    // An output parameter is read-only and can't be automated. An input is shown as a list only
    // when it has both discrete steps and display texts; a plain integer range without texts stays
    // an ordinary stepped parameter.
    if (IsOutputParam(paramIndex))
      info.flags = ParameterInfo::kIsReadOnly;
    else
      info.flags = ParameterInfo::kCanAutomate | (info.stepCount > 0 && pParam->GetNDisplayTexts() > 0 ? ParameterInfo::kIsList : 0);
    return kResultOk;
  }
  if (paramIndex == nHost && HasBypassParam())
  {
    info.id = kBypassParamID;
    vst3::Utf8ToUtf16("Bypass", info.title, 128);
    vst3::Utf8ToUtf16("Bypass", info.shortTitle, 128);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    return kResultOk;
  }
  info.id = kPresetParamID;
  vst3::Utf8ToUtf16("Preset", info.title, 128);
  vst3::Utf8ToUtf16("Preset", info.shortTitle, 128);
  // One step fewer than there are presets: 8 presets give 7 steps. The max keeps an empty list at
  // 0 instead of -1.
  info.stepCount = std::max(0, NPresets() - 1);
  info.defaultNormalizedValue = 0.0;
  info.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  if (!string) return kInvalidArgument;
  // This must come before the clamp further down, as std::clamp hands a NaN through unchanged.
  // Infinity becomes 0 here too, not 1.
  if (!std::isfinite(valueNormalized)) valueNormalized = 0.0;
  if (id == kBypassParamID && HasBypassParam())
  {
    vst3::Utf8ToUtf16(valueNormalized >= 0.5 ? "on" : "off", string, 128);
    return kResultOk;
  }
  if (id == kPresetParamID && HasPresetParam())
  {
    vst3::Utf8ToUtf16(GetPresetName(PresetIndexFromNormalized(valueNormalized)), string, 128);
    return kResultOk;
  }
  if (!IsHostParam(id)) return kInvalidArgument;
  char text[MAX_PARAM_DISPLAY_LEN];
  GetParam(static_cast<int>(id))->GetDisplayForHost(std::clamp(valueNormalized, 0.0, 1.0), true, text);
  vst3::Utf8ToUtf16(text, string, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  if (!string) return kInvalidArgument;
  char text[MAX_PARAM_DISPLAY_LEN];
  vst3::Utf16ToUtf8(string, 128, text, static_cast<int>(sizeof text));
  double number = 0.0;
  if (id == kBypassParamID && HasBypassParam())
  {
    // The words are tried before numbers, so "ON" gives 1, "0.4" gives 0 and "0.5" gives 1. Other
    // text returns kResultFalse without touching valueNormalized.
    if (EqualsIgnoringCase(text, "on")) valueNormalized = 1.0;
    else if (EqualsIgnoringCase(text, "off")) valueNormalized = 0.0;
    else if (ParseNumber(text, &number)) valueNormalized = number >= 0.5 ? 1.0 : 0.0;
    else return kResultFalse;
    return kResultOk;
  }
  if (id == kPresetParamID && HasPresetParam())
  {
    // Names are matched exactly, case included, and the first of several equal names wins. Names
    // go before numbers: a preset called "3" is found by its name, not taken as index 3.
    for (int i = 0; i < NPresets(); ++i)
    {
      if (std::strcmp(GetPresetName(i), text) == 0)
      {
        valueNormalized = PresetNormalized(i);
        return kResultOk;
      }
    }
    if (!ParseNumber(text, &number)) return kResultFalse;
    // The number is a zero-based index. Clamping before rounding keeps the conversion to int in
    // range: "-5" becomes 0 and "2.6" becomes 3.
    valueNormalized = PresetNormalized(static_cast<int>(std::lround(std::clamp(number, 0.0, 1e6))));
    return kResultOk;
  }
  if (!IsHostParam(id)) return kInvalidArgument;
  const IParam* pParam = GetParam(static_cast<int>(id));
  double plain = 0.0;
  // Display texts take precedence over numbers, so a text that happens to start with a digit still
  // maps to its own value. The number is parsed only when there are no texts or none matches.
  if (!(pParam->GetNDisplayTexts() > 0 && pParam->MapDisplayText(text, &plain)) && !ParseNumber(text, &plain))
    return kResultFalse;
  // Typed values beyond the range land on its nearest end: with a range of -60 to 12, "20" is
  // converted as 12.
  valueNormalized = pParam->ToNormalizedParam(std::clamp(plain, pParam->GetMin(), pParam->GetMax()));
  return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  if (!std::isfinite(valueNormalized)) valueNormalized = 0.0;
  if (id == kBypassParamID && HasBypassParam()) return valueNormalized >= 0.5 ? 1.0 : 0.0;
  if (id == kPresetParamID && HasPresetParam()) return PresetIndexFromNormalized(valueNormalized);
  // The return type has no room for an error, so the value of an unknown id passes through
  // unchanged, here and in plainParamToNormalized.
  if (!IsHostParam(id)) return valueNormalized;
  return GetParam(static_cast<int>(id))->FromNormalizedParam(valueNormalized);
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  if (!std::isfinite(plainValue)) plainValue = 0.0;
  if (id == kBypassParamID && HasBypassParam()) return plainValue >= 0.5 ? 1.0 : 0.0;
  // The plain value of Preset is its index, the counterpart of what normalizedParamToPlain returns
  // for it.
  if (id == kPresetParamID && HasPresetParam())
    return PresetNormalized(static_cast<int>(std::lround(std::clamp(plainValue, 0.0, 1e6))));
  if (!IsHostParam(id)) return plainValue;
  const IParam* pParam = GetParam(static_cast<int>(id));
  return pParam->ToNormalizedParam(std::clamp(plainValue, pParam->GetMin(), pParam->GetMax()));
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  if (id == kBypassParamID && HasBypassParam()) return GetIsBypassed() ? 1.0 : 0.0;
  if (id == kPresetParamID && HasPresetParam()) return PresetNormalized(GetCurrentPresetIdx());
  if (!IsHostParam(id)) return 0.0;
  return GetParam(static_cast<int>(id))->GetNormalized();
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  const bool known = IsHostParam(id) || (id == kBypassParamID && HasBypassParam()) ||
                     (id == kPresetParamID && HasPresetParam());
  if (!known) return kInvalidArgument;
  // Hosts hand the output values back; this object's own values are the newer ones.
  if (IsHostParam(id) && IsOutputParam(static_cast<int>(id))) return kResultOk;
  // Declared outside the block so that the result outlives the lock, which must be gone before the
  // host is called below.
  bool changed = false;
  {
    IMutexLock lock(this);
    // The kController path lets SelectPresetFromHost recognise a selection that already arrived in
    // a block, and not recall it twice. A repeated or non-finite value returns false here, yet the
    // host still gets kResultOk.
    changed = ApplyHostValue(id, value, EHostPath::kController);
  }
  // The host hears of a recalled preset once the plug-in lock is released.
  if (changed && id == kPresetParamID) InformHostOfProgramChange();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
  IComponentHandler* pOld = nullptr;
  {
    std::lock_guard<std::mutex> guard(mPriv->mHandlerMutex);
    // Setting the same handler again changes no reference count and keeps the marks of edits in
    // progress.
    if (handler == mPriv->mHandler) return kResultOk;
    // The new handler's reference is taken before it is stored, so mHandler never points at an
    // object this class doesn't hold.
    if (handler) handler->addRef();
    pOld = mPriv->mHandler;
    mPriv->mHandler = handler;
    // The open edits were begun on the old handler; the new one never saw their beginEdit, so the
    // marks don't carry over.
    std::fill(mPriv->mEditOpen.begin(), mPriv->mEditOpen.end(), 0);
  }
  // Releasing runs host code that may call back into this object, so it waits until mHandlerMutex
  // is free.
  if (pOld) pOld->release();
  return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  // Without a GUI, or for a view type other than the editor, the host gets null, meaning there is
  // no view.
  if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !GetGUI()) return nullptr;
#if TOLVANE_VST3_X11_VIEW
  // The nothrow form turns a failed allocation into a null view instead of an exception crossing
  // into the host.
  return new (std::nothrow) IPlugVST3View(this);
#elif defined(_WIN32)
  return new (std::nothrow) IPlugVST3ViewWin(this);
#else
  return nullptr;
#endif
}

bool IPlugVST3::ClaimEditor(const void* pView)
{
  const void* expected = nullptr;
  // The exchange succeeds when no view holds the editor. On failure it writes the current holder
  // into expected, so the second test lets the holder claim again while a different view is
  // refused.
  return mPriv->mEditorView.compare_exchange_strong(expected, pView) || expected == pView;
}

void IPlugVST3::ReleaseEditor(const void* pView)
{
  const void* expected = pView;
  // Clears the claim only if pView holds it, so a view that was refused can't free the editor of
  // the one showing it.
  mPriv->mEditorView.compare_exchange_strong(expected, nullptr);
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*)
{
  // This object is its own component: its state arrived through setState.
  return kNotImplemented;
}

// ---- IUnitInfo

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  vst3::Utf8ToUtf16("Root", info.name, 128);
  // Links the root unit to the list that getProgramListInfo describes; both depend on
  // HasPresetParam, so the host isn't sent to a list that isn't there.
  info.programListId = HasPresetParam() ? kPresetListID : kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return HasPresetParam() ? 1 : 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0 || !HasPresetParam()) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kPresetListID;
  vst3::Utf8ToUtf16("Factory Presets", info.name, 128);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  if (!name || listId != kPresetListID || programIndex < 0 || programIndex >= NPresets()) return kInvalidArgument;
  vst3::Utf8ToUtf16(GetPresetName(programIndex), name, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }

UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return kRootUnitId; }

tresult PLUGIN_API IPlugVST3::selectUnit(UnitID unitId) { return unitId == kRootUnitId ? kResultOk : kInvalidArgument; }

tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
  // With a single unit, each bus belongs to the root, so the arguments aren't looked at.
  unitId = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }
