// Fuzz target: arbitrary bytes as the printer-data value "LockDefaultData",
// read into a context's lock-default copy and walked item by item. Whatever
// was stored, the copy must carry this build's area offsets, no password
// bytes and no pointer slots, and no item access may leave the copy. The
// same bytes then go in as the custom media block and a device-font list
// (counts from the first bytes), whose names must come out terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "store/secret_items.h"
#include "store/font_tables.h"
#include "store/lock_data.h"
#include "zelm/library_kind.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"
#include "fuzz_printer.h"
#include "zwin/text.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;


struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-lock-", 0, CTXK_UI) {
    Check(context->workArea && context->workArea->lockDefaultCopy);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  // An odd first byte pads the input to the block size, so the accepting
  // path sees most inputs too.
  std::vector<BYTE> value(data, data + size);
  if (size > 0 && (data[0] & 1) && size < kItemAreasSize) value.resize(kItemAreasSize, 0);
  if (value.empty()) value.push_back(0);
  // Every value this input feeds in, in one store update: the lock data, and
  // the custom media and device fonts read further down.
  SHORT count = 0;
  std::memcpy(&count, value.data(), value.size() < 2 ? value.size() : 2);
  const BYTE* countBytes = reinterpret_cast<const BYTE*>(&count);
  const std::vector<BYTE> countValue(countBytes, countBytes + sizeof count);
  Check(zwin::setup::SetPrinterDataValues(u"ZELM Fuzz", u"PrinterDriverData",
                                          {{u"LockDefaultData", REG_BINARY, value},
                                           {u"CustomMediaDataNum", REG_BINARY, countValue},
                                           {u"CustomMediaData", REG_BINARY, value},
                                           {u"DeviceFontNum", REG_BINARY, countValue},
                                           {u"DeviceFont", REG_BINARY, value}}) == ERROR_SUCCESS);
  std::vector<BYTE> before(kItemAreasSize);
  const BYTE* copy = context->workArea->lockDefaultCopy->bytes;
  std::memcpy(before.data(), copy, kItemAreasSize);
  int read = DrvReadLockDefaultData(printer.handle, context);
  Check(read == (value.size() == kItemAreasSize ? 1 : 0));
  if (!read) Check(std::memcmp(before.data(), copy, kItemAreasSize) == 0);
  // The copy is zero until a value is taken; from then on it carries this
  // build's offset words.
  static bool taken = false;
  taken = taken || read;
  DWORD devmode = GetTotalDevmodeSize();
  if (taken)
    Check(DmReadWord(copy, DM_OFF_AREA1) == 0 && DmReadWord(copy, DM_OFF_AREA2) == devmode &&
          DmReadWord(copy, DM_OFF_AREA3) == devmode + kPrinterAreaSize);
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) Check(DmPointerSlotGet(copy, slot) == nullptr);
  for (WORD item : kSecretItems) {
    const ItemRecord* row = ItemFind(context, item);
    const BYTE* field = ItemValuePtrLockDefault(context, row);
    Check(field != nullptr);
    for (UINT i = 0; i < StorageSize(row->storage); ++i) Check(field[i] == 0);
  }
  // The item walk: every item read from the copy, every field inside it.
  const BYTE* end = copy + kItemAreasSize;
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    ItemRecord* row = &context->items->rows[i];
    ItemValueReadLockDefault(context, row);
    const BYTE* field = ItemValuePtrLockDefault(context, row);
    if (field) Check(field >= copy && field + StorageSize(row->storage) <= end);
  }

  // Custom media and device fonts from the same bytes.
  ItemSet(context, 1494, 16);
  DrvLoadCustomMedia(printer.handle, context);
  WCHAR name[300];
  for (WORD item = 1512; item <= 1527; ++item) {
    ItemGetString(context, ItemFind(context, item), name, 300);
    Check(zwin_wcsnlen(name, 300) < 257);
  }
  DrvLoadDeviceFonts(printer.handle, context);
  WCHAR font[kFontNameChars + 1];
  int fonts = GetPrinterFontCount(context);
  for (int i = 0; i < fonts && i < 200; ++i) Check(zwin_wcslen(GetPrinterFontName(context, i, font)) <= kFontNameChars);
  return 0;
}
