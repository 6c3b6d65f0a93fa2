// Inside of IPlugVST3, kept out of its public header.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "vst3/Vst3Buses.h"
#include "vst3/Vst3Interfaces.h"

struct IPlugVST3Private
{
  // One output change of the current process call, at its frame within the host's block.
  struct OutputChange
  {
    Steinberg::Vst::ParamID mId;
    Steinberg::int32 mOffset;
    double mValue;
  };

  // One change the host queued with the current process call: the value its queue reaches.
  struct InputChange
  {
    Steinberg::Vst::ParamID mId;
    double mValue;
  };

  // Enough for one update of 13 values every 400 frames (50 ms at 8 kHz) over a block of 65536;
  // past that each parameter's last point is moved to its newest value.
  static constexpr int kMaxOutputChanges = 4096;
  // Queues taken from one block's input changes; a host sends one per parameter, so the rest of an
  // absurdly long list is dropped.
  static constexpr int kMaxInputChanges = 1024;
  // Frames of each 32-bit conversion buffer when the host announces no (or an absurd) block size;
  // longer blocks are processed in pieces of the buffer's length.
  static constexpr int kDefaultConversionFrames = 1024;
  static constexpr int kMaxConversionFrames = 65536;

  std::atomic<Steinberg::int32> mRefCount{1};
  std::atomic<int> mInitCount{0};

  int mNHostParams = 0;
  int mSideChainChannels = 0;
  vst3::BusSet mBuses;

  // Audio thread, under the plug-in lock (setupProcessing resizes under the same lock).
  int mConversionFrames = 0;
  std::vector<std::vector<double>> mConvIn;
  std::vector<std::vector<double>> mConvOut;
  std::vector<double*> mInPtrs;   // NInChannels() entries handed to the plug-in
  std::vector<double*> mOutPtrs;  // NOutChannels() entries
  std::vector<OutputChange> mOutputChanges;  // capacity kMaxOutputChanges, never grown in process
  int mNOutputChanges = 0;
  std::vector<InputChange> mInputChanges;    // capacity kMaxInputChanges, never grown in process
  int mNInputChanges = 0;
  int mChunkOffset = 0;           // first frame of the piece being processed within the host block
  int mBlockFrames = 0;
  std::atomic<std::thread::id> mProcessThread{};

  // Preset selections, under the plug-in lock. A host may deliver one selection twice: through the
  // controller and in the next block (or in a block and then, passing the block's report on, to the
  // controller). The second delivery is known by the preset it names being the one just recalled on
  // the other path, with every setting still as that recall left it.
  int mLastBlockPreset = -1;          // the preset the last Preset value in a block named; -1: none yet
  int mDueInBlock = -1;               // recalled through the controller, may come again in a block
  int mDueFromController = -1;        // recalled in a block, may come again through the controller
  std::vector<double> mRecalledValues;  // every parameter's value after the last recall

  // Controller side (host's main thread and the editor's thread).
  // Guards mHandler and mEditOpen only; no host call is made while it is held (a host may call
  // back into this object from inside its handler).
  std::mutex mHandlerMutex;
  Steinberg::Vst::IComponentHandler* mHandler = nullptr;
  std::vector<char> mEditOpen;    // per host parameter: a beginEdit without its endEdit yet
  Steinberg::FUnknown* mHostContext = nullptr;
  std::atomic<const void*> mEditorView{nullptr};   // the view whose window shows the editor
};
