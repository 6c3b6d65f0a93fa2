/*
 * Drives an RTAS module through its C interface. RtasModule loads DAE and the module with dlopen,
 * opens the module and fetches its routine table, and both classes make their calls through that
 * table. RtasInstance holds a process of one effect type and a reference to its module, so the
 * module has to be loaded before Create and stay loaded until the instance is destroyed. Audio,
 * chunks and editor pixels pass through buffers allocated here and filled by the module. WritePng
 * then stores such pixels as a file.
 */
#include "RtasHosting.h"

#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rtas_host {

namespace {

using TakeProcsProc = void (*)(RtasPlugInOpenProc*, RtasPlugInCloseProc*);
using ResourceRequestsProc = int32_t (*)(const char**);
using OpenResourceFilesProc = int32_t (*)();

// stat follows symbolic links, so a link to a regular file passes while a directory does not.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies up to the first zero byte, so the buffer must hold one. Callers pass zero-filled buffers.
std::string Text(const char* buffer) { return std::string(buffer); }

}  // namespace

// Matches exactly, including case, and leaves out untouched on false, so a default already in it
// survives.
bool ParseDaeFlavour(const std::string& text, DaeFlavour* out) {
  if (text == "full") *out = DaeFlavour::kFull;
  else if (text == "legacy") *out = DaeFlavour::kLegacy;
  else if (text == "none") *out = DaeFlavour::kNone;
  else return false;
  return true;
}

const char* DaeFlavourName(DaeFlavour flavour) {
  // No default label, so a compiler that checks enum switches can point out a flavour added later.
  switch (flavour) {
    case DaeFlavour::kFull: return "full";
    case DaeFlavour::kLegacy: return "legacy";
    case DaeFlavour::kNone: return "none";
  }
  return "?";
}

std::string ResultText(RtasResult code) {
  const char* meaning = nullptr;
  switch (code) {
    case kRtasNoErr: meaning = "no error"; break;
    case kRtasErrOutOfMemory: meaning = "out of memory"; break;
    case kRtasErrChunkRefused: meaning = "chunk refused"; break;
    case kRtasErrBadArgument: meaning = "bad argument"; break;
    case kRtasErrPlugInFailed: meaning = "plug-in failed"; break;
    case kRtasErrInUse: meaning = "in use"; break;
    case kRtasErrNotOpen: meaning = "module not open"; break;
    case -43: meaning = "file not found"; break;
    default: break;
  }
  // The number is kept in the text even when a meaning is known, and stands alone for other codes.
  return std::to_string(code) + (meaning ? std::string(" (") + meaning + ")" : std::string());
}

std::string FourCCText(uint32_t code) {
  char c[5] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
               static_cast<char>(code), 0};
  // One unprintable byte turns the whole code to hex: 0x41420043 has a zero third byte and gives
  // "0x41420043". Bytes from 0x80 up fail whether char is signed (below 0x20) or unsigned (above
  // 0x7E).
  for (int i = 0; i < 4; ++i)
    if (c[i] < 0x20 || c[i] > 0x7E) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", code);
      return hex;
    }
  return c;
}

bool ParseFourCC(const std::string& text, uint32_t* out) {
  if (text.size() != 4) return false;
  uint32_t v = 0;
  // First character ends up in the top byte: "EFN1" grows as 0x45, 0x4546, 0x45464E, 0x45464E31.
  // Without the cast a byte such as 0xE9 would be sign-extended where char is signed and overwrite
  // the bytes before it with ones.
  for (char ch : text) v = (v << 8) | static_cast<unsigned char>(ch);
  *out = v;
  return true;
}

// ---- RtasModule

RtasModule::~RtasModule() { Unload(); }

