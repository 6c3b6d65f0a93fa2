#pragma once

#include <memory>

#include "iplug/IPlugBase.h"
#include "vst3/Vst3Interfaces.h"

struct IPlugVST3Private;

// The VST 3 wrapper: one object that is the component, the audio processor and the edit controller
// of a single-component effect, with the program list of its presets (IUnitInfo). The host gets
// every interface by asking the object returned from the factory.
//
// Lifecycle: made by the module's create function with one reference; the host may call
// initialize more than once (Ardour does, once per role) and must match each with terminate; the
// last terminate drops the host context and the component handler. setupProcessing stores the
// rate and the largest block, sizes the 32-bit conversion buffers and calls Reset; process may
// come at any time after construction (also before setupProcessing) and takes its channel counts
// and buffers from each ProcessData. The last release deletes the object.
//
// Parameters: IDs 0 .. nHostParams - 1 are the plug-in's indices; "Bypass" (effects only) and
// "Preset" (when there are presets) have IDs of their own above them. Output parameters (see
// IsOutputParam) are read-only for the host; the other parameters are automatable.
//
// State: both getState calls (IComponent and IEditController declare the same function) write the
// plug-in's saved state followed by the bypass flag as a 32-bit integer; both setState calls read
// it back. setComponentState answers kNotImplemented.
class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IUnitInfo,
                  public Steinberg::Vst::IProcessContextRequirements
{
public:
  static constexpr Steinberg::Vst::ParamID kBypassParamID = 0x42797073;  // 'Byps'
  static constexpr Steinberg::Vst::ParamID kPresetParamID = 0x50727374;  // 'Prst'
  static constexpr Steinberg::Vst::ProgramListID kPresetListID = 1;

  IPlugVST3(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
            bool plugIsInst, int nHostParams, int sideChainChannels);
  ~IPlugVST3() override;

  // Inside process (audio thread): queues the value for the block's outputParameterChanges at
  // the frame GetOutputFrameOffset() names. Elsewhere (GUI thread): performEdit to the host,
  // wrapped in beginEdit/endEdit unless an edit of that parameter is open.
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  // GUI thread: beginEdit / endEdit to the host.
  void BeginInformHostOfParamChange(int idx) override;
  void EndInformHostOfParamChange(int idx) override;
  // After a preset was recalled: the host learns the new values (inside process through the
  // block's output changes; elsewhere by restartComponent, so call it without the plug-in lock).
  void InformHostOfProgramChange() override;

  // GUI thread: a view claims the editor while its window is open; false while another view has
  // it. The editor itself stays with the plug-in (headless) in between.
  bool ClaimEditor(const void* pView);
  void ReleaseEditor(const void* pView);
  // The component handler with a reference the caller releases; null when there is none.
  Steinberg::Vst::IComponentHandler* AcquireComponentHandler() { return AcquireHandler(); }

  int GetNHostParams() const;
  int GetSideChainChannels() const;
  // Output parameters (IParam::IsOutput): the plug-in writes them, the host only reads them
  // (read-only, not automatable, host changes ignored).
  bool IsOutputParam(int idx) const;

  // ---- FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPluginBase (one pair for both the component and the controller role)
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // ---- IComponent
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  // May come on the audio thread; allocates nothing.
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  // May come on the audio thread; allocates nothing.
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  // IComponent and IEditController: the saved state (host's main thread; the stream is used with
  // the plug-in lock released).
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // ---- IAudioProcessor
  // May come on the audio thread; allocates nothing.
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // audio thread: one block under the plug-in lock (the host's change lists are read before it is
  // taken and written after it is released); no allocation, no other lock, no system call.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // ---- IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  // Any thread; lock-free: the parameters' values are atomics kept current by the audio thread.
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  // "editor": a new view on the plug-in's editor (IPlugVST3View); null for any other name.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // ---- IUnitInfo: one root unit holding the program list of the presets.
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                    Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

  // ---- IProcessContextRequirements
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

private:
  // audio thread, before the plug-in lock is taken: the value each of the block's queues reaches.
  void ReadInputChanges(Steinberg::Vst::IParameterChanges* changes);
  // audio thread, plug-in lock held: the changes read, before the block is measured.
  void ApplyInputChanges();
  // Where a value from the host arrived: the controller (setParamNormalized) or a block's changes.
  enum class EHostPath { kController, kBlock };
  // Any thread, plug-in lock held: one value from the host; true when it changed something (a
  // repeated setting changes nothing). The caller announces a recalled preset
  // (InformHostOfProgramChange).
  bool ApplyHostValue(Steinberg::Vst::ParamID id, double normalized, EHostPath path);
  // Plug-in lock held: a Preset value from the host. Through the controller it always recalls; in a
  // block only when it names another preset than the last Preset value in a block did (hosts resend
  // an unchanged value every block). Neither recalls when it is the second delivery of a selection
  // just recalled on the other path. True when a preset was recalled.
  bool SelectPresetFromHost(int idx, EHostPath path);
  // Plug-in lock held: every setting as the last recall left it.
  bool SettingsAsRecalled() const;
  // audio thread, after the plug-in lock is released: the queued output changes into the host's list.
  void FlushOutputChanges(Steinberg::Vst::IParameterChanges* changes);
  // audio thread: a value for the block's output changes, at the current frame.
  void QueueOutputChange(Steinberg::Vst::ParamID id, double normalized);
  bool InProcessCall() const;
  void ProcessFrames32(Steinberg::Vst::ProcessData& data, const ITimeInfo* pTime);
  void ProcessFrames64(Steinberg::Vst::ProcessData& data, const ITimeInfo* pTime);
  // audio thread, after a block: the output bus's silence flags (nOut channels).
  Steinberg::uint64 OutputSilenceFlags(const Steinberg::Vst::AudioBusBuffers* pIn, int nOut) const;

  bool IsHostParam(Steinberg::Vst::ParamID id) const;
  int PresetIndexFromNormalized(double normalized) const;
  double PresetNormalized(int idx) const;
  bool HasBypassParam() const;
  bool HasPresetParam() const;
  // The edit calls to the component handler: a gesture's begin and end, and a value between them.
  enum class EHostEdit { kBegin, kPerform, kEnd };
  // GUI or main thread, no lock of ours held: the host's edit calls, made after the handler lock
  // is released.
  void HostEdit(EHostEdit kind, Steinberg::Vst::ParamID id, double value);
  // The component handler with a reference the caller releases; null when there is none.
  Steinberg::Vst::IComponentHandler* AcquireHandler();

  std::unique_ptr<IPlugVST3Private> mPriv;
};
