/*
 * Keeps the module's one shared state and runs its opening and closing on it. OnModuleLoad records
 * the path and handle, then hands the procedures to DAE or opens at once; PlugInOpen opens the
 * resource file, builds the group and keeps the result until PlugInClose clears it. The process
 * and view lists hold bare addresses for recognising handles and own nothing; a listed process
 * holds off closing and unloading. Opening, closing and the list calls take the recursive lock,
 * while the plain getters read without it.
 */
#include "rtas/PlugInLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "rtas/CEffectGroup.h"
#include "rtas/IPlugGroup.h"

namespace rtaslib
{
namespace
{
  struct ModuleState
  {
    std::recursive_mutex mLock;
    std::string mPath;
    void* mInstance = nullptr;
    bool mOpenRan = false;
    RtasResult mOpenResult = kRtasErrNotOpen;
    CEffectGroup* mGroup = nullptr;
    int32_t mResourceRef = 0;
    std::vector<CEffectProcess*> mProcesses;
    std::vector<const void*> mViews;
  };

  // Made by the DLL entry on load (one thread), freed at unload unless the host still holds
  // processes, whose calls would otherwise reach a destroyed state.
  ModuleState* gState = nullptr;

  ModuleState& State()
  {
    // Made on first use, so a call that comes before OnModuleLoad still finds a state, with an
    // empty path.
    if (!gState) gState = new ModuleState();
    return *gState;
  }

  // A function of the host's DAE library, when DAE is loaded and has it.
  void* FindDaeEntry(const char* name)
  {
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, so this lookup never
    // loads DAE itself.
    void* dae = dlopen(RTAS_DAE_SONAME, RTLD_NOW | RTLD_NOLOAD);
    if (!dae) return nullptr;
    void* entry = dlsym(dae, name);
    // DAE stays loaded: the host loaded it before the module, and this only took a second reference.
    dlclose(dae);
    return entry;
  }
}

void OnModuleLoad(void* anyAddressInModule, RtasPlugInOpenProc openProc, RtasPlugInCloseProc closeProc)
{
  ModuleState& s = State();
  Dl_info info = {};
  if (dladdr(anyAddressInModule, &info) && info.dli_fname)
  {
    s.mPath = info.dli_fname;
    s.mInstance = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    // Only a second reference to the module being loaded: the handle stays valid while it is.
    if (s.mInstance) dlclose(s.mInstance);
  }
  auto setProcs = reinterpret_cast<RtasSetPlugInOpenAndCloseProcs>(FindDaeEntry(RTAS_DAE_SET_OPEN_CLOSE_PROCS));
  if (setProcs)
    setProcs(openProc, closeProc);
  else
    openProc();
}

void OnModuleUnload()
{
  // Tested directly because State() would make a new state here.
  if (!gState) return;
  {
    // PlugInClose takes the same lock again on this thread, which needs mLock to be recursive.
    std::lock_guard<std::recursive_mutex> guard(gState->mLock);
    // A host that still holds processes gets nothing deleted under them.
    if (!gState->mProcesses.empty() || PlugInClose() != kRtasNoErr) return;
  }
  // The guard's scope has ended, so the mutex is unlocked before it is destroyed.
  delete gState;
  gState = nullptr;
}

namespace
{
  CEffectGroup* NewIPlugGroup()
  {
    // With nothrow, null means that the allocation failed; an exception from the constructor still
    // reaches NewPlugIn's handlers.
    return new (std::nothrow) IPlugGroup();
  }
}

RtasResult NewPlugIn(RtasGroupRef* outGroup)
{
  return NewPlugIn(outGroup, &NewIPlugGroup);
}

RtasResult NewPlugIn(RtasGroupRef* outGroup, CEffectGroup* (*newGroup)())
{
  if (!outGroup || !newGroup) return kRtasErrBadArgument;
  *outGroup = nullptr;
  // Declared outside the try so that the handlers can delete a group whose Initialize threw; it is
  // still null if newGroup threw.
  CEffectGroup* pGroup = nullptr;
  try
  {
    pGroup = newGroup();
    if (!pGroup) return kRtasErrOutOfMemory;
    pGroup->Initialize();
  }
  catch (const CDAEError& e)
  {
    delete pGroup;
    return e.Code() != kRtasNoErr ? e.Code() : kRtasErrPlugInFailed;
  }
  catch (...)
  {
    delete pGroup;
    return kRtasErrPlugInFailed;
  }
  *outGroup = reinterpret_cast<RtasGroupRef>(pGroup);
  return kRtasNoErr;
}

RtasResult PlugInOpen()
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  if (s.mOpenRan) return s.mOpenResult;
  // Set before the first step, so a failed run counts too and is not repeated until PlugInClose
  // resets the flag.
  s.mOpenRan = true;

