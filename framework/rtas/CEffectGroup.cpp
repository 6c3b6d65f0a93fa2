/*
 * Owns the group's effect types and has them created on the first Initialize; later calls run only
 * the base class's part.
 */
#include "rtas/CEffectGroup.h"

#include "rtas/CEffectTypeRTAS.h"

CEffectType* CDSPProcessGroup::GetEffectType(int idx) const
{
  return (idx >= 0 && idx < NumEffectTypes()) ? mTypes[static_cast<size_t>(idx)].get() : nullptr;
}

void CDSPProcessGroup::AddType(CEffectType* pType)
{
  // Owned before anything can fail: if push_back runs out of memory, the type is still deleted.
  std::unique_ptr<CEffectType> owned(pType);
  if (!owned) throw CDAEError(kRtasErrBadArgument);
  mTypes.push_back(std::move(owned));
}

void CEffectGroup::Initialize()
{
  CDSPProcessGroup::Initialize();
  if (mTypesCreated) return;
  // Set before the call, so a creation that raises is not started again over the types already
  // added.
  mTypesCreated = true;
  CreateEffectTypes();
}

void CEffectGroup::AddEffectType(CEffectTypeRTAS* pType)
{
  AddType(pType);
}
