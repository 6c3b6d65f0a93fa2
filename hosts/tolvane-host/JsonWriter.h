// A small JSON writer for the report: objects and arrays nested by Begin/End, keys and values
// escaped, numbers that are not finite written as null (JSON has no NaN or infinity).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane_host {

class JsonWriter {
 public:
  void BeginObject(const char* key = nullptr) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }

  void String(const char* key, const std::string& value);
  void Number(const char* key, double value);
  void Integer(const char* key, int64_t value);
  void Bool(const char* key, bool value);
  void Null(const char* key);

  // The finished text, with a line break at the end.
  std::string Text() const { return mText + "\n"; }

 private:
  void Open(const char* key, char bracket);
  void Close(char bracket);
  void Key(const char* key);
  static std::string Quote(const std::string& s);

  std::string mText;
  std::vector<bool> mFirst;  // per open level: nothing written in it yet
};

}  // namespace tolvane_host
