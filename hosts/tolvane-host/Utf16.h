// Conversions between the 16-bit strings of VST 3 (UTF-16, char16_t) and UTF-8.
#pragma once

#include <string>

#include "pluginterfaces/base/ftypes.h"

namespace tolvane_host {

// Reads at most maxChars units, stopping at the first zero.
std::string Utf16ToUtf8(const Steinberg::char16* text, int maxChars);

// Writes a zero-terminated copy cut to maxChars units (terminator included).
void Utf8ToUtf16(const std::string& text, Steinberg::char16* out, int maxChars);

}  // namespace tolvane_host
