// A reset inside a job (ResetDC): the new device keeps the job fields of the
// old one and, with take-over on, the old device mode with the page, colour
// and quality settings of the new one.
#include <cstring>

#include "jobsettings/job_settings.h"
#include "pdev/pdev_ops.h"
#include "settings/build_switches.h"
#include "services/memory.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "zwin/devmode.h"

namespace {

constexpr WORD kItemOutPaperSize = 46;
constexpr WORD kItemFuncSelectDuplex = 58;
constexpr DWORD kOutPaperCarriesTray = 1024;

// The job fields in the order they are carried; the authentication items
// under feature switch 0.
const WORD kCarriedFields[] = {203, 204, 207, 202, 206, 231, 232, 208};
const WORD kCarriedAuthentication[] = {1112, 1114, 1113};

// How a row of the reset merge is put back.
enum MergeKind : BYTE {
  kMergeValue,  // the item's value (a bit item: that bit alone)
  kMergeByte,   // the whole byte holding the bit item
  kMergeWord,   // the 16-bit word starting at the byte of the bit item
};
struct MergeRow {
  WORD item;
  MergeKind kind;
  BYTE onlyWithTray;  // only when the old output paper is 1024
};

// The order of the merge, one row per line.
const MergeRow kMergeRows[] = {
    {173, kMergeValue, 0},
    {7, kMergeValue, 0},
    {8, kMergeValue, 0},
    {12, kMergeValue, 0},
    {89, kMergeValue, 0},
    {90, kMergeValue, 0},
    {46, kMergeValue, 1},
    {13, kMergeValue, 1},
    {29, kMergeValue, 1},
    {54, kMergeValue, 1},
    {53, kMergeValue, 1},
    {174, kMergeValue, 0},
    {175, kMergeValue, 0},
    {193, kMergeValue, 0},
    {130, kMergeValue, 0},
    {133, kMergeValue, 0},
    {131, kMergeValue, 0},
    {132, kMergeValue, 0},
    {128, kMergeValue, 0},
    {129, kMergeValue, 0},
    {134, kMergeValue, 0},
    {135, kMergeByte, 0},
    {136, kMergeValue, 0},
    {137, kMergeValue, 0},
    {138, kMergeValue, 0},
    {139, kMergeValue, 0},
    {140, kMergeValue, 0},
    {141, kMergeValue, 0},
    {142, kMergeValue, 0},
    {143, kMergeValue, 0},
    {144, kMergeByte, 0},
    {152, kMergeValue, 0},
    {153, kMergeWord, 0},
    {176, kMergeByte, 0},
    {177, kMergeValue, 0},
    {178, kMergeValue, 0},
    {179, kMergeValue, 0},
    {180, kMergeValue, 0},
    {181, kMergeValue, 0},
    {182, kMergeValue, 0},
    {196, kMergeValue, 0},
    {199, kMergeValue, 0},
    {68, kMergeValue, 0},
    {200, kMergeValue, 0},
    {603, kMergeValue, 0},
    {604, kMergeValue, 0},
    {605, kMergeValue, 0},
    {606, kMergeValue, 0},
};

UINT FieldBytes(const ItemRecord* record) {
  switch (StorageType(record->storage)) {
    case ITEM_TYPE_INT8:
    case ITEM_TYPE_UINT8:
      return 1;
    case ITEM_TYPE_INT16:
    case ITEM_TYPE_UINT16:
      return 2;
    case ITEM_TYPE_UINT32_3:
    case ITEM_TYPE_UINT32:
      return 4;
    default:
      return StorageSize(record->storage);
  }
}

// The byte offset of the item's bytes in a device mode of size bytes, and
// how many; 0 when they do not lie inside it. A bit item gives its byte.
UINT FieldAt(const BYTE* devmode, DWORD size, const ItemRecord* record, UINT* offset) {
  if (!record || StorageArea(record->storage) != ITEM_AREA_DEVMODE) return 0;
  if (size < DM_OFF_AREA1 + sizeof(WORD)) return 0;
  const BYTE* field = ItemValuePtrIn(const_cast<BYTE*>(devmode), record);
  if (!field) return 0;
  UINT at = static_cast<UINT>(field - devmode);
  UINT bytes = FieldBytes(record);
  if (StorageIsBit(record->storage)) {
    at += (StorageType(record->storage) - ITEM_TYPE_BIT_FIRST) / 8;
    bytes = 1;
  }
  if (bytes == 0 || at + bytes > size) return 0;
  *offset = at;
  return bytes;
}

ULONGLONG BitOf(const BYTE* devmode, UINT at, const ItemRecord* record) {
  return (devmode[at] >> ((StorageType(record->storage) - ITEM_TYPE_BIT_FIRST) % 8)) & 1u;
}

ItemRecord* Row(SettingsContext* settings, WORD item) { return settings ? ItemFind(settings, item) : nullptr; }

// Copies the row's bytes (or bit) from kept into carried.
void MergeOne(SettingsContext* settings, BYTE* carried, const BYTE* kept, DWORD size, const MergeRow& row) {
  ItemRecord* record = Row(settings, row.item);
  UINT at = 0;
  UINT bytes = FieldAt(kept, size, record, &at);
  if (bytes == 0) return;
  if (row.kind == kMergeWord) {
    bytes = 2;
    if (at + bytes > size) return;
  }
  if (row.kind == kMergeValue && StorageIsBit(record->storage)) {
    BYTE mask = static_cast<BYTE>(1u << ((StorageType(record->storage) - ITEM_TYPE_BIT_FIRST) % 8));
    carried[at] = static_cast<BYTE>((carried[at] & ~mask) | (kept[at] & mask));
    return;
  }
  std::memcpy(carried + at, kept + at, bytes);
}

}  // namespace

