/*
 * Builds JSON text by appending to a single string, laid out with two spaces of indent per level.
 * Each value method first calls Key, which settles the comma, line break and indent from the stack
 * of open levels, and then appends its value. Open pushes a level and Close pops it, so Begin and
 * End calls must pair up: Close reads the top of the stack without a check.
 */
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace tolvane_host {

void JsonWriter::Key(const char* key) {
  // With no level open, the value is the root and gets no comma, line break or indent.
  if (!mFirst.empty()) {
    if (!mFirst.back()) mText += ",";
    mFirst.back() = false;
    mText += "\n" + std::string(2 * mFirst.size(), ' ');
  }
  if (key) mText += Quote(key) + ": ";
}

void JsonWriter::Open(const char* key, char bracket) {
  Key(key);
  mText += bracket;
  mFirst.push_back(true);
}

void JsonWriter::Close(char bracket) {
  // Read before the pop, since it belongs to the level being closed. An empty level closes on its
  // own line as {} or [], otherwise the bracket takes the parent's indent.
  const bool empty = mFirst.back();
  mFirst.pop_back();
  if (!empty) mText += "\n" + std::string(2 * mFirst.size(), ' ');
  mText += bracket;
}

void JsonWriter::String(const char* key, const std::string& value) {
  Key(key);
  mText += Quote(value);
}

void JsonWriter::Number(const char* key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    mText += "null";
    return;
  }
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", value);
  mText += b;
}

void JsonWriter::Integer(const char* key, int64_t value) {
  Key(key);
  mText += std::to_string(value);
}

void JsonWriter::Bool(const char* key, bool value) {
  Key(key);
  mText += value ? "true" : "false";
}

void JsonWriter::Null(const char* key) {
  Key(key);
  mText += "null";
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  // E0 80 80 has the right bit pattern but decodes to 0, below 0x800, so it is refused here.
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

// File names are bytes: what is not UTF-8 becomes U+FFFD, so the output stays valid JSON.
std::string JsonWriter::Quote(const std::string& s) {
  std::string q = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) {
      q += "\xEF\xBF\xBD";
      // Only one byte is replaced and scanning resumes at the next, so a bad sequence can give
      // several U+FFFD.
      continue;
    }
    if (n > 1) {
      q += s.substr(i, n);
      // The loop's own ++i steps over the last byte.
      i += n - 1;
      continue;
    }
    const char ch = s[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          q += b;
        } else {
          q += ch;
        }
    }
  }
  return q + "\"";
}

}  // namespace tolvane_host
