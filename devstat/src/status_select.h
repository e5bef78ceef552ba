// Status selection: the record a status tree points to, the top statuses of
// a record by priority, and the message records each selected code gives.
#pragma once

#include "byte_buffer.h"
#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// The working record: the first 296 bytes of the kind's record with the
// lists and strings of the common record put in. It shares the lists and
// strings of both records (nothing is duplicated, nothing freed). Only the
// fields below byte 296 may be read through Record().
constexpr DWORD kWorkingRecordSize = 296;
struct WorkingRecord {
  alignas(8) BYTE bytes[kWorkingRecordSize];
  const PrnInfoEx* Record() const { return reinterpret_cast<const PrnInfoEx*>(bytes); }
};
static_assert(sizeof(WorkingRecord) == kWorkingRecordSize);
static_assert(offsetof(PrnInfoEx, device2008) < kWorkingRecordSize);

// Node types under a status root: the common record, and the kind-1 record.
constexpr LONG kStatusCommonNode = STATUS_NODE_COMMON;
constexpr LONG kStatusEngineNode = STATUS_NODE_ENGINE;

// 264 bytes, in a record array.
struct StatusMessageRecord {
  LONG message;
  LONG part;  // 0: none
  char text[256];
};
static_assert(sizeof(StatusMessageRecord) == 264 && offsetof(StatusMessageRecord, text) == 8);

constexpr DWORD kStatusGrowth = 20;
constexpr LONG kNoResponseCode = -254;

// 0 or 87 (wrong kind, root, node shapes, null pointers, records below 404
// bytes).
DWORD ResolveStatus(DWORD kind, QueryInfo* tree, WorkingRecord* work);
bool MatchCodePattern(const char* code, const char* pattern);
// The priority of `code` (unsigned decimal text) in the kinds' table; 0xFFFF
// when no row matches.
DWORD StatusPriority(LONG code);
// Fills `codes` (4-byte records) with the codes of the lowest priority,
// ascending as unsigned numbers. 0, 8 (an append failed) or 0x2000FFFF (the
// kind has no priority table).
DWORD SelectTopStatus(DWORD kind, const PrnInfoEx* record, RecordArray* codes);
// Appends the message records of one selected code: 0 or 8.
DWORD MapStatusMessages(DWORD kind, const PrnInfoEx* record, LONG code, RecordArray* messages);
// Selects and maps: 0, 8 or 0x2000FFFF.
DWORD CollectStatusMessages(DWORD kind, const PrnInfoEx* record, RecordArray* messages);

}  // namespace devstat
