// The module entry through the built bundle, loaded with dlopen as a host loads it: what the
// module exports, the factory's identity and reference counting, the class information and the
// create function.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TestAllocator.h"
#include "Vst3Interfaces.h"

using namespace Steinberg;

namespace {

// Raw bytes, not text: index 6 is zero, so a string comparison would stop there. That is why the
// tests compare it with memcmp over 16 bytes.
const unsigned char kClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                    'M',  'R',  'F',  'D',  'M',  'R',  'F',  '5'};

// The names the shared object's dynamic symbol table offers other objects to bind to.
std::set<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator make this a variable; without them the line
  // would declare a function.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A missing file reads as no bytes and ends here with an empty set, so the export test fails on
  // the comparison.
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  // The Elf64 structures below fit only the 64-bit layout, so the magic and the class are checked
  // before any other header field is used.
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return names;
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    // In a symbol table section sh_link is the index of the section with its strings; each st_name
    // is an offset into that section.
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      const Elf64_Sym& s = syms[k];
      const int bind = ELF64_ST_BIND(s.st_info);
      // An undefined entry is a name the module imports, and a local one cannot be bound from
      // outside, so neither counts as an export.
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT) continue;
      names.insert(bytes.data() + strtab.sh_offset + s.st_name);
    }
  }
  return names;
}

// The module is loaded once for the suite and its factory is shared between callers. The tests
// that take a factory therefore give back every reference and expect the last release to return 0;
// one left held would shift the counts seen by the next test.
class FactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves the module's undefined functions at load, so a missing one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps its names out of the lookups of other modules.
    sLibrary = dlopen(TOLVANE_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sLibrary, nullptr) << "the module loads: " << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(sLibrary, "ModuleEntry"));
    ASSERT_NE(entry, nullptr) << "ModuleEntry is exported";
    // The entry call comes before the first GetPluginFactory and is paired with ModuleExit in the
    // teardown.
    ASSERT_TRUE(entry(sLibrary)) << "ModuleEntry accepts the library handle";
    sGetFactory = reinterpret_cast<GetFactoryProc>(dlsym(sLibrary, "GetPluginFactory"));
    ASSERT_NE(sGetFactory, nullptr) << "GetPluginFactory is exported";
  }
  static void TearDownTestSuite() {
    if (!sLibrary) return;
    auto exitProc = reinterpret_cast<bool (*)()>(dlsym(sLibrary, "ModuleExit"));
    // If ModuleExit is not found, the && gives false without calling through null, and this check
    // reports it.
    EXPECT_TRUE(exitProc && exitProc()) << "ModuleExit balances ModuleEntry";
    EXPECT_FALSE(exitProc && exitProc()) << "a ModuleExit without its ModuleEntry is refused";
    dlclose(sLibrary);
    sLibrary = nullptr;
  }

  // Static because the suite's set-up runs before any fixture object exists.
  static void* sLibrary;
  static GetFactoryProc sGetFactory;
};

void* FactoryTest::sLibrary = nullptr;
GetFactoryProc FactoryTest::sGetFactory = nullptr;

TEST_F(FactoryTest, ExportsOnlyTheThreeEntryPoints) {
  const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
  // Comparing whole sets catches a missing entry point as well as an extra name.
  EXPECT_EQ(ExportedSymbols(TOLVANE_VST3_LIBRARY), expected)
      << "the module's dynamic symbol table offers exactly GetPluginFactory, ModuleEntry, ModuleExit";
}

TEST_F(FactoryTest, TwoCallsShareOneFactoryAndTheLastReleaseEndsIt) {
  IPluginFactory* first = sGetFactory();
  ASSERT_NE(first, nullptr);
  IPluginFactory* second = sGetFactory();
  EXPECT_EQ(first, second) << "the second call returns the same factory";
  // Both pointers name one object, so the count runs 1 and 2 over the two calls, 3 here, then 2, 1
  // and 0 whichever pointer releases.
  EXPECT_EQ(first->addRef(), 3u) << "after two calls the factory holds two references (+1 here)";
  EXPECT_EQ(first->release(), 2u);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u) << "the last release destroys the factory";

  // The earlier pointers are dead from here on. Their addresses are not compared with the new one,
  // since the allocator may hand out the same block again.
  IPluginFactory* fresh = sGetFactory();
  ASSERT_NE(fresh, nullptr) << "a call after the last release makes a new factory";
  EXPECT_EQ(fresh->addRef(), 2u) << "the new factory starts with the caller's one reference";
  EXPECT_EQ(fresh->release(), 1u);
  EXPECT_EQ(fresh->countClasses(), 1) << "the new factory again holds the one class";
  PClassInfo info;
  ASSERT_EQ(fresh->getClassInfo(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, kClassId, 16), 0) << "the new factory registers the same class ID";
  EXPECT_EQ(fresh->release(), 0u);
}

