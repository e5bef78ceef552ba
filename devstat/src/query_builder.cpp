/*
 * Builds the query trees that the monitor sends to a printer. VokCreateQueryInfo checks the record
 * and version and makes a root node, then BuildPjlQuery hangs a device-ID node and one PJL text
 * node under it. The text is assembled in a growing ByteBuffer from fixed command strings chosen
 * by flag bits and wrapped between UEL sequences. It is copied into its node, and the buffer is
 * freed afterwards. The tray commands follow the record's current tray list, or a default set when
 * it has none. VokCreateEmulUniqQueryInfo makes a root holding only a fixed INFO ZELM text.
 */
#include "query_builder.h"

#include <cstring>

#include "byte_buffer.h"
#include "frame.h"
#include "query_tree.h"

namespace devstat {

namespace {

#define UEL "\x1B%-12345X"
// One tray name expands to four INQUIRE lines: name+SIZE, name+QUANT, name+MEDIA and the bare
// name; "INTRAY1" gives INTRAY1SIZE, INTRAY1QUANT, INTRAY1MEDIA and INTRAY1.
#define INQUIRE_TRAY(name) \
  "@PJL INQUIRE " name "SIZE\r\n@PJL INQUIRE " name "QUANT\r\n@PJL INQUIRE " name "MEDIA\r\n@PJL INQUIRE " name "\r\n"

struct TrayQueryRow {
  WORD tray;
  bool byDefault;  // asked when the record has no tray list yet
  const char* lines;
};

// The tray field is compared with the keys of the record's tray items.
const TrayQueryRow kTrayQueries[] = {
    {3, true, INQUIRE_TRAY("INTRAY1")},
    {4, true, INQUIRE_TRAY("INTRAY2")},
    {5, true, INQUIRE_TRAY("INTRAY3")},
    {6, true, INQUIRE_TRAY("INTRAY4")},
    {11, false, INQUIRE_TRAY("INTRAYLCT")},
    {1, true, "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n"},
    {101, false, "@PJL INQUIRE INTRAYINSERTERSIZE\r\n"},
};

const char kQueryStart[] = UEL "@PJL\r\n";
const char kQueryEnd[] = UEL;
const char kInfoConfig[] = "@PJL INFO CONFIG\r\n";
const char kTrayRoles[] =
    "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n@PJL INQUIRE CHAPTERPRINTTRAY1\r\n";
const char kOutBinStatus[] = "@PJL INFO OUTBINSTATUS\r\n";
const char kEmulUniqQuery[] = UEL "@PJL\r\n@PJL INFO ZELM\r\n" UEL;

constexpr DWORD kTextStep = 1024;
constexpr WORD kEmulationZelm = 15;

bool Append(ByteBuffer* text, const char* s) {
  return BufferWrite(text, s, static_cast<DWORD>(std::strlen(s)));
}

bool AppendTrayBlocks(ByteBuffer* text, const PrnInfoEx* record) {
  // With a tray list, each item appends every row whose tray equals its key, so a repeated key
  // repeats its block and a key without a row adds nothing. Without a list, only the byDefault
  // rows for trays 3, 4, 5, 6 and 1 are asked.
  if (record->pTrayInfo) {
    for (const TrayInfoItem* item = record->pTrayInfo; item; item = item->next) {
      for (const TrayQueryRow& row : kTrayQueries) {
        if (row.tray == item->key && !Append(text, row.lines)) return false;
      }
    }
    return true;
  }
  for (const TrayQueryRow& row : kTrayQueries) {
    if (row.byDefault && !Append(text, row.lines)) return false;
  }
  return true;
}

// The PJL text for `flags` into `text`; *asked tells whether it names a
// category at all.
bool BuildPjlText(ByteBuffer* text, const PrnInfoEx* record, DWORD flags, bool* asked) {
  *asked = false;
  // The opening is written before it is known whether any category is asked; when none is, the
  // text is dropped without making a node.
  if (!Append(text, kQueryStart)) return false;
  if (flags & DEVSTAT_QUERY_CONFIG) {
    if (!Append(text, kInfoConfig)) return false;
    *asked = true;
  }
  if (flags & DEVSTAT_QUERY_TRAYS) {
    if (!Append(text, kTrayRoles) || !AppendTrayBlocks(text, record)) return false;
    *asked = true;
  }
  if (flags & DEVSTAT_QUERY_OUTBINS) {
    if (!Append(text, kOutBinStatus)) return false;
    *asked = true;
  }
  // The terminating zero travels with the text.
  return *asked ? BufferWrite(text, kQueryEnd, sizeof(kQueryEnd)) : true;
}

}  // namespace

DWORD BuildPjlQuery(const PrnInfoEx* record, DWORD flags, QueryInfo* root) {
  if (!record || !root) return ERROR_INVALID_PARAMETER;
  if (!PrnInfoExSizeOk(record)) return ERROR_INVALID_PARAMETER;
  // Made before the PJL text, so the device-ID node comes first among the root's children.
  if ((flags & DEVSTAT_QUERY_DEVICE_ID) && !NewQueryNode(root, QUERY_NODE_DEVICE_ID, nullptr, 0)) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // A growing buffer: a long tray list (repeated trays) never overruns it.
  ByteBuffer* text = NewByteBuffer(kTextStep, 1);
  if (!text) return ERROR_NOT_ENOUGH_MEMORY;
  bool asked = false;
  DWORD result = ERROR_SUCCESS;
  if (!BuildPjlText(text, record, flags, &asked)) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  } else if (asked && !NewQueryNode(root, QUERY_NODE_PJL_TEXT, text->data, BufferLength(text))) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  // Freed on every path, because the node already holds its own copy of the text.
  FreeByteBuffer(text);
  return result;
}

}  // namespace devstat

using namespace devstat;

extern "C" DEVSTAT_API QueryInfo* VokCreateQueryInfo(const PrnInfoEx* record, uint32_t version, uint32_t flags) {
  if (!record || !VersionByteIs(version, DEVSTAT_VERSION_QUERY) || !PrnInfoExSizeOk(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  QueryInfo* root = NewQueryNode(nullptr, QUERY_NODE_QUERY_ROOT, nullptr, 0);
  if (!root) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A node that cannot be made fails the call: a tree missing a query would
  // later be read as a printer that does not answer it.
  DWORD error = BuildPjlQuery(record, flags, root);
  if (error != ERROR_SUCCESS) {
    FreeQueryTree(root);
    SetLastError(error);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return root;
}

extern "C" DEVSTAT_API QueryInfo* VokCreateEmulUniqQueryInfo(const void* any, uint32_t version, uint16_t emulation,
                                                             uint32_t /*unused*/) {
  // Only the pointer is checked for null and never read, and only emulation 15 is accepted.
  if (!any || !VersionByteIs(version, DEVSTAT_VERSION_QUERY) || emulation != kEmulationZelm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  QueryInfo* root = NewQueryNode(nullptr, QUERY_NODE_QUERY_ROOT, nullptr, 0);
  // sizeof counts the terminating zero. When root is null, FreeQueryTree's loop does not run.
  if (!root || !NewQueryNode(root, QUERY_NODE_PJL_TEXT, kEmulUniqQuery, sizeof(kEmulUniqQuery))) {
    FreeQueryTree(root);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return root;
}
