/*
 * Drives one VST3 plug-in from creation to teardown and turns between the values people type and
 * the normalized values the plug-in takes. Create gathers the interface pointers and the parameter
 * list, SetChannels and Setup fix buses, sample size and block size, and Process then runs block
 * by block. Parameter changes collect in one input queue, filled by QueueChange and by the
 * controller's own edits, and the next processed block consumes it; output changes go back to the
 * controller and into a flat list. Process refuses to run until Setup has activated the component.
 * Destroy undoes everything in reverse and also cleans up a half-finished Create.
 */
#include "PluginInstance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "Utf16.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tolvane_host {

namespace {

// Takes the pointer by reference so that it is null afterwards: a second Destroy then finds
// nothing left to release.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->release();
  p = nullptr;
}

// The cast to unsigned char matters because std::tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed. It works byte by byte, so in the C locale only
// ASCII letters are folded.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Text of nothing but white space leaves b equal to e and gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

SpeakerArrangement ArrangementForChannels(int channels) {
  switch (channels) {
    case 1: return SpeakerArr::kMono;
    case 2: return SpeakerArr::kStereo;
    case 3: return SpeakerArr::k30Cine;
    case 4: return SpeakerArr::k40Music;
    case 5: return SpeakerArr::k50;
    case 6: return SpeakerArr::k51;
    default: {
      // Any other count: that many discrete speakers from the lowest bit up.
      SpeakerArrangement a = 0;
      // Eight channels give the bits 0 to 7, 0xFF. Zero or a negative count gives the empty
      // arrangement, and the bound of 63 keeps the shift inside the 64-bit mask.
      for (int i = 0; i < channels && i < 63; ++i) a |= SpeakerArrangement(1) << i;
      return a;
    }
  }
}

// Only stores the pointer. The host object is not owned here and is handed to the plug-in in
// Create, so it has to outlive this instance.
PluginInstance::PluginInstance(HostApplication* host) : mHost(host) {}

PluginInstance::~PluginInstance() { Destroy(); }

// Every failure after the component exists goes through Destroy, which reads the pointers and the
// two initialized flags to undo just the steps that succeeded. On success the component, processor
// and controller are all non-null, which later methods rely on.
bool PluginInstance::Create(Vst3Module& module, const ClassEntry& cls, std::string* error) {
  // An instance can be used again: whatever an earlier Create made is released first.
  Destroy();
  IPluginFactory* factory = module.Factory();
  if (!factory) {
    if (error) *error = "no factory";
    return false;
  }
  void* obj = nullptr;
  if (factory->createInstance(cls.cid, IComponent::iid, &obj) != kResultOk || !obj) {
    if (error) *error = "the factory made no component of class \"" + cls.name + "\"";
    return false;
  }
  mComponent = static_cast<IComponent*>(obj);
  if (mComponent->initialize(mHost) != kResultOk) {
    if (error) *error = "IComponent::initialize failed";
    Destroy();
    return false;
  }
  // Set only after initialize succeeded, because Destroy calls terminate by this flag.
  mComponentInitialized = true;
  obj = nullptr;
  if (mComponent->queryInterface(IAudioProcessor::iid, &obj) != kResultOk || !obj) {
    if (error) *error = "the component is no IAudioProcessor";
    Destroy();
    return false;
  }
  mProcessor = static_cast<IAudioProcessor*>(obj);

  obj = nullptr;
  if (mComponent->queryInterface(IEditController::iid, &obj) == kResultOk && obj) {
    // The component is its own controller here. The pointer still holds a reference of its own
    // from queryInterface, but mControllerInitialized stays false: the object was initialized once
    // as the component and so must be terminated once.
    mController = static_cast<IEditController*>(obj);
    mSingleObject = true;
  } else {
    TUID controllerId = {};
    if (mComponent->getControllerClassId(controllerId) == kResultOk) {
      obj = nullptr;
      if (factory->createInstance(controllerId, IEditController::iid, &obj) == kResultOk && obj) {
        mController = static_cast<IEditController*>(obj);
        if (mController->initialize(mHost) != kResultOk) {
          if (error) *error = "IEditController::initialize failed";
          Destroy();
          return false;
        }
        mControllerInitialized = true;
      }
    }
  }
  if (!mController) {
    if (error) *error = "the plug-in has no edit controller";
    Destroy();
    return false;
  }
  // The controller gets a pointer to a member of this instance, so Destroy has to take it back
  // before the instance goes away.
  mController->setComponentHandler(&mHandler);

  // The two halves of a split plug-in talk through connection points. Both are optional; they are
  // connected only if each side offers one, and a lone pointer is merely released in Destroy.
  if (!mSingleObject) {
    obj = nullptr;
    if (mComponent->queryInterface(IConnectionPoint::iid, &obj) == kResultOk)
      mComponentPoint = static_cast<IConnectionPoint*>(obj);
    obj = nullptr;
    if (mController->queryInterface(IConnectionPoint::iid, &obj) == kResultOk)
      mControllerPoint = static_cast<IConnectionPoint*>(obj);
    if (mComponentPoint && mControllerPoint) {
      mComponentPoint->connect(mControllerPoint);
      mControllerPoint->connect(mComponentPoint);
    }
    // A separate controller learns the component's initial state.
    MemoryStream stream;
    if (mComponent->getState(&stream) == kResultOk) {
      // Writing the state left the stream at its end, and the controller has to read from the
      // start.
      stream.Rewind();
      mController->setComponentState(&stream);
    }
  }
  ReadParams();
  return true;
}

