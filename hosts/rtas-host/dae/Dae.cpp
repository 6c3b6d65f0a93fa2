// The host's DAE library, as far as RTAS modules reach it: it opens a module's resource file and,
// in the flavour built with TOLVANE_DAE_OFFERS_OPEN_CLOSE, takes the module's open and close
// procedures ("SetPlugInOpenAndCloseProcs"). The DAE_Host... functions are the host's own view of
// what the modules did. Main thread only.
#include <cstdio>

#include "rtas/RtasInterface.h"

#define DAE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
  // Plain storage only: a module's unload may call in after this library's static destructors ran
  // (at process exit they run before any library's finalisers).
  constexpr int kMaxFiles = 64;
  RtasPlugInOpenProc gOpenProc = nullptr;
  RtasPlugInCloseProc gCloseProc = nullptr;
  std::FILE* gFiles[kMaxFiles] = {};   // by reference number - 1; null once closed
  int gNumFiles = 0;
  char gLastRequest[4096] = {};
  int gRequests = 0;

  // The classic "file not found" code, answered for a resource file that cannot be opened.
  constexpr int32_t kFileNotFound = -43;
  constexpr int32_t kTooManyFiles = -42;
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
  std::snprintf(gLastRequest, sizeof gLastRequest, "%s", path ? path : "");
  if (gNumFiles >= kMaxFiles) return kTooManyFiles;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return kFileNotFound;
  gFiles[gNumFiles++] = f;
  return gNumFiles;
}

DAE_EXPORT void DAE_CloseResourceFile(int32_t refNum)
{
  if (refNum <= 0 || refNum > gNumFiles) return;
  std::FILE*& f = gFiles[refNum - 1];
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
  if (pLastPath) *pLastPath = gLastRequest;
  return gRequests;
}

DAE_EXPORT int32_t DAE_HostOpenResourceFiles()
{
  int32_t n = 0;
  for (int i = 0; i < gNumFiles; ++i) n += gFiles[i] ? 1 : 0;
  return n;
}
