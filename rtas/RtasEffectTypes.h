// The plug-in's RTAS effect types: one for each pair of a channel I/O list, and the process creator
// they share.
#pragma once

#include <cstdint>

class CEffectGroup;
class CEffectProcess;

// The library's stem-format code for a channel count: 1 to 8 channels give 0, 1, 2, 3, 5, 6, 8 and
// 12; any other count gives -1 (none).
int32_t StemFormatForChannelCount(int channels);

// The category code of a category name, compared exactly and case-sensitively with the table;
// a name that matches none (or null) gives the code of "Effect", 8192.
uint32_t CategoryCodeForName(const char* name);

// Hands the group one effect type for each "in-out" pair of channelIO, in list order, each with the
// next type ID of RtasIdentity::kTypeIDs. A position where two counts cannot be read makes no type
// and uses no ID; once the IDs run out no further type is made. Returns the number of types made;
// what the library raises while a type is made or taken passes on.
int DefineRtasEffectTypes(CEffectGroup& group, const char* channelIO);

// The process creator of every type: a new process with its own plug-in object; null when the
// memory for the process cannot be had. What the process's constructor raises passes on, with its
// memory released.
CEffectProcess* NewRtasProcess();
