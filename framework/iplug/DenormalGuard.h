#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TOLVANE_HAVE_MXCSR 1
#endif

// For the lifetime of the guard, denormal results are flushed to zero and denormal inputs read as
// zero (MXCSR FTZ and DAZ on x86-64); the caller's mode is put back on destruction. Elsewhere the
// guard does nothing. One register read and write each way: no system call.
class DenormalGuard
{
public:
#if defined(TOLVANE_HAVE_MXCSR)
  static constexpr unsigned kFlushToZero = 0x8000u;
  static constexpr unsigned kDenormalsAreZero = 0x0040u;

  DenormalGuard() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
  ~DenormalGuard() { _mm_setcsr(mSaved); }

private:
  unsigned mSaved;
#else
  DenormalGuard() {}
#endif

public:
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};
