#pragma once

#include <cstddef>

// Counts the C allocator's calls (malloc, calloc, realloc, the aligned forms and free, whoever makes
// them: operator new, the C++ and C runtime, a loaded module) per thread. Link the
// tolvane_test_malloc_counter object library into a test executable to use it: in a build without
// sanitizers it takes the allocator's entry points itself and hands each call on to the C
// library's; under a sanitizer it counts through the sanitizer's allocation hooks.
//
//   ScopedMallocCounter calls;
//   processor->process(data);
//   EXPECT_EQ(calls.Count(), 0u) << "a block makes no allocator call";
namespace tolvane_test
{
// Allocator calls (allocations and frees of non-null pointers) made by this thread so far.
std::size_t ThreadMallocCalls();
// False when this build cannot count them (then Count() stays 0 and proves nothing).
bool MallocCallsCounted();

class ScopedMallocCounter
{
public:
  ScopedMallocCounter() : mStart(ThreadMallocCalls()) {}
  std::size_t Count() const { return ThreadMallocCalls() - mStart; }

private:
  std::size_t mStart;
};
}  // namespace tolvane_test
