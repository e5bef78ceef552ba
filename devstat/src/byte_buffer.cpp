/*
 * Implements a growable byte buffer over global-memory blocks and a 1-based array of fixed-size
 * records built on it. Every buffer write, insert, delete and read acts at the shared cursor, and
 * Reserve grows the data block in whole multiples of the step. The record functions set the buffer
 * cursor to (k - 1) * recordSize and then call BufferInsert or BufferRead, so each record call
 * moves that cursor. Pointers handed out by BufferRead and RecordAt point into the block itself,
 * and a later GlobalReAlloc may move that block.
 */
#include "byte_buffer.h"

#include <cstring>

namespace devstat {

namespace {

// Grows the block by whole steps until it holds `needed` bytes. The buffer is
// unchanged when the allocation fails.
bool Reserve(ByteBuffer* b, uint64_t needed) {
  // Capacity comes from GlobalSize, which can exceed the size asked for. For example, with
  // capacity 0, step 16 and needed 20, steps = (20 + 15) / 16 = 2, so 32 bytes are requested.
  uint64_t capacity = BufferCapacity(b);
  if (needed <= capacity) return true;
  uint64_t steps = (needed - capacity + b->step - 1) / b->step;
  uint64_t grown = capacity + steps * b->step;
  if (grown > 0xFFFFFFFFu) return false;  // lengths are 32-bit
  // The first block is fixed, and regrowth passes GMEM_MOVEABLE, so the block may move and older
  // data pointers go stale.
  HGLOBAL block = b->data ? GlobalReAlloc(b->data, static_cast<SIZE_T>(grown), GMEM_MOVEABLE)
                          : GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(grown));
  if (!block) return false;
  b->data = static_cast<BYTE*>(block);
  return true;
}

}  // namespace

ByteBuffer* NewByteBuffer(DWORD step, DWORD units) {
  if (step == 0) return nullptr;
  // GPTR zero-fills the header, so length, cursor and data start at 0. With units 0 no block
  // exists until the first write.
  auto* b = static_cast<ByteBuffer*>(GlobalAlloc(GPTR, sizeof(ByteBuffer)));
  if (!b) return nullptr;
  b->step = step;
  if (units != 0) {
    // The product is taken in 64 bits, so a step * units above 4 GiB fails instead of wrapping.
    uint64_t bytes = uint64_t{step} * units;
    b->data = bytes <= 0xFFFFFFFFu ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes))) : nullptr;
    if (!b->data) {
      GlobalFree(b);
      return nullptr;
    }
  }
  return b;
}

void FreeByteBuffer(ByteBuffer* buffer) {
  if (!buffer) return;
  if (buffer->data) GlobalFree(buffer->data);
  GlobalFree(buffer);
}

DWORD BufferLength(const ByteBuffer* buffer) { return buffer ? buffer->length : 0; }

DWORD BufferCapacity(const ByteBuffer* buffer) {
  return buffer && buffer->data ? static_cast<DWORD>(GlobalSize(buffer->data)) : 0;
}

bool SetBufferCursor(ByteBuffer* buffer, LONG offset, DWORD mode) {
  if (!buffer) return false;
  int64_t base;
  switch (mode) {
    case kSeekSet: base = 0; break;
    case kSeekCurrent: base = buffer->cursor; break;
    case kSeekEnd: base = buffer->length; break;
    default: return false;
  }
  // The sum is signed 64-bit, so negative offsets work: with cursor 10, offset -4 and
  // kSeekCurrent, the cursor becomes 6. A cursor equal to length is the append position.
  int64_t at = base + offset;
  if (at < 0 || at > buffer->length) return false;
  buffer->cursor = static_cast<DWORD>(at);
  return true;
}

bool BufferWrite(ByteBuffer* buffer, const void* data, DWORD n) {
  if (!buffer) return false;
  if (n == 0) return true;
  if (!data) return false;
  // This overwrites from the cursor and extends length only past the old end: with length 10,
  // cursor 8 and n 5, length becomes 13.
  uint64_t end = uint64_t{buffer->cursor} + n;
  if (!Reserve(buffer, end)) return false;
  std::memmove(buffer->data + buffer->cursor, data, n);
  buffer->cursor = static_cast<DWORD>(end);
  if (end > buffer->length) buffer->length = static_cast<DWORD>(end);
  return true;
}