// The order is the reverse of Create: processing stops, the halves are disconnected while both
// still live, the handler is withdrawn, and terminate comes before the last reference is released.
// Each step tests its pointer or flag, so it may be called repeatedly or on an instance that was
// never created.
void PluginInstance::Destroy() {
  Stop();
  if (mComponentPoint && mControllerPoint) {
    mComponentPoint->disconnect(mControllerPoint);
    mControllerPoint->disconnect(mComponentPoint);
  }
  ReleaseAndClear(mComponentPoint);
  ReleaseAndClear(mControllerPoint);
  if (mController) mController->setComponentHandler(nullptr);
  if (mController && mControllerInitialized) mController->terminate();
  mControllerInitialized = false;
  ReleaseAndClear(mController);
  ReleaseAndClear(mProcessor);
  if (mComponent && mComponentInitialized) mComponent->terminate();
  mComponentInitialized = false;
  ReleaseAndClear(mComponent);
  mSingleObject = false;
  mParams.clear();
}

// Needs a controller. Refilling the list invalidates the ParamEntry pointers that the Find methods
// handed out earlier.
void PluginInstance::ReadParams() {
  mParams.clear();
  const int32 n = mController->getParameterCount();
  for (int32 i = 0; i < n; ++i) {
    ParameterInfo info = {};
    // An entry the controller cannot describe is skipped, so a position in mParams need not equal
    // the controller's parameter index. Use the id to address a parameter.
    if (mController->getParameterInfo(i, info) != kResultOk) continue;
    ParamEntry p;
    p.id = info.id;
    p.title = Utf16ToUtf8(info.title, 128);
    p.shortTitle = Utf16ToUtf8(info.shortTitle, 128);
    p.units = Utf16ToUtf8(info.units, 128);
    p.stepCount = info.stepCount;
    p.defaultNormalized = info.defaultNormalizedValue;
    p.flags = info.flags;
    p.unitId = info.unitId;
    mParams.push_back(p);
  }
}

// An exact title wins over a looser match earlier in the list: with the titles "gain" and "Gain",
// asking for "Gain" finds the second. Only the second pass ignores case and considers short
// titles. Null when nothing matches; the result points into mParams and lasts until the next
// Create or Destroy.
const ParamEntry* PluginInstance::FindParam(const std::string& name) const {
  for (const ParamEntry& p : mParams)
    if (p.title == name) return &p;
  const std::string lower = Lower(name);
  for (const ParamEntry& p : mParams)
    if (Lower(p.title) == lower || (!p.shortTitle.empty() && Lower(p.shortTitle) == lower)) return &p;
  return nullptr;
}

const ParamEntry* PluginInstance::FindParamById(ParamID id) const {
  for (const ParamEntry& p : mParams)
    if (p.id == id) return &p;
  return nullptr;
}

const ParamEntry* PluginInstance::ProgramChangeParam() const {
  for (const ParamEntry& p : mParams)
    if (p.flags & ParameterInfo::kIsProgramChange) return &p;
  return nullptr;
}

