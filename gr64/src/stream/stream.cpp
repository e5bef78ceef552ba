/*
 * Collects command records in a chain of blocks that begins with the block embedded in the stream,
 * and writes the whole chain out as 0xF5 blocks. Reserve hands out space at the tail rounded up to
 * 4 bytes. When the tail is too small, it first flushes if more than GR_STREAM_FLUSH_BYTES are
 * pending, then appends a spare block or a new pool block. A flush writes the chain, frees or
 * keeps the chained blocks, and resets the stream, which raises generation. Marks save tail,
 * cursor and counters so that a record made of several reservations can be rolled back, unless a
 * reset has changed generation since.
 */
#include "stream/stream.h"

#include <cstring>

#include "pdev.h"
#include "records/job_format.h"
#include "stream/pool.h"

namespace {

// Null without a device; GrPoolAlloc then returns null, so any reservation needing a new block
// fails.
GrPool* StreamPool(GrStream* stream) {
  return stream->device != nullptr ? stream->device->pool : nullptr;
}

void SetWriteFailed(GrStream* stream) {
  if (stream->device != nullptr) stream->device->flags |= GR_PDEV_WRITE_FAILED;
}

}  // namespace

// Points head and tail back at the embedded block with its cursor at the start; blocks that were
// behind it are not touched here.
void GrStreamReset(GrStream* stream) {
  stream->first.next = nullptr;
  stream->first.cursor = stream->firstData;
  stream->first.end = stream->firstData + GR_STREAM_BLOCK_BYTES;
  stream->head = &stream->first;
  stream->tail = &stream->first;
  stream->pendingBytes = 0;
  stream->recordCount = 0;
  stream->generation++;
}

namespace {

// A spare block of at least blockBytes (head included), off the spare list.
GrStreamBlock* TakeSpare(GrStream* stream, SIZE_T blockBytes) {
  // First fit: the spare list is searched in order, and the first block large enough is unlinked,
  // however much larger it is.
  for (GrStreamBlock** link = &stream->spare; *link != nullptr; link = &(*link)->next) {
    GrStreamBlock* block = *link;
    if (static_cast<SIZE_T>(block->end - reinterpret_cast<BYTE*>(block)) >= blockBytes) {
      *link = block->next;
      return block;
    }
  }
  return nullptr;
}

// mark, when given, receives the stream as it is right before the
// reservation, after the flush the reservation may make.
BYTE* Reserve(GrStream* stream, DWORD count, GrStreamMark* mark) {
  if (stream == nullptr || stream->tail == nullptr || count == 0 ||
      count > GR_RESERVE_MAX_BYTES) {
    return nullptr;
  }
  // Rounds up to a multiple of 4, e.g. 13 gives 16; the GR_RESERVE_MAX_BYTES limit keeps the
  // addition from overflowing.
  DWORD rounded = (count + 3u) & ~3u;
  GrStreamBlock* tail = stream->tail;
  // A reservation that would end exactly at the block end does not fit.
  if (static_cast<SIZE_T>(tail->end - tail->cursor) <= rounded) {
    // A failed flush has still emptied and reset the chain; the reservation then returns null.
    if (stream->pendingBytes > GR_STREAM_FLUSH_BYTES && !GrFlushStream(stream)) return nullptr;
    if (mark != nullptr) GrMarkStream(stream, mark);
    // Data bytes are whole 10240-byte units plus the 24-byte head: rounded 16 gives 10240 + 24,
    // and rounded 10244 gives 20480 + 24.
    SIZE_T blockBytes = static_cast<SIZE_T>((rounded - 1u) / GR_STREAM_BLOCK_BYTES) *
                            GR_STREAM_BLOCK_BYTES +
                        GR_STREAM_BLOCK_BYTES + sizeof(GrStreamBlock);
    auto* block = TakeSpare(stream, blockBytes);
    if (block == nullptr) {
      block = static_cast<GrStreamBlock*>(GrPoolAlloc(StreamPool(stream), blockBytes));
      if (block == nullptr) return nullptr;
      // Only a new block gets its end set here; a spare keeps its own end, which may lie beyond
      // blockBytes.
      block->end = reinterpret_cast<BYTE*>(block) + blockBytes;
    }
    block->next = nullptr;
    block->cursor = GrBlockData(block);
    // Also after a flush: the emptied embedded block stays in front.
    stream->tail->next = block;
    stream->tail = block;
    tail = block;
  } else if (mark != nullptr) {
    GrMarkStream(stream, mark);
  }
  BYTE* record = tail->cursor;
  tail->cursor += rounded;
  stream->pendingBytes += rounded;
  stream->recordCount += 1;
  // Reused spare blocks hold old bytes, so the padding is zeroed explicitly.
  if (rounded != count) std::memset(record + count, 0, rounded - count);
  return record;
}

}  // namespace

