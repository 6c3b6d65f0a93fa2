#pragma once

#include "rtas/CEffectType.h"

// An effect type that runs on the host's processor. Every such type declares gestalt 7; setting its
// stem formats declares gestalt 29.
class CEffectTypeRTAS : public CEffectType
{
public:
  static constexpr int32_t kGestaltNativeType = 7;
  static constexpr int32_t kGestaltHasStemFormats = 29;
  static constexpr int32_t kNoStemFormat = -1;

  CEffectTypeRTAS(OSType typeID, OSType plugInID, uint32_t category);

  // Stem-format codes of the inputs and outputs; the channel counts follow from them (none for -1
  // or any code the library does not know).
  void DefineStemFormats(int32_t inputFormat, int32_t outputFormat, int32_t third);
  int32_t GetInputStemFormat() const { return mInputFormat; }
  int32_t GetOutputStemFormat() const { return mOutputFormat; }
  int32_t GetThirdStemValue() const { return mThird; }
  // 0 when the stem format gives no channel count.
  int GetNumInputs() const { return ChannelsOfStemFormat(mInputFormat); }
  int GetNumOutputs() const { return ChannelsOfStemFormat(mOutputFormat); }

  // 0 1 2 3 5 6 8 12 -> 1 .. 8 channels; anything else 0.
  static int ChannelsOfStemFormat(int32_t format);

private:
  int32_t mInputFormat = kNoStemFormat;
  int32_t mOutputFormat = kNoStemFormat;
  int32_t mThird = 0;
};
