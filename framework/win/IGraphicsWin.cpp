#include "win/IGraphicsWin.h"

IGraphicsWin::IGraphicsWin(IPlugBase* pPlug, int w, int h, int refreshFPS)
  : IGraphics(pPlug, w, h, refreshFPS)
{
}

IGraphicsWin::~IGraphicsWin() {}

IGraphics* MakeGraphics(IPlugBase* pPlug, int w, int h, int fps)
{
  IGraphics* pGraphics = new IGraphicsWin(pPlug, w, h, fps);
  pGraphics->SetHInstance(IGraphics::GetModuleHandle());
  return pGraphics;
}
