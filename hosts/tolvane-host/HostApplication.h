// The host context handed to IPluginBase::initialize: the host's name, and the messages and
// attribute lists a plug-in with a separate edit controller uses to talk between its halves.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "Vst3Interfaces.h"

namespace tolvane_host {

// Owned by the host code that creates it: release lowers the count but does not delete, so the
// object must outlive the plug-in's use of it.
class HostApplication : public Steinberg::Vst::IHostApplication {
 public:
  explicit HostApplication(std::string name = "tolvane-host") : mName(std::move(name)) {}
  virtual ~HostApplication() = default;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                               void** obj) override;

  // References a plug-in still holds beyond the owner's one; 0 once all of them have been given
  // back.
  int ExtraRefs() const { return mRefs.Extra(); }

 private:
  std::string mName;
  HostRefCount mRefs;
};

// Heap objects made for a plug-in through createInstance; they delete themselves on the last release.
class HostAttributeList : public Steinberg::Vst::IAttributeList {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data,
                                          Steinberg::uint32& sizeInBytes) override;

 private:
  // Private, so the object can be neither deleted from outside nor put on the stack; release is
  // the only way to end it.
  virtual ~HostAttributeList() = default;
  // Starts at 1 for whoever called new, who must release it once.
  std::atomic<Steinberg::uint32> mRefs{1};
  // Keys are copies of the caller's IDs, so the ID strings need not stay alive after a set call.
  std::map<std::string, Steinberg::int64> mInts;
  std::map<std::string, double> mFloats;
  std::map<std::string, std::basic_string<Steinberg::char16>> mStrings;
  std::map<std::string, std::vector<char>> mBinaries;
};

// A message ID together with one attribute list, which is made in the constructor and stays the
// same for the message's life.
class HostMessage : public Steinberg::Vst::IMessage {
 public:
  HostMessage();
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override;

  // The pointer goes into mId, so it is good only until the next setMessageID or the message's
  // deletion.
  Steinberg::FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
  // A null id is stored as an empty string, since assigning null to std::string is not allowed.
  void PLUGIN_API setMessageID(Steinberg::FIDString id) override { mId = id ? id : ""; }
  // Adds no reference: the pointer is borrowed from the message, and a caller that wants to keep
  // the list longer has to call addRef itself.
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return mAttributes; }

 private:
  virtual ~HostMessage();
  std::atomic<Steinberg::uint32> mRefs{1};
  std::string mId;
  // Holds one reference, released in the destructor; never null after construction.
  HostAttributeList* mAttributes;
};

}  // namespace tolvane_host
