// The small objects a VST 3 host hands to a plug-in: a memory stream, parameter-change lists with
// their value queues, an event list and a component handler.
//
// Lifetime: every object here is owned by the host code that made it (a member or a local); the
// reference count is kept so that a test can see whether a plug-in kept a reference, but release()
// never deletes. Objects passed in ProcessData (ParameterChanges, EventList) are sized at
// construction and never allocate while a plug-in fills or reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Vst3Interfaces.h"

namespace tolvane_host {

// Reference count shared by the host-owned objects below.
class HostRefCount {
 public:
  Steinberg::uint32 Add() { return static_cast<Steinberg::uint32>(++mCount); }
  Steinberg::uint32 Remove() { return static_cast<Steinberg::uint32>(--mCount); }
  int Extra() const { return mCount.load() - 1; }  // references beyond the owner's

 private:
  std::atomic<int> mCount{1};
};

// Growable in-memory IBStream; reads past the end deliver what is there (numBytesRead tells how
// much) and answer ok, as the SDK's memory stream does; ShortReadFails(true) makes a read that
// cannot deliver every byte answer kResultFalse instead, as some hosts' streams do.
class MemoryStream : public Steinberg::IBStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> data) : mData(std::move(data)) {}
  virtual ~MemoryStream() = default;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<uint8_t>& Data() const { return mData; }
  void Rewind() { mPos = 0; }
  void ShortReadFails(bool fails) { mShortReadFails = fails; }
  int ExtraRefs() const { return mRefs.Extra(); }

 private:
  std::vector<uint8_t> mData;
  int64_t mPos = 0;
  bool mShortReadFails = false;
  HostRefCount mRefs;
};

// One parameter's points within a block; capacity set before use (SetCapacity), addPoint fails
// when full.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
 public:
  static constexpr int kDefaultPoints = 256;
  struct Point {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };

  virtual ~ParamValueQueue() = default;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  void Reset(Steinberg::Vst::ParamID id) {
    mId = id;
    mCount = 0;
  }
  void SetCapacity(int points) { mPoints.assign(static_cast<size_t>(points > 0 ? points : 1), Point{0, 0.0}); }
  const Point& PointAt(int i) const { return mPoints[static_cast<size_t>(i)]; }
  int ExtraRefs() const { return mRefs.Extra(); }

 private:
  Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
  int mCount = 0;
  std::vector<Point> mPoints = std::vector<Point>(kDefaultPoints, Point{0, 0.0});
  HostRefCount mRefs;
};

// The changes of one block: one queue per parameter ID, in the order they were added.
class ParameterChanges : public Steinberg::Vst::IParameterChanges {
 public:
  explicit ParameterChanges(int maxQueues = 64, int maxPointsPerQueue = ParamValueQueue::kDefaultPoints);
  virtual ~ParameterChanges() = default;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  void Clear() { mUsed = 0; }
  // Host side: queues a point, adding the parameter's queue when it has none yet.
  bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
  ParamValueQueue* Queue(int index) { return index >= 0 && index < mUsed ? &mQueues[index] : nullptr; }
  int ExtraRefs() const;

 private:
  std::vector<ParamValueQueue> mQueues;
  int mUsed = 0;
  HostRefCount mRefs;
};

// An event list of fixed capacity (the host sends no events; a plug-in may add some).
class EventList : public Steinberg::Vst::IEventList {
 public:
  explicit EventList(int capacity = 128);
  virtual ~EventList() = default;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::int32 PLUGIN_API getEventCount() override { return mUsed; }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

  void Clear() { mUsed = 0; }
  int ExtraRefs() const { return mRefs.Extra(); }

 private:
  std::vector<Steinberg::Vst::Event> mEvents;
  int mUsed = 0;
  HostRefCount mRefs;
};

// Receives the edit controller's edits (GUI thread) and restart requests; the host drains the
// performed edits into the next block's input changes.
class ComponentHandler : public Steinberg::Vst::IComponentHandler {
 public:
  enum EditKind { kBegin, kPerform, kEnd };
  struct Edit {
    EditKind kind;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };

  virtual ~ComponentHandler() = default;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Remove(); }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<Edit> TakeEdits();
  Steinberg::int32 RestartFlags() const { return mRestartFlags.load(); }
  int ExtraRefs() const { return mRefs.Extra(); }

 private:
  std::mutex mMutex;
  std::vector<Edit> mEdits;
  std::atomic<Steinberg::int32> mRestartFlags{0};
  HostRefCount mRefs;
};

// Answers queryInterface for an object that implements exactly one interface besides FUnknown.
template <class Interface>
Steinberg::tresult QuerySingle(Interface* self, const Steinberg::TUID iid, void** obj) {
  if (!obj) return Steinberg::kInvalidArgument;
  if (SameId(iid, Steinberg::FUnknown::iid) ||
      SameId(iid, Interface::iid)) {
    self->addRef();
    *obj = self;
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

}  // namespace tolvane_host
