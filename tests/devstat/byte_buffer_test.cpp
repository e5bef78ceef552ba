/*
 * Tests ByteBuffer, a block that grows in whole steps and keeps a cursor for reading, writing,
 * inserting and deleting. It also tests RecordArray, which holds fixed-size records in a
 * ByteBuffer whose step is the record size times the record count and addresses them from position
 * 1. Cursor moves that would leave the data are refused. Allocation failures are injected through
 * the zwin::test hooks. AllocationFailure stops them when it leaves scope, so an early return from
 * a failed assertion cannot leave later tests failing allocations.
 */
#include "byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace devstat;

namespace {

// Each record is 48 bytes, so twenty of them fill a 960-byte step exactly.
struct Layer {
  char name[32];
  LONG x, y;
  DWORD rop;
  BYTE key, pad[3];
};
static_assert(sizeof(Layer) == 48);

// Takes length bytes from data, so embedded zeros and a missing terminator do not matter.
std::string Contents(ByteBuffer* b) { return std::string(reinterpret_cast<char*>(b->data), b->length); }

// Lets the first succeedFirst allocations through and fails the rest until the destructor stops
// the failures.
class AllocationFailure {
 public:
  explicit AllocationFailure(unsigned long succeedFirst) { zwin::test::FailAllocations(succeedFirst); }
  ~AllocationFailure() { zwin::test::StopFailingAllocations(); }
};

}  // namespace

