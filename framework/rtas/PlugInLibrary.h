// The module-wide side of the RTAS plug-in library: the one group of the module, its open and close
// procedures, NewPlugIn, and the processes the host holds.
#pragma once

#include <string>

#include "rtas/RtasTypes.h"

class CEffectGroup;
class CEffectProcess;

namespace rtaslib
{
  // The module's load and unload (its DLL entry): records the module's path and handle, then hands
  // the open and close procedures to the host's DAE, or runs the open procedure at once when DAE
  // does not take them.
  void OnModuleLoad(void* anyAddressInModule, RtasPlugInOpenProc openProc, RtasPlugInCloseProc closeProc);
  void OnModuleUnload();

  // The open procedure: on its first call asks DAE to open the resource file (the module's path
  // with ".rsr" appended) and builds the group with NewPlugIn; later calls answer that first result.
  RtasResult PlugInOpen();
  // The close procedure: deletes the group and closes the resource file; refused while processes
  // exist. A later open starts over.
  RtasResult PlugInClose();
  // Allocates and builds a group (constructor, then Initialize): 0, kRtasErrOutOfMemory when the
  // group cannot be allocated, the code of a CDAEError raised while it is built, or
  // kRtasErrPlugInFailed for any other failure (the group is then deleted).
  RtasResult NewPlugIn(RtasGroupRef* outGroup);
  // The same with the group made by newGroup (null when there is no memory for it).
  RtasResult NewPlugIn(RtasGroupRef* outGroup, CEffectGroup* (*newGroup)());

  // The module's group once opened, else null (host's main thread).
  CEffectGroup* Group();
  // The module's path and the handle the DLL entry recorded.
  const std::string& ModulePath();
  void* ModuleInstance();

  // The processes the host holds (host's main thread).
  void AddProcess(CEffectProcess* pProcess);
  // False when the host holds no such process.
  bool RemoveProcess(CEffectProcess* pProcess);
  bool HasProcess(CEffectProcess* pProcess);
  // The editor views the host holds (host's GUI thread), by the handle handed out.
  void AddView(const void* pView);
  bool RemoveView(const void* pView);
  bool HasView(const void* pView);
}

// The routine table the module hands the host (_PI_GetRoutineDescriptor).
const RtasRoutines* RtasRoutineTable();