TEST_F(FactoryTest, NoMemoryForTheFactoryMeansNoFactoryAndNoException) {
  IPluginFactory* existing = sGetFactory();
  ASSERT_NE(existing, nullptr);
  ASSERT_EQ(existing->release(), 0u) << "no other reference keeps a factory, so the next call makes one";
  // A non-null marker, so the null expected below must have been written by the call's result; if
  // the call threw, the marker would remain.
  IPluginFactory* f = reinterpret_cast<IPluginFactory*>(1);
  bool threw = false;
  {
    // The scope holds only the call under test. It closes before the expectations, which may
    // allocate themselves.
    tolvane_test::ScopedAllocationFailure fail(0);  // the module's allocations too
    try {
      f = sGetFactory();
    } catch (...) {
      threw = true;
    }
  }
  EXPECT_FALSE(threw) << "no exception leaves GetPluginFactory for the host";
  EXPECT_EQ(f, nullptr) << "without memory there is no factory";
  IPluginFactory* again = sGetFactory();
  ASSERT_NE(again, nullptr) << "with memory again, the next call makes the factory";
  EXPECT_EQ(again->countClasses(), 1) << "with its class";
  EXPECT_EQ(again->release(), 0u);
}

TEST_F(FactoryTest, FactoryInformation) {
  IPluginFactory* f = sGetFactory();
  PFactoryInfo info;
  ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Marrowfeld") << "factory vendor";
  EXPECT_EQ(info.flags, 16) << "factory flags: Unicode";
  EXPECT_GT(strnlen(info.url, sizeof info.url), 0u) << "a maker URL";
  // strnlen returns the field's size when it meets no terminator, so a smaller result proves the
  // text is terminated within its field.
  EXPECT_LT(strnlen(info.url, sizeof info.url), sizeof info.url) << "the URL fits its field";
  EXPECT_GT(strnlen(info.email, sizeof info.email), 0u) << "a maker e-mail address";
  EXPECT_LT(strnlen(info.email, sizeof info.email), sizeof info.email) << "the e-mail fits its field";
  EXPECT_EQ(f->getFactoryInfo(nullptr), kInvalidArgument) << "a null record is refused";

  void* obj = nullptr;
  for (const FUID* iid : {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid}) {
    ASSERT_EQ(f->queryInterface(*iid, &obj), kResultOk) << "the factory answers each factory interface";
    // Each successful query adds a reference: 1 becomes 2, and this release brings it back to 1.
    EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 1u);
  }
  // obj still holds the pointer from the last round of the loop, so the null below shows that a
  // refused query clears it.
  EXPECT_EQ(f->queryInterface(Vst::IComponent::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr) << "an interface the factory lacks gives null";
  EXPECT_EQ(f->release(), 0u);
}

TEST_F(FactoryTest, ClassInformationInEveryForm) {
  IPluginFactory* f = sGetFactory();
  ASSERT_EQ(f->countClasses(), 1) << "one class";

  PClassInfo info;
  ASSERT_EQ(f->getClassInfo(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, kClassId, 16), 0) << "class ID 0D E7 AE F2 DE 00 4E 4F 'MRFD' 'MRF5'";
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF) << "any number of instances";
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Tolvane");
  EXPECT_EQ(f->getClassInfo(1, &info), kInvalidArgument) << "no second class";
  EXPECT_EQ(f->getClassInfo(-1, &info), kInvalidArgument);

  void* obj = nullptr;
  // This query holds a second reference until f3 is released at the end; only then can the release
  // of f return 0.
  ASSERT_EQ(f->queryInterface(IPluginFactory3::iid, &obj), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 info2;
  ASSERT_EQ(f3->getClassInfo2(0, &info2), kResultOk);
  EXPECT_EQ(std::memcmp(info2.cid, kClassId, 16), 0);
  EXPECT_STREQ(info2.name, "Tolvane");
  EXPECT_STREQ(info2.category, "Audio Module Class");
  EXPECT_STREQ(info2.subCategories, "Fx|Analyzer");
  EXPECT_STREQ(info2.version, "1.3.0");
  EXPECT_STREQ(info2.sdkVersion, "VST 3.6.0");
  EXPECT_EQ(info2.classFlags, 2u) << "simple input/output mode";
  const char zeros[PClassInfo2::kVendorSize] = {};
  // The whole field is compared, so stray bytes behind a terminator would fail too, which a string
  // comparison would miss.
  EXPECT_EQ(std::memcmp(info2.vendor, zeros, sizeof zeros), 0) << "the class vendor is empty, all zero bytes";

  PClassInfoW infoW;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &infoW), kResultOk);
  EXPECT_EQ(std::memcmp(infoW.cid, kClassId, 16), 0);
  EXPECT_EQ(std::u16string(infoW.name), u"Tolvane");
  EXPECT_EQ(std::u16string(infoW.version), u"1.3.0");
  EXPECT_EQ(std::u16string(infoW.vendor), u"") << "Unicode class vendor empty";
  EXPECT_STREQ(infoW.subCategories, "Fx|Analyzer");
  EXPECT_EQ(infoW.classFlags, 2u);
  EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
  f3->release();
  EXPECT_EQ(f->release(), 0u);
}

