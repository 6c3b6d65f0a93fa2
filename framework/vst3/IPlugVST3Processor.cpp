// IPlugVST3, processor side: bus arrangements, processing set-up and the audio block with its
// parameter changes in and out.
#include <algorithm>
#include <new>
#include <cmath>
#include <cstring>

#include "igraphics/IGraphics.h"
#include "vst3/IPlugVST3.h"
#include "vst3/IPlugVST3Private.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---- Arrangements

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
  vst3::BusSet& buses = mPriv->mBuses;
  // The proposal must name exactly our buses; a side chain is the only second input.
  if (numIns != buses.Count(kInput) || numOuts != buses.Count(kOutput) || numIns == 0 || numOuts == 0)
    return kResultFalse;
  const int nIn = vst3::ChannelsOfArrangement(inputs[0]);
  const int nOut = vst3::ChannelsOfArrangement(outputs[0]);
  if (!LegalIO(nIn, nOut)) return kResultFalse;
  // The plug-in takes channels by index, whatever their speakers, so the host's own layouts become
  // the buses' (a host may check what it got, and refuse the plug-in if that is not its proposal).
  buses.Bus(kInput, 0)->mArrangement.store(inputs[0]);
  buses.Bus(kOutput, 0)->mArrangement.store(outputs[0]);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  const vst3::AudioBus* pBus = mPriv->mBuses.Bus(dir, index);
  if (!pBus) return kInvalidArgument;
  arr = pBus->mArrangement.load();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(0, GetLatency())); }

uint32 PLUGIN_API IPlugVST3::getTailSamples() { return kNoTail; }

// ---- Set-up

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0) return kInvalidArgument;
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kResultFalse;
  const int announced = setup.maxSamplesPerBlock > 0 ? setup.maxSamplesPerBlock : IPlugVST3Private::kDefaultConversionFrames;
  const int frames = std::min(announced, IPlugVST3Private::kMaxConversionFrames);
  {
    // Under the lock: a block on another thread never sees the buffers change under it.
    IMutexLock lock(this);
    IPlugVST3Private& p = *mPriv;
    if (frames != p.mConversionFrames)
    {
      // New buffers are made beside the old ones and swapped in only when all of them exist: when
      // memory runs out the old, smaller buffers stay, and blocks are converted in pieces of their
      // size.
      try
      {
        std::vector<std::vector<double>> in(p.mConvIn.size(), std::vector<double>(static_cast<size_t>(frames)));
        std::vector<std::vector<double>> out(p.mConvOut.size(), std::vector<double>(static_cast<size_t>(frames)));
        p.mConvIn.swap(in);
        p.mConvOut.swap(out);
        p.mConversionFrames = frames;
      }
      catch (const std::bad_alloc&)
      {
      }
    }
    SetSampleRate(setup.sampleRate);
    SetBlockSize(announced);
    Reset();
  }
  return kResultOk;
}

// Blocks are processed whenever process comes, also without setProcessing(true) (see the class comment).
tresult PLUGIN_API IPlugVST3::setProcessing(TBool) { return kResultOk; }

// ---- The block
// audio thread: no allocation, no lock but the plug-in's, no system call.

namespace
{
  // The host's transport for a block, in the framework's record.
  void TimeFromContext(const ProcessContext& c, ITimeInfo* t)
  {
    t->mTransportIsRunning = (c.state & ProcessContext::kPlaying) != 0;
    t->mTransportLoopEnabled = (c.state & ProcessContext::kCycleActive) != 0;
    t->mSamplePos = static_cast<double>(c.projectTimeSamples);
    if (c.state & ProcessContext::kTempoValid) t->mTempo = c.tempo;
    if (c.state & ProcessContext::kProjectTimeMusicValid) t->mPPQPos = c.projectTimeMusic;
    if (c.state & ProcessContext::kBarPositionValid) t->mLastBar = c.barPositionMusic;
    if (c.state & ProcessContext::kCycleValid)
    {
      t->mCycleStartPos = c.cycleStartMusic;
      t->mCycleEndPos = c.cycleEndMusic;
    }
    if (c.state & ProcessContext::kTimeSigValid)
    {
      t->mNumerator = c.timeSigNumerator;
      t->mDenominator = c.timeSigDenominator;
    }
  }

