// DrvEscape: the standard escapes and the private ones through which
// applications set job fields and zelmui hands over the localised texts.
// Every buffer is the caller's: nothing is read past the input's size or
// written past the output's.
#include "escape/escape.h"

#include <cstring>

#include "entry/ddi_entries.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "text/charset.h"
#include "zwin/codepage.h"
#include "zwin/errors.h"
#include "zwin/sync.h"

namespace {

// Answers DrvEscape for one device: the standard queries (support, copy count, passthrough,
// technology, printable area) and private escapes. The private escapes set or read job-field
// items, set the settings path, take in localised texts, or return the build and output-library
// names. DrvEscape resolves the device, rejects escapes that GrEscapeSupported refuses, then tries
// the text table, then the read table, and finally a switch. Text escapes pass through a stack
// buffer that is wiped after the write. Received texts are copied into the shared EscapeTextTable
// under a single process-wide critical section.
constexpr WORD kItemCopies = 12;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemPrnMethod = 209;
constexpr WORD kItemTelLine = 232;
constexpr WORD kItemApiUse = 243;
// Passed to GrWideToCharset when the output-library name is converted.
constexpr BYTE kCharsetAnsi = 128;
constexpr char kTechnology[] = "ZELM";
constexpr char kBuildName[] = "PLAKEN.LIB MASTER 1.66.07";
// Both strings are copied with their terminating zero, so the escapes need outputs of 5 and 26
// bytes.
static_assert(sizeof(kTechnology) == 5 && sizeof(kBuildName) == 26);
// Four floats: printable width, printable length, and the X and Y offsets.
constexpr DWORD kPrintableAreaBytes = 16;
constexpr DWORD kIniPathChars = 259;  // and the zero
// Size of the stack buffer in TextEscape; items with larger storage are left untouched.
constexpr DWORD kItemTextMax = 193;   // the largest job-field item

// The text escapes and the items they set.
struct TextEscapeRow {
  ULONG escape;
  WORD item;
};
// Escape number to the item its text is written into; DrvEscape searches this before its switch.
const TextEscapeRow kTextEscapes[] = {
    {111, 203}, {112, 204}, {113, 207}, {114, 202}, {115, 206}, {116, 231}, {118, 208}, {123, 1112}, {124, 1114},
    {125, 1113},
};

// The reading escapes: a 16-bit item value into the output.
struct ReadEscapeRow {
  ULONG escape;
  WORD item;
};
// For each of these escapes, DrvEscape writes the low 16 bits of the item's value into the output.
const ReadEscapeRow kReadEscapes[] = {{119, kItemDefaultSource}, {120, kItemPrnMethod}, {126, kItemApiUse}};

// The function-local static is initialised once, thread-safely under C++11 rules, and never
// deleted; the lock lives until the process ends.
CRITICAL_SECTION* EscapeTextLock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return &section;
  }();
  return lock;
}

// The stores go through a volatile pointer so that the compiler cannot drop them as dead writes.
void Wipe(void* bytes, SIZE_T count) {
  volatile BYTE* p = static_cast<volatile BYTE*>(bytes);
  while (count--) *p++ = 0;
}

// The input's text (up to its zero or the input's end) into a zero-filled
// buffer of size bytes, cut to size - 1 bytes where a character ends.
void CopyText(BYTE* buffer, DWORD size, const BYTE* input, ULONG inputBytes) {
  // Example: size 5 (limit 4) with input "abc" followed by a lead and trail byte copies a, b and
  // c. At i 3 the pair would end at byte 5, which exceeds 4, so the buffer holds "abc\0\0". A lead
  // byte at the input's last byte is dropped in the same way.
  std::memset(buffer, 0, size);
  if (!input || size == 0) return;
  UINT codePage = GetACP();
  DWORD limit = size - 1;
  DWORD i = 0;
  while (i < inputBytes && input[i] != 0) {
    DWORD step = IsDBCSLeadByteEx(codePage, input[i]) ? 2 : 1;
    if (i + step > limit || i + step > inputBytes) break;
    std::memcpy(buffer + i, input + i, step);
    i += step;
  }
}

