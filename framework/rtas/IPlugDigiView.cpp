#include "rtas/IPlugDigiView.h"

#include <new>

#include "igraphics/IGraphics.h"
#include "rtas/IPlugProcess.h"
#include "rtas/IPlugRTAS.h"

CEffectView* IPlugDigiView::Create(CEffectProcess* pProcess)
{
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
  (void)pixels;
  (void)width;
  (void)height;
  return false;
}
