// The settings chunk through the built module: its size and header, the saved values, the round trip
// between instances, and records that are refused or shorter than the plug-in's block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "RtasTestSupport.h"

using namespace rtastest;
using rtas_host::RtasInstance;

namespace {

const RtasRoutines& R() { return Module().R(); }

// A record in a heap block of exactly `bytes` bytes, so that the sanitizer build catches any read
// beyond it.
struct ExactRecord {
  explicit ExactRecord(size_t bytes) : mBytes(bytes), mData(new uint8_t[bytes]) { std::memset(mData.get(), 0, bytes); }
  // The block may be smaller than the header, so a test may touch only the fields that lie inside
  // mBytes: a 4-byte block has room for fSize alone.
  SFicPlugInChunk* Chunk() { return reinterpret_cast<SFicPlugInChunk*>(mData.get()); }
  size_t mBytes;
  std::unique_ptr<uint8_t[]> mData;
};

// GoogleTest builds a new fixture for each test, so each starts from a fresh two-channel instance
// with default settings. Create runs in SetUp, where an ASSERT can stop the test before its body
// runs.
class RtasChunk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mInst.Create(48000.0, 512), kRtasNoErr) << "an instance";
  }

  std::vector<uint8_t> Saved() {
    std::vector<uint8_t> record;
    EXPECT_EQ(mInst.GetChunk(kPlugInID, &record), kRtasNoErr) << "the chunk of MRF5";
    return record;
  }

  // A valid record of the given values (the 19 doubles), with the group's header.
  std::vector<uint8_t> Record(const std::vector<double>& values) {
    // Starting from a saved record keeps the header the plug-in itself wrote, and only the data
    // behind it is replaced. The values must number 19 at most, since 19 * 8 = 152 bytes fill the
    // record to its end.
    std::vector<uint8_t> record = Saved();
    std::memcpy(record.data() + RTAS_CHUNK_HEADER_SIZE, values.data(), values.size() * sizeof(double));
    return record;
  }

  RtasInstance mInst{Module(), TypeWithChannels(2)};
};

// In parameter order: index 4 is the RMS window, and the readouts rest at -60 except the crest
// (10) and the LRA (18), which rest at 0.
const std::vector<double> kDefaults = {0, 0, 0, 0, 300, -60, -60, -60, -60, -60, 0,
                                       0, -60, -60, -60, -60, -60, -60, 0};

TEST_F(RtasChunk, IsTheSavedStateBehindTheGroupsHeader) {
  int32_t size = 0;
  // The size comes from the routine itself and the record from the host's fetch, so the two ways
  // of learning the length are checked against each other: 56 + 19 * 8 = 208.
  ASSERT_EQ(R().GetChunkSize(mInst.Ref(), kPlugInID, &size), kRtasNoErr) << "the chunk size of MRF5";
  EXPECT_EQ(size, kChunkSize) << "56 bytes of header and 152 of data";
  const std::vector<uint8_t> record = Saved();
  ASSERT_EQ(record.size(), static_cast<size_t>(kChunkSize)) << "the record the host fetched";
  const SFicPlugInChunk* chunk = reinterpret_cast<const SFicPlugInChunk*>(record.data());
  EXPECT_EQ(chunk->fSize, kChunkSize) << "the size field counts header and data";
  EXPECT_EQ(chunk->fVersion, 1) << "the group's version in the header";
  EXPECT_EQ(chunk->fManufacturerID, kMakerCode) << "the group's maker code in the header";
  EXPECT_EQ(chunk->fChunkID, kPlugInID) << "the chunk's ID";
  EXPECT_EQ(ChunkValues(record), kDefaults) << "a new instance saves the defaults";
}

TEST_F(RtasChunk, RestoresIntoAnotherInstanceWithTheValuesClamped) {
  std::vector<double> values = kDefaults;
  values[kType] = 1;
  values[kRmsWindow] = 5000;  // beyond the range
  values[kOutEbuIL] = -23.5;  // a published readout comes back with the state
  // The record is saved by the two-channel fixture instance and restored into a six-channel one at
  // another sample rate, so the chunk must not depend on either.
  RtasInstance other(Module(), TypeWithChannels(6));
  ASSERT_EQ(other.Create(44100.0, 256), kRtasNoErr) << "a second instance of another type";
  ASSERT_EQ(other.SetChunk(kPlugInID, Record(values)), kRtasNoErr) << "the chunk is taken";
  EXPECT_EQ(other.ControlText(Control(kType)), "EBU R128") << "Type restored";
  EXPECT_EQ(other.ControlText(Control(kRmsWindow)), "3000 ms") << "RMS Window clamped to its range";
  EXPECT_EQ(other.ControlText(Control(kOutEbuIL)), "-23.5 LUFS") << "the output value restored";
  EXPECT_GT(other.ControlInfo(Control(kType)).changesFromPlugIn, 0u) << "the host's controls learn the new values";
  std::vector<uint8_t> back;
  ASSERT_EQ(other.GetChunk(kPlugInID, &back), kRtasNoErr) << "the chunk saved again";
  // Only the clamped entry of the expectation changes; the other 18 values must come back exactly.
  values[kRmsWindow] = 3000;
  EXPECT_EQ(ChunkValues(back), values) << "the restored values are saved as they were applied";
}

