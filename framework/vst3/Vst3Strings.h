// Text between the framework (UTF-8, char) and VST 3 (UTF-16, char16_t, zero-terminated fixed
// fields). Neither direction allocates: both write into the caller's buffer, cut to its size.
#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace vst3 {

// Writes text into out (maxChars units, terminator included); returns the units written. Each
// ill-formed part of the UTF-8 becomes U+FFFD; a surrogate pair that does not fit is left out.
int Utf8ToUtf16(const char* text, Steinberg::char16* out, int maxChars);
// Reads at most maxChars units (stopping at a zero) into out (outSize bytes, terminator included).
int Utf16ToUtf8(const Steinberg::char16* text, int maxChars, char* out, int outSize);
// Copies text into a char8 field of size bytes, cut to fit, the rest of the field zero.
void CopyField(char* field, int size, const char* text);

}  // namespace vst3
