/*
 * Produces localized status texts and device names from the module's string resources in the
 * status language. StartTextLanguage fixes the language's ANSI code page, and LoadStatusText reads
 * one string-table entry in exactly that language and converts it to that code page.
 * FormatStatusMessage fills the title or detail template of the first message, replacing each "%s"
 * with the part names BuildPartList joins from the messages. VokGetStatusString chains status
 * resolution, message collection and formatting; VokGetDeviceName maps tray, bin or option keys to
 * string ids before loading them.
 */
#include "status_text.h"

#include <cstring>

#include "answer_tables.h"
#include "frame.h"
#include "status_select.h"
#include "text_util.h"
#include "zwin/codepage.h"
#include "zwin/loader.h"
#include "zwin/resource.h"
#include "zwin/sysinfo.h"

namespace devstat {

namespace {

constexpr UINT kTitleText = 1;
constexpr UINT kDetailText = 2;

// Appends whole characters of `source` while `buffer` (of `size` bytes)
// keeps its terminator. Returns false when something was left out.
bool AppendCut(char* buffer, DWORD size, const char* source, UINT codePage) {
  // A full buffer counts as success only when nothing was to be added. CopyTextCut returns the
  // bytes copied, so a character other than the terminator at that position shows a cut.
  size_t used = std::strlen(buffer);
  if (used + 1 >= size) return source[0] == '\0';
  size_t copied = CopyTextCut(buffer + used, size - used, source, codePage);
  return source[copied] == '\0';
}

// The name string of a map (part or option) row, or 0.
UINT StringIdOf(std::span<const TextMapRow> map, LONG code, DWORD* row) {
  // The first row with the code wins; `row` is 1-based. A string id of 0 is read by callers as no
  // entry.
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i].code == code) {
      if (row) *row = static_cast<DWORD>(i + 1);
      return map[i].stringId;
    }
  }
  return 0;
}

// One distinct part of the messages; its row in kPartNames fixes the list order.
struct PartEntry {
  LONG part;
  DWORD row;  // 1-based row in the part map
  UINT stringId;
};
static_assert(sizeof(PartEntry) == 12);
constexpr DWORD kPartGrowth = 10;

}  // namespace

DWORD StartTextLanguage(WORD language, TextLanguage* text) {
  char number[16] = {};
  // Failure, or a code page outside 1 to 65535 (a locale reporting 0 among them), gives
  // DEVSTAT_ERROR_UNKNOWN_LANGUAGE.
  if (GetLocaleInfoA(language, LOCALE_IDEFAULTANSICODEPAGE, number, sizeof(number)) <= 0) {
    return DEVSTAT_ERROR_UNKNOWN_LANGUAGE;
  }
  LONGLONG codePage = ParseDecimal(number);
  if (codePage <= 0 || codePage > 0xFFFF) return DEVSTAT_ERROR_UNKNOWN_LANGUAGE;
  text->language = language;
  text->codePage = static_cast<UINT>(codePage);
  return ERROR_SUCCESS;
}

