/*
 * Stores what describes the module to the host, and a table of view creators looked up by name.
 * Name lists are kept whole; a name is chosen from them at each request, by room or, for the path,
 * as the first one.
 */
#include "rtas/CProcessGroup.h"

#include <algorithm>
#include <cstring>

#include "rtas/NameList.h"

void CProcessGroup::DefineManufacturerNamesAndID(const char* nameList, OSType makerCode)
{
  mMakerNames = nameList ? nameList : "";
  mMakerCode = makerCode;
}

void CProcessGroup::DefinePlugInNamesAndVersion(const char* nameList, int32_t version)
{
  mProductNames = nameList ? nameList : "";
  mVersion = version;
}

void CProcessGroup::AddGestalt(int32_t gestalt)
{
  if (!HasGestalt(gestalt)) mGestalts.push_back(gestalt);
}

bool CProcessGroup::HasGestalt(int32_t gestalt) const
{
  return std::find(mGestalts.begin(), mGestalts.end(), gestalt) != mGestalts.end();
}

std::string CProcessGroup::GetManufacturerName(int room) const
{
  return ChooseNameByRoom(mMakerNames, room);
}

std::string CProcessGroup::GetProductName(int room) const
{
  return ChooseNameByRoom(mProductNames, room);
}

std::string CProcessGroup::GetPlugInPath() const
{
  // The version is the plain number, not a dotted form: 65538 ends the path in "/65538". A change
  // of version or first name therefore changes the path.
  return "Plug-Ins/" + FirstName(mMakerNames) + "/" + FirstName(mProductNames) + "/" + std::to_string(mVersion);
}

void CProcessGroup::AddViewCreator(const char* name, ViewCreatorProc creator)
{
  if (!name || !creator) throw CDAEError(kRtasErrBadArgument);
  // A name has one entry at most: registering it again replaces the creator, which lets Initialize
  // run twice without adding duplicates.
  for (auto& entry : mViewCreators)
    if (entry.first == name)
    {
      entry.second = creator;
      return;
    }
  mViewCreators.emplace_back(name, creator);
}

ViewCreatorProc CProcessGroup::FindViewCreator(const char* name) const
{
  if (!name) return nullptr;
  for (const auto& entry : mViewCreators)
    if (entry.first == name) return entry.second;
  return nullptr;
}
