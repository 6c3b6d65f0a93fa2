// Loads a VST 3 module as a Linux host does: resolves the bundle's shared object
// (<name>.vst3/Contents/x86_64-linux/<name>.so), dlopens it, calls ModuleEntry with the library
// handle and takes the factory from GetPluginFactory. Built for Windows it loads as a Windows host
// does: <name>.vst3/Contents/x86-win (or x86_64-win)/<name>.vst3 with LoadLibrary, then InitDll.
//
// Lifecycle: Load once; the factory stays valid until the module is destroyed, which releases the
// host's factory reference, calls ModuleExit and closes the library. Objects made from the factory
// must be released before that.
#pragma once

#include <string>
#include <vector>

#include "Vst3Interfaces.h"

namespace tolvane_host {

struct ClassEntry {
  int index = 0;
  Steinberg::TUID cid = {};
  std::string category;
  std::string name;
  std::string subCategories;  // empty when the factory gives no PClassInfo2
  std::string version;
  std::string vendor;
  Steinberg::uint32 classFlags = 0;
};

class Vst3Module {
 public:
  Vst3Module() = default;
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  // path: a bundle folder (*.vst3) or the shared object itself. On failure returns false and says
  // why in error.
  bool Load(const std::string& path, std::string* error);
  void Unload();

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  const std::string& LibraryPath() const { return mLibraryPath; }
  const std::vector<ClassEntry>& Classes() const { return mClasses; }
  const Steinberg::PFactoryInfo& FactoryInfo() const { return mFactoryInfo; }
  // The first class of the category "Audio Module Class", or null.
  const ClassEntry* FirstAudioEffect() const;

  // The shared object inside a bundle folder; empty with an error when there is none.
  static std::string ResolveLibrary(const std::string& path, std::string* error);

 private:
  void ReadClasses();

  void* mLibrary = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  Steinberg::PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  std::string mLibraryPath;
};

}  // namespace tolvane_host
