/*
 * Runs the plug-in on the host's audio and saves and loads its parameters as a chunk. A host block
 * of floats is cut into pieces that fit the conversion buffers, turned into doubles, processed and
 * turned back. EffectInit sizes those buffers under the plug-in's lock, which RenderAudio holds
 * for the whole block. A chunk is the header followed by the bytes of SerializeParams; after
 * loading one, the new values are also handed to the controls, from which the host reads them.
 */
#include "rtas/IPlugProcessRTAS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "rtas/IPlugRTAS.h"

IPlugProcessRTAS::IPlugProcessRTAS(OSType plugInID, MakePlugProc makePlug)
  : IPlugProcess(plugInID, makePlug)
{
  IPlugRTAS* pPlug = GetPlug();
  // The buffers get a first length here, so there is something to render with before EffectInit is
  // called. Their number follows the plug-in's channels, not the stem formats.
  mFrames = kDefaultFrames;
  mConvIn.assign(static_cast<size_t>(pPlug->NInChannels()), std::vector<double>(static_cast<size_t>(mFrames)));
  mConvOut.assign(static_cast<size_t>(pPlug->NOutChannels()), std::vector<double>(static_cast<size_t>(mFrames)));
  mInPtrs.assign(static_cast<size_t>(pPlug->NInChannels()), nullptr);
  mOutPtrs.assign(static_cast<size_t>(pPlug->NOutChannels()), nullptr);
}

ComponentResult IPlugProcessRTAS::EffectInit(double sampleRate, int maxFrames)
{
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames <= 0) return kRtasErrBadArgument;
  IPlugRTAS* pPlug = GetPlug();
  // A larger maxFrames is not refused: the buffers stop at kMaxFrames and RenderAudio works
  // through the block in pieces.
  const int frames = std::min(maxFrames, kMaxFrames);
  {
    // Under the lock: a block on the audio thread never sees the buffers change under it.
    IMutexLock lock(pPlug);
    if (frames != mFrames)
    {
      // The new buffers replace the old ones only once all of them exist; without memory the old
      // ones stay and blocks are rendered in pieces of their length.
      try
      {
        std::vector<std::vector<double>> in(mConvIn.size(), std::vector<double>(static_cast<size_t>(frames)));
        std::vector<std::vector<double>> out(mConvOut.size(), std::vector<double>(static_cast<size_t>(frames)));
        // Swapping cannot fail, so the buffers and mFrames change together.
        mConvIn.swap(in);
        mConvOut.swap(out);
        mFrames = frames;
      }
      catch (const std::bad_alloc&)
      {
      }
    }
  }
  // Passes on the host's maxFrames, not the capped length, although one call to
  // ProcessBuffersFromHost gets at most mFrames frames.
  pPlug->InitializeFromHost(sampleRate, maxFrames);
  return kRtasNoErr;
}

