/*
 * Decodes an embedded PNG the first time an ID is asked for and serves later calls from
 * mBitmapCache, whose entry keeps the surface behind the returned raw pointer alive.
 */
#include "igraphics/IGraphics.h"

#if defined(_WIN32)
#include "win/WinModuleResources.h"
#else
#include "igraphics/EmbeddedResources.h"
#endif

#if defined(TOLVANE_HAVE_LICE)
#include "lice/lice.h"
#endif

// Kept apart from the rest of the editor: only programs that load images need the module's
// FindEmbeddedResource.
IBitmap IGraphics::LoadIBitmap(int ID, const char* name, int nStates, bool framesAreHoriz)
{
  (void)name;
  auto it = mBitmapCache.find(ID);
#if defined(TOLVANE_HAVE_LICE)
  if (it == mBitmapCache.end())
  {
    int size = 0;
#if defined(_WIN32)
    const unsigned char* pData = FindModuleResource(mHInstance, ID, "PNG", &size);
#else
    const unsigned char* pData = FindEmbeddedResource(ID, &size);
#endif
    // Failures are not cached, so the next call for this ID looks it up again.
    if (!pData || size <= 0) return IBitmap(nullptr, 0, 0, nStates, framesAreHoriz);
    auto pSurface = std::make_shared<LICE_MemBitmap>();
    if (!LICE_LoadPNGFromMemory(pData, size, pSurface.get()))
      return IBitmap(nullptr, 0, 0, nStates, framesAreHoriz);
    // Stored as void, the entry still deletes a LICE_MemBitmap, and the static_cast below relies
    // on that type.
    it = mBitmapCache.emplace(ID, std::shared_ptr<void>(pSurface, pSurface.get())).first;
  }
  LICE_MemBitmap* pSurface = static_cast<LICE_MemBitmap*>(it->second.get());
  return IBitmap(pSurface, pSurface->w, pSurface->h, nStates, framesAreHoriz);
#else
  (void)it;
  return IBitmap(nullptr, 0, 0, nStates, framesAreHoriz);
#endif
}
