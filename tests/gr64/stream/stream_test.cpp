// The memory pool and the page stream: block chaining, the 1 MiB flush, the
// write path and the rollback of a reservation.
#include <cstring>
#include <vector>

#include "records/encoders.h"
#include "stream_fixture.h"

namespace gr_test {
namespace {

TEST(PoolTest, AllocationsAreZeroedAndFreedOneByOneOrAllAtOnce) {
  // Dirty the heap first so that zero-filling is seen.
  void* dirty = GlobalAlloc(GMEM_FIXED, 4096);
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xCD, 4096);
  GlobalFree(dirty);

  GrPool* pool = GrPoolCreate();
  ASSERT_NE(pool, nullptr);
  std::vector<BYTE*> blocks;
  for (SIZE_T size : {4000u, 1u, 64u, 4088u}) {
    auto* bytes = static_cast<BYTE*>(GrPoolAlloc(pool, size));
    ASSERT_NE(bytes, nullptr);
    for (SIZE_T i = 0; i < size; i++) ASSERT_EQ(bytes[i], 0) << size << " " << i;
    std::memset(bytes, 0x11, size);
    blocks.push_back(bytes);
  }
  GrPoolFree(pool, blocks[1]);  // from the middle of the chain
  GrPoolFree(pool, blocks[1]);  // no longer in the pool: ignored
  int local = 0;
  GrPoolFree(pool, &local);     // never in the pool: ignored
  GrPoolFree(pool, blocks[3]);  // the newest
  int count = 0;
  for (GrPoolEntry* e = pool->first; e != nullptr; e = e->next) count++;
  EXPECT_EQ(count, 2);
  GrPoolDestroy(pool);  // frees the rest (the leak check sees it)
  GrPoolDestroy(nullptr);
}

TEST(PoolTest, ExhaustedHeapGivesNull) {
  zwin::test::FailAllocations(0);
  EXPECT_EQ(GrPoolCreate(), nullptr);
  zwin::test::StopFailingAllocations();
  GrPool* pool = GrPoolCreate();
  ASSERT_NE(pool, nullptr);
  zwin::test::FailAllocations(0);
  EXPECT_EQ(GrPoolAlloc(pool, 16), nullptr);
  EXPECT_EQ(pool->first, nullptr);
  zwin::test::StopFailingAllocations();
  GrPoolDestroy(pool);
}

class PageStreamTest : public StreamTest {};

TEST_F(PageStreamTest, ReservationOfExactlyTheFreeBytesStartsANewBlock) {
  // 2559 page-end records leave 4 free bytes; the 2560th would end exactly
  // at the block end and goes to a new block.
  for (int i = 0; i < 2559; i++) ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  EXPECT_EQ(stream()->tail, &stream()->first);
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  EXPECT_NE(stream()->tail, &stream()->first);
  EXPECT_EQ(stream()->pendingBytes, 10240u);
  EXPECT_EQ(stream()->recordCount, 2560u);
  std::vector<BYTE> job = Flush();
  // Each block goes out with its used length only.
  EXPECT_EQ(BlockLengths(job), (std::vector<DWORD>{10236, 4}));
  EXPECT_EQ(job.size(), 8u + 10236 + 8 + 4);
  EXPECT_NE(Decode(job).find("end: 2 blocks, 2560 records"), std::string::npos);
  // Flushed: the chain is the empty embedded block again.
  EXPECT_EQ(stream()->head, &stream()->first);
  EXPECT_EQ(stream()->tail, &stream()->first);
  EXPECT_EQ(stream()->first.next, nullptr);
  EXPECT_EQ(stream()->pendingBytes, 0u);
}

TEST_F(PageStreamTest, RecordOverOneBlockGetsABlockOfWholeUnits) {
  ASSERT_NE(GrEmitPageBegin(stream(), 10, 10, 600, 600), nullptr);
  // 56 + 3 rows of 3420 bytes: 10316 bytes, two 10240-byte units.
  std::vector<BYTE> rows(3 * 3420, 0x5A);
  device_->apiUse = 1;  // one reservation
  ASSERT_NE(GrImageCommand(stream(), 0, 0, 1140, 3, 0, 0, 1140, 3, 4, rows.data(), nullptr, FALSE),
            nullptr);
  GrStreamBlock* own = stream()->tail;
  ASSERT_NE(own, &stream()->first);
  EXPECT_EQ(own->end - GrBlockData(own), 20480);
  EXPECT_EQ(own->cursor - GrBlockData(own), 10316);
  // A small record still fits behind it in the same block.
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  EXPECT_EQ(stream()->tail, own);
  std::vector<BYTE> job = Flush();
  EXPECT_EQ(BlockLengths(job), (std::vector<DWORD>{16, 10320}));
  Decode(job);
}

TEST_F(PageStreamTest, FlushOverOneMegabyteLeavesAnEmptyBlockInFront) {
  ASSERT_NE(GrEmitPageBegin(stream(), 10, 10, 600, 600), nullptr);
  device_->apiUse = 1;
  std::vector<BYTE> rows(100 * 1024, 0x33);
  // Eleven records of 102456 bytes each take a block of their own; the
  // twelfth finds more than 1 MiB pending and writes the chain first.
  for (int i = 0; i < 12; i++) {
    ASSERT_NE(GrImageCommand(stream(), 0, i, 34133, 1, 0, 0, 34133, 1, 4, rows.data(), nullptr,
                             FALSE),
              nullptr);
    if (i < 11) {
      ASSERT_TRUE(capture_.bytes.empty()) << i;
    }
  }
  std::vector<BYTE> first = TakeOutput();
  std::vector<DWORD> expected = {16};
  for (int i = 0; i < 11; i++) expected.push_back(102456);
  EXPECT_EQ(BlockLengths(first), expected);
  // The emptied embedded block stays in front of the new block.
  EXPECT_EQ(stream()->head, &stream()->first);
  EXPECT_EQ(stream()->first.cursor, stream()->firstData);
  EXPECT_EQ(stream()->first.next, stream()->tail);
  std::vector<BYTE> second = Flush();
  EXPECT_EQ(BlockLengths(second), (std::vector<DWORD>{0, 102456}));
  std::vector<BYTE> job = first;
  job.insert(job.end(), second.begin(), second.end());
  EXPECT_NE(Decode(job).find("end: 14 blocks, 13 records"), std::string::npos);
}

TEST_F(PageStreamTest, OutputGoesInPiecesOfAtMost4096Bytes) {
  for (int i = 0; i < 2559; i++) ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  ASSERT_EQ(GrFlushStream(stream()), 1);
  EXPECT_EQ(capture_.pieces, (std::vector<DWORD>{8, 4096, 4096, 2044}));
  std::vector<BYTE> job = capture_.bytes;
  EXPECT_EQ(job.size(), 8u + 10236);
  // Longer writes through the single write path are cut the same way.
  TakeOutput();
  std::vector<BYTE> text(9000, 'x');
  ASSERT_EQ(GrWriteOutput(stream(), text.data(), 9000), 1);
  EXPECT_EQ(capture_.pieces, (std::vector<DWORD>{4096, 4096, 808}));
  EXPECT_EQ(capture_.bytes, text);
}

TEST_F(PageStreamTest, FailedOrShortWriteFailsTheJobForGood) {
  struct WriteCase {
    const char* name;
    bool fail;
    DWORD shortBy;
  };
  const WriteCase cases[] = {{"write function says no", true, 0},
                             {"one byte short", false, 1},
                             {"nothing taken", false, 4096}};
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_->flags = 0;
    ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
    capture_.fail = c.fail;
    capture_.shortBy = c.shortBy;
    EXPECT_EQ(GrFlushStream(stream()), 0);
    EXPECT_NE(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
    // The chain is emptied whatever the write gave.
    EXPECT_EQ(stream()->pendingBytes, 0u);
    EXPECT_EQ(stream()->tail, &stream()->first);
    // A later good write does not clear the flag.
    capture_.fail = false;
    capture_.shortBy = 0;
    ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
    EXPECT_EQ(GrFlushStream(stream()), 1);
    EXPECT_NE(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
    TakeOutput();
  }
}

TEST_F(PageStreamTest, WithoutOutputBindingBytesAreDropped) {
  struct BindingCase {
    const char* name;
    bool module;
    bool function;
  };
  const BindingCase cases[] = {{"no module", false, true}, {"no write function", true, false}};
  for (const BindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindOutput();
    if (!c.module) stream()->outputModule = nullptr;
    if (!c.function) stream()->writeFunction = nullptr;
    ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
    EXPECT_EQ(GrFlushStream(stream()), 1);
    EXPECT_TRUE(capture_.pieces.empty());
    EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
    EXPECT_EQ(stream()->pendingBytes, 0u);
  }
}

TEST_F(PageStreamTest, EmptyStreamFlushWritesNothing) {
  EXPECT_EQ(GrFlushStream(stream()), 1);
  EXPECT_TRUE(capture_.pieces.empty());
}

TEST_F(PageStreamTest, SuppressedFirstPageDropsItsBlocksButEmptiesTheChain) {
  device_->firstPageSuppressed = 1;
  for (DWORD page : {1u, 2u}) {
    SCOPED_TRACE(page);
    device_->pageNumber = page;
    ASSERT_NE(GrEmitPageBegin(stream(), 10, 10, 600, 600), nullptr);
    // A record too big for the embedded block chains a pool block.
    BYTE* big = GrReserveCommand(stream(), 20000);
    ASSERT_NE(big, nullptr);
    for (int i = 0; i < 5000; i++) std::memcpy(big + 4 * i, "\x37\0\0\0", 4);
    ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
    EXPECT_EQ(GrFlushStream(stream()), 1);
    EXPECT_EQ(stream()->pendingBytes, 0u);
    EXPECT_EQ(stream()->first.next, nullptr);
    if (page == 1) {
      EXPECT_TRUE(capture_.bytes.empty());
    } else {
      EXPECT_EQ(BlockLengths(capture_.bytes), (std::vector<DWORD>{16, 20004}));
      Decode(capture_.bytes);
    }
    TakeOutput();
  }
}

TEST_F(PageStreamTest, TrimGivesBackTheRestOfAReservation) {
  BYTE* record = GrReserveCommand(stream(), 400);
  ASSERT_NE(record, nullptr);
  std::memcpy(record, "\x61\0\0\0\x37\0\0", 7);
  GrTrimCommand(stream(), record + 7);  // rounded up to 8
  EXPECT_EQ(stream()->first.cursor, stream()->firstData + 8);
  EXPECT_EQ(stream()->pendingBytes, 400u);  // not lowered
  GrTrimCommand(stream(), record + 100);    // past the cursor: ignored
  EXPECT_EQ(stream()->first.cursor, stream()->firstData + 8);
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  std::vector<BYTE> job = Flush();
  EXPECT_EQ(ToHex(job), "f50000000c000000610000003700000061000000");
}

TEST_F(PageStreamTest, ReservationsStayAlignedAndRefuseNonsense) {
  BYTE* a = GrReserveCommand(stream(), 5);  // rounded up, extra bytes zeroed
  ASSERT_NE(a, nullptr);
  BYTE* b = GrReserveCommand(stream(), 4);
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(a[5] | a[6] | a[7], 0);
  EXPECT_EQ(GrReserveCommand(stream(), 0), nullptr);
  EXPECT_EQ(GrReserveCommand(stream(), 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(stream()->recordCount, 2u);
}

TEST_F(PageStreamTest, HeapExhaustionFailsTheReservationOnly) {
  for (int i = 0; i < 2559; i++) ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  zwin::test::FailAllocations(0);
  EXPECT_EQ(GrEmitPageEnd(stream()), nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(stream()->recordCount, 2559u);
  EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  EXPECT_EQ(BlockLengths(Flush()), (std::vector<DWORD>{10236, 4}));
}

}  // namespace
}  // namespace gr_test
