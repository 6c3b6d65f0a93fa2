// Bit-for-bit comparison of doubles for the engine's equivalence tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace bitexact
{
  inline uint64_t Bits(double v)
  {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }

  // The same bits, or both not a number (a NaN's payload is not part of any readout).
  inline bool SameValue(double a, double b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }
}