// Goes from the program-change parameter to its unit, and from the unit to that unit's program
// list. Without such a parameter or without IUnitInfo the result is empty.
std::vector<std::string> PluginInstance::ProgramNames() const {
  std::vector<std::string> names;
  const ParamEntry* pc = ProgramChangeParam();
  if (!pc || !mController) return names;
  void* obj = nullptr;
  if (mController->queryInterface(IUnitInfo::iid, &obj) != kResultOk || !obj) return names;
  IUnitInfo* units = static_cast<IUnitInfo*>(obj);
  ProgramListID list = kNoProgramListId;
  const int32 nUnits = units->getUnitCount();
  for (int32 i = 0; i < nUnits; ++i) {
    UnitInfo u = {};
    if (units->getUnitInfo(i, u) == kResultOk && u.id == pc->unitId) list = u.programListId;
  }
  // No list is tied to the parameter's unit: fall back on the plug-in's first list.
  if (list == kNoProgramListId && units->getProgramListCount() > 0) {
    ProgramListInfo info = {};
    if (units->getProgramListInfo(0, info) == kResultOk) list = info.id;
  }
  const int32 nLists = units->getProgramListCount();
  for (int32 i = 0; i < nLists; ++i) {
    ProgramListInfo info = {};
    if (units->getProgramListInfo(i, info) != kResultOk || info.id != list) continue;
    for (int32 k = 0; k < info.programCount; ++k) {
      // The result of getProgramName is not checked. A name the plug-in leaves unwritten becomes
      // an empty string, so the index in the vector still equals the program number.
      String128 name = {};
      units->getProgramName(list, k, name);
      names.push_back(Utf16ToUtf8(name, 128));
    }
  }
  // queryInterface added a reference, so from there on every path has to reach this release.
  units->release();
  return names;
}

// The counts are stored before anything can fail, because Process uses them even when the plug-in
// refuses the arrangement. Call it before Setup, which sizes the buffers of the extra buses from
// the arrangements in force at that time.
bool PluginInstance::SetChannels(int inChannels, int outChannels) {
  mInChannels = std::max(0, inChannels);
  mOutChannels = std::max(0, outChannels);
  if (!mProcessor) return false;
  const int32 nIn = mComponent->getBusCount(kAudio, kInput);
  const int32 nOut = mComponent->getBusCount(kAudio, kOutput);
  // At least one element, so that writing entry 0 below is valid even for a plug-in without buses
  // in that direction; such a plug-in is passed a null pointer and a count of 0.
  std::vector<SpeakerArrangement> ins(static_cast<size_t>(std::max(nIn, 1)), 0);
  std::vector<SpeakerArrangement> outs(static_cast<size_t>(std::max(nOut, 1)), 0);
  // setBusArrangements takes all buses at once, so the extra ones are proposed with the
  // arrangement they already have. Only bus 0 follows the requested channel count.
  for (int32 i = 1; i < nIn; ++i) mProcessor->getBusArrangement(kInput, i, ins[static_cast<size_t>(i)]);
  for (int32 i = 1; i < nOut; ++i) mProcessor->getBusArrangement(kOutput, i, outs[static_cast<size_t>(i)]);
  ins[0] = ArrangementForChannels(mInChannels);
  outs[0] = ArrangementForChannels(mOutChannels);
  return mProcessor->setBusArrangements(nIn > 0 ? ins.data() : nullptr, nIn,
                                        nOut > 0 ? outs.data() : nullptr, nOut) == kResultOk;
}

