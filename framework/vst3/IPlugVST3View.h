#pragma once

#include <memory>

#include "vst3/IPlugVST3ViewBase.h"

class X11EditorWindow;
class X11EventThread;

// The editor's view for a VST 3 host on Linux (kPlatformTypeX11EmbedWindowID): a fixed-size child
// of the host's window. Its repaint timer and its X connection's events run on the host's run loop
// (Linux::IRunLoop, asked of the IPlugFrame), so all of it happens on the host's GUI thread; a host
// that offers no run loop gets a thread of the view's own.
//
// Lifecycle: made by IPlugVST3::createView with one reference; it holds a reference on the plug-in
// until it is deleted. setFrame, then attached (opens the window) and removed (closes it), any
// number of times; the last release deletes the view, removing it first should the host not have.
// One view of a plug-in is attached at a time. Host calls come on the host's GUI thread.
class IPlugVST3View final : public IPlugVST3ViewBase,
                            public Steinberg::Linux::IEventHandler,
                            public Steinberg::Linux::ITimerHandler
{
public:
  explicit IPlugVST3View(IPlugVST3* pPlug);

  // ---- FUnknown, one object for all three interfaces
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    return IPlugVST3ViewBase::queryInterface(iid, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return IPlugVST3ViewBase::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return IPlugVST3ViewBase::release(); }

  // ---- IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // ---- Linux::IEventHandler, Linux::ITimerHandler (host's run loop)
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
  void PLUGIN_API onTimer() override;

private:
  ~IPlugVST3View() override;
  void* PlatformInterface(const Steinberg::TUID iid) override;
  // Leaves the host's run loop (or stops the view's thread).
  void StopEvents();

  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;   // while attached through the host's run loop
  bool mFdRegistered = false;
  std::unique_ptr<X11EditorWindow> mWindow;
  std::unique_ptr<X11EventThread> mThread;
};
