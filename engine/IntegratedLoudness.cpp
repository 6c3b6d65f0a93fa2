#include "IntegratedLoudness.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "MeterTypes.h"

namespace
{
  // v when pass, else +0.0, without a branch on pass. The gated sum starts at +0.0 and only ever
  // adds stored blocks (positive, or +inf), so adding +0.0 for a block that fails the gate leaves
  // it as skipping the block does, bit for bit.
  inline double KeepIf(bool pass, double v)
  {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= -static_cast<std::uint64_t>(pass);
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  int Checkpoints(int capacity) { return capacity / IntegratedLoudness::kChunk + 1; }
}

IntegratedLoudness::~IntegratedLoudness()
{
  delete[] mBlocks;
  delete[] mBlockLoudness;
  delete[] mCheckSum;
  delete[] mCheckCount;
}

void IntegratedLoudness::Init(int capacity)
{
  // At least one slot, so that a stored block always has room before the restart.
  const int n = capacity < 1 ? 1 : capacity > kMaxCapacity ? kMaxCapacity : capacity;
  const std::size_t checkpoints = static_cast<std::size_t>(Checkpoints(n));

  // Every new buffer exists before the old ones go: when any allocation fails the record keeps its
  // old buffers and capacity, whole and usable, and nothing is half replaced.
  double* blocks = new (std::nothrow) double[static_cast<std::size_t>(n)];
  double* blockLoudness = new (std::nothrow) double[static_cast<std::size_t>(n)];
  double* checkSum = new (std::nothrow) double[checkpoints];
  double* checkCount = new (std::nothrow) double[checkpoints];
  if (blocks != nullptr && blockLoudness != nullptr && checkSum != nullptr && checkCount != nullptr)
  {
    delete[] mBlocks;
    delete[] mBlockLoudness;
    delete[] mCheckSum;
    delete[] mCheckCount;
    mBlocks = blocks;
    mBlockLoudness = blockLoudness;
    mCheckSum = checkSum;
    mCheckCount = checkCount;
    mCapacity = n;
    for (int i = 0; i < mCapacity; ++i)
    {
      mBlocks[i] = 0.0;
      mBlockLoudness[i] = level::kSilenceDb;
    }
    for (std::size_t c = 0; c < checkpoints; ++c)
    {
      mCheckSum[c] = 0.0;
      mCheckCount[c] = 0.0;
    }
  }
  else
  {
    delete[] blocks;
    delete[] blockLoudness;
    delete[] checkSum;
    delete[] checkCount;
  }

  mTotal = 0.0;
  mUngatedLoudness = -141.0;
  mIntegratedLoudness = -141.0;
  mAbsoluteGate = -70.0;
  mCount = 0;
  mRelativeGate = -10.0;
  mGate = 0.0;
  mGatedSum = 0.0;
  mGatedCount = 0.0;
}

void IntegratedLoudness::Reset()
{
  // Only the first mCount entries (the blocks stored since the last restart) are ever read. Entries
  // past them, left from before a restart at capacity, need no clearing: with mCount back at 0 each
  // entry is written when a block is stored there, before any gating pass reads it. So a reset, which
  // can come inside an audio block, clears the stored blocks and not the whole buffers. The
  // checkpoints are rewritten as the blocks come.
  for (int i = 0; i < mCount; ++i)
  {
    mBlocks[i] = 0.0;
    mBlockLoudness[i] = level::kSilenceDb;
  }
  mCount = 0;
  mTotal = 0.0;
  mUngatedLoudness = -141.0;
  mIntegratedLoudness = -141.0;
  mGate = 0.0;
  mGatedSum = 0.0;
  mGatedCount = 0.0;
}

void IntegratedLoudness::AddBlock(double meanSquare)
{
  if (mBlocks == nullptr)
    return;  // no Init has allocated the buffers yet: nothing can be stored
  const double loudness = level::MeanSquareToLufs(meanSquare);
  // A dropped block leaves mTotal, mCount and the buffer as the last stored block left them, so
  // recomputing the two loudness values would give them again bit for bit: a drop costs nothing.
  if (!(loudness >= mAbsoluteGate))
    return;

  const int index = mCount;
  mTotal += meanSquare;
  mBlocks[index] = meanSquare;
  mBlockLoudness[index] = loudness;
  mCount += 1;

  mUngatedLoudness = level::MeanSquareToLufs(mTotal / mCount);
  const double gate = mUngatedLoudness + mRelativeGate;

  // The gated sum over the blocks before the new one, and its checkpoints, hold for the new gate
  // as long as none of those blocks passes one gate and not the other.
  const int changed = index == 0 ? 0 : FirstChangedChunk(index, mGate, gate);
  mGate = gate;
  if (changed < 0)
  {
    if (index % kChunk == 0)
    {
      mCheckSum[index / kChunk] = mGatedSum;
      mCheckCount[index / kChunk] = mGatedCount;
    }
    if (loudness >= gate)
    {
      mGatedSum += meanSquare;
      mGatedCount += 1.0;
    }
  }
  else
  {
    SumFrom(changed);
  }
  mIntegratedLoudness = mGatedCount > 0.0 ? level::MeanSquareToLufs(mGatedSum / mGatedCount) : level::kSilenceDb;

  // The value over the full buffer stays until the next stored block starts the new accumulation.
  if (mCount == mCapacity)
  {
    mTotal = 0.0;
    mCount = 0;
  }
}

int IntegratedLoudness::FirstChangedChunk(int end, double oldGate, double newGate) const
{
  if (oldGate == newGate)
    return -1;
  const double* loud = mBlockLoudness;
  for (int begin = 0; begin < end; begin += kChunk)
  {
    const int stop = end - begin < kChunk ? end : begin + kChunk;
    int i = begin;
#if defined(__SSE2__)
    const __m128d a = _mm_set1_pd(oldGate);
    const __m128d b = _mm_set1_pd(newGate);
    __m128d any = _mm_setzero_pd();
    for (; i + 2 <= stop; i += 2)
    {
      const __m128d l = _mm_loadu_pd(loud + i);
      any = _mm_or_pd(any, _mm_xor_pd(_mm_cmpge_pd(l, a), _mm_cmpge_pd(l, b)));
    }
    bool changed = _mm_movemask_pd(any) != 0;
#else
    bool changed = false;
#endif
    for (; i < stop; ++i)
      changed |= (loud[i] >= oldGate) != (loud[i] >= newGate);
    if (changed)
      return begin / kChunk;
  }
  return -1;
}

void IntegratedLoudness::SumFrom(int chunk)
{
  double sum = mCheckSum[chunk];
  double n = mCheckCount[chunk];
  const double gate = mGate;
  for (int i = chunk * kChunk; i < mCount; ++i)
  {
    if (i % kChunk == 0)
    {
      mCheckSum[i / kChunk] = sum;
      mCheckCount[i / kChunk] = n;
    }
    const bool pass = mBlockLoudness[i] >= gate;
    sum += KeepIf(pass, mBlocks[i]);
    n += pass ? 1.0 : 0.0;
  }
  mGatedSum = sum;
  mGatedCount = n;
}

double IntegratedLoudness::GatedMean(const double* values, int count, double threshold)
{
  double sum = 0.0;
  double n = 0.0;
  for (int i = 0; i < count; ++i)
  {
    if (level::MeanSquareToLufs(values[i]) >= threshold)
    {
      sum += values[i];
      n += 1.0;
    }
  }
  return n > 0.0 ? level::MeanSquareToLufs(sum / n) : level::kSilenceDb;
}

double IntegratedLoudness::GetLoudness() const
{
  return level::RoundTenth(mIntegratedLoudness);
}
