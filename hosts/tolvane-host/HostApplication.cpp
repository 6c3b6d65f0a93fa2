/*
 * Answers a plug-in's requests to the host and makes the messages and attribute lists it asks for.
 * createInstance is the way in: it returns a new HostMessage, which brings its own
 * HostAttributeList, or a list alone. Values set on a list are copied into maps keyed by ID, one
 * map per value type, and read back from there. Lists and messages count their references and
 * delete themselves, while the application object only counts.
 */
#include "HostApplication.h"

#include <cstring>

#include "Utf16.h"

using namespace Steinberg;

namespace tolvane_host {

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name) {
  if (!name) return kInvalidArgument;
  // 128 is the size of a String128 in UTF-16 units.
  Utf8ToUtf16(mName, name, 128);
  return kResultOk;
}

// Both IDs must name the same interface, either IMessage or IAttributeList; other pairs get
// kNoInterface and a null *obj. A new object starts with one reference, which passes to the
// caller, so none is added here.
tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;
  if (SameId(cid, Vst::IMessage::iid) && SameId(iid, Vst::IMessage::iid)) {
    *obj = static_cast<Vst::IMessage*>(new HostMessage());
    return kResultOk;
  }
  if (SameId(cid, Vst::IAttributeList::iid) && SameId(iid, Vst::IAttributeList::iid)) {
    *obj = static_cast<Vst::IAttributeList*>(new HostAttributeList());
    return kResultOk;
  }
  return kNoInterface;
}

// ---- HostAttributeList

tresult PLUGIN_API HostAttributeList::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IAttributeList>(this, iid, obj);
}

uint32 PLUGIN_API HostAttributeList::release() {
  // The count is kept in a local because the members are gone after the delete. The atomic
  // decrement lets just one caller see 0.
  const uint32 left = --mRefs;
  if (left == 0) delete this;
  return left;
}

tresult PLUGIN_API HostAttributeList::setInt(AttrID id, int64 value) {
  if (!id) return kInvalidArgument;
  // A second value under the same ID replaces the first, but a float or string with that ID is
  // kept apart.
  mInts[id] = value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getInt(AttrID id, int64& value) {
  // A null ID counts as not found, and value is then left untouched.
  auto it = id ? mInts.find(id) : mInts.end();
  if (it == mInts.end()) return kResultFalse;
  value = it->second;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setFloat(AttrID id, double value) {
  if (!id) return kInvalidArgument;
  mFloats[id] = value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getFloat(AttrID id, double& value) {
  auto it = id ? mFloats.find(id) : mFloats.end();
  if (it == mFloats.end()) return kResultFalse;
  value = it->second;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(AttrID id, const Vst::TChar* string) {
  if (!id || !string) return kInvalidArgument;
  mStrings[id] = std::basic_string<Steinberg::char16>(string);
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
  auto it = id ? mStrings.find(id) : mStrings.end();
  if (it == mStrings.end() || !string || sizeInBytes < sizeof(Vst::TChar)) return kResultFalse;
  // The size is in bytes and one unit is kept for the terminator. With 10 bytes, 10 / 2 - 1 = 4,
  // so "Volume" comes back as "Volu" and still answers ok. The size check above keeps the
  // subtraction from wrapping.
  const size_t maxChars = sizeInBytes / sizeof(Vst::TChar) - 1;
  const size_t n = std::min(maxChars, it->second.size());
  std::memcpy(string, it->second.data(), n * sizeof(Vst::TChar));
  string[n] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
  // Null data is accepted with a size of 0 and stores an empty entry.
  if (!id || (!data && sizeInBytes)) return kInvalidArgument;
  const char* bytes = static_cast<const char*>(data);
  mBinaries[id] = std::vector<char>(bytes, bytes + sizeInBytes);
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
  auto it = id ? mBinaries.find(id) : mBinaries.end();
  if (it == mBinaries.end()) return kResultFalse;
  // Points into the map's own storage without a copy, so it holds only until the same ID is set
  // again or the list is deleted.
  data = it->second.data();
  sizeInBytes = static_cast<uint32>(it->second.size());
  return kResultOk;
}

// ---- HostMessage

HostMessage::HostMessage() : mAttributes(new HostAttributeList()) {}

// Gives up the message's own reference only; a list the plug-in has added a reference to lives on.
HostMessage::~HostMessage() { mAttributes->release(); }

tresult PLUGIN_API HostMessage::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IMessage>(this, iid, obj);
}

uint32 PLUGIN_API HostMessage::release() {
  const uint32 left = --mRefs;
  if (left == 0) delete this;
  return left;
}

}  // namespace tolvane_host
