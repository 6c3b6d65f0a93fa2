/*
 * Keeps a fixed table of class descriptions, each with a create function, and serves it to the
 * host by index or by class ID. RegisterClass fills the table from the front, the class info calls
 * read entries below mNClasses, and createInstance searches the same range. The factory counts its
 * own references and deletes itself when the last one goes, also dropping the host context it
 * holds.
 */
#include "vst3/Vst3Factory.h"

#include <cstring>

#include "vst3/Vst3Strings.h"

using namespace Steinberg;

namespace vst3 {

Vst3Factory::Vst3Factory(const PFactoryInfo& info, DestroyCallback onDestroy)
    : mInfo(info), mOnDestroy(onDestroy) {}

Vst3Factory::~Vst3Factory() {
  if (mHostContext) mHostContext->release();
}

bool Vst3Factory::RegisterClass(const PClassInfo2& info, CreateFunc create, void* context) {
  // A null create function is refused here, which is why createInstance can call mCreate without a
  // check.
  if (mNClasses >= kMaxClasses || !create) return false;
  ClassEntry& e = mClasses[mNClasses++];
  e.mInfo = info;
  e.mCreate = create;
  e.mContext = context;
  return true;
}

tresult PLUGIN_API Vst3Factory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  using vst3::SameId;
  if (SameId(iid, FUnknown::iid) || SameId(iid, IPluginFactory::iid) ||
      SameId(iid, IPluginFactory2::iid) || SameId(iid, IPluginFactory3::iid)) {
    // The caller receives its own reference. All four IDs share one pointer because the factory
    // interfaces form a single inheritance chain.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API Vst3Factory::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API Vst3Factory::release() {
  // The result of the atomic decrement is kept in a local, so just the one caller that reaches
  // zero runs the destruction.
  const int left = --mRefCount;
  if (left == 0) {
    // The callback runs before the delete, while the pointer it receives still refers to a whole
    // object.
    if (mOnDestroy) mOnDestroy(this);
    delete this;
    return 0;
  }
  return static_cast<uint32>(left > 0 ? left : 0);
}

tresult PLUGIN_API Vst3Factory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  std::memcpy(info, &mInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API Vst3Factory::countClasses() { return mNClasses; }

tresult PLUGIN_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info) {
  if (!info) return kInvalidArgument;
  if (index < 0 || index >= mNClasses) return kInvalidArgument;
  // The table stores the larger PClassInfo2, so the fields that PClassInfo has are copied one by
  // one.
  const PClassInfo2& src = mClasses[index].mInfo;
  *info = PClassInfo();
  std::memcpy(info->cid, src.cid, sizeof(TUID));
  info->cardinality = src.cardinality;
  std::memcpy(info->category, src.category, sizeof(info->category));
  std::memcpy(info->name, src.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (!info) return kInvalidArgument;
  if (index < 0 || index >= mNClasses) return kInvalidArgument;
  std::memcpy(info, &mClasses[index].mInfo, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (!info) return kInvalidArgument;
  if (index < 0 || index >= mNClasses) return kInvalidArgument;
  const PClassInfo2& src = mClasses[index].mInfo;
  *info = PClassInfoW();
  std::memcpy(info->cid, src.cid, sizeof(TUID));
  info->cardinality = src.cardinality;
  std::memcpy(info->category, src.category, sizeof(info->category));
  info->classFlags = src.classFlags;
  // Sub-categories stay 8-bit in the wide structure too, so they are copied without conversion.
  std::memcpy(info->subCategories, src.subCategories, sizeof(info->subCategories));
  // The 8-bit fields are not necessarily zero-terminated at their full length.
  char text[PClassInfo2::kVersionSize + 1];
  auto widen = [&](const char* field, int size, char16* out, int outChars) {
    // Copying the whole field and adding a zero behind it stops the converter from reading on into
    // the next field. A name that fills all 64 bytes ends with the zero at text[64], and the
    // output is then cut to 63 units and a terminator.
    std::memcpy(text, field, static_cast<size_t>(size));
    text[size] = 0;
    Utf8ToUtf16(text, out, outChars);
  };
  widen(src.name, PClassInfo::kNameSize, info->name, PClassInfo::kNameSize);
  widen(src.vendor, PClassInfo2::kVendorSize, info->vendor, PClassInfoW::kVendorSize);
  widen(src.version, PClassInfo2::kVersionSize, info->version, PClassInfoW::kVersionSize);
  widen(src.sdkVersion, PClassInfo2::kVersionSize, info->sdkVersion, PClassInfoW::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::setHostContext(FUnknown* context) {
  // The new context is retained before the old one is released, so passing the same object again
  // cannot drop its count to zero in between. Null just clears the stored context.
  if (context) context->addRef();
  if (mHostContext) mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;
  for (int i = 0; i < mNClasses; ++i) {
    const ClassEntry& e = mClasses[i];
    // The ID arrives as a FIDString but is compared as 16 raw bytes, not as text.
    if (!vst3::SameId(e.mInfo.cid, cid)) continue;
    FUnknown* instance = e.mCreate(e.mContext);
    if (!instance) return kNoInterface;
    // The object briefly has two references on success, the creator's and the caller's. On failure
    // it has one, and the release below then ends it.
    const tresult result = instance->queryInterface(iid, obj);
    // The create function's reference goes; the host keeps the one queryInterface added.
    instance->release();
    // Whatever code the object answered, the host sees kNoInterface and a null pointer.
    if (result != kResultOk) {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

}  // namespace vst3
