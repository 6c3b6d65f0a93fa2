// The plug-in object: one instance per insert in a host.
#pragma once

#include "EbuMeter.h"
#include "IPlugWrapper.h"
#include "MeterTypes.h"
#include "RmsMeter.h"

// Parameter indices: six settings and thirteen output parameters, in the order of the host's
// parameter list and of the saved state.
enum EParams
{
  kType = 0,
  kSync,
  kRmsChannelConfig,
  kRmsMeterMode,
  kRmsWindow,
  kOutRmsIL,
  kOutRmsML,
  kOutRmsMLMax,
  kOutRmsPeakMax,
  kOutRmsTPMax,
  kOutRmsCrest,
  kEbuChannelConfig,
  kOutEbuIL,
  kOutEbuML,
  kOutEbuMLMax,
  kOutEbuSL,
  kOutEbuSLMax,
  kOutEbuTPMax,
  kOutEbuLRA,
  kNumParams
};

// A mouse press on the LED meter of channel k passes kMeterClickBase + k (21 to 26) to
// OnParamChange; these codes are no parameters. Codes 19 and 20 are unused.
constexpr int kMeterClickBase = 21;

constexpr int kNumChannels = 6;
constexpr int kNumRmsReadouts = 6;
constexpr int kNumEbuReadouts = 7;
constexpr int kNumOutputParams = kNumRmsReadouts + kNumEbuReadouts;

// Level and loudness meter of up to six channels. The audio passes unchanged; every sample frame
// feeds the engine of the current mode ("RMS" or "EBU R128"), every 25 ms of audio the meters and
// readout texts go to the editor's controls, every 50 ms the current mode's readouts go to the
// output parameters and to the host.
//
// Lifecycle: the constructor builds both engines for the framework's initial 44100 Hz, the
// parameters, the editor with its 53 controls and the presets; the host's rate arrives with the
// first Reset. The framework then calls ProcessDoubleReplacing per block and OnParamChange per
// setting change, each under the plug-in lock; the destructor frees both engines.
// Fields and steps are protected so the tests can read them through a subclass.
class Tolvane : public IPlugWrapper
{
public:
  explicit Tolvane(IPlugInstanceInfo instanceInfo);
  ~Tolvane() override;

  // Host's set-up thread (VST 3: each set-up of processing), after the framework stored the rate.
  void Reset() override;
  // Editor, host or audio thread (VST 3 changes queued with a block); allocates nothing.
  void OnParamChange(int paramIdx) override;
  // audio thread: the metering road, inside the plug-in lock the framework holds; no allocation.
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;

  Tolvane(const Tolvane&) = delete;
  Tolvane& operator=(const Tolvane&) = delete;

protected:
  // Re-creates both engines' state for mSampleRate and recomputes both update periods.
  void InitMeters();
  // Puts "RMS Window" and "RMS Meter Mode" back into the RMS engine.
  void ApplyRmsSettings();
  // Starts both measurements afresh; allocates nothing.
  void RestartMeters();
  void FreeMeters();
  // A setting's current value, within its range (the default should it not be finite).
  double SettingValue(int paramIdx) const;
  int EnumSetting(int paramIdx) const;

  // Parameters and editor (TolvaneParams.cpp, TolvaneLayout.cpp).
  void DefineParam(int paramIdx);
  void MakePresets();
  void BuildEditor();
  void UpdateGUIMode();

  // The road's steps (TolvaneRoad.cpp), all on the audio thread.
  void HandOverChannels(const PeakFollower* followers);
  void HandOverRms();
  void HandOverEbu();
  void UpdateOutputsRms();
  void UpdateOutputsEbu();
  void SetText(int controlIdx, const char* text);
  void SetReadoutText(int controlIdx, double value);
  void PublishOutput(int outSlot, int paramIdx, double value, double lo, double hi);

  double mSampleRate;            // Hz: the rate both engines and both periods were set up for
  int mNumInputs;                // input channel pointers the road reads
  int mNumOutputs;               // channels the pass-through copies
  double mGUIPeriodMs = 25.0;    // editor hand-over period
  double mOutputPeriodMs = 50.0; // output-parameter update period
  int mGUIPeriodSamples = 0;     // frames
  int mGUICounter = 0;           // frames since the last hand-over, counted across blocks
  int mOutputPeriodSamples = 0;  // frames
  int mOutputCounter = 0;        // frames since the last output update, counted across blocks
  RmsMeter* mRmsMeter = nullptr; // owned
  EbuMeter* mEbuMeter = nullptr; // owned

  // Settings mirror: the six settings as plain numbers (enums truncated); written only by
  // OnParamChange, read by the road.
  int mMode = kModeRms;
  int mSync = 0;
  int mRmsChannelConfig = kRmsStereo;
  int mRmsMeterMode = kRmsDbfs;
  double mRmsWindowMs = 300.0;
  int mEbuChannelConfig = kEbu20Stereo;

  // Indices in the editor's control list; the framework owns the controls.
  int mBackgroundCtrl = -1;
  int mRmsTextCtrls[kNumRmsReadouts] = {-1, -1, -1, -1, -1, -1};   // IL, ML, ML Max, Peak Max, TP Max, Crest
  int mEbuTextCtrls[kNumEbuReadouts] = {-1, -1, -1, -1, -1, -1, -1}; // IL, ML, ML Max, SL, SL Max, TP Max, LRA
  int mOutCtrls[kNumOutputParams] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // params 5-10, 12-18
  int mLedCtrls[kNumChannels] = {-1, -1, -1, -1, -1, -1};
  int mClipCtrls[kNumChannels] = {-1, -1, -1, -1, -1, -1};
  int mPeakTextCtrls[kNumChannels] = {-1, -1, -1, -1, -1, -1};

  // The road formats every text into this one buffer, one at a time (audio thread only).
  char mTextBuffer[32] = {};
};
