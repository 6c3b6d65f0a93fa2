// The VST 3 module entry: GetPluginFactory with the factory and class information of the plug-in,
// the create function, and the Linux module glue (ModuleEntry / ModuleExit). Only these three
// functions leave the module. On Windows the module glue is InitDll / ExitDll, in
// framework/win/Vst3DllEntry.cpp.
#include <cstdint>
#include <cstring>
#include <new>

#include "MakePlug.h"
#include "PluginIdentity.h"
#include "Tolvane.h"
#include "igraphics/IGraphics.h"
#include "vst3/Vst3Factory.h"
#include "vst3/Vst3Strings.h"

using namespace Steinberg;

namespace
{
  // Module-wide records, kept while the module is loaded. The host calls GetPluginFactory from one
  // thread at a time, so they need no lock.
  vst3::Vst3Factory* gFactory = nullptr;
  PFactoryInfo gFactoryInfo;
  bool gFactoryInfoFilled = false;
  PClassInfo2 gClassInfo;
  bool gClassInfoFilled = false;
#if !defined(_WIN32)
  int gModuleEntries = 0;
#endif

  void OnFactoryDestroyed(vst3::Vst3Factory* pFactory)
  {
    if (gFactory == pFactory) gFactory = nullptr;
  }

  // A four-character code travels in reading order: first character first.
  void PutFourCC(int32_t code, int8* out)
  {
    const uint32_t u = static_cast<uint32_t>(code);
    out[0] = static_cast<int8>((u >> 24) & 0xFF);
    out[1] = static_cast<int8>((u >> 16) & 0xFF);
    out[2] = static_cast<int8>((u >> 8) & 0xFF);
    out[3] = static_cast<int8>(u & 0xFF);
  }

  // 0D E7 AE F2 DE 00 4E 4F, then the maker code, then the plug-in ID.
  void MakeClassId(TUID cid)
  {
    std::memcpy(cid, PluginIdentity::vst3ClassIdPrefix, 8);
    PutFourCC(PluginIdentity::makerId, cid + 8);
    PutFourCC(PluginIdentity::uniqueId, cid + 12);
  }

  // The class's create function; the context is not used. No exception crosses into the host: a
  // constructor that throws makes no object.
  FUnknown* createInstance(void* /*context*/)
  {
    Tolvane* pPlug = nullptr;
    try
    {
      pPlug = MakePlug();
    }
    catch (...)
    {
      return nullptr;
    }
    if (!pPlug) return nullptr;
    return static_cast<Vst::IAudioProcessor*>(pPlug);
  }

  const PFactoryInfo& InitVst3FactoryInfo()
  {
    gFactoryInfo = PFactoryInfo();
    vst3::CopyField(gFactoryInfo.vendor, PFactoryInfo::kNameSize, PluginIdentity::makerName);
    vst3::CopyField(gFactoryInfo.url, PFactoryInfo::kURLSize, PluginIdentity::makerUrl);
    vst3::CopyField(gFactoryInfo.email, PFactoryInfo::kEmailSize, PluginIdentity::makerEmail);
    gFactoryInfo.flags = PluginIdentity::vst3FactoryFlags;
    return gFactoryInfo;
  }

  const PClassInfo2& InitVst3ClassInfo(const TUID cid)
  {
    gClassInfo = PClassInfo2();
    std::memcpy(gClassInfo.cid, cid, sizeof(TUID));
    gClassInfo.cardinality = PluginIdentity::vst3Cardinality;
    vst3::CopyField(gClassInfo.category, PClassInfo::kCategorySize, PluginIdentity::vst3Category);
    vst3::CopyField(gClassInfo.name, PClassInfo::kNameSize, PluginIdentity::effectName);
    gClassInfo.classFlags = PluginIdentity::vst3ClassFlags;
    vst3::CopyField(gClassInfo.subCategories, PClassInfo2::kSubCategoriesSize, PluginIdentity::vst3SubCategories);
    // The vendor stands in the factory information; the class's own stays empty.
    vst3::CopyField(gClassInfo.version, PClassInfo2::kVersionSize, PluginIdentity::versionText);
    vst3::CopyField(gClassInfo.sdkVersion, PClassInfo2::kVersionSize, PluginIdentity::vst3SdkVersion);
    return gClassInfo;
  }
}

extern "C"
{
  SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
  {
    if (gFactory)
    {
      gFactory->addRef();
      return gFactory;
    }
    if (!gFactoryInfoFilled)
    {
      InitVst3FactoryInfo();
      gFactoryInfoFilled = true;
    }
    // No exception crosses into the host: without memory there is no factory.
    vst3::Vst3Factory* pFactory = new (std::nothrow) vst3::Vst3Factory(gFactoryInfo, OnFactoryDestroyed);
    if (!pFactory) return nullptr;
    TUID cid;
    MakeClassId(cid);
    if (!gClassInfoFilled)
    {
      InitVst3ClassInfo(cid);
      gClassInfoFilled = true;
    }
    if (!pFactory->RegisterClass(gClassInfo, createInstance, nullptr))
    {
      pFactory->release();
      return nullptr;
    }
    gFactory = pFactory;
    return gFactory;
  }

#if !defined(_WIN32)
  // Linux module glue: the host passes the library handle before it asks for the factory; the
  // editor finds the module's images through it.
  SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
  {
    if (gModuleEntries++ == 0) IGraphics::SetModuleHandle(sharedLibraryHandle);
    return true;
  }

  SMTG_EXPORT_SYMBOL bool ModuleExit()
  {
    if (gModuleEntries <= 0) return false;
    if (--gModuleEntries == 0) IGraphics::SetModuleHandle(nullptr);
    return true;
  }
#endif
}
