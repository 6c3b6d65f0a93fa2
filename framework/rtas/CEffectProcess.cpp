/*
 * Keeps a process's controls and stands between the host and the virtual calls that apply values
 * and store settings. A value from the host is checked, clamped and passed through
 * UpdateControlValueInAlgorithm before it is stored; a value from the plug-in is stored as it
 * comes and counted. The chunk calls for the host check the record first, then run the process's
 * own call, with the group supplying or checking the maker code in the header.
 */
#include "rtas/CEffectProcess.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtas/CProcessGroup.h"

CEffectProcess::CEffectProcess() {}

CEffectProcess::~CEffectProcess() {}

void CEffectProcess::AttachToType(const CEffectType* pType, const CProcessGroup* pGroup)
{
  mType = pType;
  mGroup = pGroup;
  // Runs after both pointers are set, because an override may read them: CEffectProcessRTAS takes
  // its channel counts from GetType().
  OnAttachedToType();
}

CEffectProcess::Control* CEffectProcess::Find(int control) const
{
  // Control 1 sits at index 0. IsControl comes first, since 0 or a negative number would turn into
  // a huge index in the cast.
  return IsControl(control) ? mControls[static_cast<size_t>(control - 1)].get() : nullptr;
}

int CEffectProcess::AddControl(const char* name, double defaultValue, int steps, bool readOnly)
{
  std::unique_ptr<Control> c(new Control());
  c->mName = name ? name : "";
  c->mDefault = defaultValue;
  c->mSteps = steps;
  c->mReadOnly = readOnly;
  c->mValue.store(defaultValue);
  // Controls are held by pointer because their atomics can be neither copied nor moved when the
  // vector grows.
  mControls.push_back(std::move(c));
  // The new size is also the new control's number, so the order of the AddControl calls fixes the
  // numbering.
  return NumControls();
}

const char* CEffectProcess::GetControlName(int control) const
{
  const Control* c = Find(control);
  return c ? c->mName.c_str() : "";
}

double CEffectProcess::GetControlValue(int control) const
{
  const Control* c = Find(control);
  return c ? c->mValue.load(std::memory_order_relaxed) : 0.0;
}

double CEffectProcess::GetControlDefault(int control) const
{
  const Control* c = Find(control);
  return c ? c->mDefault : 0.0;
}

bool CEffectProcess::IsControlReadOnly(int control) const
{
  const Control* c = Find(control);
  return c && c->mReadOnly;
}

int CEffectProcess::GetControlSteps(int control) const
{
  const Control* c = Find(control);
  return c ? c->mSteps : 0;
}

uint32_t CEffectProcess::GetControlChangesFromPlug(int control) const
{
  const Control* c = Find(control);
  return c ? c->mChangesFromPlug.load(std::memory_order_relaxed) : 0u;
}

bool CEffectProcess::IsControlTouched(int control) const
{
  const Control* c = Find(control);
  return c && c->mTouched.load(std::memory_order_relaxed);
}

ComponentResult CEffectProcess::SetControlValueFromHost(int control, double value)
{
  Control* c = Find(control);
  // NaN has to be refused here: both comparisons of the clamp below are false for it, so it would
  // get through.
  if (!c || c->mReadOnly || !std::isfinite(value)) return kRtasErrBadArgument;
  value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  // The control keeps the returned value, not the host's: IPlugProcess turns 0.7 for its bypass
  // into 1.0.
  c->mValue.store(UpdateControlValueInAlgorithm(control, value), std::memory_order_relaxed);
  return kRtasNoErr;
}

void CEffectProcess::SetControlValueFromPlug(int control, double value)
{
  Control* c = Find(control);
  if (!c) return;
  c->mValue.store(value, std::memory_order_relaxed);
  // Counts calls, not differences: handing over the same value again still raises the count.
  c->mChangesFromPlug.fetch_add(1, std::memory_order_relaxed);
}

void CEffectProcess::TouchControl(int control, bool touched)
{
  if (Control* c = Find(control)) c->mTouched.store(touched, std::memory_order_relaxed);
}

void CEffectProcess::GetControlText(int control, double value, char* out, int room) const
{
  (void)control;
  // room leaves out the ending null, hence the + 1: with room 3, the value 0.25 gives "0.2", cut
  // from "0.250".
  if (out && room >= 0) std::snprintf(out, static_cast<size_t>(room) + 1, "%.3f", value);
}

void CEffectProcess::GetControlUnit(int control, char* out, int room) const
{
  (void)control;
  (void)room;
  if (out) out[0] = '\0';
}

bool CEffectProcess::GetControlValueFromText(int control, const char* text, double* pValue) const
{
  if (!IsControl(control) || !text || !pValue) return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Refuses text without a number, text with a rest such as "0.5 dB", and "inf" or "nan", which
  // strtod accepts.
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  *pValue = v;
  return true;
}

ComponentResult CEffectProcess::EffectInit(double sampleRate, int maxFrames)
{
  (void)sampleRate;
  (void)maxFrames;
  return kRtasNoErr;
}

// A process that overrides none of these three has no settings chunk to offer.
ComponentResult CEffectProcess::GetChunkSize(OSType, int32_t*) { return kRtasErrChunkRefused; }
ComponentResult CEffectProcess::GetChunk(OSType, SFicPlugInChunk*) { return kRtasErrChunkRefused; }
ComponentResult CEffectProcess::SetChunk(OSType, const SFicPlugInChunk*) { return kRtasErrChunkRefused; }

ComponentResult CEffectProcess::GetChunkSizeForHost(OSType chunkID, int32_t* pSize)
{
  if (!pSize) return kRtasErrBadArgument;
  *pSize = 0;
  return GetChunkSize(chunkID, pSize);
}

ComponentResult CEffectProcess::GetChunkForHost(OSType chunkID, SFicPlugInChunk* pChunk, int32_t room)
{
  if (!pChunk) return kRtasErrBadArgument;
  int32_t size = 0;
  const ComponentResult sizeResult = GetChunkSize(chunkID, &size);
  if (sizeResult != kRtasNoErr) return sizeResult;
  // The record must hold the whole chunk: nothing is written beyond the host's room.
  if (size < RTAS_CHUNK_HEADER_SIZE || room < size) return kRtasErrBadArgument;
  // Clears the header so that fields GetChunk leaves alone read as 0, not as what the host's
  // memory held. fSize is not filled in here, so GetChunk must set it.
  std::memset(pChunk, 0, RTAS_CHUNK_HEADER_SIZE);
  const ComponentResult result = GetChunk(chunkID, pChunk);
  if (result != kRtasNoErr) return result;
  // Written after GetChunk, so these values replace whatever the process put in the same fields.
  pChunk->fChunkID = chunkID;
  if (mGroup)
  {
    pChunk->fVersion = mGroup->GetVersion();
    pChunk->fManufacturerID = mGroup->GetManufacturerID();
  }
  return kRtasNoErr;
}

ComponentResult CEffectProcess::SetChunkForHost(OSType chunkID, const SFicPlugInChunk* pChunk)
{
  if (!pChunk) return kRtasErrBadArgument;
  // The size field is all that may be read of a record too short for its header.
  if (pChunk->fSize < RTAS_CHUNK_HEADER_SIZE) return kRtasErrChunkRefused;
  // The version is not compared, so SetChunk also receives chunks saved under another version
  // number.
  if (mGroup && pChunk->fManufacturerID != mGroup->GetManufacturerID()) return kRtasErrChunkRefused;
  return SetChunk(chunkID, pChunk);
}
