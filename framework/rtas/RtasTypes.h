// Plain types of the RTAS plug-in library: four-character codes, result codes and the library's
// exception.
#pragma once

#include <cstdint>

#include "rtas/RtasInterface.h"

using OSType = uint32_t;
using ComponentResult = int32_t;

// Four-character code, first character in the most significant byte.
constexpr OSType RtasFourCC(char a, char b, char c, char d)
{
  return (static_cast<OSType>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<OSType>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<OSType>(static_cast<unsigned char>(c)) << 8) |
         static_cast<OSType>(static_cast<unsigned char>(d));
}

// Raised by the library (and by plug-in code built on it) while a group, a type or a process is
// built; NewPlugIn and the process creation answer the host with the code it carries.
class CDAEError
{
public:
  explicit CDAEError(ComponentResult code) : mCode(code) {}
  ComponentResult Code() const { return mCode; }

private:
  ComponentResult mCode;
};
