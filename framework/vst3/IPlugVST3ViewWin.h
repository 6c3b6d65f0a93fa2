#pragma once

#include "vst3/IPlugVST3ViewBase.h"

// The editor's view for a VST 3 host on Windows (kPlatformTypeHWND): the editor's GDI window as a
// fixed-size child of the host's window, its timer and input on the host's GUI thread, where
// Windows delivers the window's messages.
//
// Lifecycle: made by IPlugVST3::createView with one reference; it holds a reference on the plug-in
// until it is deleted. setFrame, then attached (opens the window) and removed (closes it), any
// number of times; the last release deletes the view, removing it first should the host not have.
// One window of a plug-in is open at a time. Host calls come on the host's GUI thread.
class IPlugVST3ViewWin final : public IPlugVST3ViewBase
{
public:
  explicit IPlugVST3ViewWin(IPlugVST3* pPlug);

  // ---- IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

private:
  ~IPlugVST3ViewWin() override;

  bool mAttached = false;
};
