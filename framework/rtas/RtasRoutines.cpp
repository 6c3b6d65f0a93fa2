// The routine table: the host's calls into the library, each a C function that lets no exception
// out and checks what it is given.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "rtas/CEffectGroup.h"
#include "rtas/CEffectProcessRTAS.h"
#include "rtas/CEffectTypeRTAS.h"
#include "rtas/CEffectView.h"
#include "rtas/PlugInLibrary.h"

namespace
{
  // A view and the process it shows.
  struct ViewRecord
  {
    // The record owns the view but not the process; mProcess is kept so that DeleteView can lower
    // that process's count of open views.
    CEffectView* mView;
    CEffectProcess* mProcess;
  };

  // Copies at most room characters and adds the terminator behind them, so out needs room + 1
  // bytes. "Stereo" with room 4 becomes "Ster" with the terminator in out[4]; room 0 writes the
  // terminator alone.
  RtasResult PutText(const std::string& text, int32_t room, char* out)
  {
    if (!out || room < 0) return kRtasErrBadArgument;
    const size_t n = std::min(text.size(), static_cast<size_t>(room));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return kRtasNoErr;
  }

  // Null when no group is open or when the group's entry is not a CEffectTypeRTAS; callers need
  // only the one null test, since dynamic_cast passes a null on.
  const CEffectTypeRTAS* TypeAt(int32_t typeIndex)
  {
    CEffectGroup* pGroup = rtaslib::Group();
    return pGroup ? dynamic_cast<const CEffectTypeRTAS*>(pGroup->GetEffectType(typeIndex)) : nullptr;
  }

  // Turns the host's handle back into a process. The list is searched by address, so a handle that
  // is not in it is turned down without being dereferenced.
  CEffectProcess* ProcessOf(RtasProcessRef ref)
  {
    CEffectProcess* pProcess = reinterpret_cast<CEffectProcess*>(ref);
    return (pProcess && rtaslib::HasProcess(pProcess)) ? pProcess : nullptr;
  }

  // The same test for views. The handle is the address of the ViewRecord, not of the CEffectView
  // inside it.
  ViewRecord* ViewOf(RtasViewRef ref)
  {
    ViewRecord* pRecord = reinterpret_cast<ViewRecord*>(ref);
    return (pRecord && rtaslib::HasView(pRecord)) ? pRecord : nullptr;
  }

  // Runs f and turns whatever it throws into a result code, since an exception must not cross into
  // a host that calls through plain C pointers. Calls that run plug-in code or build strings go
  // through here.
  template <class F>
  RtasResult Guarded(F f)
  {
    try
    {
      return f();
    }
    catch (const CDAEError& e)
    {
      // An error that carries code 0 would look like success to the host, so it is reported as
      // kRtasErrPlugInFailed.
      return e.Code() != kRtasNoErr ? e.Code() : kRtasErrPlugInFailed;
    }
    catch (const std::bad_alloc&)
    {
      return kRtasErrOutOfMemory;
    }
    catch (...)
    {
      return kRtasErrPlugInFailed;
    }
  }

  // ---- The group

  RtasResult GetGroupName(int32_t which, int32_t room, char* out)
  {
    return Guarded([&] {
      CEffectGroup* pGroup = rtaslib::Group();
      // The codes are enumerators, so each is converted to RtasResult: all returns of a lambda
      // without a declared return type must have the same type.
      if (!pGroup) return RtasResult(kRtasErrNotOpen);
      if (which == kRtasMakerName) return PutText(pGroup->GetManufacturerName(room), room, out);
      if (which == kRtasProductName) return PutText(pGroup->GetProductName(room), room, out);
      return RtasResult(kRtasErrBadArgument);
    });
  }

  RtasResult GetGroupCodes(uint32_t* makerCode, int32_t* version)
  {
    CEffectGroup* pGroup = rtaslib::Group();
    if (!pGroup) return kRtasErrNotOpen;
    // Either pointer may be null when the host wants just the other value.
    if (makerCode) *makerCode = pGroup->GetManufacturerID();
    if (version) *version = pGroup->GetVersion();
    return kRtasNoErr;
  }

