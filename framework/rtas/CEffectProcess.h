#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "rtas/RtasTypes.h"

class CEffectType;
class CProcessGroup;

// One instance of an effect type, as the host holds it: its controls and its settings chunk.
//
// Lifecycle: made by the type's process creator, whose constructor defines every control (AddControl);
// then the library attaches it to its type and group (AttachToType) before the host sees it. The
// host deletes it through the library.
//
// Controls are numbered from 1. Their values are normalised (0..1) and live in atomics: the host's
// main thread sets them (SetControlValueFromHost), the plug-in hands new values from any thread,
// the audio thread among them (SetControlValueFromPlug), and the host reads them at any time.
class CEffectProcess
{
public:
  CEffectProcess();
  virtual ~CEffectProcess();

  void AttachToType(const CEffectType* pType, const CProcessGroup* pGroup);
  const CEffectType* GetType() const { return mType; }
  const CProcessGroup* GetGroup() const { return mGroup; }

  int NumControls() const { return static_cast<int>(mControls.size()); }
  bool IsControl(int control) const { return control >= 1 && control <= NumControls(); }
  // "" for a control that does not exist.
  const char* GetControlName(int control) const;
  double GetControlValue(int control) const;
  double GetControlDefault(int control) const;
  bool IsControlReadOnly(int control) const;
  int GetControlSteps(int control) const;
  uint32_t GetControlChangesFromPlug(int control) const;
  bool IsControlTouched(int control) const;

  // Host's main thread: the host sets a control. Read-only controls and unknown numbers are
  // refused (kRtasErrBadArgument); otherwise the process applies the value
  // (UpdateControlValueInAlgorithm) and the control keeps what the process made of it.
  ComponentResult SetControlValueFromHost(int control, double value);
  // Any thread, allocation- and lock-free: the plug-in's new value of a control for the host.
  void SetControlValueFromPlug(int control, double value);
  // Any thread: an edit of the control begins (true) or ends (false) in the plug-in's editor.
  void TouchControl(int control, bool touched);

  // Texts of a control's values, into out (room + 1 bytes). The defaults print the number.
  virtual void GetControlText(int control, double value, char* out, int room) const;
  virtual void GetControlUnit(int control, char* out, int room) const;
  virtual bool GetControlValueFromText(int control, const char* text, double* pValue) const;

  // Chunk calls as the host makes them: the library checks the record and fills or compares the
  // group's part of the header around the process's own chunk calls below.
  ComponentResult GetChunkSizeForHost(OSType chunkID, int32_t* pSize);
  ComponentResult GetChunkForHost(OSType chunkID, SFicPlugInChunk* pChunk, int32_t room);
  ComponentResult SetChunkForHost(OSType chunkID, const SFicPlugInChunk* pChunk);

  // Host's main thread: the effect is (re)initialised for a sample rate and a largest block.
  virtual ComponentResult EffectInit(double sampleRate, int maxFrames);

  // Views of this process that the host has not deleted yet (host's GUI thread).
  std::atomic<int> mOpenViews{0};

  CEffectProcess(const CEffectProcess&) = delete;
  CEffectProcess& operator=(const CEffectProcess&) = delete;

protected:
  // Made by the constructor of the process; returns the control's number.
  int AddControl(const char* name, double defaultValue, int steps, bool readOnly);
  // The process's own answer to a host's control change: applies the value and returns the value
  // the control now holds.
  virtual double UpdateControlValueInAlgorithm(int control, double value) { (void)control; return value; }
  // Called once the type is known.
  virtual void OnAttachedToType() {}

  // The process's chunk calls. The size counts the 56-byte header.
  virtual ComponentResult GetChunkSize(OSType chunkID, int32_t* pSize);
  // The record has room for GetChunkSize bytes.
  virtual ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* pChunk);
  // The record's fSize is at least 56 and its maker code the group's.
  virtual ComponentResult SetChunk(OSType chunkID, const SFicPlugInChunk* pChunk);

private:
  struct Control
  {
    std::string mName;
    double mDefault = 0.0;
    int mSteps = 0;
    bool mReadOnly = false;
    std::atomic<double> mValue{0.0};
    std::atomic<uint32_t> mChangesFromPlug{0};
    std::atomic<bool> mTouched{false};
  };

  Control* Find(int control) const;

  const CEffectType* mType = nullptr;
  const CProcessGroup* mGroup = nullptr;
  std::vector<std::unique_ptr<Control>> mControls;
};
