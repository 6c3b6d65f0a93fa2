#include "MallocCounter.h"

#include <cerrno>
#include <cstdint>

namespace
{
// Constant-initialised: usable from the first allocation of any thread, before any constructor.
thread_local std::size_t tCalls = 0;
}

std::size_t tolvane_test::ThreadMallocCalls()
{
  return tCalls;
}

#if defined(TOLVANE_SANITIZED)

// The sanitizers own the allocator; they call these hooks on every allocation and free.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                        void (*freeHook)(const volatile void*));

namespace
{
void OnMalloc(const volatile void*, std::size_t) { ++tCalls; }
void OnFree(const volatile void* p)
{
  if (p) ++tCalls;
}
const bool gHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}  // namespace

bool tolvane_test::MallocCallsCounted()
{
  return gHooked;
}

#else

// The program's own entry points take the place of the C library's for the whole process (modules
// loaded later included) and hand every call on to the C library's allocator.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
  ++tCalls;
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
  ++tCalls;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
  ++tCalls;
  return __libc_realloc(p, size);
}
void* memalign(std::size_t align, std::size_t size)
{
  ++tCalls;
  return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size)
{
  ++tCalls;
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size)
{
  ++tCalls;
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(align, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p)
{
  if (p) ++tCalls;
  __libc_free(p);
}
}

bool tolvane_test::MallocCallsCounted()
{
  return true;
}

#endif