// A failure leaves the libraries loaded so far in place until Unload or the destructor releases
// them. Loading again needs an Unload first, or the old handles are overwritten. R() may be used
// only after true.
bool RtasModule::Load(const std::string& modulePath, DaeFlavour dae, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  mPath = modulePath;
  if (dae != DaeFlavour::kNone) {
    const char* daePath = dae == DaeFlavour::kFull ? TOLVANE_DAE_FULL_PATH : TOLVANE_DAE_LEGACY_PATH;
    // DAE goes first because the module's entry code runs inside the module's own dlopen. RTLD_NOW
    // makes an unresolved function fail here and not at its first call.
    mDae = dlopen(daePath, RTLD_NOW | RTLD_LOCAL);
    if (!mDae) return fail(std::string("cannot load DAE: ") + dlerror());
  }
  if (!IsFile(modulePath)) return fail("no such file: " + modulePath);
  // Kept mapped after dlclose, as Pro Tools keeps plug-in modules loaded until it quits: the
  // libraries the editor pulls in (fontconfig) keep their process-long caches reachable.
  mLibrary = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!mLibrary) return fail(std::string("cannot load ") + modulePath + ": " + dlerror());

  auto exportedOpen = reinterpret_cast<RtasPlugInOpenProc>(dlsym(mLibrary, RTAS_EXPORT_OPEN));
  auto exportedClose = reinterpret_cast<RtasPlugInCloseProc>(dlsym(mLibrary, RTAS_EXPORT_CLOSE));
  auto getRoutines = reinterpret_cast<RtasGetRoutinesProc>(dlsym(mLibrary, RTAS_EXPORT_GET_ROUTINES));
  // Only its presence is tested, as part of recognising an RTAS module; it is not called here.
  const void* newPlugIn = dlsym(mLibrary, RTAS_EXPORT_NEW_PLUG_IN);
  for (const auto& e : {std::make_pair(RTAS_EXPORT_OPEN, reinterpret_cast<const void*>(exportedOpen)),
                        std::make_pair(RTAS_EXPORT_CLOSE, reinterpret_cast<const void*>(exportedClose)),
                        std::make_pair(RTAS_EXPORT_GET_ROUTINES, reinterpret_cast<const void*>(getRoutines)),
                        std::make_pair(RTAS_EXPORT_NEW_PLUG_IN, newPlugIn)})
    if (!e.second) return fail(std::string("not an RTAS module (no ") + e.first + ")");

  // What the module's entry did while it loaded: hand its procedures to DAE, or open at once.
  RtasPlugInOpenProc takenOpen = nullptr;
  RtasPlugInCloseProc takenClose = nullptr;
  if (mDae)
    if (auto take = reinterpret_cast<TakeProcsProc>(dlsym(mDae, "DAE_HostTakePlugInProcs"))) take(&takenOpen, &takenClose);
  mProcsTaken = takenOpen != nullptr;
  // Falls back to the exported close when DAE was given none. Set before the open call, so Unload
  // calls it after a failed open too.
  mClose = mProcsTaken && takenClose ? takenClose : exportedClose;
  mOpenResult = (mProcsTaken ? takenOpen : exportedOpen)();
  if (mOpenResult != kRtasNoErr) return fail("opening the module failed with code " + ResultText(mOpenResult));

  mRoutines = getRoutines(RTAS_ROUTINES_VERSION);
  // The version must match exactly, while the size may be larger than the struct known here. A
  // smaller table would let calls through R() read past its end.
  if (!mRoutines || mRoutines->version != RTAS_ROUTINES_VERSION ||
      mRoutines->size < static_cast<int32_t>(sizeof(RtasRoutines)))
    return fail("the module offers no routine table of version " + std::to_string(RTAS_ROUTINES_VERSION));
  return true;
}

// The close procedure runs first, while both libraries are still loaded, and DAE goes last. The
// pointers are cleared, so a second call, such as the destructor's, does nothing and returns
// kRtasNoErr. Instances must be gone by now: their destructor calls through the table dropped
// here.
RtasResult RtasModule::Unload() {
  RtasResult result = kRtasNoErr;
  if (mLibrary) {
    if (mClose) result = mClose();
    dlclose(mLibrary);
  }
  if (mDae) dlclose(mDae);
  mLibrary = mDae = nullptr;
  mClose = nullptr;
  mRoutines = nullptr;
  return result;
}

// Returns 0 and leaves lastPath alone when there is no DAE or it lacks this entry point.
int RtasModule::ResourceRequests(std::string* lastPath) const {
  auto f = mDae ? reinterpret_cast<ResourceRequestsProc>(dlsym(mDae, "DAE_HostResourceRequests")) : nullptr;
  if (!f) return 0;
  const char* last = nullptr;
  const int n = f(&last);
  if (lastPath) *lastPath = last ? last : "";
  return n;
}

int RtasModule::OpenResourceFiles() const {
  auto f = mDae ? reinterpret_cast<OpenResourceFilesProc>(dlsym(mDae, "DAE_HostOpenResourceFiles")) : nullptr;
  return f ? f() : 0;
}

