/*
 * Turns a channel I/O string such as "1-1 2-2" into effect types registered with a group. The
 * parsing helpers read one pair at a time, the stem and category lookups translate counts and a
 * name into library codes, and each finished type carries the same process creator. That creator
 * runs separately from the registration and passes the process a function that makes its plug-in
 * object.
 */
#include "RtasEffectTypes.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "MakePlug.h"
#include "RtasIdentity.h"
#include "Tolvane.h"
#include "rtas/CEffectGroup.h"
#include "rtas/CEffectTypeRTAS.h"
#include "rtas/IPlugProcessRTAS.h"

namespace
{
  struct Category
  {
    const char* mName;
    uint32_t mCode;
  };

  // Searched in this order; the first exact match gives the code.
  constexpr Category kCategories[] = {
    {"None", 0},
    {"EQ", 1},
    {"Dynamics", 2},
    {"PitchShift", 4},
    {"Reverb", 8},
    {"Delay", 16},
    {"Modulation", 32},
    {"Harmonic", 64},
    {"NoiseReduction", 128},
    {"Dither", 256},
    {"SoundField", 512},
    {"Effect", 8192},
  };
  // Must stay equal to the "Effect" row above, since both failure paths of the lookup return it.
  constexpr uint32_t kEffectCategory = 8192;

  // One decimal integer as "%d" reads it (leading blanks, a sign, digits), clamped to int.
  bool ReadInt(const char*& p, int* pValue)
  {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // strtol leaves end at p when it finds no digits, so p and the output stay untouched on
    // failure.
    if (end == p) return false;
    *pValue = v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v));
    p = end;
    return true;
  }

  // "%d-%d" at p.
  bool ReadPair(const char* p, int* pIn, int* pOut)
  {
    if (!ReadInt(p, pIn) || *p != '-') return false;
    // Without this step the separator would be read as a sign, and "2-2" would give an output
    // count of -2.
    ++p;
    return ReadInt(p, pOut);
  }

  IPlugRTAS* MakeRtasPlug()
  {
    return MakePlug();
  }
}

int32_t StemFormatForChannelCount(int channels)
{
  // The codes have gaps (4, 7 and 9 to 11 are not used here), so they cannot be computed from the
  // count.
  switch (channels)
  {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 5;
    case 6: return 6;
    case 7: return 8;
    case 8: return 12;
    default: return -1;
  }
}

uint32_t CategoryCodeForName(const char* name)
{
  if (!name) return kEffectCategory;
  for (const Category& c : kCategories)
    if (std::strcmp(c.mName, name) == 0) return c.mCode;
  return kEffectCategory;
}

int DefineRtasEffectTypes(CEffectGroup& group, const char* channelIO)
{
  const uint32_t category = CategoryCodeForName(RtasIdentity::kCategoryName);
  int made = 0;
  const char* cursor = channelIO;
  // A null list makes no type, and the bound on made keeps the kTypeIDs index in range.
  while (cursor && made < RtasIdentity::kNumTypeIDs)
  {
    // Blanks before a pair are passed over first: searching the next blank from one would read the
    // same pair again, as a second type.
    while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    int nIn = 0, nOut = 0;
    if (ReadPair(cursor, &nIn, &nOut))
    {
      std::unique_ptr<CEffectTypeRTAS> pType(
        new CEffectTypeRTAS(RtasIdentity::kTypeIDs[made], static_cast<OSType>(PluginIdentity::uniqueId), category));
      pType->DefineTypeNames(RtasIdentity::kTypeNames);
      pType->DefinePerTypeSetting(RtasIdentity::kPerTypeSetting);
      pType->DefineStemFormats(StemFormatForChannelCount(nIn), StemFormatForChannelCount(nOut),
                               RtasIdentity::kThirdStemValue);
      for (int32_t gestalt : RtasIdentity::kTypeGestalts) pType->AddGestalt(gestalt);
      pType->AttachEffectProcessCreator(&NewRtasProcess, nullptr);
      // Until this point an exception frees the half-built type; release ends that ownership as
      // the group receives the pointer.
      group.AddEffectType(pType.release());
      // Counts only pairs that were read, so "1-1 x 2-2" gives 2-2 the second ID.
      ++made;
    }
    cursor = std::strchr(cursor, ' ');
    if (cursor) ++cursor;
  }
  return made;
}

CEffectProcess* NewRtasProcess()
{
  return new (std::nothrow) IPlugProcessRTAS(static_cast<OSType>(PluginIdentity::uniqueId), &MakeRtasPlug);
}