BYTE* GrReserveCommand(GrStream* stream, DWORD count) { return Reserve(stream, count, nullptr); }

BYTE* GrReserveMarked(GrStream* stream, DWORD count, GrStreamMark* mark) {
  return Reserve(stream, count, mark);
}

// An end outside the tail's data up to its cursor is ignored. The cursor is rounded from the data
// start, e.g. an end at data + 13 leaves the cursor at data + 16.
void GrTrimCommand(GrStream* stream, BYTE* end) {
  if (stream == nullptr || stream->tail == nullptr) return;
  GrStreamBlock* tail = stream->tail;
  BYTE* data = GrBlockData(tail);
  if (end < data || end > tail->cursor) return;
  SIZE_T used = (static_cast<SIZE_T>(end - data) + 3u) & ~static_cast<SIZE_T>(3);
  tail->cursor = data + used;
}

int GrFlushStream(GrStream* stream) {
  // With nothing pending, generation stays unchanged, so existing marks stay valid.
  if (stream->pendingBytes == 0) return 1;
  int written = GrWriteBlocks(stream);
  // Freeing and resetting happen even after a failed write; the result reports only the write.
  GrStreamFreeBlocks(stream);
  GrStreamReset(stream);
  return written;
}

int GrWriteBlocks(GrStream* stream) {
  for (GrStreamBlock* block = stream->head; block != nullptr; block = block->next) {
    const GrPdev* device = stream->device;
    // A suppressed first page leaves no command block behind.
    if (device != nullptr && device->firstPageSuppressed != 0 && device->pageNumber == 1) {
      return 1;
    }
    // The embedded block is written even when empty, as a head whose length is 0 and no data.
    BlockHead head = {};
    head.type = GR_BLOCK_COMMANDS;
    head.length = static_cast<DWORD>(block->cursor - GrBlockData(block));
    if (!GrWriteOutput(stream, reinterpret_cast<const BYTE*>(&head), sizeof(head))) return 0;
    if (head.length != 0 && !GrWriteOutput(stream, GrBlockData(block), head.length)) return 0;
  }
  return 1;
}

void GrStreamFreeBlocks(GrStream* stream) {
  // The embedded first block is never freed; only the blocks behind it are.
  GrStreamBlock* block = stream->first.next;
  stream->first.next = nullptr;
  while (block != nullptr) {
    GrStreamBlock* next = block->next;
    if (stream->keepSpares != 0 && StreamPool(stream) != nullptr) {
      // Pushed on the front of the spare list, so TakeSpare tries the most recently emptied block
      // first.
      block->next = stream->spare;
      stream->spare = block;
    } else {
      GrPoolFree(StreamPool(stream), block);
    }
    block = next;
  }
  stream->tail = &stream->first;
}

int GrWriteOutput(GrStream* stream, const BYTE* bytes, DWORD count) {
  while (count > 0) {
    // E.g. 10000 bytes go out as 4096, 4096 and 1808.
    DWORD piece = count < GR_OUTPUT_PIECE_BYTES ? count : GR_OUTPUT_PIECE_BYTES;
    // Without a module or a write function the piece counts as written.
    if (stream->outputModule != nullptr && stream->writeFunction != nullptr) {
      DWORD written = 0;
      BOOL ok = stream->writeFunction(stream->outputHandle, const_cast<BYTE*>(bytes), piece,
                                      &written);
      // A short write counts as a failure; the rest of the bytes is not sent.
      if (!ok || written != piece) {
        SetWriteFailed(stream);
        return 0;
      }
    }
    bytes += piece;
    count -= piece;
  }
  return 1;
}

void GrMarkStream(GrStream* stream, GrStreamMark* mark) {
  // The mark points at the tail block itself, so it is usable only while that block stays in the
  // chain.
  mark->block = stream->tail;
  mark->cursor = stream->tail->cursor;
  mark->pendingBytes = stream->pendingBytes;
  mark->recordCount = stream->recordCount;
  mark->generation = stream->generation;
}

int GrRollbackStream(GrStream* stream, const GrStreamMark* mark) {
  if (mark->generation != stream->generation) {
    // The chain was written since the mark: what reached the output cannot
    // be taken back, so the job cannot be completed correctly.
    SetWriteFailed(stream);
    return 0;
  }
  // Blocks appended after the marked block are freed, not kept as spares; the marked block becomes
  // the tail again with its old cursor.
  GrStreamBlock* block = mark->block->next;
  mark->block->next = nullptr;
  while (block != nullptr) {
    GrStreamBlock* next = block->next;
    GrPoolFree(StreamPool(stream), block);
    block = next;
  }
  mark->block->cursor = mark->cursor;
  stream->tail = mark->block;
  stream->pendingBytes = mark->pendingBytes;
  stream->recordCount = mark->recordCount;
  return 1;
}