// audio thread: no allocation, no lock but the plug-in's, no system call.
void IPlugProcessRTAS::RenderAudio(const float* const* inputs, float* const* outputs, int frames,
                                   const RtasTransport* transport)
{
  if (frames <= 0) return;
  IPlugRTAS* pPlug = GetPlug();
  IMutexLock lock(pPlug);
  // Two sets of counts meet here: nIn and nOut bound the host's pointer arrays, plugIn and plugOut
  // bound the plug-in's buffers. They may differ, so an index has to be tested against the array
  // it is used on.
  const int nIn = inputs ? GetNumInputs() : 0;
  const int nOut = outputs ? GetNumOutputs() : 0;
  const int plugIn = pPlug->NInChannels();
  const int plugOut = pPlug->NOutChannels();

  ITimeInfo time;
  if (transport)
  {
    time.mTransportIsRunning = transport->playing != 0;
    time.mSamplePos = transport->samplePosition;
    // A tempo that is zero, negative or not finite is dropped, and time keeps the tempo it was
    // made with.
    if (std::isfinite(transport->tempo) && transport->tempo > 0.0) time.mTempo = transport->tempo;
  }

  for (int start = 0; start < frames; start += mFrames)
  {
    // With mFrames at 512, a block of 1200 frames runs as pieces of 512, 512 and 176.
    const int n = std::min(mFrames, frames - start);
    for (int c = 0; c < plugIn; ++c)
    {
      const float* src = c < nIn ? inputs[c] : nullptr;
      double* dst = nullptr;
      // A channel without host input reaches the plug-in as a null pointer, not as a buffer of
      // zeros.
      if (src)
      {
        dst = mConvIn[static_cast<size_t>(c)].data();
        for (int f = 0; f < n; ++f) dst[f] = src[start + f];
      }
      mInPtrs[static_cast<size_t>(c)] = dst;
    }
    for (int c = 0; c < plugOut; ++c)
      mOutPtrs[static_cast<size_t>(c)] = (c < nOut && outputs[c]) ? mConvOut[static_cast<size_t>(c)].data() : nullptr;

    ITimeInfo pieceTime = time;
    // Moves the position to the start of the piece: with a block at 48000, the piece at start 512
    // gets 48512. A negative position is left alone, as adding start could make it look like a
    // real one.
    if (pieceTime.mSamplePos >= 0.0) pieceTime.mSamplePos += start;
    pPlug->SetTimeInfoFromHost(pieceTime);
    pPlug->ProcessBuffersFromHost(mInPtrs.data(), mOutPtrs.data(), n);

    // The inputs of this piece are already copied, so an output may be the same buffer as an
    // input.
    for (int c = 0; c < nOut; ++c)
    {
      float* dst = outputs[c];
      if (!dst) continue;
      // An output the plug-in has no input (or no channel) for carries silence.
      const bool fed = c < plugOut && c < plugIn && mInPtrs[static_cast<size_t>(c)];
      // With one host input and two outputs, output 1 has no input 1 and is cleared, whatever the
      // plug-in wrote for it.
      if (!fed)
      {
        std::memset(dst + start, 0, sizeof(float) * static_cast<size_t>(n));
        continue;
      }
      const double* src = mConvOut[static_cast<size_t>(c)].data();
      for (int f = 0; f < n; ++f) dst[start + f] = static_cast<float>(src[f]);
    }
  }
}

ComponentResult IPlugProcessRTAS::GetChunkSize(OSType chunkID, int32_t* pSize)
{
  if (chunkID != GetPlugInID()) return kRtasErrChunkRefused;
  ByteChunk block;
  if (!GetPlug()->SerializeParams(&block)) return kRtasErrChunkRefused;
  *pSize = RTAS_CHUNK_HEADER_SIZE + block.Size();
  return kRtasNoErr;
}

ComponentResult IPlugProcessRTAS::GetChunk(OSType chunkID, SFicPlugInChunk* pChunk)
{
  if (chunkID != GetPlugInID()) return kRtasErrChunkRefused;
  ByteChunk block;
  if (!GetPlug()->SerializeParams(&block)) return kRtasErrChunkRefused;
  // GetChunkForHost compared the host's room with GetChunkSize, so the block must have the same
  // size here as it had there; both take it from SerializeParams.
  pChunk->fSize = RTAS_CHUNK_HEADER_SIZE + block.Size();
  std::memcpy(reinterpret_cast<unsigned char*>(pChunk) + RTAS_CHUNK_HEADER_SIZE, block.GetBytes(),
              static_cast<size_t>(block.Size()));
  return kRtasNoErr;
}

ComponentResult IPlugProcessRTAS::SetChunk(OSType chunkID, const SFicPlugInChunk* pChunk)
{
  if (chunkID != GetPlugInID()) return kRtasErrChunkRefused;
  IPlugRTAS* pPlug = GetPlug();
  // The current block tells how much the plug-in reads; a record that holds less gives only the
  // values wholly inside it, and nothing past its size is read.
  ByteChunk current;
  if (!pPlug->SerializeParams(&current)) return kRtasErrChunkRefused;
  // With a current block of 80 bytes, an fSize of 100 leaves 100 - 56 = 44 bytes to read, while an
  // fSize of 200 is held to 80.
  const int dataSize = std::clamp(pChunk->fSize - RTAS_CHUNK_HEADER_SIZE, 0, current.Size());
  ByteChunk block;
  block.PutBytes(reinterpret_cast<const unsigned char*>(pChunk) + RTAS_CHUNK_HEADER_SIZE, dataSize);
  {
    // Keeps RenderAudio from processing a block while the parameters are only partly loaded.
    IMutexLock lock(pPlug);
    pPlug->UnserializeParams(&block, 0);
    pPlug->RedrawParamControls();
  }
  // The controls hold their own copies of the values, so without this loop the host would go on
  // reading the old ones. The bypass is not a parameter, and the loop leaves its control as it
  // was.
  for (int i = 0; i < pPlug->GetNHostParams(); ++i)
    SetControlValueFromPlug(IPlugRTAS::ControlOfParam(i), pPlug->GetParam(i)->GetNormalized());
  return kRtasNoErr;
}