TEST_F(FactoryTest, CreateInstanceOnlyForTheClassAndItsInterfaces) {
  IPluginFactory* f = sGetFactory();
  void* obj = nullptr;
  // The cast only fits the parameter's type: the callee gets the 16 raw ID bytes, not a printable
  // string.
  ASSERT_EQ(f->createInstance(reinterpret_cast<FIDString>(kClassId), Vst::IAudioProcessor::iid, &obj), kResultOk)
      << "the class ID with IAudioProcessor makes an object";
  ASSERT_NE(obj, nullptr);
  auto* processor = static_cast<Vst::IAudioProcessor*>(obj);

  // Every role answers, and all are one object.
  FUnknown* identity = nullptr;
  // Role pointers of one object may differ in address, so sameness is judged by what each returns
  // for FUnknown.
  ASSERT_EQ(processor->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&identity)), kResultOk);
  for (const FUID* iid : {&IPluginBase::iid, &Vst::IComponent::iid, &Vst::IEditController::iid,
                          &Vst::IUnitInfo::iid, &Vst::IAudioProcessor::iid, &Vst::IProcessContextRequirements::iid}) {
    void* role = nullptr;
    ASSERT_EQ(processor->queryInterface(*iid, &role), kResultOk) << "the object has every role";
    FUnknown* same = nullptr;
    static_cast<FUnknown*>(role)->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&same));
    EXPECT_EQ(same, identity) << "each role is the same object";
    same->release();
    static_cast<FUnknown*>(role)->release();
  }
  identity->release();
  // Reaching 0 also shows that each query above added exactly the one reference that was released.
  EXPECT_EQ(processor->release(), 0u) << "the host's reference was the only one";

  TUID other = {};
  std::memcpy(other, kClassId, 16);
  // Only the last byte differs, so a comparison that stopped short of 16 bytes would wrongly
  // accept this ID.
  other[15] = '6';
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->createInstance(other, Vst::IAudioProcessor::iid, &obj), kNoInterface) << "another class ID";
  EXPECT_EQ(obj, nullptr) << "another class ID yields no object";
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->createInstance(reinterpret_cast<FIDString>(kClassId), IPluginFactory::iid, &obj), kNoInterface)
      << "an interface the object lacks";
  EXPECT_EQ(obj, nullptr) << "an interface the object lacks yields no object (and frees it)";
  EXPECT_EQ(f->release(), 0u);
}

TEST_F(FactoryTest, EachFailedAllocationOfCreateInstanceMakesNoObjectAndLeavesNothing) {
  IPluginFactory* f = sGetFactory();
  ASSERT_NE(f, nullptr);
  const FIDString cid = reinterpret_cast<FIDString>(kClassId);
  void* obj = nullptr;
  // A first instance fills whatever the process keeps once, so that only an instance's own
  // blocks are counted below.
  ASSERT_EQ(f->createInstance(cid, Vst::IAudioProcessor::iid, &obj), kResultOk);
  static_cast<FUnknown*>(obj)->release();
  std::size_t refused = 0;
  // Each round fails one allocation, the first in round 0, the next in round 1 and so on, which
  // walks the failure through the whole creation.
  for (std::size_t n = 0;; ++n) {
    const std::ptrdiff_t liveBefore = tolvane_test::ThreadLiveAllocationCount();
    bool threw = false;
    tresult r = kResultOk;
    std::size_t failures = 0;
    obj = nullptr;
    {
      tolvane_test::ScopedAllocationFailure fail(n, 1);
      try {
        r = f->createInstance(cid, Vst::IAudioProcessor::iid, &obj);
        // An instance made in spite of the failure is released here, so the live count below
        // should match the one before. obj keeps its old value and is afterwards only compared
        // with null.
        if (obj) static_cast<FUnknown*>(obj)->release();
      } catch (...) {
        threw = true;
      }
      // Read while the scope is alive, since the counter belongs to it.
      failures = fail.Failures();
    }
    // No failure means n has passed the last allocation. With 150 allocations, rounds 0 to 149
    // each hit one and round 150 ends the loop.
    if (failures == 0) break;
    // Taken before the message string is built, as that string may allocate and would be counted
    // as a leak.
    const std::ptrdiff_t leaked = tolvane_test::ThreadLiveAllocationCount() - liveBefore;
    const std::string what = "allocation " + std::to_string(n) + " failed";
    ASSERT_FALSE(threw) << what << ": no exception reaches the host";
    // A failure the plug-in can absorb is allowed: the result may be ok with an object, or an
    // error with null, but never a mix.
    ASSERT_EQ(r == kResultOk, obj != nullptr) << what << ": an object exactly when the answer is ok";
    refused += r != kResultOk;
    ASSERT_EQ(leaked, 0) << what << ": blocks left behind";
  }
  // Guards against an empty pass: if the failures did not reach the module, the loop would end in
  // round 0 with nothing refused.
  EXPECT_GT(refused, 100u) << "most failures make no object";
  EXPECT_EQ(f->release(), 0u);
}

}  // namespace
