#pragma once

#include "rtas/CEffectView.h"

class CEffectProcess;
class IPlugProcess;

// The editor view of a process: the plug-in's own editor (its IGraphics), drawn into the host's
// pixels. The framework registers its creator with the group as "IPlugDigiView".
class IPlugDigiView : public CEffectView
{
public:
  // The view of a framework process whose plug-in has an editor, else null.
  static CEffectView* Create(CEffectProcess* pProcess);

  void GetSize(int* pWidth, int* pHeight) const override;
  bool Draw(uint32_t* pixels, int width, int height) override;

private:
  explicit IPlugDigiView(IPlugProcess* pProcess) : mProcess(pProcess) {}

  IPlugProcess* mProcess;
};