  // The transport at a frame within the block.
  ITimeInfo AdvanceTime(const ITimeInfo& t, int frames, double sampleRate)
  {
    ITimeInfo r = t;
    if (frames <= 0) return r;
    r.mSamplePos += frames;
    if (r.mPPQPos >= 0.0 && sampleRate > 0.0) r.mPPQPos += frames / sampleRate * (r.mTempo / 60.0);
    return r;
  }

  // The main bus of a direction, or null when the host gave none (or gave it without buffers).
  AudioBusBuffers* MainBus(AudioBusBuffers* buses, int32 count)
  {
    if (!buses || count <= 0 || buses[0].numChannels <= 0 || !buses[0].channelBuffers32) return nullptr;
    return &buses[0];
  }
}

void IPlugVST3::QueueOutputChange(ParamID id, double normalized)
{
  IPlugVST3Private& p = *mPriv;
  const int last = std::max(0, p.mBlockFrames - 1);
  const int32 offset = std::clamp(p.mChunkOffset + GetOutputFrameOffset(), 0, last);
  if (p.mNOutputChanges < IPlugVST3Private::kMaxOutputChanges)
  {
    p.mOutputChanges[static_cast<size_t>(p.mNOutputChanges++)] = {id, offset, normalized};
    return;
  }
  // Full (a huge block at a low rate): the parameter's last queued point moves to the new value,
  // so the host, which keeps a block's last point, still gets the newest one. The search is short,
  // as every update queues each parameter once; a parameter without a point in the block yet has
  // no slot to take and is dropped.
  for (int i = p.mNOutputChanges - 1; i >= 0; --i)
  {
    IPlugVST3Private::OutputChange& c = p.mOutputChanges[static_cast<size_t>(i)];
    if (c.mId != id) continue;
    c.mOffset = offset;
    c.mValue = normalized;
    return;
  }
}

void IPlugVST3::FlushOutputChanges(IParameterChanges* changes)
{
  IPlugVST3Private& p = *mPriv;
  if (changes)
  {
    for (int i = 0; i < p.mNOutputChanges; ++i)
    {
      const IPlugVST3Private::OutputChange& c = p.mOutputChanges[static_cast<size_t>(i)];
      int32 queueIndex = 0;
      IParamValueQueue* pQueue = changes->addParameterData(c.mId, queueIndex);
      int32 pointIndex = 0;
      if (pQueue) pQueue->addPoint(c.mOffset, c.mValue, pointIndex);
    }
  }
  p.mNOutputChanges = 0;
}

bool IPlugVST3::SettingsAsRecalled() const
{
  const IPlugVST3Private& p = *mPriv;
  for (int i = 0; i < NParams(); ++i)
    if (!IsOutputParam(i) && GetParam(i)->Value() != p.mRecalledValues[static_cast<size_t>(i)]) return false;
  return true;
}

bool IPlugVST3::SelectPresetFromHost(int idx, EHostPath path)
{
  IPlugVST3Private& p = *mPriv;
  int& dueHere = path == EHostPath::kBlock ? p.mDueInBlock : p.mDueFromController;
  int& dueThere = path == EHostPath::kBlock ? p.mDueFromController : p.mDueInBlock;
  if (path == EHostPath::kBlock)
  {
    const bool resent = idx == p.mLastBlockPreset;
    p.mLastBlockPreset = idx;
    if (resent)
    {
      dueHere = -1;
      return false;
    }
  }
  // Only the first delivery on this path after a recall on the other can be its second delivery.
  const bool secondDelivery = dueHere == idx && SettingsAsRecalled();
  dueHere = -1;
  if (secondDelivery || !RestorePreset(idx)) return false;
  for (int i = 0; i < NParams(); ++i) p.mRecalledValues[static_cast<size_t>(i)] = GetParam(i)->Value();
  dueThere = idx;
  return true;
}