TEST_F(RtasChunk, AnotherIdOrMakerIsRefusedAndChangesNothing) {
  // A window of 1000 differs from both the default 300 and the record's 300, and Type differs from
  // the record's 1. A refused chunk that was partly applied, or that reset the state, would
  // therefore show in the last comparison.
  ASSERT_EQ(mInst.SetControlFromText(Control(kRmsWindow), "1000"), kRtasNoErr) << "a setting of its own";
  const std::vector<uint8_t> before = Saved();
  std::vector<double> values = kDefaults;
  values[kType] = 1;
  const std::vector<uint8_t> record = Record(values);

  // The record passed along is valid, so the refusal can only come from the ID argument. The maker
  // code, a type ID and the same letters in lower case are all no match.
  for (uint32_t id : {FourCC("MRFD"), FourCC("EFN2"), FourCC("mrf5"), 0u}) {
    int32_t size = 123;
    EXPECT_EQ(R().GetChunkSize(mInst.Ref(), id, &size), kRtasErrChunkRefused) << "chunk size of another ID " << id;
    std::vector<uint8_t> got;
    EXPECT_EQ(mInst.GetChunk(id, &got), kRtasErrChunkRefused) << "get chunk of another ID " << id;
    EXPECT_EQ(mInst.SetChunk(id, record), kRtasErrChunkRefused) << "set chunk of another ID " << id;
  }
  std::vector<uint8_t> otherMaker = record;
  reinterpret_cast<SFicPlugInChunk*>(otherMaker.data())->fManufacturerID = FourCC("ABCD");
  EXPECT_EQ(mInst.SetChunk(kPlugInID, otherMaker), kRtasErrChunkRefused) << "a chunk of another maker";
  EXPECT_EQ(Saved(), before) << "refused chunks change nothing";
}

TEST_F(RtasChunk, ARecordTooShortForItsHeaderIsRefusedReadingOnlyItsSize) {
  const std::vector<uint8_t> before = Saved();
  for (int32_t size : {0, 4, 11, 55, -1, INT_MIN}) {
    // The block holds the size field and no more (or exactly the bytes it claims).
    ExactRecord r(std::max<size_t>(4, size > 0 ? static_cast<size_t>(size) : 0));
    r.Chunk()->fSize = size;
    EXPECT_EQ(R().SetChunk(mInst.Ref(), kPlugInID, r.Chunk()), kRtasErrChunkRefused) << "size field " << size;
  }
  EXPECT_EQ(Saved(), before) << "nothing changed";
}

TEST_F(RtasChunk, ShortDataAppliesTheWholeValuesAndReadsNothingBeyondTheRecord) {
  struct Case {
    int32_t dataBytes;
    int valuesApplied;
  };
  // The count applied is dataBytes / 8 rounded down and capped at 19: 20 bytes hold two values and
  // half of a third, 151 stop one byte short of the last, and 400 hold more than there are
  // parameters.
  const Case cases[] = {{0, 0}, {7, 0}, {8, 1}, {20, 2}, {151, 18}, {152, 19}, {400, 19}};
  for (const Case& c : cases) {
    // A new instance per case keeps values from the previous case out of the expectation, which
    // starts from the defaults.
    RtasInstance inst(Module(), TypeWithChannels(1));
    ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "an instance";
    // Each value differs from its default, so one applied or left out wrongly is seen, and each is
    // in range, so clamping does not blur the result.
    std::vector<double> values = {1, 1, 4, 1, 1234, -1, -2, -3, -4, -5, 6, 3, -7, -8, -9, -10, -11, -12, 13};
    ExactRecord r(RTAS_CHUNK_HEADER_SIZE + static_cast<size_t>(c.dataBytes));
    r.Chunk()->fSize = RTAS_CHUNK_HEADER_SIZE + c.dataBytes;
    // The version and chunk ID fields stay 0 from the block's zeroing, and the record must still
    // be taken: the ID that counts here is the argument.
    r.Chunk()->fManufacturerID = kMakerCode;
    std::memcpy(r.mData.get() + RTAS_CHUNK_HEADER_SIZE, values.data(),
                std::min<size_t>(static_cast<size_t>(c.dataBytes), values.size() * sizeof(double)));
    EXPECT_EQ(R().SetChunk(inst.Ref(), kPlugInID, r.Chunk()), kRtasNoErr) << c.dataBytes << " bytes of data";
    std::vector<uint8_t> after;
    ASSERT_EQ(inst.GetChunk(kPlugInID, &after), kRtasNoErr) << "the chunk after " << c.dataBytes << " bytes";
    std::vector<double> expected = kDefaults;
    for (int i = 0; i < c.valuesApplied; ++i) expected[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
    EXPECT_EQ(ChunkValues(after), expected) << "values applied from " << c.dataBytes << " bytes of data";
  }
}

TEST_F(RtasChunk, GetChunkWritesNothingBeyondTheRoomItIsGiven) {
  // The block really is one byte short, so writing the whole record before checking the room would
  // run past the heap block.
  ExactRecord small(kChunkSize - 1);
  EXPECT_EQ(R().GetChunk(mInst.Ref(), kPlugInID, small.Chunk(), kChunkSize - 1), kRtasErrBadArgument)
      << "a record one byte too small is refused";
  ExactRecord exact(kChunkSize);
  EXPECT_EQ(R().GetChunk(mInst.Ref(), kPlugInID, exact.Chunk(), kChunkSize), kRtasNoErr) << "an exact record";
  EXPECT_EQ(R().GetChunk(mInst.Ref(), kPlugInID, nullptr, kChunkSize), kRtasErrBadArgument) << "no record";
  EXPECT_EQ(R().SetChunk(mInst.Ref(), kPlugInID, nullptr), kRtasErrBadArgument) << "no record handed in";
}

}  // namespace
