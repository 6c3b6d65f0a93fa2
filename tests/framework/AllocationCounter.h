#pragma once

#include <cstddef>

// Counts calls of the global operator new (every form) made by the calling thread. Link the
// tolvane_alloc_counter object library into a test executable to replace operator new there; the
// counter is per thread, so allocations of other threads (the test framework's, a GUI thread's)
// never show up in a scope.
//
//   ScopedAllocationCounter allocs;
//   plug.HostProcess(in, out, 512);
//   EXPECT_EQ(allocs.Count(), 0u) << "a block allocates nothing";
namespace tolvane_test
{
// Allocations made by this thread since it started.
std::size_t ThreadAllocationCount();

class ScopedAllocationCounter
{
public:
  ScopedAllocationCounter() : mStart(ThreadAllocationCount()) {}
  // Allocations made by this thread since the counter was made.
  std::size_t Count() const { return ThreadAllocationCount() - mStart; }

private:
  std::size_t mStart;
};
}  // namespace tolvane_test
