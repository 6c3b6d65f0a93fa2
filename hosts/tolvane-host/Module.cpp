/*
 * Turns a path into a running VST 3 module and takes it down again. Load resolves the shared
 * object, opens it, runs the optional ModuleEntry, fetches the factory and copies its class
 * records into mClasses, so later queries need no call into the plug-in. Each failure after the
 * library is open goes through Unload, which copes with a half-loaded module because it tests the
 * factory, the library handle and mEntered separately.
 */
#include "Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "Utf16.h"

using namespace Steinberg;

namespace tolvane_host {

namespace {

using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The size bounds the scan, because a fixed-size field that is filled to its last character has no
// terminator.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

Vst3Module::~Vst3Module() { Unload(); }

// Example: "/x/Gain.vst3/" loses its slash, the base "Gain.vst3" is cut to "Gain", and the result
// is "/x/Gain.vst3/Contents/x86_64-linux/Gain.so". A path to a regular file is returned as it is,
// whatever its name.
std::string Vst3Module::ResolveLibrary(const std::string& path, std::string* error) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (!IsDirectory(p) && !IsFile(p)) {
    if (error) *error = "no such file or folder: " + path;
    return std::string();
  }
  if (IsFile(p)) return p;
  const size_t slash = p.find_last_of('/');
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  const std::string suffix = ".vst3";
  // The <= also turns down a folder named just ".vst3", which would leave an empty base name.
  if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
    if (error) *error = "not a VST 3 bundle (the folder name does not end in .vst3): " + path;
    return std::string();
  }
  base.resize(base.size() - suffix.size());
  const std::string so = p + "/Contents/x86_64-linux/" + base + ".so";
  if (!IsFile(so)) {
    if (error) *error = "not a VST 3 bundle: " + so + " is missing";
    return std::string();
  }
  return so;
}

bool Vst3Module::Load(const std::string& path, std::string* error) {
  Unload();
  const std::string so = ResolveLibrary(path, error);
  if (so.empty()) return false;
  mLibrary = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mLibrary) {
    const char* why = dlerror();
    if (error) *error = std::string("cannot load ") + so + ": " + (why ? why : "unknown error");
    return false;
  }
  mLibraryPath = so;
  auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(mLibrary, "GetPluginFactory"));
  if (!getFactory) {
    if (error) *error = "not a VST 3 module (no GetPluginFactory): " + so;
    Unload();
    return false;
  }
  if (auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(mLibrary, "ModuleEntry"))) {
    if (!entry(mLibrary)) {
      if (error) *error = "ModuleEntry failed: " + so;
      Unload();
      return false;
    }
    // Set only after ModuleEntry succeeded, so Unload calls ModuleExit only to match a successful
    // entry.
    mEntered = true;
  }
  mFactory = getFactory();
  if (!mFactory) {
    if (error) *error = "GetPluginFactory returned no factory: " + so;
    Unload();
    return false;
  }
  if (mFactory->getFactoryInfo(&mFactoryInfo) != kResultOk) mFactoryInfo = PFactoryInfo();
  ReadClasses();
  return true;
}

void Vst3Module::ReadClasses() {
  mClasses.clear();
  IPluginFactory2* factory2 = nullptr;
  mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  const int32 n = mFactory->countClasses();
  for (int32 i = 0; i < n; ++i) {
    ClassEntry e;
    // The factory's own index is kept, since a class skipped below makes positions in mClasses
    // differ from it.
    e.index = i;
    PClassInfo2 info2;
    // The choice is made per class: one without a PClassInfo2 falls back to the basic record and
    // keeps the defaults in the remaining fields.
    if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
      std::memcpy(e.cid, info2.cid, sizeof(TUID));
      e.category = Field(info2.category, sizeof(info2.category));
      e.name = Field(info2.name, sizeof(info2.name));
      e.subCategories = Field(info2.subCategories, sizeof(info2.subCategories));
      e.version = Field(info2.version, sizeof(info2.version));
      e.vendor = Field(info2.vendor, sizeof(info2.vendor));
      e.classFlags = info2.classFlags;
    } else {
      PClassInfo info;
      if (mFactory->getClassInfo(i, &info) != kResultOk) continue;
      std::memcpy(e.cid, info.cid, sizeof(TUID));
      e.category = Field(info.category, sizeof(info.category));
      e.name = Field(info.name, sizeof(info.name));
    }
    mClasses.push_back(e);
  }
  if (factory2) factory2->release();
}

// The pointer refers into mClasses, so the next Load or Unload invalidates it.
const ClassEntry* Vst3Module::FirstAudioEffect() const {
  for (const ClassEntry& e : mClasses)
    if (e.category == kVstAudioEffectClass) return &e;
  return nullptr;
}

// The order matters: the factory's code lives in the library, so its release and ModuleExit must
// both come before dlclose. Clearing the members makes a second call do nothing.
void Vst3Module::Unload() {
  if (mFactory) {
    mFactory->release();
    mFactory = nullptr;
  }
  if (mLibrary) {
    if (mEntered) {
      if (auto exitProc = reinterpret_cast<ModuleExitProc>(dlsym(mLibrary, "ModuleExit"))) exitProc();
    }
    dlclose(mLibrary);
  }
  mLibrary = nullptr;
  mEntered = false;
  mClasses.clear();
  mLibraryPath.clear();
}

}  // namespace tolvane_host
