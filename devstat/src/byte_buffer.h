// Growable byte buffer with a cursor, and the record array of fixed-size
// records built on it. Both live for one export call; every block comes from
// the global-memory allocator.
#pragma once

#include "zwin/kernel.h"

namespace devstat {

struct ByteBuffer {
  DWORD step;    // growth step in bytes
  DWORD length;  // bytes in use
  DWORD cursor;  // byte offset
  BYTE* data;    // null until the first allocation; capacity = GlobalSize(data)
};
static_assert(sizeof(ByteBuffer) == 24 && offsetof(ByteBuffer, data) == 16);

enum BufferSeek : DWORD { kSeekSet = 1, kSeekCurrent = 2, kSeekEnd = 3 };

// A data block of step * units bytes is allocated at once when units is not
// 0. Null when an allocation fails or the step is 0.
ByteBuffer* NewByteBuffer(DWORD step, DWORD units);
void FreeByteBuffer(ByteBuffer* buffer);
// False (cursor unchanged) when the new cursor would lie outside 0..length.
bool SetBufferCursor(ByteBuffer* buffer, LONG offset, DWORD mode);
bool BufferWrite(ByteBuffer* buffer, const void* data, DWORD n);
bool BufferInsert(ByteBuffer* buffer, const void* data, DWORD n);
bool BufferDelete(ByteBuffer* buffer, DWORD n);
// The n bytes at the cursor (the cursor moves past them), or null when
// fewer than n are left.
const void* BufferRead(ByteBuffer* buffer, DWORD n);
DWORD BufferLength(const ByteBuffer* buffer);
DWORD BufferCapacity(const ByteBuffer* buffer);
// Hands out the data block (the caller frees it with GlobalFree) and leaves
// the buffer empty.
HGLOBAL DetachBuffer(ByteBuffer* buffer);

struct RecordArray {
  DWORD recordSize;
  ByteBuffer* buffer;
};
static_assert(sizeof(RecordArray) == 16 && offsetof(RecordArray, buffer) == 8);

// Records are numbered from 1. The buffer grows by recordSize * growth.
RecordArray* NewRecordArray(DWORD recordSize, DWORD growth, DWORD units);
void FreeRecordArray(RecordArray* array);
DWORD RecordCount(const RecordArray* array);
bool AppendRecord(RecordArray* array, const void* record);
// Before record k; appends when the array holds fewer than k records.
bool InsertRecord(RecordArray* array, const void* record, DWORD k);
// Record k (valid until the array next grows), or null.
void* RecordAt(RecordArray* array, DWORD k);
bool CopyRecordAt(RecordArray* array, DWORD k, void* destination);

struct RecordCursor {
  RecordArray* array;
  DWORD last;  // index of the record handed out last, 0 before the first
};
inline RecordCursor StartRecords(RecordArray* array) { return RecordCursor{array, 0}; }
void* NextRecord(RecordCursor* cursor);
bool NextRecordCopy(RecordCursor* cursor, void* destination);

}  // namespace devstat
