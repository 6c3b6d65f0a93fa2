#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace tolvane_host {

void JsonWriter::Key(const char* key) {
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

std::string JsonWriter::Quote(const std::string& s) {
  std::string q = "\"";
  for (const char ch : s) {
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
          q += ch;  // UTF-8 passes as it is
        }
    }
  }
  return q + "\"";
}

}  // namespace tolvane_host