DWORD LoadStatusText(const TextLanguage& language, UINT id, char* buffer, DWORD size) {
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  buffer[0] = '\0';
  // Exactly the status language: LoadString would fall back to another one.
  HMODULE module = ModuleHandle();
  // String tables hold 16 entries per block: block id / 16 + 1, entry id % 16. Example: id 3500 is
  // entry 12 of block 219.
  HRSRC found = FindResourceExA(module, RT_STRING, MAKEINTRESOURCE((id >> 4) + 1), language.language);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* block = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (!block) return DEVSTAT_ERROR_NOT_FOUND;
  DWORD blockSize = SizeofResource(module, found);

  // Entries are a 16-bit length and that many UTF-16 units; walked only
  // inside the resource.
  DWORD offset = 0;
  WORD length = 0;
  for (UINT entry = 0;; ++entry) {
    // Each length and its characters must lie inside blockSize; a short block gives
    // DEVSTAT_ERROR_NOT_FOUND instead of a read past it.
    if (offset + 2 > blockSize) return DEVSTAT_ERROR_NOT_FOUND;
    std::memcpy(&length, block + offset, 2);
    offset += 2;
    if (blockSize - offset < DWORD{length} * 2) return DEVSTAT_ERROR_NOT_FOUND;
    if (entry == (id & 15)) break;
    offset += DWORD{length} * 2;
  }
  // An empty entry leaves the empty buffer and counts as success.
  if (length == 0) return ERROR_SUCCESS;

  // Each UTF-16 unit gives at most three bytes (UTF-8), the room four; the
  // whole entry is converted, then cut between characters.
  const DWORD wideBytes = DWORD{length} * 2;
  auto* wide = static_cast<WCHAR*>(GlobalAlloc(GMEM_FIXED, wideBytes));
  auto* narrow = static_cast<char*>(GlobalAlloc(GMEM_FIXED, wideBytes * 2 + 1));
  DWORD error = ERROR_SUCCESS;
  if (!wide || !narrow) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    std::memcpy(wide, block + offset, wideBytes);
    int n = WideCharToMultiByte(language.codePage, 0, wide, length, narrow, static_cast<int>(wideBytes * 2), nullptr,
                                nullptr);
    // A conversion failure is reported as not found, with the buffer left empty.
    if (n <= 0) {
      error = DEVSTAT_ERROR_NOT_FOUND;
    } else {
      narrow[n] = '\0';
      // Cut between characters of the target code page, so no multibyte character is split.
      CopyTextCut(buffer, size, narrow, language.codePage);
    }
  }
  if (wide) GlobalFree(wide);
  if (narrow) GlobalFree(narrow);
  return error;
}

// The buffer is empty on any failure, including an unknown code.
DWORD TextForCode(const TextLanguage& language, std::span<const TextMapRow> map, LONG code, char* buffer,
                  DWORD size) {
  buffer[0] = '\0';
  UINT id = StringIdOf(map, code, nullptr);
  if (id == 0) return DEVSTAT_ERROR_NOT_FOUND;
  DWORD error = LoadStatusText(language, id, buffer, size);
  if (error != ERROR_SUCCESS) buffer[0] = '\0';
  return error;
}

// Empties the list, gathers the distinct non-zero parts ordered by map row, then writes their
// names joined by the separator, and a terminator. An empty map, a separator that cannot be loaded
// or any part without a row fails the list with DEVSTAT_ERROR_NOT_FOUND. Example: parts 20, 5, 20
// give two entries, 20 and 5, in map order.
DWORD BuildPartList(const TextLanguage& language, RecordArray* messages, ByteBuffer* list) {
  SetBufferCursor(list, 0, kSeekSet);
  BufferDelete(list, BufferLength(list));
  RecordArray* parts = NewRecordArray(sizeof(PartEntry), kPartGrowth, 0);
  if (!parts) return ERROR_NOT_ENOUGH_MEMORY;
  char separator[kSeparatorSize];
  DWORD result = kPartNames.empty() ? DEVSTAT_ERROR_NOT_FOUND
                                    : LoadStatusText(language, kPartSeparatorId, separator, sizeof(separator));

  RecordCursor cursor = StartRecords(messages);
  while (result == ERROR_SUCCESS) {
    auto* message = static_cast<const StatusMessageRecord*>(NextRecord(&cursor));
    if (!message) break;
    if (message->part == 0) continue;
    DWORD count = RecordCount(parts), at = count + 1;
    bool known = false;
    for (DWORD k = 1; k <= count && !known; ++k) known = static_cast<PartEntry*>(RecordAt(parts, k))->part == message->part;
    if (known) continue;
    PartEntry entry{message->part, 0, 0};
    entry.stringId = StringIdOf(kPartNames, message->part, &entry.row);
    if (entry.stringId == 0) {
      result = DEVSTAT_ERROR_NOT_FOUND;
      break;
    }
    // Keeps the list sorted: `at` ends on the first entry with a greater row, or stays count + 1
    // to append.
    for (DWORD k = count; k >= 1; --k) {
      if (static_cast<PartEntry*>(RecordAt(parts, k))->row > entry.row) at = k;
    }
    if (!InsertRecord(parts, &entry, at)) result = ERROR_NOT_ENOUGH_MEMORY;
  }

  if (result != ERROR_SUCCESS) {
    FreeRecordArray(parts);
    return result;
  }
  // A name that cannot be loaded is skipped; the last one loaded decides.
  RecordCursor names = StartRecords(parts);
  PartEntry entry;
  while (result != ERROR_NOT_ENOUGH_MEMORY && NextRecordCopy(&names, &entry)) {
    char name[kPartNameSize];
    result = LoadStatusText(language, entry.stringId, name, sizeof(name));
    if (result != ERROR_SUCCESS) continue;
    // A separator is written only when something is already in the list, so a skipped first name
    // leaves none in front.
    bool ok = (BufferLength(list) == 0 || BufferWrite(list, separator, static_cast<DWORD>(std::strlen(separator)))) &&
              BufferWrite(list, name, static_cast<DWORD>(std::strlen(name)));
    if (!ok) result = ERROR_NOT_ENOUGH_MEMORY;
  }
  FreeRecordArray(parts);
  // Written only on success, so the list data is a C string for FormatStatusMessage.
  if (result == ERROR_SUCCESS && !BufferWrite(list, "", 1)) result = ERROR_NOT_ENOUGH_MEMORY;
  return result;
}

