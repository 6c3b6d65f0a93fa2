// Everything by which a host knows the plug-in, and the fixed configuration the framework needs
// before it can build a plug-in object. Read by the plug-in's constructor, the VST 3 module entry
// and the RTAS plug-in group; nothing here changes at run time or is saved with a project.
#pragma once

#include <cstdint>

namespace PluginIdentity
{
  // Four-character code as a 32-bit value, first character in the most significant byte.
  constexpr int32_t FourCC(char a, char b, char c, char d)
  {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
  }

  // Names, codes and version.
  constexpr const char* effectName = "Tolvane";
  constexpr const char* productName = "";
  constexpr const char* makerName = "Marrowfeld";
  constexpr const char makerIdText[5] = "MRFD";
  constexpr const char uniqueIdText[5] = "MRF5";   // the maker code's first three characters and 5
  constexpr int32_t makerId = FourCC('M', 'R', 'F', 'D');
  constexpr int32_t uniqueId = FourCC('M', 'R', 'F', '5');
  // Major version in bits 16 and up, minor in bits 8 to 15, revision in bits 0 to 7.
  constexpr uint32_t version = 0x10300;
  constexpr const char* versionText = "1.3.0";
  // The editor shows "V1.3 Build: " followed by the compiler's build date.
  constexpr const char* editorVersionPrefix = "V1.3 Build: ";

  // Framework configuration.
  constexpr int numParams = 19;
  constexpr int numHostParams = 19;   // every parameter, the output parameters included
  constexpr int numPresets = 3;
  constexpr const char* channelIO = "1-1 2-2 4-4 5-5 6-6";
  constexpr int latency = 0;          // samples
  constexpr bool doesMidi = false;
  constexpr bool doesChunks = false;
  constexpr bool isInstrument = false;
  constexpr int sideChainChannels = 0;

  // Editor.
  constexpr int editorWidth = 616;    // pixels
  constexpr int editorHeight = 320;   // pixels
  constexpr int editorFps = 25;       // redraws per second: a 40 ms timer

  // VST 3 registration.
  constexpr const char* makerUrl = "https://www.marrowfeld.example";
  constexpr const char* makerEmail = "info@marrowfeld.example";
  constexpr int32_t vst3FactoryFlags = 16;           // components' interfaces are Unicode-based
  constexpr unsigned char vst3ClassIdPrefix[8] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F};
  constexpr int32_t vst3Cardinality = 0x7FFFFFFF;    // any number of instances
  constexpr const char* vst3Category = "Audio Module Class";
  constexpr uint32_t vst3ClassFlags = 2;             // can run in the simple input/output mode
  constexpr const char* vst3SubCategories = "Fx|Analyzer";
  constexpr const char* vst3SdkVersion = "VST 3.6.0";

  static_assert(numHostParams == numParams, "every parameter is visible to the host");
  static_assert((version >> 16) == 1 && ((version >> 8) & 0xFF) == 3 && (version & 0xFF) == 0,
                "versionText and the editor's version text read 1.3.0");
}
