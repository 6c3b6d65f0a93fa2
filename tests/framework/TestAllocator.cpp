/*
 * Every replaced operator new ends in Allocate or AllocateAligned, and every operator delete in
 * Free, so counting and failing happen in one place. Both allocating helpers first ask ShouldFail,
 * which counts the request and checks it against the calling thread's failure plan.
 * ScopedAllocationFailure holds no data of its own: its constructor arms that plan, its destructor
 * disarms it, and its getters read it. All state is thread-local, which is why no locking is
 * needed.
 */
#include "TestAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
// Attempts numbered from `first` up to, but not including, `first + count` fail while `armed` is
// set.
struct FailurePlan
{
  bool armed;
  std::size_t first;
  std::size_t count;
  std::size_t attempts;
  std::size_t failures;
  std::size_t largest;
};

// Constant-initialised, so they are usable from the first allocation of any thread.
thread_local FailurePlan tPlan = {false, 0, 0, 0, 0, 0};
thread_local std::size_t tAllocations = 0;
// Signed, because a thread that frees blocks another thread allocated goes below zero.
thread_local std::ptrdiff_t tLive = 0;

// Counts the request, and answers whether the failure plan of this thread makes it fail.
bool ShouldFail(std::size_t size)
{
  // Counted before the plan is consulted, so a request that is made to fail still counts as an
  // allocation.
  ++tAllocations;
  if (!tPlan.armed) return false;
  const std::size_t n = tPlan.attempts++;
  if (size > tPlan.largest) tPlan.largest = size;
  // With first = 1 and count = 1, n = 0 passes, n = 1 fails (1 - 1 < 1) and n = 2 passes. The
  // difference is compared instead of n with first + count, because that sum would wrap when count
  // is kAll; testing n < first beforehand keeps the subtraction from going below zero.
  if (n < tPlan.first || n - tPlan.first >= tPlan.count) return false;
  ++tPlan.failures;
  return true;
}

void* Allocate(std::size_t size)
{
  if (ShouldFail(size)) throw std::bad_alloc();
  // malloc(0) may return null, which would be mistaken for exhausted memory; operator new has to
  // give a real pointer even for zero bytes.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size))
  {
    ++tLive;
    return p;
  }
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
  if (ShouldFail(size)) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc expects a size that is a multiple of the alignment: 100 bytes at alignment 64
  // become 163 / 64 * 64 = 128. Zero bytes stay zero here, hence the next line.
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  if (void* p = std::aligned_alloc(a, rounded))
  {
    ++tLive;
    return p;
  }
  throw std::bad_alloc();
}

void Free(void* p)
{
  // Deleting null is legal and must not lower the live count.
  if (!p) return;
  --tLive;
  std::free(p);
}
}  // namespace

std::size_t tolvane_test::ThreadAllocationCount()
{
  return tAllocations;
}

std::ptrdiff_t tolvane_test::ThreadLiveAllocationCount()
{
  return tLive;
}

tolvane_test::ScopedAllocationFailure::ScopedAllocationFailure(std::size_t first, std::size_t count)
{
  if (tPlan.armed) std::abort();  // scopes do not nest
  tPlan = {true, first, count, 0, 0, 0};
}

tolvane_test::ScopedAllocationFailure::~ScopedAllocationFailure()
{
  tPlan.armed = false;
}

// These read the plan of the calling thread, so they have to be called on the thread that made the
// scope.
std::size_t tolvane_test::ScopedAllocationFailure::Attempts() const { return tPlan.attempts; }
std::size_t tolvane_test::ScopedAllocationFailure::Failures() const { return tPlan.failures; }
std::size_t tolvane_test::ScopedAllocationFailure::LargestRequest() const { return tPlan.largest; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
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

// The size and alignment arguments can be ignored: malloc and aligned_alloc blocks both go back
// through std::free.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