std::string RtasModule::GroupName(int which, int room) const {
  // One byte more than the room passed on, for the terminator: a room of 4 gives 5 bytes. An empty
  // result can mean a refusal or an empty name.
  std::vector<char> buffer(static_cast<size_t>(std::max(room, 0)) + 1, '\0');
  if (R().GetGroupName(which, room, buffer.data()) != kRtasNoErr) return std::string();
  return Text(buffer.data());
}

std::string RtasModule::TypeName(int typeIndex, int room) const {
  std::vector<char> buffer(static_cast<size_t>(std::max(room, 0)) + 1, '\0');
  if (R().GetEffectTypeName(typeIndex, room, buffer.data()) != kRtasNoErr) return std::string();
  return Text(buffer.data());
}

std::string RtasModule::PlugInPath() const {
  char buffer[512] = {};
  if (R().GetPlugInPath(buffer, sizeof buffer) != kRtasNoErr) return std::string();
  return Text(buffer);
}

RtasEffectTypeInfo RtasModule::TypeInfo(int typeIndex) const {
  RtasEffectTypeInfo info = {};
  // The result code is dropped, so after a refusal the caller gets whatever the module left in the
  // zeroed struct.
  R().GetEffectTypeInfo(typeIndex, &info);
  return info;
}

int RtasModule::NumTypes() const { return R().CountEffectTypes(); }

// ---- RtasInstance

RtasInstance::~RtasInstance() {
  if (mProcess) mModule.R().DeleteProcess(mProcess);
}

// The type info is read first because Render takes its channel counts from it. When
// InitializeProcess fails, the process already made stays in mProcess and the destructor deletes
// it. Call once per instance, since a second call would overwrite that reference.
RtasResult RtasInstance::Create(double sampleRate, int maxFrames) {
  if (mModule.R().GetEffectTypeInfo(mTypeIndex, &mType) != kRtasNoErr) return kRtasErrBadArgument;
  const RtasResult made = mModule.R().NewProcess(mTypeIndex, &mProcess);
  if (made != kRtasNoErr) return made;
  mMaxFrames = maxFrames;
  return mModule.R().InitializeProcess(mProcess, sampleRate, maxFrames);
}

int RtasInstance::NumControls() const { return mModule.R().CountControls(mProcess); }

std::string RtasInstance::ControlName(int control, int room) const {
  std::vector<char> buffer(static_cast<size_t>(std::max(room, 0)) + 1, '\0');
  if (mModule.R().GetControlName(mProcess, control, room, buffer.data()) != kRtasNoErr) return std::string();
  return Text(buffer.data());
}

int RtasInstance::FindControl(const std::string& name) const {
  // Controls count from 1, which leaves 0 free for "not found". Names are fetched with room for
  // 255 characters instead of the default 63, so long ones compare in full up to that length. The
  // first of several equal names wins.
  for (int c = 1; c <= NumControls(); ++c)
    if (ControlName(c, 255) == name) return c;
  return 0;
}

RtasControlInfo RtasInstance::ControlInfo(int control) const {
  RtasControlInfo info = {};
  mModule.R().GetControlInfo(mProcess, control, &info);
  return info;
}

std::string RtasInstance::ControlText(int control) const {
  char text[256] = {};
  char unit[64] = {};
  // The rooms are one less than the buffers, leaving the terminator in place. A text "-20.0" with
  // unit "dB" gives "-20.0 dB"; an empty unit adds no space.
  mModule.R().GetControlText(mProcess, control, ControlInfo(control).value, 255, text);
  mModule.R().GetControlUnit(mProcess, control, 63, unit);
  return unit[0] ? std::string(text) + " " + unit : std::string(text);
}

RtasResult RtasInstance::SetControl(int control, double normalized) {
  return mModule.R().SetControlValue(mProcess, control, normalized);
}

RtasResult RtasInstance::SetControlFromText(int control, const std::string& text) {
  double value = 0.0;
  const RtasResult r = mModule.R().GetControlValueFromText(mProcess, control, text.c_str(), &value);
  // The module turns the text into a control value; if it refuses, the control is not touched.
  return r != kRtasNoErr ? r : SetControl(control, value);
}

