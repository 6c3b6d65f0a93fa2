// tolvane-host's audio thread while the editor is open, the same on every platform.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "EditorWindow.h"

namespace tolvane_host {

// Audio in real time: each block is processed, then the thread sleeps until the time its frames
// take at the signal's rate has passed.
class AudioPlayer {
 public:
  AudioPlayer(const AudioBlock& block, double rate) : mBlock(block), mRate(rate) {}
  ~AudioPlayer() { Stop(); }
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  void Start() { mThread = std::thread([this] { Run(); }); }
  void Stop() {
    mStop.store(true);
    if (mThread.joinable()) mThread.join();
  }
  bool Failed() const { return mFailed.load(); }

 private:
  void Run() {
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    while (!mStop.load()) {
      const int n = mBlock();
      if (n < 0) mFailed.store(true);
      if (n <= 0) return;
      frames += n;
      std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(1e6 * static_cast<double>(frames) / mRate)));
    }
  }
  AudioBlock mBlock;
  double mRate;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mFailed{false};
};

}  // namespace tolvane_host