// Only the first message picks the template; detail texts use the title id plus 1000.
DWORD FormatStatusMessage(const TextLanguage& language, DWORD kind, RecordArray* messages, DWORD textKind,
                          char* buffer, DWORD limit) {
  buffer[0] = '\0';
  std::span<const TextMapRow> map = StatusFamily(kind) == 2 ? kFamily2Titles : kFamily1Titles;
  if (textKind != kTitleText && textKind != kDetailText) return DEVSTAT_ERROR_NOT_FOUND;
  auto* first = static_cast<const StatusMessageRecord*>(RecordAt(messages, 1));
  if (!first) return DEVSTAT_ERROR_NOT_FOUND;

  char templ[kStatusTextSize];
  UINT id = StringIdOf(map, first->message, nullptr);
  if (id == 0) return DEVSTAT_ERROR_NOT_FOUND;
  DWORD error = LoadStatusText(language, textKind == kDetailText ? id + kDetailIdOffset : id, templ, sizeof(templ));
  if (error != ERROR_SUCCESS) return error;

  ByteBuffer* list = NewByteBuffer(kStatusTextSize, 0);
  if (!list) return ERROR_NOT_ENOUGH_MEMORY;
  size_t used = 0;
  // Copies whole characters while a terminator still fits, keeping the buffer terminated after
  // each step. Each "%s" rebuilds the part list and inserts it only when it fits whole.
  for (const char* p = templ; *p && used + 1 < limit;) {
    if (p[0] == '%' && p[1] == 's') {
      p += 2;
      // A list that cannot be built drops the "%s"; one that runs out of
      // memory fails the text instead of silently losing the parts.
      DWORD built = BuildPartList(language, messages, list);
      if (built == ERROR_NOT_ENOUGH_MEMORY) {
        FreeByteBuffer(list);
        buffer[0] = '\0';
        return built;
      }
      if (built == ERROR_SUCCESS) {
        auto* text = reinterpret_cast<const char*>(list->data);
        size_t n = std::strlen(text);
        // Example: used 10, a 5-byte list and limit 16 fit, since 15 < 16 leaves room for the
        // terminator copied with it.
        if (used + n < limit) {
          std::memcpy(buffer + used, text, n + 1);
          used += n;
        }
      }
      continue;
    }
    const size_t step = CharBytesIn(p, language.codePage);
    if (used + step + 1 > limit) break;
    std::memcpy(buffer + used, p, step);
    used += step;
    buffer[used] = '\0';
    p += step;
  }
  FreeByteBuffer(list);
  return ERROR_SUCCESS;
}

}  // namespace devstat

