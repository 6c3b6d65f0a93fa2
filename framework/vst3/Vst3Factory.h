// The module's plug-in factory: the maker's factory information and up to a few classes, each with
// its create function. Answers IPluginFactory, IPluginFactory2 and IPluginFactory3.
//
// Lifecycle: made with one reference for the module entry's caller; every class is registered
// before the factory is handed out; the last release deletes it and first calls the destroy
// callback, so the module entry can forget its pointer.
#pragma once

#include <atomic>

#include "vst3/Vst3Interfaces.h"

namespace vst3 {

class Vst3Factory : public Steinberg::IPluginFactory3 {
 public:
  // Makes the object; null when there is none (the factory then answers kNoInterface).
  using CreateFunc = Steinberg::FUnknown* (*)(void* context);
  using DestroyCallback = void (*)(Vst3Factory* factory);

  static constexpr int kMaxClasses = 4;

  Vst3Factory(const Steinberg::PFactoryInfo& info, DestroyCallback onDestroy);

  bool RegisterClass(const Steinberg::PClassInfo2& info, CreateFunc create, void* context);
  int RefCount() const { return mRefCount.load(); }

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginFactory
  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                               void** obj) override;
  // IPluginFactory2
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  // IPluginFactory3
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                    Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  Vst3Factory(const Vst3Factory&) = delete;
  Vst3Factory& operator=(const Vst3Factory&) = delete;

 private:
  virtual ~Vst3Factory();

  struct ClassEntry {
    Steinberg::PClassInfo2 mInfo;
    CreateFunc mCreate = nullptr;
    void* mContext = nullptr;
  };

  Steinberg::PFactoryInfo mInfo;
  ClassEntry mClasses[kMaxClasses];
  int mNClasses = 0;
  std::atomic<int> mRefCount{1};
  DestroyCallback mOnDestroy;
  Steinberg::FUnknown* mHostContext = nullptr;
};

}  // namespace vst3
