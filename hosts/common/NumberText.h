// Command-line numbers: the whole text must be the number, or nothing is taken.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace host_common {

// A finite decimal; "", trailing characters, overflow, inf and nan are refused.
inline bool ToDouble(const std::string& s, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A base-10 integer from lo to hi, both within int.
inline bool ToInt(const std::string& s, long lo, long hi, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace host_common
