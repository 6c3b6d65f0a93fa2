#include "vst3/IPlugVST3ViewWin.h"

#include <cstring>

#include "igraphics/IGraphics.h"
#include "vst3/IPlugVST3.h"
#include "win/IGraphicsWin.h"

using namespace Steinberg;

IPlugVST3ViewWin::IPlugVST3ViewWin(IPlugVST3* pPlug) : IPlugVST3ViewBase(pPlug) {}

IPlugVST3ViewWin::~IPlugVST3ViewWin()
{
  removed();
  setFrame(nullptr);
}

tresult PLUGIN_API IPlugVST3ViewWin::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3ViewWin::attached(void* parent, FIDString type)
{
  if (isPlatformTypeSupported(type) != kResultTrue || !parent || mAttached) return kResultFalse;
  IGraphics* pGraphics = mPlug->GetGUI();
  // Another view of the plug-in has the window open.
  if (!pGraphics || pGraphics->WindowIsOpen() || !mPlug->ClaimEditor(this)) return kResultFalse;
  if (!pGraphics->OpenWindow(parent))
  {
    mPlug->ReleaseEditor(this);
    return kResultFalse;
  }
  mAttached = true;
  if (auto* pWin = dynamic_cast<IGraphicsWin*>(pGraphics))
    pWin->SetHostContextMenu([this](int paramIdx, int x, int y) { return OpenHostContextMenu(paramIdx, x, y); });
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3ViewWin::removed()
{
  if (!mAttached) return kResultFalse;
  mAttached = false;
  if (IGraphics* pGraphics = mPlug->GetGUI())
  {
    if (auto* pWin = dynamic_cast<IGraphicsWin*>(pGraphics)) pWin->SetHostContextMenu(nullptr);
    pGraphics->CloseWindow();
  }
  mPlug->ReleaseEditor(this);
  return kResultOk;
}

// The window takes its own mouse and keyboard messages; nothing comes through the host.
tresult PLUGIN_API IPlugVST3ViewWin::onKeyDown(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3ViewWin::setFrame(IPlugFrame* frame)
{
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3ViewWin::checkSizeConstraint(ViewRect* rect)
{
  if (!rect) return kInvalidArgument;
  getSize(rect);
  return kResultOk;
}
