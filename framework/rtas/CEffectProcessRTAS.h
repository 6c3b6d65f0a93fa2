#pragma once

#include "rtas/CEffectProcess.h"

// A process that runs on the host's processor: its channel counts come from its type's stem
// formats, and the host renders it block by block on its audio thread.
class CEffectProcessRTAS : public virtual CEffectProcess
{
public:
  int GetNumInputs() const { return mNumInputs; }
  int GetNumOutputs() const { return mNumOutputs; }

  // audio thread: one block. inputs holds GetNumInputs() pointers, outputs GetNumOutputs(); any may
  // be null. transport may be null (stopped, position unknown). No allocation, no lock but the
  // plug-in's, no system call.
  virtual void RenderAudio(const float* const* inputs, float* const* outputs, int frames,
                           const RtasTransport* transport) = 0;

protected:
  void OnAttachedToType() override;

private:
  int mNumInputs = 0;
  int mNumOutputs = 0;
};
