// What only the RTAS deliverable has of the plug-in's identity: the short forms of its names, its
// own version number, its codes and gestalts. The shared values come from PluginIdentity.
#pragma once

#include <cstdint>

#include "PluginIdentity.h"

namespace RtasIdentity
{
  // Longest first; the host gets the first that fits the room it offers.
  constexpr const char* kMakerNames = "Marrowfeld\nMarrowfeld\nMRFD";
  constexpr const char* kProductNames = "Tolvane\nVEDA";
  constexpr const char* kTypeNames = "Tolvane\nVEDA";
  // Not the 1.3.0 of the shared identity: the number written into every settings chunk.
  constexpr int32_t kVersion = 1;
  constexpr int32_t kGroupGestalt = 14;
  constexpr int32_t kTypeGestalts[] = {8, 48, 55};
  constexpr int32_t kPerTypeSetting = 6;
  constexpr int32_t kThirdStemValue = 0;
  constexpr const char* kCategoryName = "Effect";

  // One type ID per configuration, in the order of the channel I/O list: the two the plug-in has
  // always had, then one each for 4-4, 5-5 and 6-6, named after their channel counts alike.
  constexpr uint32_t kTypeIDs[] = {
    static_cast<uint32_t>(PluginIdentity::FourCC('E', 'F', 'N', '1')),
    static_cast<uint32_t>(PluginIdentity::FourCC('E', 'F', 'N', '2')),
    static_cast<uint32_t>(PluginIdentity::FourCC('E', 'F', 'N', '4')),
    static_cast<uint32_t>(PluginIdentity::FourCC('E', 'F', 'N', '5')),
    static_cast<uint32_t>(PluginIdentity::FourCC('E', 'F', 'N', '6')),
  };
  constexpr int kNumTypeIDs = static_cast<int>(sizeof(kTypeIDs) / sizeof(kTypeIDs[0]));
}
