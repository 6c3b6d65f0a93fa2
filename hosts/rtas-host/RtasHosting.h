// The host side of an RTAS module, as the stand-in host drives it: DAE loaded first (in one of its
// two flavours, or none), then the module, its open procedure, the routine table; instances of its
// effect types with controls, audio, settings chunks and editor views.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtas/RtasInterface.h"

namespace rtas_host {

enum class DaeFlavour {
  kFull,    // takes the module's open and close procedures
  kLegacy,  // has no "SetPlugInOpenAndCloseProcs": the module opens itself at load
  kNone     // no DAE loaded
};

bool ParseDaeFlavour(const std::string& text, DaeFlavour* out);
const char* DaeFlavourName(DaeFlavour flavour);

// The code with what it means, e.g. "-7157 (chunk refused)".
std::string ResultText(RtasResult code);

// "EFN1" for 0x45464E31; hex for codes that are not four printable characters.
std::string FourCCText(uint32_t code);
bool ParseFourCC(const std::string& text, uint32_t* out);

class RtasModule {
 public:
  ~RtasModule();

  // Loads DAE (unless kNone), then the module, and opens it as the host does. False with a reason
  // in error when a library cannot be loaded, the module lacks an export, or opening failed (the
  // code is in OpenResult()).
  bool Load(const std::string& modulePath, DaeFlavour dae, std::string* error);
  // Closes the module (its close procedure) and unloads it and DAE. The close result.
  RtasResult Unload();

  const RtasRoutines& R() const { return *mRoutines; }
  RtasResult OpenResult() const { return mOpenResult; }
  // Whether the module handed its open and close procedures to DAE.
  bool ProcsTakenByDae() const { return mProcsTaken; }
  // Resource files DAE was asked for, the last path, and how many are open now.
  int ResourceRequests(std::string* lastPath) const;
  int OpenResourceFiles() const;
  void* Library() const { return mLibrary; }
  const std::string& Path() const { return mPath; }

  // Texts of the group and its types, with room for `room` characters.
  std::string GroupName(int which, int room) const;
  std::string TypeName(int typeIndex, int room) const;
  std::string PlugInPath() const;
  RtasEffectTypeInfo TypeInfo(int typeIndex) const;
  int NumTypes() const;

 private:
  void* mDae = nullptr;
  void* mLibrary = nullptr;
  std::string mPath;
  RtasPlugInCloseProc mClose = nullptr;
  const RtasRoutines* mRoutines = nullptr;
  RtasResult mOpenResult = kRtasErrNotOpen;
  bool mProcsTaken = false;
};

// One instance of an effect type. Made on the host's main thread; Render on one audio thread.
class RtasInstance {
 public:
  RtasInstance(const RtasModule& module, int typeIndex) : mModule(module), mTypeIndex(typeIndex) {}
  ~RtasInstance();

  // NewProcess, then InitializeProcess; the failing code otherwise.
  RtasResult Create(double sampleRate, int maxFrames);
  RtasProcessRef Ref() const { return mProcess; }
  const RtasEffectTypeInfo& Type() const { return mType; }

  int NumControls() const;
  std::string ControlName(int control, int room = 63) const;
  // The control named exactly name, else 0.
  int FindControl(const std::string& name) const;
  RtasControlInfo ControlInfo(int control) const;
  std::string ControlText(int control) const;  // current value, with its unit
  RtasResult SetControl(int control, double normalized);
  // A display text or a number in the control's units.
  RtasResult SetControlFromText(int control, const std::string& text);

  // Runs planar channels through the instance in blocks; outputs get as many channels as the type.
  void Render(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>* out, int blockSize,
              bool playing, double startPosition);

  // The chunk of chunkID as the host saves it; the code of a refusal otherwise.
  RtasResult GetChunk(uint32_t chunkID, std::vector<uint8_t>* record) const;
  RtasResult SetChunk(uint32_t chunkID, const std::vector<uint8_t>& record);

  // The editor drawn through the view creator of that name into width x height pixels.
  RtasResult DrawEditor(const char* creatorName, std::vector<uint32_t>* pixels, int* width, int* height);

  RtasInstance(const RtasInstance&) = delete;
  RtasInstance& operator=(const RtasInstance&) = delete;

 private:
  const RtasModule& mModule;
  int mTypeIndex;
  RtasEffectTypeInfo mType = {};
  RtasProcessRef mProcess = nullptr;
  int mMaxFrames = 0;
};

// Writes 0xAARRGGBB pixels as an 8-bit RGBA PNG file.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error);

}  // namespace rtas_host