// Returns 1 in every case, including an unknown item or an item larger than the buffer; the caller
// sees no failure. The item's storage size sets how much text is kept.
ULONG TextEscape(GrPdev* device, WORD item, const BYTE* input, ULONG inputBytes) {
  ItemRecord* record = ItemFind(device->settings, item);
  if (!record) return 1;
  DWORD size = StorageSize(record->storage);
  if (size == 0 || size > kItemTextMax) return 1;
  BYTE buffer[kItemTextMax];
  CopyText(buffer, size, input, inputBytes);
  // The buffer goes in by address, as ULONG_PTR, and is wiped as soon as the call returns.
  ItemValueWrite(device->settings, record, reinterpret_cast<ULONG_PTR>(buffer));
  Wipe(buffer, sizeof(buffer));  // passwords and keys pass here
  return 1;
}

// atoi over at most the input's bytes.
LONG ParseNumber(const BYTE* input, ULONG inputBytes) {
  ULONG i = 0;
  while (i < inputBytes && (input[i] == ' ' || input[i] == '\t')) ++i;
  bool negative = false;
  if (i < inputBytes && (input[i] == '-' || input[i] == '+')) negative = input[i++] == '-';
  LONG value = 0;
  for (; i < inputBytes && input[i] >= '0' && input[i] <= '9'; ++i) {
    if (value < 100000000) value = value * 10 + (input[i] - '0');
  }
  return negative ? -value : value;
}

// Clamps the requested count to 1..999, so 0 or -3 becomes 1 and 5000 becomes 999. It stores the
// count in the device and in item 12, and echoes the stored value as a DWORD if the output has
// room. Input shorter than a LONG gives kGrEscapeFailed.
ULONG SetCopyCount(GrPdev* device, const BYTE* input, ULONG inputBytes, ULONG outputBytes, BYTE* output) {
  if (!input || inputBytes < sizeof(LONG)) return kGrEscapeFailed;
  LONG count;
  std::memcpy(&count, input, sizeof(count));
  if (count > static_cast<LONG>(kGrMaxCopies)) count = kGrMaxCopies;
  if (count < 1) count = 1;
  device->copies = static_cast<WORD>(count);
  ItemSet(device->settings, kItemCopies, device->copies);
  if (output && outputBytes >= sizeof(DWORD)) {
    DWORD stored = device->copies;
    std::memcpy(output, &stored, sizeof(stored));
  }
  return 1;
}

// The input is a WORD byte count followed by that many bytes; with inputBytes 10, the count may be
// at most 8. A malformed input returns 0, and a closed document or a failed write returns
// kGrEscapeFailed. On success it returns the count.
ULONG Passthrough(GrPdev* device, const BYTE* input, ULONG inputBytes) {
  if (!input || inputBytes < sizeof(WORD)) return 0;
  WORD count;
  std::memcpy(&count, input, sizeof(count));
  if (count > inputBytes - sizeof(WORD)) return 0;
  // No output bound: the bytes would "count as written" and be lost.
  if ((device->flags & GR_PDEV_DOC_OPEN) == 0 || device->stream.outputModule == nullptr ||
      device->stream.writeFunction == nullptr)
    return kGrEscapeFailed;
  return GrPassthrough(&device->stream, input + sizeof(WORD), count) ? count : kGrEscapeFailed;
}