using namespace devstat;

// Any failure of message collection is reported as ERROR_NOT_ENOUGH_MEMORY. Only the low byte of
// textKind picks title or detail; other values fail in FormatStatusMessage with
// DEVSTAT_ERROR_NOT_FOUND, as does an empty message list.
extern "C" DEVSTAT_API int32_t VokGetStatusString(uint32_t kind, QueryInfo* tree, uint32_t version,
                                                  uint32_t textKind, char* text, uint32_t* size) {
  if (!size || !tree || !IsStatusKind(kind) || !VersionByteIs(version, DEVSTAT_VERSION_STATUS)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Read once: a VokSetLocale meanwhile cannot mix two languages in one text.
  const WORD statusLanguage = StatusLanguage();
  WorkingRecord work;
  DWORD error = ResolveStatus(kind, tree, &work);
  if (error != ERROR_SUCCESS) return Fail(error);

  RecordArray* messages = NewRecordArray(sizeof(StatusMessageRecord), kStatusGrowth, 0);
  if (!messages) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  char result[kStatusTextSize];
  result[0] = '\0';
  error = CollectStatusMessages(kind, work.Record(), messages) == ERROR_SUCCESS ? ERROR_SUCCESS
                                                                                 : ERROR_NOT_ENOUGH_MEMORY;
  DWORD low = textKind & 0xFF;
  TextLanguage language{statusLanguage, 0};
  if (error == ERROR_SUCCESS) error = StartTextLanguage(statusLanguage, &language);
  if (error == ERROR_SUCCESS) error = FormatStatusMessage(language, kind, messages, low, result, sizeof(result));
  if (error == ERROR_SUCCESS && low == kDetailText) {
    auto* first = static_cast<const StatusMessageRecord*>(RecordAt(messages, 1));
    // The service-call code goes in only as far as it fits.
    if (first && first->message == 40800) AppendCut(result, sizeof(result), first->text, language.codePage);
  }
  FreeRecordArray(messages);
  if (error != ERROR_SUCCESS) return Fail(error);
  error = HandOutText(result, text, size);
  return error == ERROR_SUCCESS ? Succeed() : Fail(error);
}

// Name kinds 1 and 2 look up a tray or bin name given as a C string, kind 3 an option code given
// as four bytes; each needs its own version byte. Unknown kinds, versions or names fail with 87,
// an unknown option code with DEVSTAT_ERROR_NOT_FOUND.
extern "C" DEVSTAT_API int32_t VokGetDeviceName(uint32_t nameKind, const void* key, uint32_t version, char* text,
                                                uint32_t* size) {
  if (!size || !key) return Fail(ERROR_INVALID_PARAMETER);
  UINT id = 0;
  DWORD notFound = ERROR_INVALID_PARAMETER;
  if ((nameKind == 1 || nameKind == 2) && VersionByteIs(version, 0x97)) {
    auto* name = static_cast<const char*>(key);
    for (const NamedNumber& row : nameKind == 1 ? kPmTrayNames : kPmBinNames) {
      if (std::strcmp(row.name, name) == 0) {
        id = row.stringId;
        break;
      }
    }
  } else if (nameKind == 3 && VersionByteIs(version, 0x96)) {
    LONG code;
    // Copied so the code is read without assuming the key is aligned.
    std::memcpy(&code, key, sizeof(code));
    id = StringIdOf(kOptionNames, code, nullptr);
    notFound = DEVSTAT_ERROR_NOT_FOUND;
  }
  if (id == 0) return Fail(notFound);
  TextLanguage language;
  DWORD error = StartTextLanguage(StatusLanguage(), &language);
  char name[kDeviceNameSize];
  if (error == ERROR_SUCCESS) error = LoadStatusText(language, id, name, sizeof(name));
  if (error == ERROR_SUCCESS) error = HandOutText(name, text, size);
  return error == ERROR_SUCCESS ? Succeed() : Fail(error);
}
