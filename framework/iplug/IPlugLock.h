#pragma once

#include <mutex>

class IPlugBase;

// The plug-in's one re-entrant lock: the thread that holds it may take it again. The framework holds
// it around each audio block, parameter and state operations and the editor's attachment; the
// plug-in takes it again in Reset and OnParamChange. Entering never allocates.
class WDL_Mutex
{
public:
  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }
  bool TryEnter() { return mMutex.try_lock(); }

private:
  std::recursive_mutex mMutex;
};

// Scoped hold of a WDL_Mutex; `IMutexLock lock(this)` in a plug-in takes its mMutex. A null plug-in
// or mutex takes nothing. Destroy releases early.
class IMutexLock
{
public:
  explicit IMutexLock(IPlugBase* pPlug);
  explicit IMutexLock(WDL_Mutex* pMutex) : mMutex(pMutex)
  {
    if (mMutex) mMutex->Enter();
  }
  ~IMutexLock() { Destroy(); }

  void Destroy()
  {
    if (mMutex) mMutex->Leave();
    mMutex = nullptr;
  }

  IMutexLock(const IMutexLock&) = delete;
  IMutexLock& operator=(const IMutexLock&) = delete;

private:
  WDL_Mutex* mMutex;
};

// The name the plug-in framework's sources use for the same scoped lock.
using WDL_MutexLock = IMutexLock;
