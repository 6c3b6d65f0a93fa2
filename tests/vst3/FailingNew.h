// A replacement of the global operator new for one test program: while failing is set on a
// thread, every allocation of that thread fails (the throwing forms throw std::bad_alloc, the
// nothrow forms return null). A module loaded into the program takes its operator new from the
// program, so its allocations fail too.
#pragma once

namespace vst3test {
void FailAllocationsOnThisThread(bool failing);
}  // namespace vst3test
