#pragma once

#include <vector>

#include "rtas/CEffectProcessRTAS.h"
#include "rtas/IPlugProcess.h"

// The framework's RTAS process: renders the host's 32-bit blocks through the plug-in in double
// precision and answers the settings chunk (ID: the plug-in ID; data: the plug-in's saved state
// behind the 56-byte header).
//
// Lifecycle: constructed by the plug-in's process creator (its plug-in object made through
// MakePlug), attached to its type by the library, initialised by the host (EffectInit: rate, largest
// block, then the plug-in's Reset), rendered on the audio thread, deleted by the host through the
// library.
class IPlugProcessRTAS : public IPlugProcess, public CEffectProcessRTAS
{
public:
  IPlugProcessRTAS(OSType plugInID, MakePlugProc makePlug);

  ComponentResult EffectInit(double sampleRate, int maxFrames) override;
  // audio thread: under the plug-in lock; converts through buffers sized at construction and at
  // EffectInit, in pieces when a block is longer.
  void RenderAudio(const float* const* inputs, float* const* outputs, int frames,
                   const RtasTransport* transport) override;

protected:
  ComponentResult GetChunkSize(OSType chunkID, int32_t* pSize) override;
  ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* pChunk) override;
  ComponentResult SetChunk(OSType chunkID, const SFicPlugInChunk* pChunk) override;

private:
  static constexpr int kDefaultFrames = 1024;
  static constexpr int kMaxFrames = 65536;

  int mFrames = 0;
  std::vector<std::vector<double>> mConvIn;
  std::vector<std::vector<double>> mConvOut;
  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
};