bool PluginInstance::Setup(double sampleRate, int maxBlock, bool use64, std::string* error) {
  if (!mProcessor) {
    if (error) *error = "no plug-in";
    return false;
  }
  // VST3 allows setupProcessing only while the component is inactive, so a running instance is
  // stopped first. If a later step fails it stays stopped, and Process returns false.
  Stop();
  mSampleRate = sampleRate;
  mMaxBlock = std::max(1, maxBlock);
  mUse64 = use64;
  if (mProcessor->canProcessSampleSize(use64 ? kSample64 : kSample32) != kResultOk) {
    if (error) *error = use64 ? "the plug-in cannot process 64-bit samples" : "the plug-in cannot process 32-bit samples";
    return false;
  }
  ProcessSetup setup = {};
  setup.processMode = kRealtime;
  setup.symbolicSampleSize = use64 ? kSample64 : kSample32;
  setup.maxSamplesPerBlock = mMaxBlock;
  setup.sampleRate = sampleRate;
  if (mProcessor->setupProcessing(setup) != kResultOk) {
    if (error) *error = "setupProcessing failed";
    return false;
  }

  // Main buses active, the others present but silent and inactive.
  const int32 nIn = mComponent->getBusCount(kAudio, kInput);
  const int32 nOut = mComponent->getBusCount(kAudio, kOutput);
  if (nIn > 0) mComponent->activateBus(kAudio, kInput, 0, true);
  if (nOut > 0) mComponent->activateBus(kAudio, kOutput, 0, true);
  // Entry 0 of each vector stays empty here; Process points it at the caller's buffers for every
  // block.
  mInBuses.assign(static_cast<size_t>(nIn), AudioBusBuffers());
  mOutBuses.assign(static_cast<size_t>(nOut), AudioBusBuffers());
  mAuxStorage.clear();
  mAuxPointers.clear();
  auto makeAux = [&](BusDirection dir, int32 index, AudioBusBuffers& bus) {
    SpeakerArrangement arr = 0;
    mProcessor->getBusArrangement(dir, index, arr);
    const int channels = SpeakerArr::getChannelCount(arr);
    mAuxPointers.emplace_back();
    for (int c = 0; c < channels; ++c) {
      // One block of doubles per channel, which is large enough for 32-bit samples too. When
      // mAuxStorage grows, the inner vectors move but their heap blocks stay where they are, so
      // pointers already collected remain valid.
      mAuxStorage.emplace_back(static_cast<size_t>(mMaxBlock), 0.0);
      mAuxPointers.back().push_back(mAuxStorage.back().data());
    }
    // The pointer table is complete at this point. Taking its address before the loop would leave
    // it dangling once push_back reallocated.
    bus.numChannels = channels;
    bus.channelBuffers64 = reinterpret_cast<Sample64**>(mAuxPointers.back().data());
  };
  mAuxPointers.reserve(static_cast<size_t>(nIn + nOut));
  for (int32 i = 1; i < nIn; ++i) makeAux(kInput, i, mInBuses[static_cast<size_t>(i)]);
  for (int32 i = 1; i < nOut; ++i) makeAux(kOutput, i, mOutBuses[static_cast<size_t>(i)]);

  if (mComponent->setActive(true) != kResultOk) {
    if (error) *error = "setActive failed";
    return false;
  }
  mActive = true;
  // VST3 wants setActive before setProcessing. The result is not checked, since plug-ins may
  // answer kNotImplemented to this call.
  mProcessor->setProcessing(true);
  mProcessing = true;
  // Room for 4096 output points, so that Process normally need not allocate for them. More points
  // still fit, at the cost of a reallocation.
  mLastOutput.reserve(4096);
  return true;
}

// Processing ends before the component is deactivated, the reverse of Setup. The flags make
// repeated calls do nothing.
void PluginInstance::Stop() {
  if (mProcessing && mProcessor) mProcessor->setProcessing(false);
  mProcessing = false;
  if (mActive && mComponent) mComponent->setActive(false);
  mActive = false;
}

// The change applies at sample 0 of the next block and stays queued until process has been called.
// The result tells whether the queue took it.
bool PluginInstance::QueueChange(ParamID id, double normalized, bool toController) {
  if (mController && toController) mController->setParamNormalized(id, normalized);
  return mInputChanges.Add(id, 0, normalized);
}

// Edits made in the controller reach the processor only through the host, so they join the same
// queue as the host's changes. The controller is not told again, as they came from it. Other kinds
// of edit carry no change for the processor and are passed over.
void PluginInstance::DrainControllerEdits() {
  for (const ComponentHandler::Edit& e : mHandler.TakeEdits())
    if (e.kind == ComponentHandler::kPerform) mInputChanges.Add(e.id, 0, e.value);
}

