#include "MakePlug.h"

#include <mutex>
#include <new>

#include "Tolvane.h"

namespace
{
  // Made on first use, safely also when two first calls overlap; destroyed with the module.
  std::mutex& MakePlugLock()
  {
    static std::mutex lock;
    return lock;
  }
}

Tolvane* MakePlug()
{
  std::lock_guard<std::mutex> guard(MakePlugLock());
  return new (std::nothrow) Tolvane(IPlugInstanceInfo());
}
