#include "vst3/IPlugVST3View.h"

#include <X11/keysym.h>

#include <cstdint>
#include <cstring>

#include "igraphics/IGraphics.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vst3/IPlugVST3.h"
#include "x11/X11EditorWindow.h"
#include "x11/X11EventThread.h"

using namespace Steinberg;

namespace
{
// The host's virtual key codes (IPlugView::onKeyDown) that the entry field understands, as X keysyms.
unsigned long KeysymFromVirtualKey(int16 code)
{
  switch (code)
  {
    case 1: return XK_BackSpace;   // KEY_BACK
    case 4: return XK_Return;      // KEY_RETURN
    case 6: return XK_Escape;      // KEY_ESCAPE
    case 9: return XK_End;         // KEY_END
    case 10: return XK_Home;       // KEY_HOME
    case 11: return XK_Left;       // KEY_LEFT
    case 13: return XK_Right;      // KEY_RIGHT
    case 19: return XK_KP_Enter;   // KEY_ENTER
    case 22: return XK_Delete;     // KEY_DELETE
    default: return 0;
  }
}
}  // namespace

IPlugVST3View::IPlugVST3View(IPlugVST3* pPlug) : mPlug(pPlug)
{
  static_cast<Vst::IEditController*>(mPlug)->addRef();
}

IPlugVST3View::~IPlugVST3View()
{
  removed();
  setFrame(nullptr);
  static_cast<Vst::IEditController*>(mPlug)->release();
}

tresult PLUGIN_API IPlugVST3View::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  using vst3::SameId;
  void* found = nullptr;
  if (SameId(iid, FUnknown::iid) || SameId(iid, IPlugView::iid))
    found = static_cast<IPlugView*>(this);
  else if (SameId(iid, Linux::IEventHandler::iid))
    found = static_cast<Linux::IEventHandler*>(this);
  else if (SameId(iid, Linux::ITimerHandler::iid))
    found = static_cast<Linux::ITimerHandler*>(this);
  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3View::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API IPlugVST3View::release()
{
  const int32 left = --mRefCount;
  if (left == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(left > 0 ? left : 0);
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
{
  if (isPlatformTypeSupported(type) != kResultTrue || !parent) return kResultFalse;
  if (mWindow) return kResultFalse;
  IGraphics* pGraphics = mPlug->GetGUI();
  if (!pGraphics || !mPlug->ClaimEditor(this)) return kResultFalse;
  mWindow.reset(new X11EditorWindow(pGraphics));
  if (!mWindow->Open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent))))
  {
    mWindow.reset();
    mPlug->ReleaseEditor(this);
    return kResultFalse;
  }
  mWindow->SetHostContextMenu([this](int paramIdx, int x, int y) { return OpenHostContextMenu(paramIdx, x, y); });

  Linux::IRunLoop* pRunLoop = nullptr;
  if (mFrame && mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&pRunLoop)) != kResultOk)
    pRunLoop = nullptr;
  if (pRunLoop)
  {
    const bool fdOk = pRunLoop->registerEventHandler(static_cast<Linux::IEventHandler*>(this),
                                                     mWindow->ConnectionFd()) == kResultOk;
    const bool timerOk = pRunLoop->registerTimer(static_cast<Linux::ITimerHandler*>(this),
                                                 static_cast<Linux::TimerInterval>(mWindow->TimerPeriodMs())) == kResultOk;
    if (fdOk && timerOk)
    {
      mRunLoop = pRunLoop;
      mFdRegistered = true;
      return kResultOk;
    }
    if (fdOk) pRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
    if (timerOk) pRunLoop->unregisterTimer(static_cast<Linux::ITimerHandler*>(this));
    pRunLoop->release();
  }
  mThread.reset(new X11EventThread());
  if (!mThread->Start(mWindow.get()))
  {
    mThread.reset();
    mWindow.reset();
    mPlug->ReleaseEditor(this);
    return kResultFalse;
  }
  return kResultOk;
}

void IPlugVST3View::StopEvents()
{
  if (mThread)
  {
    mThread->Stop();
    mThread.reset();
  }
  if (mRunLoop)
  {
    if (mFdRegistered) mRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
    mRunLoop->unregisterTimer(static_cast<Linux::ITimerHandler*>(this));
    mRunLoop->release();
    mRunLoop = nullptr;
    mFdRegistered = false;
  }
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  if (!mWindow) return kResultFalse;
  StopEvents();
  mWindow->Close();
  mWindow.reset();
  mPlug->ReleaseEditor(this);
  return kResultOk;
}

void PLUGIN_API IPlugVST3View::onFDIsSet(Linux::FileDescriptor)
{
  if (!mWindow) return;
  mWindow->OnEvents();
  // A lost server leaves its socket readable for good: stop watching it.
  if (mWindow && mWindow->IsLost() && mRunLoop && mFdRegistered)
  {
    mFdRegistered = false;
    mRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
  }
}

void PLUGIN_API IPlugVST3View::onTimer()
{
  if (mWindow) mWindow->OnTimer();
}

tresult PLUGIN_API IPlugVST3View::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16)
{
  if (!mWindow) return kResultFalse;
  const unsigned int character = key >= 32 && key < 127 ? static_cast<unsigned int>(key) : 0;
  const unsigned long keysym = keyCode ? KeysymFromVirtualKey(keyCode) : 0;
  if (!character && !keysym) return kResultFalse;
  return mWindow->OnHostKey(character, keysym) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  if (!size) return kInvalidArgument;
  const IGraphics* pGraphics = mPlug->GetGUI();
  if (!pGraphics) return kResultFalse;
  *size = ViewRect(0, 0, pGraphics->Width(), pGraphics->Height());
  return kResultOk;
}

// The editor has one size; the host's rectangle changes nothing.
tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize)
{
  return newSize ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3View::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame)
{
  if (frame == mFrame) return kResultOk;
  if (frame) frame->addRef();
  if (mFrame) mFrame->release();
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::canResize() { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect)
{
  if (!rect) return kInvalidArgument;
  ViewRect size;
  if (getSize(&size) != kResultOk) return kResultFalse;
  rect->right = rect->left + size.getWidth();
  rect->bottom = rect->top + size.getHeight();
  return kResultOk;
}

bool IPlugVST3View::OpenHostContextMenu(int paramIdx, int x, int y)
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
