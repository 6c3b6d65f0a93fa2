#include "IntegratedLoudness.h"

#include <cstddef>
#include <new>

#include "MeterTypes.h"

IntegratedLoudness::~IntegratedLoudness()
{
  delete[] mBlocks;
  delete[] mBlockLoudness;
}

void IntegratedLoudness::Init(int capacity)
{
  // At least one slot, so that a stored block always has room before the restart.
  const int n = capacity < 1 ? 1 : capacity > kMaxCapacity ? kMaxCapacity : capacity;

  // Both new buffers exist before the old ones go: when either allocation fails the record keeps
  // its old buffers and capacity, whole and usable, and nothing is half replaced.
  double* blocks = new (std::nothrow) double[static_cast<std::size_t>(n)];
  double* blockLoudness = new (std::nothrow) double[static_cast<std::size_t>(n)];
  if (blocks != nullptr && blockLoudness != nullptr)
  {
    delete[] mBlocks;
    delete[] mBlockLoudness;
    mBlocks = blocks;
    mBlockLoudness = blockLoudness;
    mCapacity = n;
    for (int i = 0; i < mCapacity; ++i)
    {
      mBlocks[i] = 0.0;
      mBlockLoudness[i] = level::kSilenceDb;
    }
  }
  else
  {
    delete[] blocks;
    delete[] blockLoudness;
  }

  mTotal = 0.0;
  mUngatedLoudness = -141.0;
  mIntegratedLoudness = -141.0;
  mAbsoluteGate = -70.0;
  mCount = 0;
  mRelativeGate = -10.0;
}

void IntegratedLoudness::Reset()
{
  // Only the first mCount entries (the blocks stored since the last restart) are ever read. Entries
  // past them, left from before a restart at capacity, need no clearing: with mCount back at 0 each
  // entry is written when a block is stored there, before any gating pass reads it. So a reset, which
  // can come inside an audio block, clears the stored blocks and not the whole buffers.
  for (int i = 0; i < mCount; ++i)
  {
    mBlocks[i] = 0.0;
    mBlockLoudness[i] = level::kSilenceDb;
  }
  mCount = 0;
  mTotal = 0.0;
  mUngatedLoudness = -141.0;
  mIntegratedLoudness = -141.0;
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

  mTotal += meanSquare;
  mBlocks[mCount] = meanSquare;
  mBlockLoudness[mCount] = loudness;
  mCount += 1;

  mUngatedLoudness = level::MeanSquareToLufs(mTotal / mCount);
  mIntegratedLoudness = GatedMeanOfStored(mUngatedLoudness + mRelativeGate);

  // The value over the full buffer stays until the next stored block starts the new accumulation.
  if (mCount == mCapacity)
  {
    mTotal = 0.0;
    mCount = 0;
  }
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

double IntegratedLoudness::GatedMeanOfStored(double threshold) const
{
  // The same additions in the same (arrival) order as GatedMean, so the sum is the same to the bit.
  double sum = 0.0;
  double n = 0.0;
  for (int i = 0; i < mCount; ++i)
  {
    if (mBlockLoudness[i] >= threshold)
    {
      sum += mBlocks[i];
      n += 1.0;
    }
  }
  return n > 0.0 ? level::MeanSquareToLufs(sum / n) : level::kSilenceDb;
}

double IntegratedLoudness::GetLoudness() const
{
  return level::RoundTenth(mIntegratedLoudness);
}
