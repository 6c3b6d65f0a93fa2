// One plug-in instance as a host drives it: the component, its audio processor and its edit
// controller (the same object, or a separate controller made from getControllerClassId and
// connected to the component), buses, processing set-up, blocks with parameter changes and a
// process context, and state.
//
// Lifecycle: Create, then SetChannels (optional), SetState (optional), Setup, any number of
// QueueChange/Process calls, Stop; Destroy (or the destructor) terminates and releases everything.
#pragma once

#include <string>
#include <vector>

#include "HostApplication.h"
#include "HostObjects.h"
#include "Module.h"
#include "Vst3Interfaces.h"

namespace tolvane_host {

struct ParamEntry {
  Steinberg::Vst::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  Steinberg::int32 stepCount = 0;
  double defaultNormalized = 0.0;
  Steinberg::int32 flags = 0;
  Steinberg::Vst::UnitID unitId = 0;

  bool IsReadOnly() const { return (flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0; }
};

// What one block reported through outputParameterChanges, flattened.
struct OutputPoint {
  Steinberg::Vst::ParamID id;
  Steinberg::int32 offset;
  double value;
};

// A plain value as people write it: "300", "-60", "0.5".
std::string NumberText(double v);

// The channel arrangement a host proposes for a channel count.
Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels);

class PluginInstance {
 public:
  explicit PluginInstance(HostApplication* host);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  bool Create(Vst3Module& module, const ClassEntry& cls, std::string* error);
  void Destroy();

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  bool IsSingleObject() const { return mSingleObject; }

  // Parameters as the controller lists them (read at Create).
  const std::vector<ParamEntry>& Params() const { return mParams; }
  const ParamEntry* FindParam(const std::string& name) const;
  const ParamEntry* FindParamById(Steinberg::Vst::ParamID id) const;
  const ParamEntry* ProgramChangeParam() const;
  // Program names of the program-change parameter's list (IUnitInfo), in program order.
  std::vector<std::string> ProgramNames() const;

  // Proposes the arrangements for these channel counts; false when the plug-in refused them
  // (processing then still uses the given counts, as hosts do).
  bool SetChannels(int inChannels, int outChannels);
  int InChannels() const { return mInChannels; }
  int OutChannels() const { return mOutChannels; }

  bool Setup(double sampleRate, int maxBlock, bool use64, std::string* error);
  void Stop();

  // Host-side change for the next block; also tells the controller unless toController is false.
  bool QueueChange(Steinberg::Vst::ParamID id, double normalized, bool toController = true);

  // in/out: channel arrays (float** for 32-bit, double** for 64-bit), InChannels()/OutChannels()
  // entries each. The output changes of the block are in LastOutputPoints() afterwards.
  bool Process(void** in, void** out, int nFrames, bool playing);
  const std::vector<OutputPoint>& LastOutputPoints() const { return mLastOutput; }
  Steinberg::int64 ProjectTimeSamples() const { return mProjectTime; }

  bool GetState(std::vector<uint8_t>* out, std::string* error);
  bool SetState(const std::vector<uint8_t>& data, std::string* error);

  double NormalizedValue(Steinberg::Vst::ParamID id) const;
  // The plain values at the two ends of the parameter's travel, lowest first.
  void PlainRange(Steinberg::Vst::ParamID id, double* lo, double* hi) const;
  double PlainValue(Steinberg::Vst::ParamID id, double normalized) const;
  std::string ValueText(Steinberg::Vst::ParamID id, double normalized) const;
  // A plain value ("300", "-20 dB"), a value text ("EBU R128") or, for lists, a text of a step.
  // A plain number outside the parameter's range is taken at the nearer end, as the plug-in itself
  // would take it, and *adjusted says so (empty otherwise). A choice number outside the list, or a
  // text that names no value, is refused with the reason in error.
  bool ParseValue(const ParamEntry& p, const std::string& text, double* normalized,
                  std::string* error, std::string* adjusted = nullptr) const;

  ComponentHandler& Handler() { return mHandler; }

 private:
  void ReadParams();
  void DrainControllerEdits();

  HostApplication* mHost;
  ComponentHandler mHandler;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
  Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
  bool mSingleObject = false;
  bool mControllerInitialized = false;
  bool mComponentInitialized = false;
  bool mActive = false;
  bool mProcessing = false;

  std::vector<ParamEntry> mParams;
  int mInChannels = 2;
  int mOutChannels = 2;
  double mSampleRate = 48000.0;
  int mMaxBlock = 512;
  bool mUse64 = false;
  Steinberg::int64 mProjectTime = 0;
  Steinberg::int64 mContinuousTime = 0;

  ParameterChanges mInputChanges;
  ParameterChanges mOutputChanges;
  EventList mInputEvents;
  EventList mOutputEvents;
  std::vector<Steinberg::Vst::AudioBusBuffers> mInBuses;
  std::vector<Steinberg::Vst::AudioBusBuffers> mOutBuses;
  std::vector<std::vector<double>> mAuxStorage;  // silent channels for buses other than the main ones
  std::vector<std::vector<void*>> mAuxPointers;
  std::vector<OutputPoint> mLastOutput;
};

}  // namespace tolvane_host
