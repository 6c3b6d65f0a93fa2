#include "vst3/Vst3Strings.h"

#include <cstdint>
#include <cstring>

namespace vst3 {

int Utf8ToUtf16(const char* text, Steinberg::char16* out, int maxChars) {
  if (!out || maxChars <= 0) return 0;
  int n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p && n < maxChars - 1) {
    const unsigned char lead = *p++;
    uint32_t cp = 0xFFFD;
    int extra = 0;
    // The range of the first continuation byte rules out overlong forms (E0, F0), surrogates (ED)
    // and code points past U+10FFFF (F4); C0, C1 and F5 to FF never start a character.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      extra = 2;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      extra = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    for (int k = 0; k < extra; ++k) {
      // A byte out of range (the terminator too) ends the sequence: what came before it is one
      // U+FFFD, and the byte is read again as the start of the next.
      if (*p < lo || *p > hi) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (*p++ & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (cp >= 0x10000) {
      if (n + 2 > maxChars - 1) break;
      cp -= 0x10000;
      out[n++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = static_cast<Steinberg::char16>(cp);
    }
  }
  out[n] = 0;
  return n;
}

int Utf16ToUtf8(const Steinberg::char16* text, int maxChars, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  int n = 0;
  auto put = [&](uint32_t byte) { out[n++] = static_cast<char>(byte); };
  for (int i = 0; text && i < maxChars && text[i]; ++i) {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxChars) {
      const uint32_t lo = static_cast<uint16_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    const int len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (n + len > outSize - 1) break;
    if (len == 1) {
      put(cp);
    } else if (len == 2) {
      put(0xC0 | (cp >> 6));
      put(0x80 | (cp & 0x3F));
    } else if (len == 3) {
      put(0xE0 | (cp >> 12));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  }
  out[n] = 0;
  return n;
}

void CopyField(char* field, int size, const char* text) {
  if (!field || size <= 0) return;
  std::memset(field, 0, static_cast<size_t>(size));
  if (!text) return;
  const size_t len = strnlen(text, static_cast<size_t>(size - 1));
  std::memcpy(field, text, len);
}

}  // namespace vst3
