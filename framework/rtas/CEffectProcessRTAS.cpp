/*
 * Takes the process's channel counts from its type's stem formats; without a CEffectTypeRTAS both
 * counts are 0.
 */
#include "rtas/CEffectProcessRTAS.h"

#include "rtas/CEffectTypeRTAS.h"

void CEffectProcessRTAS::OnAttachedToType()
{
  const CEffectTypeRTAS* pType = dynamic_cast<const CEffectTypeRTAS*>(GetType());
  mNumInputs = pType ? pType->GetNumInputs() : 0;
  mNumOutputs = pType ? pType->GetNumOutputs() : 0;
}