// The offsets are reported as 0 while no page is open; the width and length are always the
// device's values.
ULONG PrintableArea(GrPdev* device, ULONG outputBytes, BYTE* output) {
  if (!output || outputBytes < kPrintableAreaBytes) return 0;
  bool pageOpen = (device->flags & GR_PDEV_PAGE_OPEN) != 0;
  float values[4] = {static_cast<float>(device->printableWidth), static_cast<float>(device->printableLength),
                     pageOpen ? static_cast<float>(device->offsetX) : 0.0f,
                     pageOpen ? static_cast<float>(device->offsetY) : 0.0f};
  std::memcpy(output, values, sizeof(values));
  return 1;
}

// Counts at most MAX_PATH wide characters, converts them, and needs room for the converted bytes
// plus a zero; otherwise it returns 0 and writes nothing.
ULONG OutputLibraryName(GrPdev* device, ULONG outputBytes, BYTE* output) {
  if (!output) return 0;
  DWORD units = 0;
  while (units < MAX_PATH && device->outputLibraryName[units]) ++units;
  BYTE name[GrCharsetBytesFor(MAX_PATH)];
  DWORD n = GrWideToCharset(name, sizeof(name) - 1, device->outputLibraryName, units * 2, kCharsetAnsi);
  if (outputBytes < n + 1) return 0;
  std::memcpy(output, name, n);
  output[n] = 0;
  return 1;
}

// Copies at most 259 wide characters, stopping at a zero, and always terminates the path; an odd
// trailing byte of input is ignored. Each character is read with memcpy because the input may be
// unaligned. It returns 1 even when there is no work area.
ULONG SettingsIniPath(GrPdev* device, const BYTE* input, ULONG inputBytes) {
  ContextWorkArea* work = device->settings ? device->settings->workArea : nullptr;
  if (!input || !work) return 1;
  DWORD chars = inputBytes / sizeof(WCHAR);
  if (chars > kIniPathChars) chars = kIniPathChars;
  static_assert(kIniPathChars < kWorkPathChars);
  DWORD i = 0;
  for (; i < chars; ++i) {
    WCHAR c;
    std::memcpy(&c, input + i * sizeof(WCHAR), sizeof(c));
    if (c == 0) break;
    work->settingsIniPath[i] = c;
  }
  work->settingsIniPath[i] = 0;
  return 1;
}

ULONG EscapeTexts(const BYTE* input, ULONG inputBytes) {
  if (!input) return 1;
  // Only whole rows are taken; a partial row at the end of the input is ignored. Allocation
  // failure also returns 1.
  DWORD rows = inputBytes / sizeof(EscapeStringRow);
  if (rows == 0) return 1;
  // The caller's bytes need not be aligned: work on a copy of the rows.
  auto* copy = static_cast<EscapeStringRow*>(MemAlloc(rows * sizeof(EscapeStringRow)));
  if (!copy) return 1;
  std::memcpy(copy, input, rows * sizeof(EscapeStringRow));
  // The table is shared by every device of the process, so updates are serialised.
  EnterCriticalSection(EscapeTextLock());
  GrReceiveEscapeTexts(EscapeTextTable, copy, rows);
  LeaveCriticalSection(EscapeTextLock());
  MemFree(copy);
  return 1;
}

}  // namespace

// Every escape from 111 to 126 counts as supported, including numbers with no handler, which
// DrvEscape then answers with 1. Passthrough is offered only for a device whose
// firstPageSuppressed is non-zero.
ULONG GrEscapeSupported(const GrPdev* device, ULONG escape) {
  switch (escape) {
    case kGrEscQueryEscSupport:
    case kGrEscSetCopyCount:
    case kGrEscGetTechnology:
    case kGrEscPrintableArea:
    case kGrEscBuildName:
    case kGrEscOutputLibraryName:
      return 1;
    case kGrEscPassthrough:
      return device != nullptr && device->firstPageSuppressed != 0 ? 1 : 0;
    default:
      return escape >= 111 && escape <= 126 ? 1 : 0;
  }
}

int GrPassthrough(GrStream* stream, const BYTE* bytes, DWORD count) {
  // Flushes first so that the page data already queued reaches the output ahead of the raw bytes;
  // if the flush fails, nothing is written.
  if (!GrFlushStream(stream)) return 0;
  return GrWriteOutput(stream, bytes, count);
}

