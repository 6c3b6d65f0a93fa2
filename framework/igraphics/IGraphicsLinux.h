#pragma once

#include "igraphics/IGraphics.h"

// The Linux editor. Headless until a window is opened: controls keep their values, texts and
// visibility and are drawn only when a platform surface is attached.
class IGraphicsLinux : public IGraphics
{
public:
  IGraphicsLinux(IPlugBase* pPlug, int w, int h, int refreshFPS = 0);
  ~IGraphicsLinux() override;
};
