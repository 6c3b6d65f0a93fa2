/*
 * Creates the Linux editor and gives it the module handle, which must be registered beforehand for
 * the editor to receive it.
 */
#include "igraphics/IGraphicsLinux.h"

IGraphicsLinux::IGraphicsLinux(IPlugBase* pPlug, int w, int h, int refreshFPS)
  : IGraphics(pPlug, w, h, refreshFPS)
{
}

IGraphicsLinux::~IGraphicsLinux() {}

IGraphics* MakeGraphics(IPlugBase* pPlug, int w, int h, int fps)
{
  IGraphics* pGraphics = new IGraphicsLinux(pPlug, w, h, fps);
  pGraphics->SetHInstance(IGraphics::GetModuleHandle());
  return pGraphics;
}
