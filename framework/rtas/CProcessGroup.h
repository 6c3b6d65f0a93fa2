// The plug-in group of the RTAS plug-in library: what the host learns of the module as a whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtas/RtasTypes.h"

class CEffectProcess;
class CEffectView;

// The group as the library's module entry knows it: built by NewPlugIn, initialised once, deleted
// when the module closes.
class CProcessGroupInterface
{
public:
  virtual ~CProcessGroupInterface() = default;
  virtual void Initialize() = 0;
};

// Makes an editor view of a process; registered with the group under a name.
using ViewCreatorProc = CEffectView* (*)(CEffectProcess* pProcess);

// Names, maker code, version, gestalts and the editor-view creators of a group. Everything is
// defined while the group is built (the host's main thread), before the host reads any of it.
class CProcessGroup : public CProcessGroupInterface
{
public:
  CProcessGroup() = default;
  void Initialize() override {}

  // Name lists: names separated by "\n", longest first.
  void DefineManufacturerNamesAndID(const char* nameList, OSType makerCode);
  void DefinePlugInNamesAndVersion(const char* nameList, int32_t version);
  void AddGestalt(int32_t gestalt);
  bool HasGestalt(int32_t gestalt) const;

  std::string GetManufacturerName(int room) const;
  std::string GetProductName(int room) const;
  OSType GetManufacturerID() const { return mMakerCode; }
  int32_t GetVersion() const { return mVersion; }
  // "Plug-Ins/<maker>/<product>/<version in decimal>", from the longest names.
  std::string GetPlugInPath() const;

  void AddViewCreator(const char* name, ViewCreatorProc creator);
  // Null for a name nobody registered.
  ViewCreatorProc FindViewCreator(const char* name) const;

  CProcessGroup(const CProcessGroup&) = delete;
  CProcessGroup& operator=(const CProcessGroup&) = delete;

private:
  std::string mMakerNames;
  OSType mMakerCode = 0;
  std::string mProductNames;
  int32_t mVersion = 0;
  std::vector<int32_t> mGestalts;
  std::vector<std::pair<std::string, ViewCreatorProc>> mViewCreators;
};
