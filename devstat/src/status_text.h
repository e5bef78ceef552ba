// Status texts: string resources of the status language in its ANSI code
// page, the "%s" list of concerned parts, VokGetStatusString and
// VokGetDeviceName.
#pragma once

#include <span>

#include "byte_buffer.h"
#include "status_tables.h"
#include "zwin/kernel.h"

namespace devstat {

// Text results are built in buffers of these sizes.
constexpr DWORD kStatusTextSize = 512;
constexpr DWORD kDeviceNameSize = 256;
constexpr DWORD kPartNameSize = 256;
constexpr DWORD kSeparatorSize = 16;

// The language of one call, read once, and its ANSI code page.
struct TextLanguage {
  WORD language;
  UINT codePage;
};
// 0, or 0x20000001 when the system knows no ANSI code page for it.
DWORD StartTextLanguage(WORD language, TextLanguage* text);

// String `id` of the language's block (id >> 4) + 1, exactly that language:
// 0 (an empty entry gives ""), or 0x2000FFFF (no such block, or a block too
// short). An entry longer than the buffer is cut between whole characters.
DWORD LoadStatusText(const TextLanguage& language, UINT id, char* buffer, DWORD size);
// The string of the first row of `map` for `code`; 0x2000FFFF without one.
// The buffer is empty on failure.
DWORD TextForCode(const TextLanguage& language, std::span<const TextMapRow> map, LONG code, char* buffer,
                  DWORD size);
// The distinct parts of the message records, in part-map order, joined by
// the separator, into `list` (a byte buffer, terminated). 0, 8 or 0x2000FFFF.
DWORD BuildPartList(const TextLanguage& language, RecordArray* messages, ByteBuffer* list);
// The title (text kind 1) or detail (2) of the first message record, every
// "%s" replaced by the part list while the text stays below `limit` bytes.
DWORD FormatStatusMessage(const TextLanguage& language, DWORD kind, RecordArray* messages, DWORD textKind,
                          char* buffer, DWORD limit);

}  // namespace devstat
