#include "vst3/IPlugVST3View.h"

#include <X11/keysym.h>

#include <cstdint>
#include <cstring>

#include "igraphics/IGraphics.h"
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

IPlugVST3View::IPlugVST3View(IPlugVST3* pPlug) : IPlugVST3ViewBase(pPlug) {}

IPlugVST3View::~IPlugVST3View()
{
  removed();
  setFrame(nullptr);
}

void* IPlugVST3View::PlatformInterface(const TUID iid)
{
  if (vst3::SameId(iid, Linux::IEventHandler::iid)) return static_cast<Linux::IEventHandler*>(this);
  if (vst3::SameId(iid, Linux::ITimerHandler::iid)) return static_cast<Linux::ITimerHandler*>(this);
  return nullptr;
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

tresult PLUGIN_API IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16)
{
  if (!mWindow) return kResultFalse;
  const unsigned int character = key >= 32 && key < 127 ? static_cast<unsigned int>(key) : 0;
  const unsigned long keysym = keyCode ? KeysymFromVirtualKey(keyCode) : 0;
  if (!character && !keysym) return kResultFalse;
  return mWindow->OnHostKey(character, keysym) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame)
{
  if (frame == mFrame) return kResultOk;
  if (frame) frame->addRef();
  if (mFrame) mFrame->release();
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect)
{
  if (!rect) return kInvalidArgument;
  ViewRect size;
  if (getSize(&size) != kResultOk) return kResultFalse;
  rect->right = rect->left + size.getWidth();
  rect->bottom = rect->top + size.getHeight();
  return kResultOk;
}
