// The host's DAE library, as far as RTAS modules reach it: it opens a module's resource file and,
// in the flavour built with TOLVANE_DAE_OFFERS_OPEN_CLOSE, takes the module's open and close
// procedures ("SetPlugInOpenAndCloseProcs"). The DAE_Host... functions are the host's own view of
// what the modules did. Main thread only.
#include <cstdio>
#include <string>
#include <vector>

#include "rtas/RtasInterface.h"

#define DAE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
  RtasPlugInOpenProc gOpenProc = nullptr;
  RtasPlugInCloseProc gCloseProc = nullptr;
  std::vector<std::FILE*> gFiles;    // by reference number - 1; null once closed
  std::string gLastRequest;
  int gRequests = 0;

  // The classic "file not found" code, answered for a resource file that cannot be opened.
  constexpr int32_t kFileNotFound = -43;
}

#if defined(TOLVANE_DAE_OFFERS_OPEN_CLOSE)
DAE_EXPORT void SetPlugInOpenAndCloseProcs(RtasPlugInOpenProc openProc, RtasPlugInCloseProc closeProc)
{
  gOpenProc = openProc;
  gCloseProc = closeProc;
}
#endif

DAE_EXPORT int32_t DAE_OpenResourceFile(const char* path)
{
  ++gRequests;
  gLastRequest = path ? path : "";
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return kFileNotFound;
  gFiles.push_back(f);
  return static_cast<int32_t>(gFiles.size());
}

DAE_EXPORT void DAE_CloseResourceFile(int32_t refNum)
{
  if (refNum <= 0 || refNum > static_cast<int32_t>(gFiles.size())) return;
  std::FILE*& f = gFiles[static_cast<size_t>(refNum - 1)];
  if (f) std::fclose(f);
  f = nullptr;
}

// The procedures a module handed over since the last call, which forgets them.
DAE_EXPORT void DAE_HostTakePlugInProcs(RtasPlugInOpenProc* pOpen, RtasPlugInCloseProc* pClose)
{
  if (pOpen) *pOpen = gOpenProc;
  if (pClose) *pClose = gCloseProc;
  gOpenProc = nullptr;
  gCloseProc = nullptr;
}

// How many resource files were asked for, the last path asked for, and how many are open.
DAE_EXPORT int32_t DAE_HostResourceRequests(const char** pLastPath)
{
  if (pLastPath) *pLastPath = gLastRequest.c_str();
  return gRequests;
}

DAE_EXPORT int32_t DAE_HostOpenResourceFiles()
{
  int32_t n = 0;
  for (std::FILE* f : gFiles) n += f ? 1 : 0;
  return n;
}
