#pragma once

#include <cstddef>
#include <cstdint>

// The test programs' replacement of the global operator new (every form). Link the
// tolvane_test_allocator object library into a test executable to use it there; a module loaded into
// the program takes its operator new from the program, so its allocations are seen too. Both tools
// act on the calling thread only, so allocations of other threads (the test framework's, a GUI
// thread's) never show up in a scope.
//
// Counting:
//   ScopedAllocationCounter allocs;
//   plug.HostProcess(in, out, 512);
//   EXPECT_EQ(allocs.Count(), 0u) << "a block allocates nothing";
//
// Failing on demand: while a ScopedAllocationFailure lives, `count` allocations of the calling thread,
// starting with the one numbered `first` (0 = the next), fail; the throwing forms throw
// std::bad_alloc, the nothrow forms return null. Scopes do not nest. Make no assertion inside a
// scope: a failing assertion allocates its message.
//   {
//     ScopedAllocationFailure fail(1, 1);   // the second allocation fails, the others succeed
//     record.Init(100);
//     failed = fail.Failures() > 0;
//   }
namespace tolvane_test
{
// Allocations made by this thread since it started.
std::size_t ThreadAllocationCount();
// Blocks this thread's operator new gave minus blocks this thread's operator delete took back.
// Code that allocates and frees on one thread leaves it as it found it, unless it leaks; for the
// single-threaded case only (a block freed on another thread counts there).
std::ptrdiff_t ThreadLiveAllocationCount();

class ScopedAllocationCounter
{
public:
  ScopedAllocationCounter() : mStart(ThreadAllocationCount()) {}
  // Allocations made by this thread since the counter was made.
  std::size_t Count() const { return ThreadAllocationCount() - mStart; }

private:
  std::size_t mStart;
};

class ScopedAllocationFailure
{
public:
  static constexpr std::size_t kAll = SIZE_MAX;

  explicit ScopedAllocationFailure(std::size_t first, std::size_t count = kAll);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // Allocations asked for on this thread since the scope began, and how many of them failed.
  std::size_t Attempts() const;
  std::size_t Failures() const;
  // Bytes of the largest single request since the scope began, failed or not.
  std::size_t LargestRequest() const;
};
}  // namespace tolvane_test
