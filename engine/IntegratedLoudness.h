// Gated integrated loudness (ITU-R BS.1770 / EBU R 128) over the momentary blocks.
#pragma once

// Stores every block (a 400 ms mean square) at or above the absolute gate of -70 LUFS; the relative
// gate lies 10 LU below the loudness of the mean of the stored blocks; the integrated loudness is the
// loudness of the mean of the stored blocks at or above it. At mCapacity stored blocks the
// accumulation starts over.
// Each stored block's loudness is kept beside it, computed once when the block is stored, so the
// gate compares cached values instead of taking a logarithm per block. The gated sum is kept too,
// with the blocks in arrival order as the plain form adds them: a new block extends it, and only
// when the moving gate lets a stored block in or out is it added up again, from the last checkpoint
// before the first such block. So an ordinary block costs a scan for blocks between the old and
// the new gate, and the worst (a block that moves the gate past the first stored one) one pass of
// additions without a branch on the data.
// Lifecycle: created with null buffers; Init (allocates) must come first; Reset clears without
// allocating; the destructor frees. An Init whose allocation fails keeps the old buffers and
// capacity; while there are no buffers at all (the first Init failed) mCapacity is 0 and AddBlock
// stores nothing.
class IntegratedLoudness
{
public:
  // Capacity is cut to this many blocks (29 hours of 100 ms blocks, 16 MiB of buffers), so that no
  // argument asks for memory without bound.
  static constexpr int kMaxCapacity = 1 << 20;
  // Blocks between two checkpoints of the gated sum.
  static constexpr int kChunk = 64;

  IntegratedLoudness() = default;
  ~IntegratedLoudness();
  IntegratedLoudness(const IntegratedLoudness&) = delete;
  IntegratedLoudness& operator=(const IntegratedLoudness&) = delete;

  // Allocates room for capacity blocks (1 to kMaxCapacity), then frees the old buffers (keeping the
  // old ones and their capacity when an allocation fails); sets every other field. Never throws.
  void Init(int capacity);
  // Clears the accumulation; capacity, gates and buffers stay.
  void Reset();
  // audio thread: offers one momentary block (a mean square). A stored block costs three
  // logarithms, a vectorised scan over the stored loudness and, when the gate moved past a stored
  // block, additions from the checkpoint before it; nothing is allocated.
  void AddBlock(double meanSquare);
  // Loudness (LUFS, unrounded) of the mean of those of the first count values whose own loudness is
  // at or above threshold; -144.0 when none passes. This is the plain form, a logarithm per value,
  // and the metering does not call it: AddBlock keeps the same sum on the cached loudness, and the
  // equivalence tests check that route bit for bit against this plain form.
  static double GatedMean(const double* values, int count, double threshold);
  // audio thread (readout): integrated loudness in LUFS, rounded to 0.1; -141.0 until the first block.
  double GetLoudness() const;

  double mTotal = 0.0;                // sum of the stored blocks' mean squares since the last restart
  double mUngatedLoudness = -141.0;   // loudness of the mean of the stored blocks, LUFS
  double* mBlocks = nullptr;          // mCapacity block mean squares in arrival order
  int mCapacity = 0;                  // stored blocks at which the accumulation restarts; 0 without buffers
  int mCount = 0;                     // blocks stored since the last restart
  double mIntegratedLoudness = -141.0; // gated integrated loudness, LUFS, unrounded
  double mAbsoluteGate = -70.0;       // LUFS
  double mRelativeGate = -10.0;       // LU below mUngatedLoudness

  // Loudness of mBlocks[i], LUFS, written when block i is stored.
  double* mBlockLoudness = nullptr;

private:
  // The gated sum and count over the first mCount blocks at gate mGate, as GatedMean adds them
  // (arrival order, from 0.0), and the same sums over the blocks before each multiple of kChunk.
  double mGate = 0.0;
  double mGatedSum = 0.0;
  double mGatedCount = 0.0;
  double* mCheckSum = nullptr;     // mCapacity / kChunk + 1 entries
  double* mCheckCount = nullptr;

  // Index of the first chunk of blocks [0, end) in which a block passes one of the two gates and
  // not the other; -1 when none does.
  int FirstChangedChunk(int end, double oldGate, double newGate) const;
  // Adds up the gated sum at gate mGate from chunk `chunk` to block mCount - 1, rewriting the
  // checkpoints on the way.
  void SumFrom(int chunk);
};