bool BufferInsert(ByteBuffer* buffer, const void* data, DWORD n) {
  if (!buffer) return false;
  if (n == 0) return true;
  if (!data) return false;
  if (!Reserve(buffer, uint64_t{buffer->length} + n)) return false;
  BYTE* at = buffer->data + buffer->cursor;
  // The tail moves right by n before the new bytes fill the gap, and the cursor ends just after
  // them.
  std::memmove(at + n, at, buffer->length - buffer->cursor);
  std::memcpy(at, data, n);
  buffer->length += n;
  buffer->cursor += n;
  return true;
}

bool BufferDelete(ByteBuffer* buffer, DWORD n) {
  if (!buffer || uint64_t{buffer->cursor} + n > buffer->length) return false;
  if (n == 0) return true;
  BYTE* at = buffer->data + buffer->cursor;
  // The cursor stays where it is, and the capacity is never shrunk.
  std::memmove(at, at + n, buffer->length - buffer->cursor - n);
  buffer->length -= n;
  return true;
}

const void* BufferRead(ByteBuffer* buffer, DWORD n) {
  if (!buffer || !buffer->data || uint64_t{buffer->cursor} + n > buffer->length) return nullptr;
  const BYTE* at = buffer->data + buffer->cursor;
  buffer->cursor += n;
  return at;
}

HGLOBAL DetachBuffer(ByteBuffer* buffer) {
  if (!buffer) return nullptr;
  // The step is kept, so the next write allocates a fresh block.
  HGLOBAL block = buffer->data;
  buffer->data = nullptr;
  buffer->length = 0;
  buffer->cursor = 0;
  return block;
}

// ---- Record arrays ---------------------------------------------------------

RecordArray* NewRecordArray(DWORD recordSize, DWORD growth, DWORD units) {
  // Computing this in 64 bits rejects a zero or over-32-bit growth step.
  uint64_t step = uint64_t{recordSize} * growth;
  if (step == 0 || step > 0xFFFFFFFFu) return nullptr;
  auto* a = static_cast<RecordArray*>(GlobalAlloc(GPTR, sizeof(RecordArray)));
  if (!a) return nullptr;
  a->recordSize = recordSize;
  a->buffer = NewByteBuffer(static_cast<DWORD>(step), units);
  if (!a->buffer) {
    GlobalFree(a);
    return nullptr;
  }
  return a;
}

void FreeRecordArray(RecordArray* array) {
  if (!array) return;
  FreeByteBuffer(array->buffer);
  GlobalFree(array);
}

DWORD RecordCount(const RecordArray* array) {
  return array ? BufferLength(array->buffer) / array->recordSize : 0;
}

bool AppendRecord(RecordArray* array, const void* record) {
  // Writes happen at the cursor, so it must be moved to the end first.
  if (!array || !SetBufferCursor(array->buffer, 0, kSeekEnd)) return false;
  return BufferWrite(array->buffer, record, array->recordSize);
}

bool InsertRecord(RecordArray* array, const void* record, DWORD k) {
  if (!array) return false;
  if (k > RecordCount(array)) return AppendRecord(array, record);
  // k values of 0 and 1 both insert at the front, and k = count + 1 appends. With recordSize 8 and
  // k 3, the cursor is 16.
  array->buffer->cursor = k <= 1 ? 0 : (k - 1) * array->recordSize;  // within the length: k <= count
  return BufferInsert(array->buffer, record, array->recordSize);
}

void* RecordAt(RecordArray* array, DWORD k) {
  if (!array || k == 0 || k > RecordCount(array)) return nullptr;
  // This moves the shared buffer cursor as a side effect.
  array->buffer->cursor = (k - 1) * array->recordSize;
  return const_cast<void*>(BufferRead(array->buffer, array->recordSize));
}

bool CopyRecordAt(RecordArray* array, DWORD k, void* destination) {
  const void* record = RecordAt(array, k);
  if (!record || !destination) return false;
  std::memcpy(destination, record, array->recordSize);
  return true;
}

void* NextRecord(RecordCursor* cursor) {
  if (!cursor) return nullptr;
  void* record = RecordAt(cursor->array, cursor->last + 1);
  // The index advances only on success, so once past the end each call keeps returning null until
  // a record is appended.
  if (record) ++cursor->last;
  return record;
}

bool NextRecordCopy(RecordCursor* cursor, void* destination) {
  if (!cursor || !destination) return false;
  void* record = NextRecord(cursor);
  if (!record) return false;
  std::memcpy(destination, record, cursor->array->recordSize);
  return true;
}

}  // namespace devstat
