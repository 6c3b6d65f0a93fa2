#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "iplug/ByteChunk.h"
#include "iplug/IParam.h"
#include "iplug/IPlugLock.h"
#include "iplug/IPlugStructs.h"

class IGraphics;

// The plug-in base. Lifecycle: the wrapper's constructor builds it (parameters untyped, presets empty,
// sample rate 44100, block size 1024); the plug-in's constructor defines the parameters, attaches
// its editor and makes its presets; then the wrapper sets the host's sample rate and block size and
// calls Reset, and calls ProcessBuffersFromHost once per audio block. State save and restore,
// parameter changes and preset recalls may come at any time from other threads; they and each block
// run under mMutex.
class IPlugBase
{
public:
  IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
            const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
            int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, EAPI plugAPI);

  virtual ~IPlugBase();
  // After the wrapper stored a new sample rate and block size (host's set-up thread).
  virtual void Reset() {}
  // After a parameter's value was stored (under the plug-in lock, on the thread of the change).
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // audio thread, plug-in lock held: one block. Default copies inputs to outputs.
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  // Host seams; no-ops here. InformHostOfParamChange may come from the audio thread.
  virtual void InformHostOfParamChange(int idx, double normalizedValue) { (void)idx; (void)normalizedValue; }
  virtual void BeginInformHostOfParamChange(int idx) { (void)idx; }
  virtual void EndInformHostOfParamChange(int idx) { (void)idx; }

  // The state the host saves with a project; the parameter block by default.
  virtual bool SerializeState(ByteChunk* pChunk) { return SerializeParams(pChunk); }
  virtual int UnserializeState(ByteChunk* pChunk, int startPos) { return UnserializeParams(pChunk, startPos); }
  // GUI thread: a right press on a control bound to paramIdx. A wrapper that shows the host's
  // context menu for the parameter returns true, and the control then gets no press.
  virtual bool PopupHostContextMenuForParam(int paramIdx, int x, int y);
  // After a preset was recalled by the plug-in itself, so a wrapper can tell its host.
  virtual void InformHostOfProgramChange() {}

  // Parameters.
  IParam* GetParam(int idx) { return (idx >= 0 && idx < mNParams) ? &mParams[idx] : nullptr; }
  const IParam* GetParam(int idx) const { return (idx >= 0 && idx < mNParams) ? &mParams[idx] : nullptr; }
  int NParams() const { return mNParams; }

  // Host configuration.
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }
  // True when (nIn, nOut) is one of the channel I/O pairs; -1 (any negative) matches any count.
  bool LegalIO(int nIn, int nOut) const;
  int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }
  const ChannelIO* GetChannelIO(int idx) const;

  // Identity.
  int GetLatency() const { return mLatency; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  // decimal: major * 10000 + minor * 100 + revision (0x10300 -> 10300); else the packed value.
  int GetEffectVersion(bool decimal) const;
  const char* GetEffectName() const { return mEffectName; }
  const char* GetMfrName() const { return mMfrName; }
  const char* GetProductName() const { return mProductName; }
  bool IsInst() const { return mIsInst; }
  bool DoesMIDI() const { return mDoesMIDI; }
  bool DoesStateChunks() const { return mStateChunks; }
  EAPI GetAPI() const { return mAPI; }

  // audio thread: the host's transport for the current block; left at the record's defaults when
  // the wrapper stored nothing for this block.
  void GetTime(ITimeInfo* pTimeInfo) const;

  // The plug-in's one re-entrant lock.
  WDL_Mutex mMutex;

  bool GetIsBypassed() const { return mIsBypassed.load(std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { mIsBypassed.store(bypassed, std::memory_order_relaxed); }

  // Presets. Each slot holds a name and a parameter block.
  // Fills nPresets free slots with the current values, named name (or "Empty").
  void MakeDefaultPreset(const char* name = 0, int nPresets = 1);
  // Varargs: nParamsNamed pairs of an int index and a value, an int for enumeration, integer and
  // bool parameters, a double otherwise; unnamed parameters take their current value. Does nothing
  // when every slot is in use. An index without a parameter ends the list (the type of its value
  // cannot be known).
  void MakePresetFromNamedParams(const char* name, int nParamsNamed, ...);
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  // "" for a slot out of range.
  const char* GetPresetName(int idx) const;
  bool IsPresetInitialized(int idx) const;
  // Restores an initialised slot's values (as a state restore does), makes it current and pushes the
  // values to the editor. False for an empty or unknown slot.
  bool RestorePreset(int idx);
  bool RestorePreset(const char* name);
  // Any thread: RestorePreset may change it on the audio thread at the same time.
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx.load(std::memory_order_relaxed); }

  // State. Appends every parameter's value in index order as 8-byte little-endian doubles, under the
  // lock; true when the chunk holds data.
  bool SerializeParams(ByteChunk* pChunk);
  // Under the lock: reads doubles in index order while data lasts, each clamped (a non-finite value
  // restores the default) and stored, then OnParamChange for every index 0..N-1. Returns the
  // position after the last value read, or -1 when the data ran out.
  int UnserializeParams(ByteChunk* pChunk, int startPos);

  // Editor. Takes ownership; under the lock pushes every parameter's normalised value to the
  // controls bound to it. A previous editor is deleted.
  void AttachGraphics(IGraphics* pGraphics);
  IGraphics* GetGUI() const { return mGraphics; }
  // Pushes every parameter's value to its controls.
  void RedrawParamControls();

  // GUI thread: an edit from the editor. Under the lock sets the parameter from the normalised value,
  // reports the parameter's new normalised value to the host (InformHostOfParamChange), then
  // OnParamChange. An index without a parameter does nothing.
  void SetParameterFromGUI(int idx, double normalizedValue);

  // Wrapper side.
  void SetSampleRate(double sampleRate);
  void SetBlockSize(int blockSize);
  // audio thread: the transport of the block about to be processed.
  void SetTimeInfoFromHost(const ITimeInfo& timeInfo);
  // audio thread: one block. Takes the plug-in lock, sets flush-to-zero and denormals-are-zero for
  // the block and restores the caller's mode after; copies the audio while bypassed, else calls
  // ProcessDoubleReplacing. in/out hold NInChannels()/NOutChannels() pointers, each may be null.
  void ProcessBuffersFromHost(double** in, double** out, int nFrames);
  // audio thread: the frame of the current block at which the output values about to be reported
  // were computed; 0 at the start of each block.
  void SetOutputFrameOffset(int frame) { mOutputFrameOffset = frame; }
  int GetOutputFrameOffset() const { return mOutputFrameOffset; }

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

private:
  struct IPreset
  {
    bool mInitialized = false;
    char mName[MAX_PRESET_NAME_LEN] = {};
    ByteChunk mChunk;
  };

  void ParseChannelIO(const char* channelIOStr);
  IPreset* FirstFreePreset();

  int mNParams;
  std::unique_ptr<IParam[]> mParams;
  std::vector<IPreset> mPresets;
  std::atomic<int> mCurrentPresetIdx{0};  // written under the lock, read from any thread

  std::vector<ChannelIO> mChannelIO;
  int mNInChannels = 0;
  int mNOutChannels = 0;

  char mEffectName[MAX_EFFECT_NAME_LEN];
  char mProductName[MAX_EFFECT_NAME_LEN];
  char mMfrName[MAX_EFFECT_NAME_LEN];
  int mVersion;
  int mUniqueID;
  int mMfrID;
  int mLatency;
  bool mDoesMIDI;
  bool mStateChunks;
  bool mIsInst;
  EAPI mAPI;

  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{1024};
  std::atomic<bool> mIsBypassed{false};

  // Audio thread only (under the lock).
  ITimeInfo mTimeInfo;
  bool mTimeInfoValid = false;
  int mOutputFrameOffset = 0;

  IGraphics* mGraphics = nullptr;
};
