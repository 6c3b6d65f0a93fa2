/*
 * Supplies the host-side objects exchanged with a plug-in: a byte stream in memory, queues of
 * parameter changes, an event list and a recorder of edits. The stream grows as it is written,
 * while the queues and the event list work in storage sized beforehand and refuse additions once
 * full. In those lists a counter marks the filled front part, and the entries behind it wait to be
 * used. Edits are collected under a mutex until TakeEdits removes them.
 */
#include "HostObjects.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace tolvane_host {

// ---- MemoryStream

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<IBStream>(this, iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  // Cleared first, so a rejected call also reports zero bytes.
  if (numBytesRead) *numBytesRead = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
  // A seek may have left the position beyond the end: with 10 bytes and position 15 the difference
  // is -5, which becomes 0 available.
  const int64 available = std::max<int64>(0, static_cast<int64>(mData.size()) - mPos);
  const int32 n = static_cast<int32>(std::min<int64>(available, numBytes));
  if (n > 0) std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (numBytesRead) *numBytesRead = n;
  // A short read still delivers its bytes, moves the position and reports the count;
  // mShortReadFails changes just the result code.
  if (mShortReadFails && n < numBytes) return kResultFalse;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
  const size_t end = static_cast<size_t>(mPos) + static_cast<size_t>(numBytes);
  // Grows the data when needed and never shrinks it. Any gap left by a seek is filled with zeros:
  // 4 bytes, position 6 and a 2-byte write give size 8, with bytes 4 and 5 zero.
  if (end > mData.size()) mData.resize(end);
  if (numBytes > 0) std::memcpy(mData.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos += numBytes;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  if (mode == kIBSeekCur) base = mPos;
  else if (mode == kIBSeekEnd) base = static_cast<int64>(mData.size());
  else if (mode != kIBSeekSet) return kInvalidArgument;
  // Offset -3 from the end of 10 bytes gives 7. A target past the end is allowed, while a negative
  // one is refused and leaves the position as it was.
  const int64 target = base + pos;
  if (target < 0) return kResultFalse;
  mPos = target;
  if (result) *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

// ---- ParamValueQueue

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                             Vst::ParamValue& value) {
  if (index < 0 || index >= mCount) return kResultFalse;
  sampleOffset = mPoints[index].offset;
  value = mPoints[index].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value,
                                             int32& index) {
  // A point at an offset already queued replaces it; points stay sorted by offset.
  for (int i = 0; i < mCount; ++i) {
    if (mPoints[i].offset == sampleOffset) {
      mPoints[i].value = value;
      index = i;
      return kResultOk;
    }
  }
  // Checked after the search, so a full queue can still replace the value at an offset it already
  // has.
  if (mCount >= static_cast<int>(mPoints.size())) return kResultFalse;
  int at = mCount;
  // Shifts later points up by one to open a slot. Adding offset 32 to 0 and 64 moves 64 to index 2
  // and puts 32 at index 1, so indices returned earlier can go stale.
  while (at > 0 && mPoints[at - 1].offset > sampleOffset) {
    mPoints[at] = mPoints[at - 1];
    --at;
  }
  mPoints[at] = Point{sampleOffset, value};
  ++mCount;
  index = at;
  return kResultOk;
}

// ---- ParameterChanges

ParameterChanges::ParameterChanges(int maxQueues, int maxPointsPerQueue) : mQueues(static_cast<size_t>(maxQueues)) {
  for (ParamValueQueue& q : mQueues) q.SetCapacity(maxPointsPerQueue);
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IParameterChanges>(this, iid, obj);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  return Queue(index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id,
                                                                    int32& index) {
  // Searching the used queues first keeps one queue per parameter, however often its ID is added.
  for (int i = 0; i < mUsed; ++i) {
    if (mQueues[static_cast<size_t>(i)].getParameterId() == id) {
      index = i;
      return &mQueues[static_cast<size_t>(i)];
    }
  }
  // When every queue is taken the caller gets null, and index is not written.
  if (mUsed >= static_cast<int>(mQueues.size())) return nullptr;
  index = mUsed;
  ParamValueQueue& q = mQueues[static_cast<size_t>(mUsed++)];
  // The queue object is recycled, so it must be reset to the new ID before the caller sees it.
  q.Reset(id);
  return &q;
}

bool ParameterChanges::Add(Vst::ParamID id, int32 offset, Vst::ParamValue value) {
  int32 index = 0;
  Vst::IParamValueQueue* q = addParameterData(id, index);
  int32 pointIndex = 0;
  // False means that either no queue was free or the queue had no room for another point.
  return q && q->addPoint(offset, value, pointIndex) == kResultOk;
}

int ParameterChanges::ExtraRefs() const {
  int extra = mRefs.Extra();
  // Goes through all queues, not just those in use, so a reference still held on a currently
  // unused one is counted too.
  for (const ParamValueQueue& q : mQueues) extra += q.ExtraRefs();
  return extra;
}

// ---- EventList

EventList::EventList(int capacity) : mEvents(static_cast<size_t>(capacity)) {}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IEventList>(this, iid, obj);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e) {
  if (index < 0 || index >= mUsed) return kResultFalse;
  e = mEvents[static_cast<size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e) {
  if (mUsed >= static_cast<int>(mEvents.size())) return kResultFalse;
  // Copies the structure alone: memory an event points to, such as data bytes, is not duplicated
  // and must stay valid while the event is read.
  mEvents[static_cast<size_t>(mUsed++)] = e;
  return kResultOk;
}

// ---- ComponentHandler

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj) {
  return QuerySingle<Vst::IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id) {
  std::lock_guard<std::mutex> lock(mMutex);
  // A begin carries no value, so 0.0 just fills the field; the same goes for endEdit.
  mEdits.push_back(Edit{kBegin, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) {
  std::lock_guard<std::mutex> lock(mMutex);
  mEdits.push_back(Edit{kPerform, id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id) {
  std::lock_guard<std::mutex> lock(mMutex);
  mEdits.push_back(Edit{kEnd, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
  // Flags from several requests accumulate: 2 followed by 8 leaves 10.
  mRestartFlags.fetch_or(flags);
  return kResultOk;
}

std::vector<ComponentHandler::Edit> ComponentHandler::TakeEdits() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<Edit> out;
  // Swapping empties the record and takes its contents in one step under the lock, so each edit is
  // returned once and none is lost between reading and clearing.
  out.swap(mEdits);
  return out;
}

}  // namespace tolvane_host