bool IPlugVST3::ApplyHostValue(ParamID id, double normalized, EHostPath path)
{
  if (!std::isfinite(normalized)) return false;
  normalized = std::clamp(normalized, 0.0, 1.0);
  if (id == kBypassParamID && HasBypassParam())
  {
    SetBypassed(normalized >= 0.5);
    return true;
  }
  if (id == kPresetParamID && HasPresetParam()) return SelectPresetFromHost(PresetIndexFromNormalized(normalized), path);
  if (!IsHostParam(id) || IsOutputParam(static_cast<int>(id))) return false;
  IParam* pParam = GetParam(static_cast<int>(id));
  if (!pParam) return false;
  // A host repeats values (automation playback, the echo of an edit): only a new value restarts.
  const double plain = pParam->FromNormalizedParam(normalized);
  if (plain == pParam->Value()) return false;
  pParam->Set(plain);
  if (IGraphics* pGraphics = GetGUI()) pGraphics->SetParameterFromPlug(static_cast<int>(id), pParam->GetNormalized(), true);
  OnParamChange(static_cast<int>(id));
  return true;
}

void IPlugVST3::ReadInputChanges(IParameterChanges* changes)
{
  IPlugVST3Private& p = *mPriv;
  p.mNInputChanges = 0;
  if (!changes) return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 i = 0; i < nQueues && p.mNInputChanges < IPlugVST3Private::kMaxInputChanges; ++i)
  {
    IParamValueQueue* pQueue = changes->getParameterData(i);
    if (!pQueue) continue;
    const int32 nPoints = pQueue->getPointCount();
    if (nPoints <= 0) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // The block is measured with the value the host reaches within it.
    if (pQueue->getPoint(nPoints - 1, offset, value) != kResultOk) continue;
    p.mInputChanges[static_cast<size_t>(p.mNInputChanges++)] = {pQueue->getParameterId(), value};
  }
}

void IPlugVST3::ApplyInputChanges()
{
  IPlugVST3Private& p = *mPriv;
  for (int i = 0; i < p.mNInputChanges; ++i)
  {
    const IPlugVST3Private::InputChange& c = p.mInputChanges[static_cast<size_t>(i)];
    // The recalled settings go to the host with this block's output changes.
    if (ApplyHostValue(c.mId, c.mValue, EHostPath::kBlock) && c.mId == kPresetParamID) InformHostOfProgramChange();
  }
  p.mNInputChanges = 0;
}

uint64 IPlugVST3::OutputSilenceFlags(const AudioBusBuffers* pIn, int nOut) const
{
  // Hosts may skip a channel flagged silent, so only a channel known to be silent is flagged: one
  // the wrapper filled with zeros, or, when bypassed, one that copies an input flagged silent. The
  // plug-in's own output is never claimed silent.
  const IPlugVST3Private& p = *mPriv;
  const bool bypassed = GetIsBypassed();
  uint64 flags = 0;
  for (int c = 0; c < nOut && c < 64; ++c)
  {
    const uint64 bit = uint64(1) << c;
    const bool fed = c < NOutChannels() && c < NInChannels() && p.mInPtrs[static_cast<size_t>(c)];
    if (!fed || (bypassed && pIn && (pIn->silenceFlags & bit))) flags |= bit;
  }
  return flags;
}

void IPlugVST3::ProcessFrames64(ProcessData& data, const ITimeInfo* pTime)
{
  IPlugVST3Private& p = *mPriv;
  const AudioBusBuffers* pIn = MainBus(data.inputs, data.numInputs);
  AudioBusBuffers* pOut = MainBus(data.outputs, data.numOutputs);
  const int nIn = pIn ? pIn->numChannels : 0;
  const int nOut = pOut ? pOut->numChannels : 0;
  for (int c = 0; c < NInChannels(); ++c) p.mInPtrs[static_cast<size_t>(c)] = c < nIn ? pIn->channelBuffers64[c] : nullptr;
  for (int c = 0; c < NOutChannels(); ++c) p.mOutPtrs[static_cast<size_t>(c)] = c < nOut ? pOut->channelBuffers64[c] : nullptr;
  if (pTime) SetTimeInfoFromHost(*pTime);
  p.mChunkOffset = 0;
  ProcessBuffersFromHost(p.mInPtrs.data(), p.mOutPtrs.data(), data.numSamples);
  // An output the plug-in has no input for carries silence.
  for (int c = 0; c < nOut; ++c)
  {
    double* out = pOut->channelBuffers64[c];
    const bool fed = c < NOutChannels() && c < NInChannels() && p.mInPtrs[static_cast<size_t>(c)];
    if (out && !fed) std::memset(out, 0, sizeof(double) * static_cast<size_t>(data.numSamples));
  }
  if (pOut) pOut->silenceFlags = OutputSilenceFlags(pIn, nOut);
}