TEST(ByteBuffer, GrowsByWholeStepsAndKeepsContents) {
  // The 1 makes the first block at once; with 0, as in the second buffer below, data stays null
  // until the first write.
  ByteBuffer* b = NewByteBuffer(960, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BufferCapacity(b), 960u);
  Layer layer{};
  for (int i = 0; i < 20; ++i) {
    layer.key = static_cast<BYTE>(i + 1);
    ASSERT_TRUE(BufferWrite(b, &layer, sizeof(layer)));
  }
  EXPECT_EQ(BufferCapacity(b), 960u);
  layer.key = 21;
  // The 21st write needs 1008 bytes, 48 more than 960, so exactly one more step is added, giving
  // 1920.
  ASSERT_TRUE(BufferWrite(b, &layer, sizeof(layer)));
  EXPECT_EQ(BufferCapacity(b), 1920u);
  EXPECT_EQ(BufferLength(b), 21u * 48);
  ASSERT_TRUE(SetBufferCursor(b, 0, kSeekSet));
  for (int i = 0; i < 21; ++i) {
    auto* read = static_cast<const Layer*>(BufferRead(b, sizeof(Layer)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->key, i + 1);
  }
  // The cursor sits at 1008, the end of the data, so not even one more byte can be read.
  EXPECT_EQ(BufferRead(b, 1), nullptr);
  FreeByteBuffer(b);

  // A jump past several steps at once takes exactly the steps it needs.
  b = NewByteBuffer(10, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data, nullptr);
  char bytes[35] = {};
  // Writing 35 bytes with steps of 10 needs four steps, or 40 bytes, rather than the exact 35.
  ASSERT_TRUE(BufferWrite(b, bytes, sizeof(bytes)));
  EXPECT_EQ(BufferCapacity(b), 40u);
  FreeByteBuffer(b);
}

TEST(ByteBuffer, CursorWriteInsertDeleteRead) {
  ByteBuffer* b = NewByteBuffer(4, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(BufferWrite(b, nullptr, 0));  // nothing to write succeeds at once
  ASSERT_TRUE(BufferWrite(b, "abcdef", 6));
  EXPECT_EQ(b->cursor, 6u);

  // Seeking -4 from the end puts the cursor at 2, so XYZW overwrites cdef and the length stays 6.
  ASSERT_TRUE(SetBufferCursor(b, -4, kSeekEnd));  // overwrite and extend
  ASSERT_TRUE(BufferWrite(b, "XYZW", 4));
  EXPECT_EQ(Contents(b), "abXYZW");
  ASSERT_TRUE(SetBufferCursor(b, 1, kSeekSet));
  // The insert shifts the rest to the right and leaves the cursor after the inserted bytes, at 3.
  ASSERT_TRUE(BufferInsert(b, "12", 2));
  EXPECT_EQ(Contents(b), "a12bXYZW");
  EXPECT_EQ(b->cursor, 3u);
  // Moves the cursor back to 1, so deleting three bytes removes "12b".
  ASSERT_TRUE(SetBufferCursor(b, -2, kSeekCurrent));
  ASSERT_TRUE(BufferDelete(b, 3));
  EXPECT_EQ(Contents(b), "aXYZW");
  EXPECT_FALSE(BufferDelete(b, 5));  // cursor 1 + 5 is past the end
  EXPECT_EQ(Contents(b), "aXYZW");

  // A cursor outside the data is refused and stays where it was.
  EXPECT_FALSE(SetBufferCursor(b, 6, kSeekSet));
  EXPECT_FALSE(SetBufferCursor(b, -2, kSeekSet));
  EXPECT_FALSE(SetBufferCursor(b, 1, kSeekEnd));
  EXPECT_FALSE(SetBufferCursor(b, 0, 4));
  EXPECT_EQ(b->cursor, 1u);

  auto* read = static_cast<const char*>(BufferRead(b, 4));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(read, 4), "XYZW");
  EXPECT_EQ(BufferRead(b, 1), nullptr);
  FreeByteBuffer(b);
}

TEST(ByteBuffer, DetachedBlockOutlivesTheBuffer) {
  ByteBuffer* b = NewByteBuffer(16, 1);
  ASSERT_NE(b, nullptr);
  // The five bytes include the terminator, so the detached block reads as a C string.
  ASSERT_TRUE(BufferWrite(b, "kept", 5));
  // The block is handed to the caller, who frees it with GlobalFree. The buffer is left empty and
  // can still be freed on its own.
  HGLOBAL block = DetachBuffer(b);
  EXPECT_EQ(b->data, nullptr);
  EXPECT_EQ(b->length, 0u);
  EXPECT_EQ(b->cursor, 0u);
  FreeByteBuffer(b);
  EXPECT_STREQ(static_cast<const char*>(block), "kept");
  GlobalFree(block);
}

TEST(ByteBuffer, FailedGrowthLeavesTheBufferUnchanged) {
  ByteBuffer* b = NewByteBuffer(8, 1);
  ASSERT_NE(b, nullptr);
  // The buffer is now full, so any further byte needs a new step.
  ASSERT_TRUE(BufferWrite(b, "12345678", 8));
  BYTE* data = b->data;
  {
    // Every allocation fails here, so writing or inserting past capacity fails, and neither kind
    // of container can be created.
    AllocationFailure fail(0);
    EXPECT_FALSE(BufferWrite(b, "9", 1));
    EXPECT_FALSE(BufferInsert(b, "9", 1));
    EXPECT_EQ(NewByteBuffer(8, 1), nullptr);
    EXPECT_EQ(NewRecordArray(4, 20, 1), nullptr);
  }
  {
    // The buffer record itself comes, its first block does not.
    AllocationFailure fail(1);
    EXPECT_EQ(NewByteBuffer(8, 1), nullptr);
  }
  // The failed growth left the same block, contents, cursor and capacity.
  EXPECT_EQ(b->data, data);
  EXPECT_EQ(Contents(b), "12345678");
  EXPECT_EQ(b->cursor, 8u);
  EXPECT_EQ(BufferCapacity(b), 8u);
  EXPECT_EQ(NewByteBuffer(0, 1), nullptr);  // a zero step could never grow
  FreeByteBuffer(b);
}

TEST(RecordArray, InsertReadAndIterate) {
  RecordArray* a = NewRecordArray(4, 20, 0);
  ASSERT_NE(a, nullptr);
  // The step is the record size times the record count: 4 × 20 = 80 bytes.
  EXPECT_EQ(a->buffer->step, 80u);
  for (DWORD v : {10u, 20u, 30u}) ASSERT_TRUE(AppendRecord(a, &v));
  DWORD v = 15;
  ASSERT_TRUE(InsertRecord(a, &v, 2));  // before record 2
  v = 40;
  ASSERT_TRUE(InsertRecord(a, &v, 9));  // fewer than 9 records: appended
  ASSERT_EQ(RecordCount(a), 5u);

  const DWORD expected[] = {10, 15, 20, 30, 40};
  for (DWORD k = 1; k <= 5; ++k) {
    DWORD got = 0;
    ASSERT_TRUE(CopyRecordAt(a, k, &got));
    EXPECT_EQ(got, expected[k - 1]) << k;
  }
  // Positions start at 1, so 0 and the position past the last record are out of range.
  EXPECT_EQ(RecordAt(a, 0), nullptr);
  EXPECT_EQ(RecordAt(a, 6), nullptr);
  DWORD untouched = 7;
  // A failed copy leaves the destination untouched.
  EXPECT_FALSE(CopyRecordAt(a, 6, &untouched));
  EXPECT_EQ(untouched, 7u);

  RecordCursor it = StartRecords(a);
  int seen = 0;
  while (DWORD* r = static_cast<DWORD*>(NextRecord(&it))) EXPECT_EQ(*r, expected[seen++]);
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(NextRecord(&it), nullptr);
  it = StartRecords(a);
  DWORD got = 0;
  seen = 0;
  while (NextRecordCopy(&it, &got)) EXPECT_EQ(got, expected[seen++]);
  EXPECT_EQ(seen, 5);
  FreeRecordArray(a);
}

// Records much larger than a DWORD keep their whole content when the records after them move to
// make room. With 264-byte records and a count of 20, steps are 5280 bytes.
TEST(RecordArray, InsertBeforeSecondOfThree) {
  struct Message {
    LONG code, part;
    char text[256];
  };
  static_assert(sizeof(Message) == 264);
  RecordArray* a = NewRecordArray(sizeof(Message), 20, 0);
  ASSERT_NE(a, nullptr);
  for (LONG code : {1, 2, 3}) {
    Message m{code, 0, {}};
    ASSERT_TRUE(AppendRecord(a, &m));
  }
  Message m{9, 5, "inserted"};
  ASSERT_TRUE(InsertRecord(a, &m, 2));
  const LONG order[] = {1, 9, 2, 3};
  for (DWORD k = 1; k <= 4; ++k) EXPECT_EQ(static_cast<Message*>(RecordAt(a, k))->code, order[k - 1]);
  EXPECT_STREQ(static_cast<Message*>(RecordAt(a, 2))->text, "inserted");
  FreeRecordArray(a);
}
