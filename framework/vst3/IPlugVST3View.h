#pragma once

#include <atomic>
#include <memory>

#include "vst3/Vst3Interfaces.h"

class IPlugVST3;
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
class IPlugVST3View final : public Steinberg::IPlugView,
                      public Steinberg::Linux::IEventHandler,
                      public Steinberg::Linux::ITimerHandler
{
public:
  explicit IPlugVST3View(IPlugVST3* pPlug);

  // ---- FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // ---- Linux::IEventHandler, Linux::ITimerHandler (host's run loop)
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
  void PLUGIN_API onTimer() override;

  IPlugVST3View(const IPlugVST3View&) = delete;
  IPlugVST3View& operator=(const IPlugVST3View&) = delete;

private:
  ~IPlugVST3View();
  // Leaves the host's run loop (or stops the view's thread).
  void StopEvents();
  bool OpenHostContextMenu(int paramIdx, int x, int y);

  IPlugVST3* mPlug;
  std::atomic<Steinberg::int32> mRefCount{1};
  Steinberg::IPlugFrame* mFrame = nullptr;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;   // while attached through the host's run loop
  bool mFdRegistered = false;
  std::unique_ptr<X11EditorWindow> mWindow;
  std::unique_ptr<X11EventThread> mThread;
};
