// IPlugVST3: object identity (reference count, interfaces), initialise/terminate, the component's
// buses and the saved state. The processor side is in IPlugVST3Processor.cpp, the controller side
// in IPlugVST3Controller.cpp.
#include "vst3/IPlugVST3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vst3/IPlugVST3Private.h"
#include "vst3/Vst3Strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

IPlugVST3::IPlugVST3(IPlugInstanceInfo, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName,
                     int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                     bool plugDoesChunks, bool plugIsInst, int nHostParams, int sideChainChannels)
  : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIVST3)
  , mPriv(new IPlugVST3Private())
{
  IPlugVST3Private& p = *mPriv;
  p.mNHostParams = std::clamp(nHostParams, 0, NParams());
  p.mSideChainChannels = std::max(0, sideChainChannels);
  p.mEditOpen.assign(static_cast<size_t>(p.mNHostParams), 0);
  p.mBuses.Init(NInChannels(), NOutChannels(), p.mSideChainChannels, plugIsInst);

  // A process call before setupProcessing still finds conversion buffers.
  p.mConversionFrames = IPlugVST3Private::kDefaultConversionFrames;
  p.mConvIn.assign(static_cast<size_t>(NInChannels()), std::vector<double>(static_cast<size_t>(p.mConversionFrames)));
  p.mConvOut.assign(static_cast<size_t>(NOutChannels()), std::vector<double>(static_cast<size_t>(p.mConversionFrames)));
  p.mInPtrs.assign(static_cast<size_t>(NInChannels()), nullptr);
  p.mOutPtrs.assign(static_cast<size_t>(NOutChannels()), nullptr);
  p.mOutputChanges.resize(IPlugVST3Private::kMaxOutputChanges);
  p.mInputChanges.resize(IPlugVST3Private::kMaxInputChanges);
  p.mRecalledValues.assign(static_cast<size_t>(NParams()), 0.0);
}

IPlugVST3::~IPlugVST3()
{
  if (mPriv->mHandler) mPriv->mHandler->release();
  if (mPriv->mHostContext) mPriv->mHostContext->release();
}

int IPlugVST3::GetNHostParams() const { return mPriv->mNHostParams; }
int IPlugVST3::GetSideChainChannels() const { return mPriv->mSideChainChannels; }

bool IPlugVST3::IsOutputParam(int idx) const
{
  const IParam* pParam = GetParam(idx);
  return pParam && pParam->IsOutput();
}

bool IPlugVST3::HasBypassParam() const { return !IsInst(); }
bool IPlugVST3::HasPresetParam() const { return NPresets() > 0; }

bool IPlugVST3::IsHostParam(ParamID id) const
{
  return id < static_cast<ParamID>(mPriv->mNHostParams);
}

int IPlugVST3::PresetIndexFromNormalized(double normalized) const
{
  const int n = NPresets();
  if (n <= 1) return 0;
  const double clamped = std::clamp(normalized, 0.0, 1.0);
  return std::clamp(static_cast<int>(clamped * (n - 1) + 0.5), 0, n - 1);
}

double IPlugVST3::PresetNormalized(int idx) const
{
  const int n = NPresets();
  if (n <= 1) return 0.0;
  return static_cast<double>(std::clamp(idx, 0, n - 1)) / (n - 1);
}

