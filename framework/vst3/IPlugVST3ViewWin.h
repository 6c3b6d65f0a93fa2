#pragma once

#include <atomic>

#include "vst3/Vst3Interfaces.h"

class IPlugVST3;

// The editor's view for a VST 3 host on Windows (kPlatformTypeHWND): the editor's GDI window as a
// fixed-size child of the host's window, its timer and input on the host's GUI thread, where
// Windows delivers the window's messages.
//
// Lifecycle: made by IPlugVST3::createView with one reference; it holds a reference on the plug-in
// until it is deleted. setFrame, then attached (opens the window) and removed (closes it), any
// number of times; the last release deletes the view, removing it first should the host not have.
// One window of a plug-in is open at a time. Host calls come on the host's GUI thread.
class IPlugVST3ViewWin final : public Steinberg::IPlugView
{
public:
  explicit IPlugVST3ViewWin(IPlugVST3* pPlug);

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

  IPlugVST3ViewWin(const IPlugVST3ViewWin&) = delete;
  IPlugVST3ViewWin& operator=(const IPlugVST3ViewWin&) = delete;

private:
  ~IPlugVST3ViewWin();
  // The host's context menu for the parameter at (x, y) in the view (IComponentHandler3).
  bool OpenHostContextMenu(int paramIdx, int x, int y);

  IPlugVST3* mPlug;
  std::atomic<Steinberg::int32> mRefCount{1};
  Steinberg::IPlugFrame* mFrame = nullptr;
  bool mAttached = false;
};
