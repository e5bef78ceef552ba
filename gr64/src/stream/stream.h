// The page byte stream of a device: command records are collected in a
// chain of blocks and written out as 0xF5 blocks, in pieces of at most 4096
// bytes, through the output binding's write function.
#pragma once

#include "zwin/types.h"

struct GrPdev;
struct GrPool;

#define GR_STREAM_BLOCK_BYTES 10240u       // data bytes of one block unit
#define GR_STREAM_FLUSH_BYTES 0x100000u    // pending bytes above this force a write
#define GR_OUTPUT_PIECE_BYTES 4096u        // largest piece handed to the write function
#define GR_RESERVE_MAX_BYTES 0x7FFF0000u   // largest single reservation

// The write function of the output library or of the first filter.
typedef BOOL (*GrWriteFunction)(HANDLE outputHandle, LPVOID bytes, DWORD count, LPDWORD written);

// Head of a block of the chain; its data bytes follow it directly.
struct GrStreamBlock {
  GrStreamBlock* next;
  BYTE* cursor;  // next free byte
  BYTE* end;     // one past the last data byte
};
static_assert(sizeof(GrStreamBlock) == 24);

struct GrStream {
  HANDLE printer;
  GrPdev* device;
  GrStreamBlock first;                    // embedded first block ...
  BYTE firstData[GR_STREAM_BLOCK_BYTES];  // ... and its data
  GrStreamBlock* head;
  GrStreamBlock* tail;
  DWORD pendingBytes;  // reserved since the last reset
  DWORD recordCount;   // reservations since the last reset
  HMODULE outputModule;
  HANDLE outputHandle;
  GrWriteFunction writeFunction;
  DWORD generation;    // raised by every reset; a mark from before it is stale
  // With keepSpares (set by banding, whose pages need the same large blocks
  // again and again) a flush keeps the blocks it empties for later
  // reservations instead of freeing them; they go with the pool.
  DWORD keepSpares;
  GrStreamBlock* spare;
};
static_assert(offsetof(GrStream, firstData) == offsetof(GrStream, first) + sizeof(GrStreamBlock));

// A position of the stream that a reservation can return to.
struct GrStreamMark {
  GrStreamBlock* block;
  BYTE* cursor;
  DWORD pendingBytes;
  DWORD recordCount;
  DWORD generation;
};

inline BYTE* GrBlockData(GrStreamBlock* block) {
  return reinterpret_cast<BYTE*>(block) + sizeof(GrStreamBlock);
}

// Empties the chain (chained blocks stay in the pool until freed).
void GrStreamReset(GrStream* stream);
// count bytes at a 4-byte aligned position of the current block, or null.
// A count that is not a multiple of 4 is rounded up; the extra bytes are
// zeroed. The caller writes every byte of its reservation.
BYTE* GrReserveCommand(GrStream* stream, DWORD count);
// Gives back the rest of the last reservation from end on (rounded up to 4).
void GrTrimCommand(GrStream* stream, BYTE* end);
// Writes and empties the chain when anything is pending; 1, or 0 when a
// write failed.
int GrFlushStream(GrStream* stream);
// Writes every block of the chain as a 0xF5 block; 1 or 0.
int GrWriteBlocks(GrStream* stream);
// Takes every block behind the embedded one off the chain and frees it, or
// keeps it as a spare block with keepSpares.
void GrStreamFreeBlocks(GrStream* stream);
// The single write path: pieces of at most 4096 bytes; 1, or 0 after a
// failed or short write (which sets the device's write-failed flag).
int GrWriteOutput(GrStream* stream, const BYTE* bytes, DWORD count);

// Remembers the current position before a record made of several
// reservations.
void GrMarkStream(GrStream* stream, GrStreamMark* mark);
// GrReserveCommand that also marks the stream right before the reservation,
// after any flush the reservation itself made: rolling back to the mark takes
// the reservation back, and only a flush after it makes the mark stale.
BYTE* GrReserveMarked(GrStream* stream, DWORD count, GrStreamMark* mark);
// Takes back everything reserved since the mark. 1 when done; 0 when the
// chain was written out since the mark (the bytes already reached the
// output), in which case the job is failed through the write-failed flag.
int GrRollbackStream(GrStream* stream, const GrStreamMark* mark);