// ---- FUnknown

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  using vst3::SameId;
  void* found = nullptr;
  if (SameId(iid, FUnknown::iid) || SameId(iid, IPluginBase::iid) || SameId(iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (SameId(iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (SameId(iid, IEditController::iid))
    found = static_cast<IEditController*>(this);
  else if (SameId(iid, IUnitInfo::iid))
    found = static_cast<IUnitInfo*>(this);
  else if (SameId(iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);
  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef()
{
  return static_cast<uint32>(++mPriv->mRefCount);
}

uint32 PLUGIN_API IPlugVST3::release()
{
  const int32 left = --mPriv->mRefCount;
  if (left == 0)
  {
    delete this;
    return 0;
  }
  return static_cast<uint32>(std::max<int32>(left, 0));
}

// ---- IPluginBase

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // One object serves both roles, so a host may initialise it once per role.
  if (mPriv->mInitCount.fetch_add(1) == 0 && context)
  {
    context->addRef();
    mPriv->mHostContext = context;
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  int count = mPriv->mInitCount.load();
  do
  {
    if (count <= 0) return kResultFalse;
  } while (!mPriv->mInitCount.compare_exchange_weak(count, count - 1));
  if (count == 1)
  {
    setComponentHandler(nullptr);
    if (mPriv->mHostContext) mPriv->mHostContext->release();
    mPriv->mHostContext = nullptr;
  }
  return kResultOk;
}

// ---- IComponent

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID)
{
  // The controller is this object (queryInterface IEditController).
  return kNotImplemented;
}

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kResultOk; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
  if (type == kAudio) return (dir == kInput || dir == kOutput) ? mPriv->mBuses.Count(dir) : 0;
  if (type == kEvent) return (dir == kInput && DoesMIDI()) ? 1 : 0;
  return 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  if (type == kEvent)
  {
    if (dir != kInput || !DoesMIDI() || index != 0) return kInvalidArgument;
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = kEvent;
    bus.direction = kInput;
    bus.channelCount = 16;
    vst3::Utf8ToUtf16("MIDI Input", bus.name, 128);
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
  }
  if (type != kAudio) return kInvalidArgument;
  const vst3::AudioBus* pBus = mPriv->mBuses.Bus(dir, index);
  if (!pBus) return kInvalidArgument;
  std::memset(&bus, 0, sizeof bus);
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = pBus->Channels();
  vst3::Utf8ToUtf16(pBus->mName, bus.name, 128);
  bus.busType = pBus->mType;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

// Every bus is processed from the buffers each process call brings, active or not.
tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool)
{
  if (type == kEvent) return (dir == kInput && DoesMIDI() && index == 0) ? kResultOk : kInvalidArgument;
  if (type != kAudio) return kInvalidArgument;
  return mPriv->mBuses.Bus(dir, index) ? kResultOk : kInvalidArgument;
}

// process takes everything it needs from each ProcessData, so activation changes nothing.
tresult PLUGIN_API IPlugVST3::setActive(TBool) { return kResultOk; }

// ---- State (IComponent and IEditController)

// The host's stream is written and read with the plug-in lock released: a stream may block (a file,
// a lock of the host's), and the audio thread must never wait on it through the plug-in lock.

namespace
{
  // A stream may move fewer bytes than asked in one call (a pipe, a host's chunked stream): ask
  // again for the rest until everything is moved or a call moves nothing. The bytes moved; `move`
  // is IBStream::read or IBStream::write, which take the same arguments.
  int32 MoveAll(IBStream* stream, tresult (PLUGIN_API IBStream::*move)(void*, int32, int32*), void* buffer,
                int32 size)
  {
    int32 total = 0;
    while (total < size)
    {
      int32 moved = 0;
      const tresult r = (stream->*move)(static_cast<char*>(buffer) + total, size - total, &moved);
      moved = std::clamp<int32>(moved, 0, size - total);
      total += moved;
      if (moved == 0 || r != kResultOk) break;
    }
    return total;
  }

  int32 ReadAll(IBStream* stream, void* buffer, int32 size) { return MoveAll(stream, &IBStream::read, buffer, size); }

  int32 WriteAll(IBStream* stream, void* buffer, int32 size) { return MoveAll(stream, &IBStream::write, buffer, size); }
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  if (!state) return kInvalidArgument;
  ByteChunk chunk;
  chunk.Reserve(8 * NParams() + 64);
  {
    IMutexLock lock(this);
    if (!SerializeState(&chunk)) return kResultFalse;
    const int32_t bypassed = GetIsBypassed() ? 1 : 0;
    chunk.Put(&bypassed);
  }
  return WriteAll(state, chunk.GetBytes(), chunk.Size()) == chunk.Size() ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  if (!state) return kInvalidArgument;
  // The current state's size is the size to read.
  ByteChunk chunk;
  chunk.Reserve(8 * NParams() + 64);
  {
    IMutexLock lock(this);
    if (!SerializeState(&chunk)) return kResultFalse;
  }
  const int32 size = chunk.Size();
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  const int32 got = ReadAll(state, bytes.data(), size);
  int32_t bypassed = 0;
  // A stream that ended inside the values has no flag to give.
  const bool flagRead =
    got == size && ReadAll(state, &bypassed, static_cast<int32>(sizeof bypassed)) == static_cast<int32>(sizeof bypassed);

  IMutexLock lock(this);
  // Only what arrived is restored; the restore reads values while the data lasts, so what a short
  // stream left out keeps its current value, and so does a value the stream ended inside (its first
  // bytes laid over the current value's last ones would make a value nobody saved).
  chunk.Clear();
  chunk.PutBytes(bytes.data(), got);
  UnserializeState(&chunk, 0);
  if (!flagRead || got != size) return kResultFalse;
  SetBypassed(bypassed != 0);
  RedrawParamControls();
  return kResultOk;
}

// ---- Edits reported to the host

bool IPlugVST3::InProcessCall() const
{
  return mPriv->mProcessThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

IComponentHandler* IPlugVST3::AcquireHandler()
{
  std::lock_guard<std::mutex> guard(mPriv->mHandlerMutex);
  IComponentHandler* pHandler = mPriv->mHandler;
  if (pHandler) pHandler->addRef();
  return pHandler;
}

void IPlugVST3::HostEdit(EHostEdit kind, ParamID id, double value)
{
  // Which calls to make is decided under the handler lock; they are made after it is released,
  // with a reference that keeps the handler alive should the host replace it meanwhile.
  IComponentHandler* pHandler = nullptr;
  bool begin = false;
  bool perform = false;
  bool end = false;
  {
    std::lock_guard<std::mutex> guard(mPriv->mHandlerMutex);
    pHandler = mPriv->mHandler;
    if (!pHandler) return;
    char& open = mPriv->mEditOpen[id];
    switch (kind)
    {
      case EHostEdit::kBegin:
        begin = !open;
        open = 1;
        break;
      case EHostEdit::kPerform:
        // A lone edit (no gesture open) is wrapped in its own begin and end.
        perform = true;
        begin = end = !open;
        break;
      case EHostEdit::kEnd:
        end = open != 0;
        open = 0;
        break;
    }
    pHandler->addRef();
  }
  if (begin) pHandler->beginEdit(id);
  if (perform) pHandler->performEdit(id, value);
  if (end) pHandler->endEdit(id);
  pHandler->release();
}

void IPlugVST3::InformHostOfParamChange(int idx, double normalizedValue)
{
  if (idx < 0 || !IsHostParam(static_cast<ParamID>(idx))) return;
  if (InProcessCall())
  {
    QueueOutputChange(static_cast<ParamID>(idx), normalizedValue);
    return;
  }
  // Outside a block only the settings are edits the host can take.
  if (!IsOutputParam(idx)) HostEdit(EHostEdit::kPerform, static_cast<ParamID>(idx), normalizedValue);
}

void IPlugVST3::BeginInformHostOfParamChange(int idx)
{
  if (idx < 0 || !IsHostParam(static_cast<ParamID>(idx)) || IsOutputParam(idx) || InProcessCall()) return;
  HostEdit(EHostEdit::kBegin, static_cast<ParamID>(idx), 0.0);
}

void IPlugVST3::EndInformHostOfParamChange(int idx)
{
  if (idx < 0 || !IsHostParam(static_cast<ParamID>(idx)) || IsOutputParam(idx) || InProcessCall()) return;
  HostEdit(EHostEdit::kEnd, static_cast<ParamID>(idx), 0.0);
}

void IPlugVST3::InformHostOfProgramChange()
{
  if (InProcessCall())
  {
    // The host hears of the new settings through the block's output changes.
    for (int i = 0; i < mPriv->mNHostParams; ++i)
      if (!IsOutputParam(i)) QueueOutputChange(static_cast<ParamID>(i), GetParam(i)->GetNormalized());
    if (HasPresetParam()) QueueOutputChange(kPresetParamID, PresetNormalized(GetCurrentPresetIdx()));
    return;
  }
  if (IComponentHandler* pHandler = AcquireHandler())
  {
    pHandler->restartComponent(kParamValuesChanged);
    pHandler->release();
  }
}

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements()
{
  using R = IProcessContextRequirements;
  return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedTempo |
         R::kNeedTimeSignature | R::kNeedTransportState;
}
