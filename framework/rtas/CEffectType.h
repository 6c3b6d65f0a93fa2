#pragma once

#include <string>
#include <vector>

#include "rtas/RtasTypes.h"

class CEffectProcess;

// Called by the library whenever the host creates an instance of a type; null when no memory.
using ProcessCreatorProc = CEffectProcess* (*)();

// One effect type of a group: the host's unit of "a plug-in with this channel configuration".
// Defined while the group is built; read-only afterwards.
class CEffectType
{
public:
  CEffectType(OSType typeID, OSType plugInID, uint32_t category);
  virtual ~CEffectType() = default;

  void DefineTypeNames(const char* nameList);
  // A setting the host reads with the type; the library only keeps it.
  void DefinePerTypeSetting(int32_t setting) { mPerTypeSetting = setting; }
  void AddGestalt(int32_t gestalt);
  bool HasGestalt(int32_t gestalt) const;
  // The second argument is kept for the library's callers and not used.
  void AttachEffectProcessCreator(ProcessCreatorProc creator, void* unused);

  OSType GetTypeID() const { return mTypeID; }
  OSType GetPlugInID() const { return mPlugInID; }
  uint32_t GetCategory() const { return mCategory; }
  int32_t GetPerTypeSetting() const { return mPerTypeSetting; }
  std::string GetTypeName(int room) const;

  // The creator's new process, or null (no creator, or no memory). What the creator raises passes
  // on to the caller.
  CEffectProcess* CreateProcess() const;

  CEffectType(const CEffectType&) = delete;
  CEffectType& operator=(const CEffectType&) = delete;

private:
  OSType mTypeID;
  OSType mPlugInID;
  uint32_t mCategory;
  std::string mNames;
  int32_t mPerTypeSetting = 0;
  std::vector<int32_t> mGestalts;
  ProcessCreatorProc mCreator = nullptr;
};
