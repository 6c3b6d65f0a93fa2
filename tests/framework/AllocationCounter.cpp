/*
 * Replaces the global operator new and delete with versions built on malloc, aligned_alloc and
 * free, and keeps a tally of requests per thread. Every form of new goes through Allocate or
 * AllocateAligned, which raise the tally before asking for memory, so a failed request counts too.
 * Deletes leave the tally alone; a scope therefore measures requests made, not memory still held,
 * by subtracting two readings of ThreadAllocationCount.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so it is usable from the first allocation of any thread.
thread_local std::size_t tAllocations = 0;

void* Allocate(std::size_t size)
{
  ++tAllocations;
  // malloc(0) may return null, which the next line would take for a failure.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
  ++tAllocations;
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment, so round up: 20 bytes at alignment 16 give 35
  // / 16 * 16 = 32.
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

std::size_t tolvane_test::ThreadAllocationCount()
{
  return tAllocations;
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  // An exception leaving a noexcept function ends the program, so bad_alloc is turned into null
  // here.
  try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  try { return AllocateAligned(size, align); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  try { return AllocateAligned(size, align); } catch (...) { return nullptr; }
}

// free accepts memory from both malloc and aligned_alloc, so the delete forms can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