void GrMergeResetDevmode(SettingsContext* settings, BYTE* carried, const BYTE* kept, DWORD size,
                         DWORD oldOutPaper) {
  for (const MergeRow& row : kMergeRows) {
    if (row.onlyWithTray && oldOutPaper != kOutPaperCarriesTray) continue;
    MergeOne(settings, carried, kept, size, row);
  }
}

int GrCarryDevmode(GrPdev* oldDevice, GrPdev* newDevice) {
  BYTE* oldMode = oldDevice->devmodeCopy;
  BYTE* newMode = newDevice->devmodeCopy;
  if (!oldMode || !newMode) return 0;
  auto* oldPub = reinterpret_cast<const DEVMODEW*>(oldMode);
  auto* newPub = reinterpret_cast<const DEVMODEW*>(newMode);
  // Only the driver's own device modes of one size: the old one is copied
  // over the new copy, and items are read at the driver's offsets.
  if (!DmIsOwnDevmode(oldPub) || !DmIsOwnDevmode(newPub)) return 0;
  DWORD size = static_cast<DWORD>(oldPub->dmSize) + oldPub->dmDriverExtra;
  if (size != static_cast<DWORD>(newPub->dmSize) + newPub->dmDriverExtra) return 0;
  SettingsContext* settings = newDevice->settings;
  ItemRecord* duplex = Row(settings, kItemFuncSelectDuplex);
  UINT oldAt = 0, newAt = 0;
  if (!FieldAt(oldMode, size, duplex, &oldAt) || !FieldAt(newMode, size, duplex, &newAt)) return 0;
  if (oldPub->dmColor != newPub->dmColor || oldPub->dmPrintQuality != newPub->dmPrintQuality ||
      BitOf(oldMode, oldAt, duplex) != BitOf(newMode, newAt, duplex))
    return 0;
  DWORD keptBytes = size > GetTotalDevmodeSize() ? size : GetTotalDevmodeSize();
  auto* kept = static_cast<BYTE*>(MemAlloc(keptBytes));
  if (!kept) return 0;
  std::memcpy(kept, newMode, size);
  DWORD oldOutPaper = 0;
  ItemRecord* outPaper = Row(settings, kItemOutPaperSize);
  UINT at = 0;
  UINT bytes = FieldAt(oldMode, size, outPaper, &at);
  if (bytes > 0) oldOutPaper = static_cast<DWORD>(ItemValueReadIn(oldMode, outPaper));
  std::memcpy(newMode, oldMode, size);
  GrMergeResetDevmode(settings, newMode, kept, size, oldOutPaper);
  MemFree(kept);
  return 1;
}

int GrCarryJobFields(GrPdev* oldDevice, GrPdev* newDevice) {
  SettingsContext* from = oldDevice->settings;
  SettingsContext* to = newDevice->settings;
  if (!from || !to) return 0;
  auto carry = [&](WORD item) {
    ItemRecord* source = ItemFind(from, item);
    ItemRecord* target = ItemFind(to, item);
    if (!source || !target || StorageSize(source->storage) != StorageSize(target->storage)) return;
    ItemValueWrite(to, target, ItemValueRead(from, source));
  };
  for (WORD item : kCarriedFields) carry(item);
  if (IsCapabilityOn(to, 0))
    for (WORD item : kCarriedAuthentication) carry(item);
  return 1;
}