void GrReceiveEscapeTexts(EscapeStringRow* destination, const EscapeStringRow* received, DWORD receivedRows) {
  // Rows are matched by position and not by key. The loop ends at the destination's end row, after
  // receivedRows rows, or at a received row whose key is 0, whichever comes first.
  for (DWORD i = 0; destination[i].key != 0; ++i) {
    if (i >= receivedRows || received[i].key == 0) break;
    constexpr DWORD kChars = sizeof(destination[i].text) / sizeof(WCHAR);
    DWORD n = 0;
    // At most kChars - 1 characters are copied and the rest is zero-filled, so each text stays
    // terminated even when the received one is not.
    for (; n + 1 < kChars && received[i].text[n] != 0; ++n) destination[i].text[n] = received[i].text[n];
    std::memset(destination[i].text + n, 0, (kChars - n) * sizeof(WCHAR));
  }
}

extern "C" ULONG DrvEscape(SURFOBJ* pso, ULONG escape, ULONG inputBytes, PVOID input, ULONG outputBytes,
                           PVOID output) {
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Unsupported escapes return 0 before any buffer is touched.
  if (!GrEscapeSupported(device, escape)) return 0;
  auto* in = static_cast<const BYTE*>(input);
  auto* out = static_cast<BYTE*>(output);
  // From here on, a null buffer counts as zero bytes, so every later size check covers it.
  if (!in) inputBytes = 0;
  if (!out) outputBytes = 0;

  for (const TextEscapeRow& row : kTextEscapes)
    if (row.escape == escape) return TextEscape(device, row.item, in, inputBytes);
  for (const ReadEscapeRow& row : kReadEscapes) {
    if (row.escape != escape) continue;
    // With no room for a WORD, nothing is written, yet the escape still reports 1.
    if (out && outputBytes >= sizeof(WORD)) {
      WORD value = static_cast<WORD>(ItemGet(device->settings, row.item, nullptr));
      std::memcpy(out, &value, sizeof(value));
    }
    return 1;
  }

  switch (escape) {
    case kGrEscQueryEscSupport: {
      if (!in || inputBytes < sizeof(WORD)) return 0;
      WORD asked;
      std::memcpy(&asked, in, sizeof(asked));
      // Asking about SetCopyCount returns the maximum copy count, 999, in place of 1.
      return asked == kGrEscSetCopyCount ? kGrMaxCopies : GrEscapeSupported(device, asked);
    }
    case kGrEscSetCopyCount:
      return SetCopyCount(device, in, inputBytes, outputBytes, out);
    case kGrEscPassthrough:
      return Passthrough(device, in, inputBytes);
    case kGrEscGetTechnology:
      if (!out || outputBytes < sizeof(kTechnology)) return 0;
      std::memcpy(out, kTechnology, sizeof(kTechnology));
      return 1;
    case kGrEscPrintableArea:
      return PrintableArea(device, outputBytes, out);
    case 117:
      // Parses the input as a decimal number and stores it in item 232; a null input stores 0.
      ItemSet(device->settings, kItemTelLine, static_cast<DWORD>(in ? ParseNumber(in, inputBytes) : 0));
      return 1;
    case 121:
      return SettingsIniPath(device, in, inputBytes);
    case kEscapeTextsEscape:
      return EscapeTexts(in, inputBytes);
    case kGrEscBuildName:
      if (!out || outputBytes < sizeof(kBuildName)) return 0;
      std::memcpy(out, kBuildName, sizeof(kBuildName));
      return 1;
    case kGrEscOutputLibraryName:
      return OutputLibraryName(device, outputBytes, out);
    default:
      // Supported escapes with no handler, such as numbers in 111..126 that are not in any table,
      // return 1 without acting.
      return 1;
  }
}
