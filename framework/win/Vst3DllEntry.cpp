// The module glue of a Windows VST 3 DLL: DllMain keeps the module's instance handle and hands it
// to the framework at once, so the editor finds its images even under a host that never calls
// InitDll; InitDll and ExitDll, called by hosts right after loading and before unloading, count
// the host's entries. Compiled into the module itself (not a library), so its exports stay.
#include <windows.h>

#include "igraphics/IGraphics.h"
#include "pluginterfaces/base/fplatform.h"

namespace
{
  // Loader thread and host thread touch these one at a time: the loader lock orders DllMain, and
  // hosts load and unload a module from one thread.
  HINSTANCE gModuleInstance = nullptr;
  int gDllEntries = 0;
}

extern "C"
{
  BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID /*reserved*/)
  {
    if (reason == DLL_PROCESS_ATTACH)
    {
      // Thread notifications stay on: the static C++ runtime and thread library inside the module
      // keep per-thread state through them.
      gModuleInstance = hInstance;
      IGraphics::SetModuleHandle(hInstance);
    }
    else if (reason == DLL_PROCESS_DETACH)
    {
      IGraphics::SetModuleHandle(nullptr);
    }
    return TRUE;
  }

  SMTG_EXPORT_SYMBOL bool PLUGIN_API InitDll()
  {
    if (gDllEntries++ == 0) IGraphics::SetModuleHandle(gModuleInstance);
    return true;
  }

  SMTG_EXPORT_SYMBOL bool PLUGIN_API ExitDll()
  {
    if (gDllEntries <= 0) return false;
    --gDllEntries;
    return true;
  }
}
