/*
 * Replaces the global allocation operators so that a per-thread flag can make them fail on demand.
 * The new forms draw from one malloc-based helper that reads the flag, and the delete forms pass
 * the block to free without reading it, so memory can be released while allocations fail.
 */
#include "FailingNew.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tFailing = false;

// A zero size asks malloc for one byte, because a successful operator new must not return null.
void* Allocate(std::size_t size) { return tFailing ? nullptr : std::malloc(size ? size : 1); }
}  // namespace

namespace vst3test {
void FailAllocationsOnThisThread(bool failing) { tFailing = failing; }
}  // namespace vst3test

void* operator new(std::size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
