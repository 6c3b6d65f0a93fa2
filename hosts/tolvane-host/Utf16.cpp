/*
 * Converts between UTF-16 and UTF-8 one code point at a time, joining or splitting surrogate pairs
 * for values from 0x10000 up.
 */
#include "Utf16.h"

#include <cstdint>

namespace tolvane_host {

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(const Steinberg::char16* text, int maxChars) {
  std::string out;
  if (!text) return out;
  for (int i = 0; i < maxChars && text[i]; ++i) {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    // The second unit is looked at only when it lies within maxChars, since the text may have no
    // terminator there.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxChars) {
      uint32_t lo = static_cast<uint16_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

void Utf8ToUtf16(const std::string& text, Steinberg::char16* out, int maxChars) {
  // A null buffer or a size without room for the terminator leaves the output untouched.
  if (!out || maxChars <= 0) return;
  int n = 0;
  size_t i = 0;
  // One unit stays reserved for the closing zero.
  while (i < text.size() && n < maxChars - 1) {
    uint32_t c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    int extra = 0;
    // The lead byte gives the top bits and the number of bytes that follow.
    if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (cp >= 0x10000) {
      // A pair is written whole or not at all, so a cut never leaves half of one.
      if (n + 2 > maxChars - 1) break;
      cp -= 0x10000;
      out[n++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = static_cast<Steinberg::char16>(cp);
    }
  }
  out[n] = 0;
}

}  // namespace tolvane_host
