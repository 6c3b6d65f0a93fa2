#pragma once

#include <atomic>

#include "vst3/Vst3Interfaces.h"

class IPlugVST3;

// What the editor's views on every platform share: the reference count, the reference on the
// plug-in, the fixed size and the host's context menu. A platform's view adds its window
// (isPlatformTypeSupported, attached, removed), the frame and any interfaces of its own.
//
// Made with one reference; the last release deletes the view. The reference on the plug-in is let
// go only after the platform's destructor has closed its window.
class IPlugVST3ViewBase : public Steinberg::IPlugView
{
public:
  // ---- FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPlugView
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API canResize() override;

  IPlugVST3ViewBase(const IPlugVST3ViewBase&) = delete;
  IPlugVST3ViewBase& operator=(const IPlugVST3ViewBase&) = delete;

protected:
  explicit IPlugVST3ViewBase(IPlugVST3* pPlug);
  virtual ~IPlugVST3ViewBase();

  // The platform's own interfaces beyond FUnknown and IPlugView, unreferenced; null if none.
  virtual void* PlatformInterface(const Steinberg::TUID iid);
  // The host's context menu for the parameter at (x, y) in the view (IComponentHandler3).
  bool OpenHostContextMenu(int paramIdx, int x, int y);

  IPlugVST3* mPlug;
  Steinberg::IPlugFrame* mFrame = nullptr;

private:
  std::atomic<Steinberg::int32> mRefCount{1};
};
