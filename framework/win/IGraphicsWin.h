#pragma once

#include "igraphics/IGraphics.h"

// The Windows editor. Headless until a window is opened: controls keep their values, texts and
// visibility while no window shows them.
class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IPlugBase* pPlug, int w, int h, int refreshFPS = 0);
  ~IGraphicsWin() override;
};

// The platform editor for the plug-in, of w x h pixels, repainted fps times a second (0: 25). It
// finds its images through the module's instance handle (IGraphics::GetModuleHandle).
IGraphics* MakeGraphics(IPlugBase* pPlug, int w, int h, int fps = 0);
