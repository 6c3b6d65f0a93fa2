#include "vst3/IPlugVST3ViewWin.h"

#include <cstring>

#include "igraphics/IGraphics.h"
#include "vst3/IPlugVST3.h"
#include "win/IGraphicsWin.h"

using namespace Steinberg;

IPlugVST3ViewWin::IPlugVST3ViewWin(IPlugVST3* pPlug) : mPlug(pPlug)
{
  static_cast<Vst::IEditController*>(mPlug)->addRef();
}

IPlugVST3ViewWin::~IPlugVST3ViewWin()
{
  removed();
  setFrame(nullptr);
  static_cast<Vst::IEditController*>(mPlug)->release();
}

tresult PLUGIN_API IPlugVST3ViewWin::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  if (vst3::SameId(iid, FUnknown::iid) || vst3::SameId(iid, IPlugView::iid))
  {
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API IPlugVST3ViewWin::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API IPlugVST3ViewWin::release()
{
  const int32 left = --mRefCount;
  if (left == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(left > 0 ? left : 0);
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
tresult PLUGIN_API IPlugVST3ViewWin::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3ViewWin::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3ViewWin::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3ViewWin::getSize(ViewRect* size)
{
  if (!size) return kInvalidArgument;
  const IGraphics* pGraphics = mPlug->GetGUI();
  if (!pGraphics) return kResultFalse;
  *size = ViewRect(0, 0, pGraphics->Width(), pGraphics->Height());
  return kResultOk;
}

// The editor has one size; the host's rectangle changes nothing.
tresult PLUGIN_API IPlugVST3ViewWin::onSize(ViewRect* newSize) { return newSize ? kResultOk : kInvalidArgument; }

tresult PLUGIN_API IPlugVST3ViewWin::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3ViewWin::setFrame(IPlugFrame* frame)
{
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3ViewWin::canResize() { return kResultFalse; }

tresult PLUGIN_API IPlugVST3ViewWin::checkSizeConstraint(ViewRect* rect)
{
  if (!rect) return kInvalidArgument;
  getSize(rect);
  return kResultOk;
}

bool IPlugVST3ViewWin::OpenHostContextMenu(int paramIdx, int x, int y)
{
  if (paramIdx < 0 || paramIdx >= mPlug->GetNHostParams()) return false;
  Vst::IComponentHandler* pHandler = mPlug->AcquireComponentHandler();
  if (!pHandler) return false;
  Vst::IComponentHandler3* pHandler3 = nullptr;
  if (pHandler->queryInterface(Vst::IComponentHandler3::iid, reinterpret_cast<void**>(&pHandler3)) != kResultOk)
    pHandler3 = nullptr;
  pHandler->release();
  if (!pHandler3) return false;
  const Vst::ParamID id = static_cast<Vst::ParamID>(paramIdx);
  Vst::IContextMenu* pMenu = pHandler3->createContextMenu(static_cast<IPlugView*>(this), &id);
  pHandler3->release();
  if (!pMenu) return false;
  pMenu->popup(x, y);
  pMenu->release();
  return true;
}
