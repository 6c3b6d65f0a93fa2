#pragma once

#include <memory>
#include <vector>

#include "rtas/CEffectType.h"
#include "rtas/CProcessGroup.h"

class CEffectTypeRTAS;

// A group of signal-processing types: it owns them for its lifetime.
class CDSPProcessGroup : public CProcessGroup
{
public:
  int NumEffectTypes() const { return static_cast<int>(mTypes.size()); }
  // Null for an index out of range.
  CEffectType* GetEffectType(int idx) const;

protected:
  // Takes the type; a null type raises CDAEError.
  void AddType(CEffectType* pType);

private:
  std::vector<std::unique_ptr<CEffectType>> mTypes;
};

// The group of an effect plug-in. Lifecycle: constructed, then Initialize, which calls
// CreateEffectTypes exactly once; the types stay until the group is deleted.
class CEffectGroup : public CDSPProcessGroup
{
public:
  void Initialize() override;
  // Takes the type into the group's list (the group owns it from the call on, also when the call
  // raises CDAEError because the type cannot be taken).
  void AddEffectType(CEffectTypeRTAS* pType);

protected:
  // The plug-in's types, defined with AddEffectType.
  virtual void CreateEffectTypes() = 0;

private:
  bool mTypesCreated = false;
};
