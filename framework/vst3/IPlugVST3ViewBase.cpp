#include "vst3/IPlugVST3ViewBase.h"

#include "igraphics/IGraphics.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vst3/IPlugVST3.h"

using namespace Steinberg;

IPlugVST3ViewBase::IPlugVST3ViewBase(IPlugVST3* pPlug) : mPlug(pPlug)
{
  static_cast<Vst::IEditController*>(mPlug)->addRef();
}

IPlugVST3ViewBase::~IPlugVST3ViewBase() { static_cast<Vst::IEditController*>(mPlug)->release(); }

void* IPlugVST3ViewBase::PlatformInterface(const TUID) { return nullptr; }

tresult PLUGIN_API IPlugVST3ViewBase::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  if (vst3::SameId(iid, FUnknown::iid) || vst3::SameId(iid, IPlugView::iid))
    found = static_cast<IPlugView*>(this);
  else
    found = PlatformInterface(iid);
  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3ViewBase::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API IPlugVST3ViewBase::release()
{
  const int32 left = --mRefCount;
  if (left == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(left > 0 ? left : 0);
}

tresult PLUGIN_API IPlugVST3ViewBase::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3ViewBase::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3ViewBase::getSize(ViewRect* size)
{
  if (!size) return kInvalidArgument;
  const IGraphics* pGraphics = mPlug->GetGUI();
  if (!pGraphics) return kResultFalse;
  *size = ViewRect(0, 0, pGraphics->Width(), pGraphics->Height());
  return kResultOk;
}

// The editor has one size; the host's rectangle changes nothing.
tresult PLUGIN_API IPlugVST3ViewBase::onSize(ViewRect* newSize)
{
  return newSize ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3ViewBase::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3ViewBase::canResize() { return kResultFalse; }

bool IPlugVST3ViewBase::OpenHostContextMenu(int paramIdx, int x, int y)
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