void RtasInstance::Render(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>* out,
                          int blockSize, bool playing, double startPosition) {
  // The first channel sets the length, so the others must be at least as long. Empty input gives
  // output channels of no frames and no render call.
  const size_t frames = in.empty() ? 0 : in[0].size();
  const int nIn = mType.inputChannels;
  const int nOut = mType.outputChannels;
  out->assign(static_cast<size_t>(nOut), std::vector<float>(frames, 0.0f));
  // At least one entry, so a type without inputs or outputs still gets a real array.
  std::vector<const float*> inPtrs(static_cast<size_t>(std::max(nIn, 1)), nullptr);
  std::vector<float*> outPtrs(static_cast<size_t>(std::max(nOut, 1)), nullptr);
  // A block of 0 would never advance the loop.
  const int block = std::max(1, blockSize);
  for (size_t start = 0; start < frames; start += static_cast<size_t>(block)) {
    // The last block takes what is left: 1200 frames in blocks of 512 run as 512, 512 and 176.
    const int n = static_cast<int>(std::min(frames - start, static_cast<size_t>(block)));
    // Inputs beyond the given channels get a null pointer, and given channels beyond the type's
    // inputs are left out.
    for (int c = 0; c < nIn; ++c)
      inPtrs[static_cast<size_t>(c)] = c < static_cast<int>(in.size()) ? in[static_cast<size_t>(c)].data() + start : nullptr;
    for (int c = 0; c < nOut; ++c) outPtrs[static_cast<size_t>(c)] = (*out)[static_cast<size_t>(c)].data() + start;
    // The position moves on with each block: from 48000, the second block of 512 starts at 48512.
    // Stopped transport reports -1 throughout.
    RtasTransport transport = {playing ? 1 : 0, playing ? startPosition + static_cast<double>(start) : -1.0, 120.0};
    mModule.R().RenderAudio(mProcess, inPtrs.data(), outPtrs.data(), n, &transport);
  }
}

RtasResult RtasInstance::GetChunk(uint32_t chunkID, std::vector<uint8_t>* record) const {
  int32_t size = 0;
  const RtasResult r = mModule.R().GetChunkSize(mProcess, chunkID, &size);
  if (r != kRtasNoErr) return r;
  // Checked before allocating, as the buffer is handed over as a chunk and must at least hold its
  // header.
  if (size < RTAS_CHUNK_HEADER_SIZE) return kRtasErrBadArgument;
  record->assign(static_cast<size_t>(size), 0);
  return mModule.R().GetChunk(mProcess, chunkID, reinterpret_cast<SFicPlugInChunk*>(record->data()), size);
}

RtasResult RtasInstance::SetChunk(uint32_t chunkID, const std::vector<uint8_t>& record) {
  int32_t size = 0;
  if (record.size() < sizeof size) return kRtasErrBadArgument;
  // The record starts with its size in the machine's byte order. It is copied out because a byte
  // vector is not an int32_t object to read in place. A record of 100 bytes that claims 120 is
  // refused below, while one that claims 80, 0 or less goes on to the module.
  std::memcpy(&size, record.data(), sizeof size);
  // The module reads fSize bytes of the record: never hand it a record shorter than that.
  if (size > 0 && static_cast<size_t>(size) > record.size()) return kRtasErrBadArgument;
  return mModule.R().SetChunk(mProcess, chunkID, reinterpret_cast<const SFicPlugInChunk*>(record.data()));
}

RtasResult RtasInstance::DrawEditor(const char* creatorName, std::vector<uint32_t>* pixels, int* width, int* height) {
  RtasViewRef view = nullptr;
  RtasResult r = mModule.R().CreateView(mProcess, creatorName, &view);
  if (r != kRtasNoErr) return r;
  int32_t w = 0, h = 0;
  mModule.R().GetViewSize(view, &w, &h);
  // Also catches a size call that left the zeros in place. The view exists by now, so this exit
  // has to delete it too.
  if (w <= 0 || h <= 0) {
    mModule.R().DeleteView(view);
    return kRtasErrBadArgument;
  }
  // Widened before multiplying, as the product of two large int32_t sizes could overflow.
  pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  r = mModule.R().DrawView(view, pixels->data(), w, h);
  mModule.R().DeleteView(view);
  *width = w;
  *height = h;
  // After a failed DrawView the pixels and sizes are still filled in, so the code decides whether
  // they count.
  return r;
}

// ---- PNG

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
  // Surplus pixels are accepted and ignored; too few would be read past their end.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    *error = "no pixels to write";
    return false;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
    const uint32_t p = pixels[i];
    // Shifts give the same byte order on any machine: 0xFF336699 becomes 33 66 99 FF. Alpha is
    // copied as it is, with no change to the colours.
    rgba[4 * i + 0] = static_cast<uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(p);
    rgba[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
  png_image image;
  // libpng's simplified interface expects a zeroed struct with the version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // The zero row stride means rows packed without gaps, as rgba is laid out. On failure libpng
  // leaves its reason in image.message.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace rtas_host
