/*
 * Shows the plug-in's own editor to the host by having it redraw and copying its surface. The view
 * does not own the process and reaches the editor through it in each call, so the process must
 * outlive the view.
 */
#include "rtas/IPlugDigiView.h"

#include <cstring>
#include <new>

#include "igraphics/IGraphics.h"
#include "lice/lice.h"
#include "rtas/IPlugProcess.h"
#include "rtas/IPlugRTAS.h"

CEffectView* IPlugDigiView::Create(CEffectProcess* pProcess)
{
  // Has to be a dynamic_cast: CEffectProcess is a virtual base, from which static_cast cannot go
  // down.
  IPlugProcess* pPlugProcess = dynamic_cast<IPlugProcess*>(pProcess);
  if (!pPlugProcess || !pPlugProcess->GetPlug() || !pPlugProcess->GetPlug()->GetGUI()) return nullptr;
  return new (std::nothrow) IPlugDigiView(pPlugProcess);
}

void IPlugDigiView::GetSize(int* pWidth, int* pHeight) const
{
  const IGraphics* pGraphics = mProcess->GetPlug()->GetGUI();
  if (pWidth) *pWidth = pGraphics ? pGraphics->Width() : 0;
  if (pHeight) *pHeight = pGraphics ? pGraphics->Height() : 0;
}

bool IPlugDigiView::Draw(uint32_t* pixels, int width, int height)
{
  IGraphics* pGraphics = mProcess->GetPlug()->GetGUI();
  if (!pGraphics || !pixels || width != pGraphics->Width() || height != pGraphics->Height()) return false;
  // The host expects the whole view, so all controls are marked before the tick that draws.
  pGraphics->SetAllControlsDirty();
  IRECT updated;
  pGraphics->OnTimerTick(&updated);
  const LICE_MemBitmap* pSurface = pGraphics->GetDrawBitmap();
  // The copy below takes its length from the surface, so a surface of another size could write
  // past the host's pixels.
  if (!pSurface || pSurface->w != width || pSurface->h != height ||
      pSurface->pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  std::memcpy(pixels, pSurface->pixels.data(), pSurface->pixels.size() * sizeof(uint32_t));
  return true;
}
