// The binary interface between an RTAS module (this library inside it) and the host: the four
// exports of the module, the entries the module looks for in the host's DAE library, the routine
// table the host drives groups, types, processes and editor views through, and the settings chunk
// record. Plain C, so that a host needs nothing but this header.
//
// Loading, as the host does it:
//   1. The host has its DAE library loaded (soname RTAS_DAE_SONAME) before it loads a module.
//   2. On load the module's entry finds DAE and hands it the module's open and close procedures
//      through DAE's RTAS_DAE_SET_OPEN_CLOSE_PROCS. A DAE without that entry gets nothing: the
//      module then runs its open procedure at once, and a host of that kind calls the exported
//      WinPlugInOpen itself, which answers the result of that first run.
//   3. The first run of the open procedure asks DAE to open the module's resource file (the
//      module's path with ".rsr" appended; RTAS_DAE_OPEN_RESOURCE_FILE) and builds the plug-in
//      group (NewPlugIn). A failure there leaves the module unusable: every later open answers it
//      and _PI_GetRoutineDescriptor answers null.
//   4. _PI_GetRoutineDescriptor(RTAS_ROUTINES_VERSION) gives the routine table.
//   5. The close procedure (WinPlugInClose) tears the group down once every process is deleted.
#ifndef TOLVANE_RTAS_INTERFACE_H
#define TOLVANE_RTAS_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t RtasResult;

// Result codes.
enum
{
  kRtasNoErr = 0,
  kRtasErrOutOfMemory = -7003,    // memory for the group or a process could not be had
  kRtasErrChunkRefused = -7157,   // a chunk of another ID or another maker, or a malformed record
  kRtasErrBadArgument = -7400,    // an index, pointer or size the call cannot take
  kRtasErrPlugInFailed = -7401,   // any other failure while the plug-in was built
  kRtasErrInUse = -7402,          // the module cannot close while processes of it exist
  kRtasErrNotOpen = -7403         // no group: the module was not opened, or opening it failed
};

// ---- The host's DAE library

#define RTAS_DAE_SONAME "libDAE.so"
typedef RtasResult (*RtasPlugInOpenProc)(void);
typedef RtasResult (*RtasPlugInCloseProc)(void);
// Offered by DAE when it drives the module's open and close itself.
#define RTAS_DAE_SET_OPEN_CLOSE_PROCS "SetPlugInOpenAndCloseProcs"
typedef void (*RtasSetPlugInOpenAndCloseProcs)(RtasPlugInOpenProc openProc, RtasPlugInCloseProc closeProc);
// Opens a plug-in's resource file: a reference number above 0, else an error code.
#define RTAS_DAE_OPEN_RESOURCE_FILE "DAE_OpenResourceFile"
typedef int32_t (*RtasOpenResourceFileProc)(const char* path);
#define RTAS_DAE_CLOSE_RESOURCE_FILE "DAE_CloseResourceFile"
typedef void (*RtasCloseResourceFileProc)(int32_t refNum);

// ---- The module's exports

typedef struct RtasGroupOpaque* RtasGroupRef;
// Builds a new plug-in group into *outGroup (the open procedure keeps it as the module's one group).
#define RTAS_EXPORT_NEW_PLUG_IN "NewPlugIn"
typedef RtasResult (*RtasNewPlugInProc)(RtasGroupRef* outGroup);
#define RTAS_EXPORT_GET_ROUTINES "_PI_GetRoutineDescriptor"
#define RTAS_EXPORT_OPEN "WinPlugInOpen"
#define RTAS_EXPORT_CLOSE "WinPlugInClose"

// ---- The settings chunk record

// A chunk record: a 56-byte header, then the data. fSize counts header and data.
typedef struct SFicPlugInChunk
{
  int32_t fSize;
  int32_t fVersion;          // the group's version
  uint32_t fManufacturerID;  // the group's maker code; compared when a chunk is handed in
  uint32_t fProductID;
  uint32_t fPlugInID;
  uint32_t fChunkID;
  char fChunkName[32];
  unsigned char fData[1];    // fSize - 56 bytes
} SFicPlugInChunk;

#define RTAS_CHUNK_HEADER_SIZE 56

// ---- The routine table

#define RTAS_ROUTINES_VERSION 1

typedef struct RtasProcessOpaque* RtasProcessRef;
typedef struct RtasViewOpaque* RtasViewRef;

enum
{
  kRtasMakerName = 0,
  kRtasProductName = 1
};

