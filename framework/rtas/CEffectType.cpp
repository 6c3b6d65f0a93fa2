/*
 * Holds what defines an effect type: names, gestalts and the function that makes its processes.
 * Names are stored as one list and picked by room on request.
 */
#include "rtas/CEffectType.h"

#include <algorithm>

#include "rtas/NameList.h"

CEffectType::CEffectType(OSType typeID, OSType plugInID, uint32_t category)
  : mTypeID(typeID), mPlugInID(plugInID), mCategory(category)
{
}

void CEffectType::DefineTypeNames(const char* nameList)
{
  mNames = nameList ? nameList : "";
}

void CEffectType::AddGestalt(int32_t gestalt)
{
  // Each gestalt is kept once; CEffectTypeRTAS relies on this when DefineStemFormats is called
  // again.
  if (!HasGestalt(gestalt)) mGestalts.push_back(gestalt);
}

bool CEffectType::HasGestalt(int32_t gestalt) const
{
  return std::find(mGestalts.begin(), mGestalts.end(), gestalt) != mGestalts.end();
}

void CEffectType::AttachEffectProcessCreator(ProcessCreatorProc creator, void* unused)
{
  (void)unused;
  mCreator = creator;
}

std::string CEffectType::GetTypeName(int room) const
{
  return ChooseNameByRoom(mNames, room);
}

CEffectProcess* CEffectType::CreateProcess() const
{
  return mCreator ? mCreator() : nullptr;
}