// The channel arrays must match the sample size given to Setup, and nFrames must not exceed its
// block size, because the buffers of the extra buses are only that long. The result is what
// process returned; the bookkeeping after the call runs either way.
bool PluginInstance::Process(void** in, void** out, int nFrames, bool playing) {
  if (!mProcessor || !mActive) return false;
  DrainControllerEdits();
  if (!mInBuses.empty()) {
    mInBuses[0].numChannels = mInChannels;
    mInBuses[0].silenceFlags = 0;
    // The 32-bit and 64-bit pointers share one union, so this assignment serves both sizes;
    // symbolicSampleSize tells the plug-in which one to read.
    mInBuses[0].channelBuffers64 = reinterpret_cast<Sample64**>(in);
  }
  if (!mOutBuses.empty()) {
    mOutBuses[0].numChannels = mOutChannels;
    mOutBuses[0].silenceFlags = 0;
    mOutBuses[0].channelBuffers64 = reinterpret_cast<Sample64**>(out);
  }

  ProcessContext context = {};
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                  ProcessContext::kContTimeValid | ProcessContext::kProjectTimeMusicValid;
  if (playing) context.state |= ProcessContext::kPlaying;
  context.sampleRate = mSampleRate;
  context.projectTimeSamples = mProjectTime;
  context.continousTimeSamples = mContinuousTime;
  context.tempo = 120.0;
  // Musical time counts quarter notes: 48000 samples at 48000 Hz are 1 second, and at 120 beats a
  // minute that is 1 * (120 / 60) = 2.
  context.projectTimeMusic = static_cast<double>(mProjectTime) / mSampleRate * (context.tempo / 60.0);
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;

  mOutputChanges.Clear();
  mOutputEvents.Clear();
  ProcessData data;
  data.processMode = kRealtime;
  data.symbolicSampleSize = mUse64 ? kSample64 : kSample32;
  data.numSamples = nFrames;
  data.numInputs = static_cast<int32>(mInBuses.size());
  data.numOutputs = static_cast<int32>(mOutBuses.size());
  data.inputs = mInBuses.empty() ? nullptr : mInBuses.data();
  data.outputs = mOutBuses.empty() ? nullptr : mOutBuses.data();
  data.inputParameterChanges = &mInputChanges;
  data.outputParameterChanges = &mOutputChanges;
  data.inputEvents = &mInputEvents;
  data.outputEvents = &mOutputEvents;
  data.processContext = &context;
  const bool ok = mProcessor->process(data) == kResultOk;
  // The changes belong to this block alone, even if process failed; left in place they would be
  // applied again in the next one.
  mInputChanges.Clear();

  mLastOutput.clear();
  for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q) {
    ParamValueQueue* queue = mOutputChanges.Queue(q);
    const int32 n = queue->getPointCount();
    for (int32 k = 0; k < n; ++k) {
      const ParamValueQueue::Point& pt = queue->PointAt(k);
      mLastOutput.push_back(OutputPoint{queue->getParameterId(), pt.offset, pt.value});
    }
    // Hosts hand the last value of the block back to the controller.
    if (n > 0) mController->setParamNormalized(queue->getParameterId(), queue->PointAt(n - 1).value);
  }
  // Points were collected queue by queue: offsets 0 and 64 from one parameter and 32 from another
  // become 0, 32, 64. The stable sort keeps points at the same offset in queue order.
  std::stable_sort(mLastOutput.begin(), mLastOutput.end(),
            [](const OutputPoint& a, const OutputPoint& b) { return a.offset < b.offset; });
  // The project position stands still while the transport is stopped, whereas the continuous time
  // counts every block. Stop and Setup reset neither.
  if (playing) mProjectTime += nFrames;
  mContinuousTime += nFrames;
  return ok;
}

// *out is written only on success; on failure it keeps its old content.
bool PluginInstance::GetState(std::vector<uint8_t>* out, std::string* error) {
  MemoryStream stream;
  if (!mComponent || mComponent->getState(&stream) != kResultOk) {
    if (error) *error = "IComponent::getState failed";
    return false;
  }
  *out = stream.Data();
  return true;
}

bool PluginInstance::SetState(const std::vector<uint8_t>& data, std::string* error) {
  if (!mComponent) return false;
  MemoryStream stream(data);
  if (mComponent->setState(&stream) != kResultOk) {
    // The comparison below only serves to choose the message, so without a place for it there is
    // nothing more to do. The result is false in either case: with 40 bytes given and 44 in a
    // whole state, the caller reads that the values were restored.
    if (!error) return false;
    // The wrapper's state ends with a 32-bit bypass flag after the values: a state 4 bytes short of a
    // whole one is the values alone, and the plug-in restored them.
    std::vector<uint8_t> whole;
    if (GetState(&whole, nullptr) && data.size() + 4 == whole.size())
      *error = "the values were restored, but the state (" + std::to_string(data.size()) +
               " bytes) lacks the bypass flag that ends a whole state (" + std::to_string(whole.size()) + " bytes)";
    else
      *error = "the plug-in did not accept the state (" + std::to_string(data.size()) + " bytes)";
    return false;
  }
  // As a host loads a project: the controller is given the component's state as well.
  MemoryStream again(data);
  // A second stream over the same bytes, because setState has already read from the first one.
  mController->setComponentState(&again);
  return true;
}

// A mapping may run downwards, with the larger plain value at normalized 0, hence the sorting.
void PluginInstance::PlainRange(ParamID id, double* lo, double* hi) const {
  const double a = PlainValue(id, 0.0), b = PlainValue(id, 1.0);
  *lo = std::min(a, b);
  *hi = std::max(a, b);
}