typedef struct RtasEffectTypeInfo
{
  uint32_t typeID;
  uint32_t plugInID;
  uint32_t category;
  int32_t perTypeSetting;
  int32_t inputStemFormat;    // -1: none
  int32_t outputStemFormat;
  int32_t thirdStemValue;
  int32_t inputChannels;      // from the stem format; 0 when it has none
  int32_t outputChannels;
} RtasEffectTypeInfo;

typedef struct RtasTransport
{
  int32_t playing;            // 1 while the transport runs
  double samplePosition;      // of the block's first frame; -1 when unknown
  double tempo;               // beats per minute
} RtasTransport;

typedef struct RtasControlInfo
{
  double value;               // normalised 0..1
  double defaultValue;
  uint32_t changesFromPlugIn; // how often the plug-in handed the host a new value
  int32_t touched;            // 1 while the plug-in's editor holds an edit open
  int32_t readOnly;           // 1 for a control only the plug-in sets
  int32_t steps;              // values of a stepped control, 0 for a continuous one
} RtasControlInfo;

// Names are asked "with room for N characters": out must hold room + 1 bytes and receives a
// terminated text of at most room characters. Every call answers kRtasNoErr or an error code.
// Threads: RenderAudio on the host's audio thread (it allocates nothing and takes no lock but the
// plug-in's); every other call on the host's main thread, except DrawView and the view calls,
// which belong to the host's GUI thread.
typedef struct RtasRoutines
{
  int32_t version;
  int32_t size;

  // The group.
  RtasResult (*GetGroupName)(int32_t which, int32_t room, char* out);
  RtasResult (*GetGroupCodes)(uint32_t* makerCode, int32_t* version);
  RtasResult (*GetPlugInPath)(char* out, int32_t size);
  int32_t (*GroupHasGestalt)(int32_t gestalt);
  int32_t (*CountEffectTypes)(void);
  RtasResult (*GetEffectTypeInfo)(int32_t typeIndex, RtasEffectTypeInfo* info);
  RtasResult (*GetEffectTypeName)(int32_t typeIndex, int32_t room, char* out);
  int32_t (*EffectTypeHasGestalt)(int32_t typeIndex, int32_t gestalt);

  // Processes (instances).
  RtasResult (*NewProcess)(int32_t typeIndex, RtasProcessRef* outProcess);
  RtasResult (*DeleteProcess)(RtasProcessRef process);
  RtasResult (*InitializeProcess)(RtasProcessRef process, double sampleRate, int32_t maxFrames);
  // inputs / outputs: as many channel pointers as the type has channels; any may be null.
  RtasResult (*RenderAudio)(RtasProcessRef process, const float* const* inputs, float* const* outputs,
                            int32_t frames, const RtasTransport* transport);

  // Controls, numbered from 1: control 1 is the master bypass, parameter i is control i + 2.
  int32_t (*CountControls)(RtasProcessRef process);
  RtasResult (*GetControlName)(RtasProcessRef process, int32_t control, int32_t room, char* out);
  RtasResult (*GetControlInfo)(RtasProcessRef process, int32_t control, RtasControlInfo* info);
  RtasResult (*SetControlValue)(RtasProcessRef process, int32_t control, double value);
  // The text of a normalised value, in the control's own units.
  RtasResult (*GetControlText)(RtasProcessRef process, int32_t control, double value, int32_t room, char* out);
  RtasResult (*GetControlUnit)(RtasProcessRef process, int32_t control, int32_t room, char* out);
  // The normalised value a text (a display text or a number in the control's units) stands for.
  RtasResult (*GetControlValueFromText)(RtasProcessRef process, int32_t control, const char* text, double* value);

  // The settings chunk. GetChunk writes into a record of room bytes.
  RtasResult (*GetChunkSize)(RtasProcessRef process, uint32_t chunkID, int32_t* size);
  RtasResult (*GetChunk)(RtasProcessRef process, uint32_t chunkID, SFicPlugInChunk* chunk, int32_t room);
  RtasResult (*SetChunk)(RtasProcessRef process, uint32_t chunkID, const SFicPlugInChunk* chunk);

  // Editor views, made by the view creator registered under a name.
  RtasResult (*CreateView)(RtasProcessRef process, const char* creatorName, RtasViewRef* outView);
  RtasResult (*DeleteView)(RtasViewRef view);
  RtasResult (*GetViewSize)(RtasViewRef view, int32_t* width, int32_t* height);
  // Draws the whole editor into width x height pixels, row-major, each 0xAARRGGBB.
  RtasResult (*DrawView)(RtasViewRef view, uint32_t* pixels, int32_t width, int32_t height);
} RtasRoutines;

typedef const RtasRoutines* (*RtasGetRoutinesProc)(int32_t version);

#ifdef __cplusplus
}
#endif

#endif