  RtasResult GetPlugInPath(char* out, int32_t size)
  {
    return Guarded([&] {
      CEffectGroup* pGroup = rtaslib::Group();
      if (!pGroup) return RtasResult(kRtasErrNotOpen);
      if (size <= 0) return RtasResult(kRtasErrBadArgument);
      // Here size counts the whole buffer, terminator included, unlike the room of the name calls.
      // A size of 256 leaves 255 characters, and a size of 1 gives an empty text.
      return PutText(pGroup->GetPlugInPath(), size - 1, out);
    });
  }

  int32_t GroupHasGestalt(int32_t gestalt)
  {
    CEffectGroup* pGroup = rtaslib::Group();
    return (pGroup && pGroup->HasGestalt(gestalt)) ? 1 : 0;
  }

  int32_t CountEffectTypes()
  {
    CEffectGroup* pGroup = rtaslib::Group();
    return pGroup ? pGroup->NumEffectTypes() : 0;
  }

  RtasResult GetEffectTypeInfo(int32_t typeIndex, RtasEffectTypeInfo* info)
  {
    const CEffectTypeRTAS* pType = TypeAt(typeIndex);
    // An index without a type, a group that is not open and a null info all give the same code,
    // and nothing is written.
    if (!pType || !info) return kRtasErrBadArgument;
    info->typeID = pType->GetTypeID();
    info->plugInID = pType->GetPlugInID();
    info->category = pType->GetCategory();
    info->perTypeSetting = pType->GetPerTypeSetting();
    info->inputStemFormat = pType->GetInputStemFormat();
    info->outputStemFormat = pType->GetOutputStemFormat();
    info->thirdStemValue = pType->GetThirdStemValue();
    info->inputChannels = pType->GetNumInputs();
    info->outputChannels = pType->GetNumOutputs();
    return kRtasNoErr;
  }

  RtasResult GetEffectTypeName(int32_t typeIndex, int32_t room, char* out)
  {
    return Guarded([&] {
      const CEffectTypeRTAS* pType = TypeAt(typeIndex);
      if (!pType) return RtasResult(kRtasErrBadArgument);
      return PutText(pType->GetTypeName(room), room, out);
    });
  }

  int32_t EffectTypeHasGestalt(int32_t typeIndex, int32_t gestalt)
  {
    const CEffectTypeRTAS* pType = TypeAt(typeIndex);
    return (pType && pType->HasGestalt(gestalt)) ? 1 : 0;
  }

  // ---- Processes

  RtasResult NewProcess(int32_t typeIndex, RtasProcessRef* outProcess)
  {
    if (!outProcess) return kRtasErrBadArgument;
    *outProcess = nullptr;
    return Guarded([&] {
      CEffectGroup* pGroup = rtaslib::Group();
      if (!pGroup) return RtasResult(kRtasErrNotOpen);
      const CEffectTypeRTAS* pType = TypeAt(typeIndex);
      if (!pType) return RtasResult(kRtasErrBadArgument);
      CEffectProcess* pProcess = pType->CreateProcess();
      if (!pProcess) return RtasResult(kRtasErrOutOfMemory);
      // RenderAudio reaches the process through CEffectProcessRTAS, so a process of another kind
      // is deleted here, before the host gets a handle to it.
      if (!dynamic_cast<CEffectProcessRTAS*>(pProcess))
      {
        delete pProcess;
        return RtasResult(kRtasErrPlugInFailed);
      }
      // Attached before it is listed, so every process that ProcessOf finds already knows its type
      // and group.
      pProcess->AttachToType(pType, pGroup);
      try
      {
        rtaslib::AddProcess(pProcess);
      }
      catch (...)
      {
        // Growing the list can throw. Nothing else refers to the process through the list at that
        // point, so it is deleted here, and the rethrow lets Guarded choose the code,
        // kRtasErrOutOfMemory for a bad_alloc.
        delete pProcess;
        throw;
      }
      *outProcess = reinterpret_cast<RtasProcessRef>(pProcess);
      return RtasResult(kRtasNoErr);
    });
  }