// Six significant digits: 0.25 stays "0.25", and 1234567 becomes "1.23457e+06".
std::string NumberText(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

double PluginInstance::NormalizedValue(ParamID id) const {
  return mController ? mController->getParamNormalized(id) : 0.0;
}

// Without a controller the normalized value is passed through, so PlainRange then gives 0 to 1.
double PluginInstance::PlainValue(ParamID id, double normalized) const {
  return mController ? mController->normalizedParamToPlain(id, normalized) : normalized;
}

// An empty string means that there is no controller or that it has no text for the value.
std::string PluginInstance::ValueText(ParamID id, double normalized) const {
  String128 text = {};
  if (!mController || mController->getParamStringByValue(id, normalized, text) != kResultOk) return std::string();
  return Utf16ToUtf8(text, 128);
}

// Tries three readings in turn: a number with or without the unit, the text of a list step, and
// last the controller's own parser. The number comes first so that "-20 dB" never depends on that
// parser. *normalized is written only when the result is true. Needs a created plug-in.
bool PluginInstance::ParseValue(const ParamEntry& p, const std::string& rawText, double* normalized,
                                std::string* error, std::string* adjusted) const {
  const std::string text = Trim(rawText);
  if (adjusted) adjusted->clear();
  // A number, optionally followed by the parameter's unit.
  char* end = nullptr;
  const double plain = std::strtod(text.c_str(), &end);
  if (end != text.c_str()) {
    const std::string rest = Trim(end);
    // Text such as "16-bit" starts with a number but goes on with something other than the unit,
    // so it falls through to the text readings. So do "inf" and "nan", which strtod accepts.
    if ((rest.empty() || Lower(rest) == Lower(p.units)) && std::isfinite(plain)) {
      double lo = 0.0, hi = 0.0;
      PlainRange(p.id, &lo, &hi);
      // A little slack for the rounding of the plug-in's own mapping at the ends.
      const double slack = 1e-9 * std::max(1.0, hi - lo);
      // Kept with its leading blank, so that a parameter without a unit adds nothing to the
      // messages.
      const std::string unit = p.units.empty() ? "" : " " + p.units;
      const std::string range = NumberText(lo) + " to " + NumberText(hi) + unit;
      if (plain < lo - slack || plain > hi + slack) {
        // A list's numbers name its choices: one beyond the list names nothing.
        if (p.stepCount > 0) {
          if (error) *error = "\"" + p.title + "=" + text + "\" is outside the range of \"" + p.title + "\", " + range;
          return false;
        }
        if (adjusted)
          *adjusted = "\"" + p.title + "=" + text + "\" is outside the range of \"" + p.title + "\", " + range +
                      ": set to " + NumberText(plain < lo ? lo : hi) + unit;
      }
      *normalized = std::clamp(mController->plainParamToNormalized(p.id, std::clamp(plain, lo, hi)), 0.0, 1.0);
      return true;
    }
  }
  if (p.stepCount > 0) {
    // stepCount counts the steps between choices, so there is one choice more: with 3 the loop
    // tries 0, 1/3, 2/3 and 1.
    for (int32 k = 0; k <= p.stepCount; ++k) {
      const double n = static_cast<double>(k) / p.stepCount;
      if (Lower(ValueText(p.id, n)) == Lower(text)) {
        *normalized = n;
        return true;
      }
    }
  }
  String128 text16 = {};
  Utf8ToUtf16(text, text16, 128);
  ParamValue n = 0.0;
  if (mController->getParamValueByString(p.id, text16, n) == kResultOk && std::isfinite(n)) {
    // A result outside 0 to 1 is refused, not clamped, because no plain value is known here that
    // could be reported as the nearer end.
    if (n < 0.0 || n > 1.0) {
      if (error) *error = "\"" + p.title + "=" + text + "\" is outside the range of \"" + p.title + "\"";
      return false;
    }
    *normalized = n;
    return true;
  }
  if (error) {
    *error = "invalid value \"" + text + "\" for \"" + p.title + "\"";
    // Choices are listed only for stepCount below 64, so the message names 64 of them at most.
    if (p.stepCount > 0 && p.stepCount < 64) {
      *error += "; one of:";
      for (int32 k = 0; k <= p.stepCount; ++k)
        *error += (k ? ", \"" : " \"") + ValueText(p.id, static_cast<double>(k) / p.stepCount) + "\"";
    }
  }
  return false;
}

}  // namespace tolvane_host