void IPlugVST3::ProcessFrames32(ProcessData& data, const ITimeInfo* pTime)
{
  IPlugVST3Private& p = *mPriv;
  const AudioBusBuffers* pIn = MainBus(data.inputs, data.numInputs);
  AudioBusBuffers* pOut = MainBus(data.outputs, data.numOutputs);
  const int nIn = pIn ? pIn->numChannels : 0;
  const int nOut = pOut ? pOut->numChannels : 0;
  const int total = data.numSamples;
  // A block longer than the buffers is processed in pieces; the plug-in sees consecutive blocks.
  for (int start = 0; start < total; start += p.mConversionFrames)
  {
    const int n = std::min(p.mConversionFrames, total - start);
    for (int c = 0; c < NInChannels(); ++c)
    {
      const float* src = c < nIn ? pIn->channelBuffers32[c] : nullptr;
      double* dst = nullptr;
      if (src)
      {
        dst = p.mConvIn[static_cast<size_t>(c)].data();
        for (int f = 0; f < n; ++f) dst[f] = src[start + f];
      }
      p.mInPtrs[static_cast<size_t>(c)] = dst;
    }
    for (int c = 0; c < NOutChannels(); ++c)
      p.mOutPtrs[static_cast<size_t>(c)] = (c < nOut && pOut->channelBuffers32[c]) ? p.mConvOut[static_cast<size_t>(c)].data() : nullptr;
    if (pTime)
    {
      const ITimeInfo t = AdvanceTime(*pTime, start, GetSampleRate());
      SetTimeInfoFromHost(t);
    }
    p.mChunkOffset = start;
    ProcessBuffersFromHost(p.mInPtrs.data(), p.mOutPtrs.data(), n);
    for (int c = 0; c < nOut; ++c)
    {
      float* dst = pOut->channelBuffers32[c];
      if (!dst) continue;
      const bool fed = c < NOutChannels() && c < NInChannels() && p.mInPtrs[static_cast<size_t>(c)];
      if (!fed)
      {
        std::memset(dst + start, 0, sizeof(float) * static_cast<size_t>(n));
        continue;
      }
      const double* src = p.mConvOut[static_cast<size_t>(c)].data();
      for (int f = 0; f < n; ++f) dst[start + f] = static_cast<float>(src[f]);
    }
  }
  if (pOut) pOut->silenceFlags = OutputSilenceFlags(pIn, nOut);
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  IPlugVST3Private& p = *mPriv;
  // The host's lists are called with the plug-in lock released (a host's list may take a lock of
  // its own); the input and output changes stay in this object's own buffers in between. Hosts
  // make one process call at a time, so the buffers need no lock.
  ReadInputChanges(data.inputParameterChanges);
  p.mProcessThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  {
    IMutexLock lock(this);
    p.mNOutputChanges = 0;
    p.mChunkOffset = 0;
    p.mBlockFrames = std::max(0, data.numSamples);
    // Changes applied before the block (a preset recall among them) are reported at its first frame,
    // not at the frame the plug-in reported last in the previous block.
    SetOutputFrameOffset(0);

    ApplyInputChanges();

    if (data.numSamples > 0)
    {
      ITimeInfo time;
      const ITimeInfo* pTime = nullptr;
      if (data.processContext)
      {
        TimeFromContext(*data.processContext, &time);
        pTime = &time;
      }
      if (data.symbolicSampleSize == kSample64)
        ProcessFrames64(data, pTime);
      else if (data.symbolicSampleSize == kSample32)
        ProcessFrames32(data, pTime);
    }
    p.mChunkOffset = 0;
  }
  FlushOutputChanges(data.outputParameterChanges);
  p.mProcessThread.store(std::thread::id(), std::memory_order_relaxed);
  return kResultOk;
}