  RtasResult DeleteProcess(RtasProcessRef ref)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    // An open view was created on this process and its record points to it, so the host has to
    // delete the views first.
    if (pProcess->mOpenViews > 0) return kRtasErrInUse;
    // Taken off the list before it is destroyed, so that the handle no longer passes ProcessOf and
    // the module can close once the list is empty.
    rtaslib::RemoveProcess(pProcess);
    delete pProcess;
    return kRtasNoErr;
  }

  RtasResult InitializeProcess(RtasProcessRef ref, double sampleRate, int32_t maxFrames)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    return Guarded([&] { return pProcess->EffectInit(sampleRate, maxFrames); });
  }

  // audio thread: the handle is taken as given (checking it would take the library's lock).
  RtasResult RenderAudio(RtasProcessRef ref, const float* const* inputs, float* const* outputs,
                         int32_t frames, const RtasTransport* transport)
  {
    // The handle was made from a CEffectProcess pointer and must go back to that type first; the
    // dynamic_cast then finds the RTAS part wherever it lies in the object. A null handle stays
    // null and is refused below. A block of 0 frames is passed on.
    CEffectProcessRTAS* pProcess = dynamic_cast<CEffectProcessRTAS*>(reinterpret_cast<CEffectProcess*>(ref));
    if (!pProcess || frames < 0) return kRtasErrBadArgument;
    pProcess->RenderAudio(inputs, outputs, frames, transport);
    return kRtasNoErr;
  }

  // ---- Controls

  int32_t CountControls(RtasProcessRef ref)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    return pProcess ? pProcess->NumControls() : 0;
  }

  RtasResult GetControlName(RtasProcessRef ref, int32_t control, int32_t room, char* out)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess || !pProcess->IsControl(control)) return kRtasErrBadArgument;
    return Guarded([&] { return PutText(pProcess->GetControlName(control), room, out); });
  }

  RtasResult GetControlInfo(RtasProcessRef ref, int32_t control, RtasControlInfo* info)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    // Checked before the first write, so a refused call leaves the host's record as it was.
    if (!pProcess || !pProcess->IsControl(control) || !info) return kRtasErrBadArgument;
    info->value = pProcess->GetControlValue(control);
    info->defaultValue = pProcess->GetControlDefault(control);
    info->changesFromPlugIn = pProcess->GetControlChangesFromPlug(control);
    info->touched = pProcess->IsControlTouched(control) ? 1 : 0;
    info->readOnly = pProcess->IsControlReadOnly(control) ? 1 : 0;
    info->steps = pProcess->GetControlSteps(control);
    return kRtasNoErr;
  }

  RtasResult SetControlValue(RtasProcessRef ref, int32_t control, double value)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    // Control number and value go on as given, and the answer is the result of
    // SetControlValueFromHost.
    return Guarded([&] { return pProcess->SetControlValueFromHost(control, value); });
  }

  RtasResult GetControlText(RtasProcessRef ref, int32_t control, double value, int32_t room, char* out)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    // The process writes straight into out without PutText's checks, so buffer and room are tested
    // here. NaN and infinities are refused before they reach the formatting of the value.
    if (!pProcess || !pProcess->IsControl(control) || !out || room < 0 || !std::isfinite(value))
      return kRtasErrBadArgument;
    return Guarded([&] {
      pProcess->GetControlText(control, value, out, room);
      return RtasResult(kRtasNoErr);
    });
  }

  RtasResult GetControlUnit(RtasProcessRef ref, int32_t control, int32_t room, char* out)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess || !pProcess->IsControl(control) || !out || room < 0) return kRtasErrBadArgument;
    return Guarded([&] {
      pProcess->GetControlUnit(control, out, room);
      return RtasResult(kRtasNoErr);
    });
  }

  RtasResult GetControlValueFromText(RtasProcessRef ref, int32_t control, const char* text, double* value)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess || !pProcess->IsControl(control) || !text || !value) return kRtasErrBadArgument;
    return Guarded([&] {
      // A text the process cannot turn into a value is reported as a bad argument.
      return RtasResult(pProcess->GetControlValueFromText(control, text, value) ? kRtasNoErr : kRtasErrBadArgument);
    });
  }

  // ---- The settings chunk

  RtasResult GetChunkSize(RtasProcessRef ref, uint32_t chunkID, int32_t* size)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    return Guarded([&] { return pProcess->GetChunkSizeForHost(chunkID, size); });
  }

  RtasResult GetChunk(RtasProcessRef ref, uint32_t chunkID, SFicPlugInChunk* chunk, int32_t room)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    // The record's room travels with the pointer, since the chunk's size depends on the plug-in's
    // saved state.
    return Guarded([&] { return pProcess->GetChunkForHost(chunkID, chunk, room); });
  }

  RtasResult SetChunk(RtasProcessRef ref, uint32_t chunkID, const SFicPlugInChunk* chunk)
  {
    CEffectProcess* pProcess = ProcessOf(ref);
    if (!pProcess) return kRtasErrBadArgument;
    return Guarded([&] { return pProcess->SetChunkForHost(chunkID, chunk); });
  }

  // ---- Editor views

  RtasResult CreateView(RtasProcessRef ref, const char* creatorName, RtasViewRef* outView)
  {
    if (!outView) return kRtasErrBadArgument;
    *outView = nullptr;
    CEffectProcess* pProcess = ProcessOf(ref);
    CEffectGroup* pGroup = rtaslib::Group();
    // Both are needed: the creators are looked up in the group, and the view is made for the
    // process.
    if (!pProcess || !pGroup) return kRtasErrBadArgument;
    const ViewCreatorProc creator = pGroup->FindViewCreator(creatorName);
    if (!creator) return kRtasErrBadArgument;
    return Guarded([&] {
      // The smart pointers own the view and its record until the list has taken the record. If
      // making the record or AddView throws, both are freed and no count has changed.
      std::unique_ptr<CEffectView> view(creator(pProcess));
      if (!view) return RtasResult(kRtasErrPlugInFailed);
      std::unique_ptr<ViewRecord> record(new ViewRecord{view.get(), pProcess});
      rtaslib::AddView(record.get());
      // Ownership passes to the host's handle only now. Nothing from here on throws, so the list,
      // the count and the handle agree.
      view.release();
      ViewRecord* pRecord = record.release();
      // While this count is above 0, DeleteProcess answers kRtasErrInUse.
      ++pProcess->mOpenViews;
      *outView = reinterpret_cast<RtasViewRef>(pRecord);
      return RtasResult(kRtasNoErr);
    });
  }

  RtasResult DeleteView(RtasViewRef ref)
  {
    ViewRecord* pRecord = ViewOf(ref);
    if (!pRecord) return kRtasErrBadArgument;
    // The handle is retired first, then the count is lowered while the record can still be read,
    // and the record goes last because it holds the pointer to the view.
    rtaslib::RemoveView(pRecord);
    // The process still exists here, because DeleteProcess refuses while this view is counted.
    --pRecord->mProcess->mOpenViews;
    delete pRecord->mView;
    delete pRecord;
    return kRtasNoErr;
  }

  RtasResult GetViewSize(RtasViewRef ref, int32_t* width, int32_t* height)
  {
    ViewRecord* pRecord = ViewOf(ref);
    if (!pRecord) return kRtasErrBadArgument;
    // Local values let the host pass null for either side, and a view that sets nothing reports 0
    // x 0.
    int w = 0, h = 0;
    pRecord->mView->GetSize(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return kRtasNoErr;
  }

  RtasResult DrawView(RtasViewRef ref, uint32_t* pixels, int32_t width, int32_t height)
  {
    ViewRecord* pRecord = ViewOf(ref);
    // The pixel buffer is taken to hold width * height values; its real size cannot be checked
    // here.
    if (!pRecord || !pixels || width <= 0 || height <= 0) return kRtasErrBadArgument;
    return Guarded([&] {
      return RtasResult(pRecord->mView->Draw(pixels, width, height) ? kRtasNoErr : kRtasErrBadArgument);
    });
  }

  // Filled by position, so the entries must keep the field order of RtasRoutines. Several share a
  // signature, GetControlName and GetControlUnit for one, and swapping those would compile and
  // send the host to the wrong function.
  const RtasRoutines kRoutines = {
    RTAS_ROUTINES_VERSION,
    static_cast<int32_t>(sizeof(RtasRoutines)),
    GetGroupName,
    GetGroupCodes,
    GetPlugInPath,
    GroupHasGestalt,
    CountEffectTypes,
    GetEffectTypeInfo,
    GetEffectTypeName,
    EffectTypeHasGestalt,
    NewProcess,
    DeleteProcess,
    InitializeProcess,
    RenderAudio,
    CountControls,
    GetControlName,
    GetControlInfo,
    SetControlValue,
    GetControlText,
    GetControlUnit,
    GetControlValueFromText,
    GetChunkSize,
    GetChunk,
    SetChunk,
    CreateView,
    DeleteView,
    GetViewSize,
    DrawView,
  };
}

// The table is a constant of the module, so the pointer holds as long as the module stays loaded,
// whether or not a group is open.
const RtasRoutines* RtasRoutineTable()
{
  return &kRoutines;
}
