#pragma once

#include <cstddef>
#include <cstdint>

// Fault injection for allocation failure. Link the tolvane_failing_alloc object library into a
// test executable to replace operator new (every form) there with one that fails on demand: while a
// ScopedAllocationFailure lives, `count` allocations of the calling thread, starting with the one
// numbered `first` (0 = the next), fail; the throwing forms throw std::bad_alloc, the nothrow forms
// return null. Other threads, and this thread outside the scope, allocate as usual. Scopes do not
// nest. Make no assertion inside a scope: a failing assertion allocates its message.
//
//   {
//     ScopedAllocationFailure fail(1, 1);   // the second allocation fails, the others succeed
//     record.Init(100);
//     failed = fail.Failures() > 0;
//   }
namespace tolvane_test
{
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
