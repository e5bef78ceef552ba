// Fuzz target: arbitrary bytes as a device's answers to the bidi query,
// applied with DrvBidiApplyDeviceData (custom papers built in). Records
// {item id, kind, reported size (16-bit), count (16-bit), data length, data}
// answer BidiGetItem (kind bit 1: BidiGetSubItem); kind bit 0 fails the
// filling call, bit 2 the size query. Whatever the answers, nothing is read
// or written past a block, no pointer item changes, and a failed apply
// leaves the printer-scope items as they were.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_printer.h"
#include "settings/build_switches_test_hooks.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "setup/bidi_query.h"
#include "zelm/library_kind.h"
#include "zwin/dialogs.h"
#include "zwin/kernel.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

constexpr WORD kPointers[] = {10005, 10007, 10009, 10011};

struct Record {
  DWORD id;
  bool sub;
  bool failFill;
  bool failSize;
  DWORD size;
  LONG count;
  std::vector<BYTE> data;
};

std::vector<Record> g_records;

const Record* Find(DWORD id, bool sub) {
  for (const Record& r : g_records)
    if (r.id == id && r.sub == sub) return &r;
  return nullptr;
}

LONG Answer(DWORD id, bool sub, void* buffer, DWORD size, DWORD* needed) {
  const Record* r = Find(id, sub);
  if (!buffer) {
    if (needed) *needed = r ? r->size : 0;
    if (r && r->failSize) {
      SetLastError(5);
      return sub ? FALSE : -1;
    }
    return r ? r->count : 0;
  }
  if (!r || r->failFill) return sub ? FALSE : -1;
  const size_t n = r->data.size() < size ? r->data.size() : size;
  if (n) std::memcpy(buffer, r->data.data(), n);
  if (needed) *needed = static_cast<DWORD>(n);
  return sub ? TRUE : r->count;
}

BOOL Request2(HANDLE, HANDLE* request, WORD, DWORD) {
  if (request && !*request) *request = reinterpret_cast<HANDLE>(1);
  return TRUE;
}
LONG GetItem(HANDLE, DWORD item, void* buffer, DWORD size, DWORD* needed) {
  return Answer(item, false, buffer, size, needed);
}
BOOL GetSubItem(HANDLE, WORD, DWORD sub, void* buffer, DWORD size, DWORD* needed) {
  return Answer(sub, true, buffer, size, needed) ? TRUE : FALSE;
}

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-bidi-", 0, CTXK_UI) {
    Check(context->workArea && context->items);
    zwin::test::AllowUnansweredMessageBoxes(true);
    zelm::test::SetFeatureBit(12, 1);
    zelm::test::SetFeatureBit(11, 1);
    context->workArea->driverVariantFlags |= 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  g_records.clear();
  size_t at = 0;
  while (at + 7 <= size) {
    Record r;
    r.id = data[at];
    if (r.id >= 0xF0) r.id = 0x100 + (r.id & 0x0F);  // the group-15 sub-items 0x102, 0x103
    r.sub = (data[at + 1] & 2) != 0;
    r.failFill = (data[at + 1] & 1) != 0;
    r.failSize = (data[at + 1] & 4) != 0;
    r.size = data[at + 2] | (data[at + 3] << 8);
    r.count = static_cast<int16_t>(data[at + 4] | (data[at + 5] << 8));
    size_t length = data[at + 6];
    at += 7;
    if (length > size - at) length = size - at;
    r.data.assign(data + at, data + at + length);
    at += length;
    g_records.push_back(r);
  }
  BidiApiTable table{};
  table.size = sizeof(table);
  table.bidiRequest2 = Request2;
  table.bidiGetItem = GetItem;
  table.bidiGetSubItem = GetSubItem;
  ULONGLONG pointers[4];
  for (int i = 0; i < 4; ++i) pointers[i] = ItemGet(context, kPointers[i], nullptr);
  const BYTE* area = reinterpret_cast<const BYTE*>(context->itemAreas) + kDriverDevmodeSize;
  const std::vector<BYTE> before(area, area + kPrinterAreaSize);
  const int result = DrvBidiApplyDeviceData(&table, reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), context);
  Check(result == 0 || result == 1);
  if (!result) Check(std::memcmp(before.data(), area, kPrinterAreaSize) == 0);
  for (int i = 0; i < 4; ++i) Check(ItemGet(context, kPointers[i], nullptr) == pointers[i]);
  // The answers go with the input that gave them: kept, the next input would
  // free what this one allocated, and libFuzzer would take that for a leak
  // and scan the whole heap.
  std::vector<Record>().swap(g_records);
  return 0;
}