  auto openRes = reinterpret_cast<RtasOpenResourceFileProc>(FindDaeEntry(RTAS_DAE_OPEN_RESOURCE_FILE));
  if (!openRes || s.mPath.empty())
  {
    s.mOpenResult = kRtasErrNotOpen;
    return s.mOpenResult;
  }
  const std::string resourcePath = s.mPath + ".rsr";
  const int32_t ref = openRes(resourcePath.c_str());
  if (ref <= 0)
  {
    // A negative reference is passed on as the error code, while 0, which equals kRtasNoErr,
    // becomes kRtasErrNotOpen (-7403).
    s.mOpenResult = ref < 0 ? ref : kRtasErrNotOpen;
    return s.mOpenResult;
  }
  s.mResourceRef = ref;

  RtasGroupRef group = nullptr;
  s.mOpenResult = NewPlugIn(&group);
  if (s.mOpenResult == kRtasNoErr)
  {
    s.mGroup = reinterpret_cast<CEffectGroup*>(group);
  }
  else if (auto closeRes = reinterpret_cast<RtasCloseResourceFileProc>(FindDaeEntry(RTAS_DAE_CLOSE_RESOURCE_FILE)))
  {
    // Without a group the file has no further use; clearing the reference keeps a later
    // PlugInClose from closing it twice.
    closeRes(s.mResourceRef);
    s.mResourceRef = 0;
  }
  return s.mOpenResult;
}

RtasResult PlugInClose()
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  if (!s.mProcesses.empty()) return kRtasErrInUse;
  // The group goes while its resource file is still open; after a failed open the pointer is null
  // and the delete does nothing.
  delete s.mGroup;
  s.mGroup = nullptr;
  if (s.mResourceRef > 0)
  {
    if (auto closeRes = reinterpret_cast<RtasCloseResourceFileProc>(FindDaeEntry(RTAS_DAE_CLOSE_RESOURCE_FILE)))
      closeRes(s.mResourceRef);
    s.mResourceRef = 0;
  }
  s.mOpenRan = false;
  s.mOpenResult = kRtasErrNotOpen;
  return kRtasNoErr;
}

CEffectGroup* Group()
{
  return State().mGroup;
}

const std::string& ModulePath()
{
  return State().mPath;
}

void* ModuleInstance()
{
  return State().mInstance;
}

void AddProcess(CEffectProcess* pProcess)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  s.mProcesses.push_back(pProcess);
}

bool RemoveProcess(CEffectProcess* pProcess)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  auto it = std::find(s.mProcesses.begin(), s.mProcesses.end(), pProcess);
  if (it == s.mProcesses.end()) return false;
  s.mProcesses.erase(it);
  return true;
}

bool HasProcess(CEffectProcess* pProcess)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  return std::find(s.mProcesses.begin(), s.mProcesses.end(), pProcess) != s.mProcesses.end();
}
void AddView(const void* pView)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  s.mViews.push_back(pView);
}

bool RemoveView(const void* pView)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  auto it = std::find(s.mViews.begin(), s.mViews.end(), pView);
  if (it == s.mViews.end()) return false;
  s.mViews.erase(it);
  return true;
}

bool HasView(const void* pView)
{
  ModuleState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.mLock);
  return std::find(s.mViews.begin(), s.mViews.end(), pView) != s.mViews.end();
}
}
