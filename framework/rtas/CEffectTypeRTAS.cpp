/*
 * Gives an effect type its stem formats, declares the matching gestalts and derives channel counts
 * from the format codes.
 */
#include "rtas/CEffectTypeRTAS.h"

CEffectTypeRTAS::CEffectTypeRTAS(OSType typeID, OSType plugInID, uint32_t category)
  : CEffectType(typeID, plugInID, category)
{
  AddGestalt(kGestaltNativeType);
}

void CEffectTypeRTAS::DefineStemFormats(int32_t inputFormat, int32_t outputFormat, int32_t third)
{
  mInputFormat = inputFormat;
  mOutputFormat = outputFormat;
  mThird = third;
  AddGestalt(kGestaltHasStemFormats);
}

int CEffectTypeRTAS::ChannelsOfStemFormat(int32_t format)
{
  // The codes have gaps, so the count cannot be computed from them: code 3 gives 4 channels, 4
  // gives none and 5 gives 5.
  switch (format)
  {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 5: return 5;
    case 6: return 6;
    case 8: return 7;
    case 12: return 8;
    default: return 0;
  }
}
