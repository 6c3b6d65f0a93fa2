// The plug-in's RTAS group definition on its own (linked in, no module): effect types from channel
// I/O lists other than the shipped one, stem-format codes, the category table, and the result codes
// of NewPlugIn.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MakePlug.h"
#include "RtasEffectTypes.h"
#include "RtasIdentity.h"
#include "TestAllocator.h"
#include "rtas/CEffectGroup.h"
#include "Tolvane.h"
#include "igraphics/IGraphics.h"
#include "rtas/CEffectTypeRTAS.h"
#include "rtas/IPlugProcessRTAS.h"
#include "rtas/PlugInLibrary.h"

namespace {

// Takes the most significant byte first, so 0x45464E31 reads as "EFN1". The result has four
// characters even when some of them are zero bytes.
std::string Code(uint32_t c) {
  return {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
}

// A group without types of its own, for DefineRtasEffectTypes to fill.
class BareGroup : public CEffectGroup {
 protected:
  // Left empty so that the group holds just the types DefineRtasEffectTypes adds, which lets the
  // tests compare its answer with the group's count.
  void CreateEffectTypes() override {}
};

// A copy of what a type reports, so the results outlive the group in TypesOf, which is destroyed
// on return. Equality lets whole lists be compared in one assertion.
struct TypeSeen {
  std::string id;
  int stemIn, stemOut, channelsIn, channelsOut;
  bool operator==(const TypeSeen& o) const {
    return id == o.id && stemIn == o.stemIn && stemOut == o.stemOut && channelsIn == o.channelsIn &&
           channelsOut == o.channelsOut;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeSeen. A stereo type prints as "EFN2 1/1 2-2".
void PrintTo(const TypeSeen& t, std::ostream* os) {
  *os << t.id << " " << t.stemIn << "/" << t.stemOut << " " << t.channelsIn << "-" << t.channelsOut;
}

std::vector<TypeSeen> TypesOf(const char* channelIO) {
  BareGroup group;
  const int made = DefineRtasEffectTypes(group, channelIO);
  std::vector<TypeSeen> seen;
  for (int i = 0; i < group.NumEffectTypes(); ++i) {
    const auto* t = dynamic_cast<const CEffectTypeRTAS*>(group.GetEffectType(i));
    seen.push_back({Code(t->GetTypeID()), t->GetInputStemFormat(), t->GetOutputStemFormat(), t->GetNumInputs(),
                    t->GetNumOutputs()});
  }
  EXPECT_EQ(made, group.NumEffectTypes()) << "the count answered for \"" << (channelIO ? channelIO : "null") << "\"";
  return seen;
}

TEST(RtasTypeDefinition, ChannelListsYieldTypesInListOrder) {
  struct Case {
    const char* list;
    std::vector<TypeSeen> types;
  };
  // IDs go out by position, not by channel count: in "3-3 2-1" the three-channel type gets EFN1.
  // Input and output stems are looked up separately, and a count without a stem code still makes a
  // type, with code -1 and 0 channels, as 9-9 shows. Spaces split tokens, so "1 - 1" is three
  // tokens and no pair, while doubled or leading spaces do no harm. A number too large for an int
  // ends up as -1 as well.
  const Case cases[] = {
      {"1-1 2-2 4-4 5-5 6-6",
       {{"EFN1", 0, 0, 1, 1}, {"EFN2", 1, 1, 2, 2}, {"EFN4", 3, 3, 4, 4}, {"EFN5", 5, 5, 5, 5}, {"EFN6", 6, 6, 6, 6}}},
      // A token that is no pair makes no type and uses no ID.
      {"1-1 x 2-2", {{"EFN1", 0, 0, 1, 1}, {"EFN2", 1, 1, 2, 2}}},
      {"7-7 8-8 9-9", {{"EFN1", 8, 8, 7, 7}, {"EFN2", 12, 12, 8, 8}, {"EFN4", -1, -1, 0, 0}}},
      {"3-3 2-1", {{"EFN1", 2, 2, 3, 3}, {"EFN2", 1, 0, 2, 1}}},
      {" 1-1  2-2", {{"EFN1", 0, 0, 1, 1}, {"EFN2", 1, 1, 2, 2}}},
      {"1 - 1", {}},
      {"x 1-x -", {}},
      {"99999999999-1 0-2", {{"EFN1", -1, 0, 0, 1}, {"EFN2", -1, 1, 0, 2}}},
      {"", {}},
      {nullptr, {}},
      // More pairs than type IDs: the IDs end the list.
      {"1-1 2-2 3-3 4-4 5-5 6-6",
       {{"EFN1", 0, 0, 1, 1}, {"EFN2", 1, 1, 2, 2}, {"EFN4", 2, 2, 3, 3}, {"EFN5", 3, 3, 4, 4}, {"EFN6", 5, 5, 5, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TypesOf(c.list), c.types) << "types of \"" << (c.list ? c.list : "null") << "\"";
}

TEST(RtasTypeDefinition, EveryTypeCarriesThePlugInsValues) {
  BareGroup group;
  ASSERT_EQ(DefineRtasEffectTypes(group, "2-2"), 1) << "one type";
  const auto* t = dynamic_cast<const CEffectTypeRTAS*>(group.GetEffectType(0));
  ASSERT_NE(t, nullptr) << "an RTAS type";
  EXPECT_EQ(Code(t->GetPlugInID()), "MRF5") << "plug-in ID";
  EXPECT_EQ(t->GetCategory(), 8192u) << "category of \"Effect\"";
  EXPECT_EQ(t->GetPerTypeSetting(), 6) << "per-type setting";
  EXPECT_EQ(t->GetThirdStemValue(), 0) << "third stem value";
  // The argument is the room in characters: "Tolvane" has seven letters and just fits in 7, while
  // 6 gives the short name whole instead of a cut long one.
  EXPECT_EQ(t->GetTypeName(7), "Tolvane") << "long name";
  EXPECT_EQ(t->GetTypeName(6), "VEDA") << "short name";
  for (int g : {7, 8, 29, 48, 55}) EXPECT_TRUE(t->HasGestalt(g)) << "gestalt " << g;
  EXPECT_EQ(t->GetNumInputs(), 2) << "inputs";
}

TEST(RtasTypeDefinition, TypeIdsAreDistinctAndKeepTheFirstTwo) {
  ASSERT_EQ(RtasIdentity::kNumTypeIDs, 5) << "one ID per shipped configuration";
  // The literals pin the first two entries, so reordering or renaming them in the table fails here
  // even if all five stay distinct.
  EXPECT_EQ(Code(RtasIdentity::kTypeIDs[0]), "EFN1") << "first ID";
  EXPECT_EQ(Code(RtasIdentity::kTypeIDs[1]), "EFN2") << "second ID";
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      EXPECT_NE(RtasIdentity::kTypeIDs[i], RtasIdentity::kTypeIDs[j]) << "IDs " << i << " and " << j << " differ";
}

TEST(RtasStemFormats, CodeForEveryChannelCount) {
  // The entry for n is at n + 1, so two channels read expected[3], which is 1. The codes are not a
  // formula of the count: four channels give 3, five give 5 and eight give 12.
  const int expected[] = {-1, -1, 0, 1, 2, 3, 5, 6, 8, 12, -1, -1};  // for -1 .. 10
  for (int n = -1; n <= 10; ++n) EXPECT_EQ(StemFormatForChannelCount(n), expected[n + 1]) << n << " channels";
  // Only 1 to 8 map back. A count outside that range becomes -1, which reads as 0 channels, so the
  // original number is lost.
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(CEffectTypeRTAS::ChannelsOfStemFormat(StemFormatForChannelCount(n)), n) << "the code of " << n << " maps back";
  EXPECT_EQ(CEffectTypeRTAS::ChannelsOfStemFormat(-1), 0) << "no channel count from -1";
  EXPECT_EQ(CEffectTypeRTAS::ChannelsOfStemFormat(4), 0) << "no channel count from an unknown code";
}

TEST(RtasCategories, ExactCaseSensitiveLookup) {
  struct Case {
    const char* name;
    uint32_t code;
  };
  // "None" is 0 and the names from "EQ" to "SoundField" each have one bit, doubling from 1 to 512.
  // Any other text, including wrong case, a trailing space, an empty string and null, falls back
  // to 8192, so a misspelt name cannot be told from "Effect".
  const Case cases[] = {
      {"None", 0},        {"EQ", 1},          {"Dynamics", 2},   {"PitchShift", 4},      {"Reverb", 8},
      {"Delay", 16},      {"Modulation", 32}, {"Harmonic", 64},  {"NoiseReduction", 128}, {"Dither", 256},
      {"SoundField", 512}, {"Effect", 8192},  {"effect", 8192},  {"EFFECT", 8192},       {"Eq", 8192},
      {"eq", 8192},       {"none", 8192},     {"Reverb ", 8192}, {"Effects", 8192},      {"", 8192},
      {nullptr, 8192},
  };
  for (const Case& c : cases) EXPECT_EQ(CategoryCodeForName(c.name), c.code) << "category \"" << (c.name ? c.name : "null") << "\"";
}

TEST(RtasPlugInObject, TheProcessMakesThePlugInOverTheRtasWrapper) {
  std::unique_ptr<CEffectProcess> process(NewRtasProcess());
  ASSERT_NE(process, nullptr) << "the process creator makes a process";
  auto* plugProcess = dynamic_cast<IPlugProcessRTAS*>(process.get());
  ASSERT_NE(plugProcess, nullptr) << "an IPlugProcessRTAS";
  EXPECT_EQ(Code(plugProcess->GetPlugInID()), "MRF5") << "the process keeps the plug-in ID";
  IPlugRTAS* plug = plugProcess->GetPlug();
  ASSERT_NE(dynamic_cast<Tolvane*>(plug), nullptr) << "its plug-in object is a Tolvane";
  EXPECT_EQ(plug->GetAPI(), kAPIRTAS) << "built over the RTAS wrapper";
  EXPECT_EQ(plug->GetProcess(), plugProcess) << "the plug-in knows its process";
  EXPECT_EQ(plug->GetNHostParams(), 19) << "every parameter is a host control";
  EXPECT_EQ(plug->GetSideChainChannels(), 0) << "no side chain";
  // The process is made without choosing an effect type, so the plug-in reports the widest pair of
  // its channel list, 6-6.
  EXPECT_EQ(plug->NInChannels(), 6) << "inputs of the largest pair";
  EXPECT_EQ(plug->NOutChannels(), 6) << "outputs of the largest pair";
  EXPECT_EQ(Code(static_cast<uint32_t>(plug->GetUniqueID())), "MRF5") << "the base's unique ID";
  EXPECT_EQ(Code(static_cast<uint32_t>(plug->GetMfrID())), "MRFD") << "the base's maker ID";
  EXPECT_STREQ(plug->GetEffectName(), "Tolvane") << "the base's effect name";
  ASSERT_NE(plug->GetGUI(), nullptr) << "the plug-in has its editor";
  EXPECT_EQ(plug->GetGUI()->Width(), 616) << "editor width";
  EXPECT_EQ(plug->GetGUI()->Height(), 320) << "editor height";
  EXPECT_EQ(plug->GetGUI()->FPS(), 25) << "the framework's default rate: a 40 ms timer";
  // The first process is still alive here, so its plug-in's address cannot have been reused and
  // differing pointers do mean separate objects.
  std::unique_ptr<CEffectProcess> second(NewRtasProcess());
  ASSERT_NE(second, nullptr) << "a second process";
  EXPECT_NE(dynamic_cast<IPlugProcessRTAS*>(second.get())->GetPlug(), plug) << "each process has its own plug-in";
}

// Factories for NewPlugIn: a group whose building raises one thing or another.
struct RaisingGroup : BareGroup {
  explicit RaisingGroup(int kind) : mKind(kind) {}
  // Kind 0 raises an error with a code of its own, kind 1 a standard exception, and kind 2 a
  // CDAEError whose code reads as success.
  void Initialize() override {
    if (mKind == 0) throw CDAEError(-1234);
    if (mKind == 1) throw std::runtime_error("no");
    if (mKind == 2) throw CDAEError(kRtasNoErr);
  }
  int mKind;
};

TEST(RtasNewPlugIn, ResultCodes) {
  // One handle serves all the failing calls. It starts null and is checked after the last of them,
  // so a call that stored a group would be noticed there unless a later one cleared it.
  RtasGroupRef g = nullptr;
  // The casts give each lambda the return type CEffectGroup*; without them they would return a
  // null pointer type or RaisingGroup*.
  EXPECT_EQ(rtaslib::NewPlugIn(&g, [] { return static_cast<CEffectGroup*>(nullptr); }), kRtasErrOutOfMemory)
      << "a group that cannot be allocated";
  EXPECT_EQ(rtaslib::NewPlugIn(&g, [] { return static_cast<CEffectGroup*>(new RaisingGroup(0)); }), -1234)
      << "the code a raised CDAEError carries";
  EXPECT_EQ(rtaslib::NewPlugIn(&g, [] { return static_cast<CEffectGroup*>(new RaisingGroup(1)); }), kRtasErrPlugInFailed)
      << "any other failure";
  // Passing the carried code through would report success while no group exists, so this case must
  // be turned into a failure code.
  EXPECT_EQ(rtaslib::NewPlugIn(&g, [] { return static_cast<CEffectGroup*>(new RaisingGroup(2)); }), kRtasErrPlugInFailed)
      << "a CDAEError that carries no error is still a failure";
  EXPECT_EQ(g, nullptr) << "no group is handed out on failure";
  EXPECT_EQ(rtaslib::NewPlugIn(nullptr), kRtasErrBadArgument) << "nowhere to put the group";
}

TEST(RtasNewPlugIn, TheShippedGroupUnderFailingAllocations) {
  // Allocation k fails: the first is the group itself (out of memory); any later one ends the build
  // as an other failure, with the group and its types freed (the sanitizer build checks).
  for (size_t k = 0;; ++k) {
    RtasGroupRef g = nullptr;
    RtasResult result;
    size_t failed;
    {
      // The guard lives in its own block so that failures stop before the assertions below, which
      // may allocate themselves. The failure count is read while the guard still exists.
      tolvane_test::ScopedAllocationFailure fail(k, 1);
      result = rtaslib::NewPlugIn(&g);
      failed = fail.Failures();
    }
    // Once k reaches the number of allocations the build makes, nothing fails and the count is 0.
    // That is how the loop finds its end without knowing the number beforehand.
    if (failed == 0) {
      ASSERT_EQ(result, kRtasNoErr) << "with no allocation failing the group is built";
      // The handle is the group's address, and the caller owns it after a success, so the test
      // deletes it before leaving the loop.
      CEffectGroup* group = reinterpret_cast<CEffectGroup*>(g);
      EXPECT_EQ(group->NumEffectTypes(), 5) << "five types";
      EXPECT_NE(group->FindViewCreator("IPlugDigiView"), nullptr) << "the editor-view creator is registered";
      delete group;
      break;
    }
    EXPECT_EQ(result, k == 0 ? kRtasErrOutOfMemory : kRtasErrPlugInFailed) << "allocation " << k << " failing";
    EXPECT_EQ(g, nullptr) << "no group after allocation " << k << " failed";
    // Stops the loop if the build never gets through, which would otherwise run forever.
    ASSERT_LT(k, 1000u) << "the group is built in fewer than 1000 allocations";
  }
}

}  // namespace
