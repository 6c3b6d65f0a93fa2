/*
 * Loads a VST 3 module from a bundle folder or a library file and keeps its factory and a list of
 * its classes. Load resolves the path, opens the library, runs the module's entry function if it
 * has one, and only then asks for the factory and reads the classes. Unload undoes these steps in
 * reverse and copes with a module that got only part of the way, so Load's failure paths use it
 * too. Small wrappers hide the difference between Windows and dlopen.
 */
#include "Module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <sys/stat.h>

#include <cstring>

#include "Utf16.h"

using namespace Steinberg;

namespace tolvane_host {

namespace {

using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
// Windows module glue: no arguments, the SDK's calling convention.
using DllEntryProc = bool(PLUGIN_API*)();

#if defined(_WIN32)
// The bundle's folder for this host's architecture, and the module's file name suffix.
#if defined(_WIN64)
const char* const kBundleArch = "x86_64-win";
#else
const char* const kBundleArch = "x86-win";
#endif
const char* const kModuleSuffix = ".vst3";

void* OpenLibrary(const std::string& path, std::string* why) {
  // A length of -1 makes the conversion include the terminating null, hence the extra unit. UTF-16
  // needs no more units than UTF-8 has bytes, so the buffer is large enough.
  std::wstring wide(path.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  HMODULE m = n > 0 ? LoadLibraryW(wide.c_str()) : nullptr;
  if (!m) *why = "Windows error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(m);
}
void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
const char* const kBundleArch = "x86_64-linux";
const char* const kModuleSuffix = ".so";

void* OpenLibrary(const std::string& path, std::string* why) {
  // RTLD_NOW makes an unresolved symbol fail here rather than at some later call, and RTLD_LOCAL
  // keeps the module's symbols from resolving those of libraries loaded afterwards.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* text = dlerror();
    *why = text ? text : "unknown error";
  }
  return library;
}
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
#endif

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies a fixed-size text field that may fill its array without a terminating null; strnlen stops
// at the array's end.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

Vst3Module::~Vst3Module() { Unload(); }

std::string Vst3Module::ResolveLibrary(const std::string& path, std::string* error) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  if (!IsDirectory(p) && !IsFile(p)) {
    if (error) *error = "no such file or folder: " + path;
    return std::string();
  }
  // A plain file is taken as the library itself, whatever its name.
  if (IsFile(p)) return p;
  const size_t slash = p.find_last_of("/\\");
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  const std::string suffix = ".vst3";
  // The <= also refuses a folder called just ".vst3", which would leave an empty library name.
  if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
    if (error) *error = "not a VST 3 bundle (the folder name does not end in .vst3): " + path;
    return std::string();
  }
  base.resize(base.size() - suffix.size());
  // On Linux, "/x/Meter.vst3/" becomes "/x/Meter.vst3/Contents/x86_64-linux/Meter.so".
  const std::string so = p + "/Contents/" + kBundleArch + "/" + base + kModuleSuffix;
  if (!IsFile(so)) {
    if (error) *error = "not a VST 3 bundle: " + so + " is missing";
    return std::string();
  }
  return so;
}

bool Vst3Module::Load(const std::string& path, std::string* error) {
  // This comes before the path is checked, so a failed Load also leaves the previous module
  // unloaded.
  Unload();
  const std::string so = ResolveLibrary(path, error);
  if (so.empty()) return false;
  std::string why;
  mLibrary = OpenLibrary(so, &why);
  if (!mLibrary) {
    if (error) *error = "cannot load " + so + ": " + why;
    return false;
  }
  mLibraryPath = so;
  auto getFactory = reinterpret_cast<GetFactoryProc>(Symbol(mLibrary, "GetPluginFactory"));
  if (!getFactory) {
    if (error) *error = "not a VST 3 module (no GetPluginFactory): " + so;
    Unload();
    return false;
  }
  // InitDll is tried only when ModuleEntry is absent. A module with neither still loads, and
  // mEntered stays false.
  if (auto entry = reinterpret_cast<ModuleEntryProc>(Symbol(mLibrary, "ModuleEntry"))) {
    if (!entry(mLibrary)) {
      if (error) *error = "ModuleEntry failed: " + so;
      Unload();
      return false;
    }
    // Set only after the entry function succeeds, so that Unload does not call the exit function
    // of a module that refused to start.
    mEntered = true;
  } else if (auto init = reinterpret_cast<DllEntryProc>(Symbol(mLibrary, "InitDll"))) {
    if (!init()) {
      if (error) *error = "InitDll failed: " + so;
      Unload();
      return false;
    }
    mEntered = true;
  }
  mFactory = getFactory();
  if (!mFactory) {
    if (error) *error = "GetPluginFactory returned no factory: " + so;
    Unload();
    return false;
  }
  // A failed call may have filled the structure in part, so it is reset.
  if (mFactory->getFactoryInfo(&mFactoryInfo) != kResultOk) mFactoryInfo = PFactoryInfo();
  ReadClasses();
  return true;
}

void Vst3Module::ReadClasses() {
  mClasses.clear();
  // The query's result is not checked, so this starts as null; without the newer interface each
  // class is read through PClassInfo, which leaves the extra fields empty.
  IPluginFactory2* factory2 = nullptr;
  mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  const int32 n = mFactory->countClasses();
  for (int32 i = 0; i < n; ++i) {
    ClassEntry e;
    e.index = i;
    PClassInfo2 info2;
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
      // A class that cannot be read is skipped, so a position in mClasses can differ from the
      // factory's own number. ClassEntry::index keeps the latter.
      if (mFactory->getClassInfo(i, &info) != kResultOk) continue;
      std::memcpy(e.cid, info.cid, sizeof(TUID));
      e.category = Field(info.category, sizeof(info.category));
      e.name = Field(info.name, sizeof(info.name));
    }
    mClasses.push_back(e);
  }
  if (factory2) factory2->release();
}

// The pointer refers into mClasses, so it ends with the next Load or Unload.
const ClassEntry* Vst3Module::FirstAudioEffect() const {
  for (const ClassEntry& e : mClasses)
    if (e.category == kVstAudioEffectClass) return &e;
  return nullptr;
}

void Vst3Module::Unload() {
  // The factory's code lives in the library, so it is released before the exit function runs and
  // the library closes. Cleared pointers make a second call harmless.
  if (mFactory) {
    mFactory->release();
    mFactory = nullptr;
  }
  if (mLibrary) {
    if (mEntered) {
      if (auto exitProc = reinterpret_cast<ModuleExitProc>(Symbol(mLibrary, "ModuleExit")))
        exitProc();
      else if (auto exitDll = reinterpret_cast<DllEntryProc>(Symbol(mLibrary, "ExitDll")))
        exitDll();
    }
    CloseLibrary(mLibrary);
  }
  mLibrary = nullptr;
  mEntered = false;
  mClasses.clear();
  mLibraryPath.clear();
}

}  // namespace tolvane_host
