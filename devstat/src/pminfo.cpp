/*
 * Copies a device's PMInfo, a table of slots that each hold a record or a list of item pointers,
 * into a PrnInfoEx record. PmInfoToPrnInfoEx chooses the engine or peripheral groups from the low
 * 16 bits of the kind and checks the version's low byte. The flags then pick which groups run.
 * Each group reads one slot, skips slots, counts, arrays and items marked absent, maps names and
 * codes through the answer tables, and appends freshly allocated items to the record's named
 * lists. Most groups clear their list only when the slot holds one, so an absent slot leaves the
 * earlier contents in place.
 */
#include "pminfo.h"

#include "answer_tables.h"
#include "frame.h"
#include "prninfoex_lists.h"
#include "text_util.h"

namespace devstat {

namespace {

constexpr DWORD kAbsent = PMINFO_NUMBER_ABSENT;
constexpr LONG kStatusReady = 10001;
constexpr BYTE kModelUnknown = 255;
constexpr WORD kBinUnknown = 255;
constexpr DWORD kOutBinsRebuilt = 255;
constexpr WORD kPaperHeightUnknown = 41;
constexpr DWORD kTrayCustomSize = 0x100;
constexpr DWORD kSecondMediaBit = 0x800000;
constexpr DWORD kDeviceCode2008 = 2008;
constexpr LONG kPaperTolerance = 2;

// A pointer counts as absent when it is null or the PMINFO_ABSENT marker.
bool Absent(const void* p) { return !p || p == PMINFO_ABSENT; }

const char* Text(const char* p) { return Absent(p) ? nullptr : p; }

// A list the slot holds, or null when the slot, its count or its array is
// absent.
const PMInfoList* ListAt(const PMInfo* info, int slot) {
  auto* list = static_cast<const PMInfoList*>(info->slot[slot]);
  // The count is tested against the absent number before any loop uses it as a bound.
  if (Absent(list) || list->count == kAbsent || Absent(list->items)) return nullptr;
  return list;
}

template <typename T>
const T* ItemAt(const PMInfoList* list, DWORD i) {
  // The caller keeps i below the list's count.
  void* item = list->items[i];
  return Absent(item) ? nullptr : static_cast<const T*>(item);
}

bool Append(PrnInfoEx* record, const char* list, void* item) {
  return PrnInfoExAppend(record, list, static_cast<PrnListItem*>(item));
}

// ---- kind 1 ('d') ----

DWORD StatusWord(DWORD kind, const PMInfo* info, PrnInfoEx* record) {
  auto* word = static_cast<const uint32_t*>(info->slot[PMINFO_SLOT_STATUS_WORD]);
  if (Absent(word) || *word == kAbsent) return ERROR_SUCCESS;
  DWORD w = *word;
  // Bit 0 sets engineState and clears notReady; for example 0x08000001 gives engineState 1,
  // notReady 0, noResponse 1 and statusBit22 0.
  record->engineState = w & 1;
  record->notReady = (w & 1) ? 0 : 1;
  record->noResponse = (w >> 27) & 1;
  record->statusBit22 = (w >> 22) & 1;
  for (const EngineBitRow& row : kPmEngineBits) {
    // Only group-1 rows whose bit is set add their code. Rows marked skipSecondFamily are also
    // skipped when the 32-bit kind is negative.
    if (row.group != 1 || !(w & row.bit)) continue;
    if (row.skipSecondFamily && StatusFamily(kind) == 2) continue;
    PrnInfoExAddStatus(record, row.code);
  }
  return ERROR_SUCCESS;
}

constexpr LONG kEmulationMain = 1;
constexpr LONG kEmulationPostScript = 2;

DWORD Emulations(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_EMULATIONS);
  if (!list) return ERROR_SUCCESS;
  // Cleared only when the slot holds a list, so an absent list keeps the earlier emulations.
  PrnInfoExClear(record, "pLoadedEmul");
  for (DWORD i = 0; i < list->count; ++i) {
    const PMEmulItem* item = ItemAt<PMEmulItem>(list, i);
    if (!item) continue;
    LONG key = WordToCode(kPmEmulationNames, Text(item->name), 0);
    const char* version = Text(item->version);
    // The key from the name table is stored as the item's WORD key.
    auto* emul = reinterpret_cast<LoadedEmulItem*>(NewPrnListItem(sizeof(LoadedEmulItem), static_cast<WORD>(key)));
    if (!emul) return ERROR_NOT_ENOUGH_MEMORY;
    CopyTextCut(emul->version, sizeof(emul->version), version);
    Append(record, "pLoadedEmul", emul);
    const char* field = key == kEmulationMain         ? "pMainProgVersion"
                        : key == kEmulationPostScript ? "pQPSVersion"
                                                      : nullptr;
    // The main and PostScript emulations also fill their version string fields. A failed copy
    // returns at once, keeping the items appended so far.
    if (field && version && !PrnInfoExSetString(record, field, version)) return ERROR_NOT_ENOUGH_MEMORY;
  }
  record->emulWord = 0;
  return ERROR_SUCCESS;
}

DWORD Fonts(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_FONTS);
  if (!list) return ERROR_SUCCESS;
  PrnInfoExClear(record, "pLoadedFont");
  for (DWORD i = 0; i < list->count; ++i) {
    if (!ItemAt<PMFontItem>(list, i)) continue;
    // The library knows no font names: every font is font 0.
    PrnListItem* font = NewPrnListItem(sizeof(SmallListItem), 0);
    if (!font) return ERROR_NOT_ENOUGH_MEMORY;
    Append(record, "pLoadedFont", font);
  }
  return ERROR_SUCCESS;
}

DWORD EngineStatuses(const PMInfo* info, PrnInfoEx* record) {
  // Reset even when the slot is absent, so an absent list always reports no error.
  record->hasError = 0;
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_ENGINE_STATUSES);
  if (!list) return ERROR_SUCCESS;
  for (DWORD i = 0; i < list->count; ++i) {
    const PMEngineStatusItem* item = ItemAt<PMEngineStatusItem>(list, i);
    if (!item) continue;
    auto* status = reinterpret_cast<EngineStatusItem*>(
        NewPrnListItem(sizeof(EngineStatusItem), static_cast<WORD>(static_cast<DWORD>(item->code) & 0xFFFF)));
    if (!status) return ERROR_NOT_ENOUGH_MEMORY;
    status->code = item->code;
    // Severity -1 or 3 marks the record as having an error.
    if (item->severity == -1 || item->severity == 3) record->hasError = 1;
    if (const char* text = Text(item->text)) CopyTextCut(status->text, sizeof(status->text), text);
    Append(record, "pEngineStatus", status);
  }
  return ERROR_SUCCESS;
}

// ---- kind 0x8000 ('h') ----

DWORD Device(const PMInfo* info, PrnInfoEx* record) {
  auto* device = static_cast<const PMDeviceRecord*>(info->slot[PMINFO_SLOT_DEVICE]);
  if (Absent(device)) return ERROR_SUCCESS;
  if (const char* model = Text(device->modelName)) {
    if (!PrnInfoExSetString(record, "pModelName", model)) return ERROR_NOT_ENOUGH_MEMORY;
    // Set to 255 whenever a model name is present.
    record->modelIndex = kModelUnknown;  // the library knows no model names
  }
  if (const char* version = Text(device->sysVersion)) {
    if (!PrnInfoExSetString(record, "pSYSVersion", version)) return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Bytes become kilobytes by shifting out 10 bits: 8388608 gives 8192.
  if (device->memoryBytes != kAbsent) record->memoryKB = device->memoryBytes >> 10;
  if (const char* maker = Text(device->makerName)) {
    if (!PrnInfoExSetString(record, "pMakerName", maker)) return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Handed a null text whenever the device record is present, and the result is not checked.
  PrnInfoExSetString(record, "pDescription", nullptr);
  return ERROR_SUCCESS;
}

// One tray of either form, in the fields both share.
struct PmTray {
  // Name and numbers may each be absent; numbers use the absent-number marker.
  const char* name;
  DWORD state;
  DWORD width;
  DWORD height;
  DWORD mediaBits;
  const uint32_t* secondMedia;  // form A only
  DWORD flags;
  bool formA;
};

WORD PaperLevel(DWORD state) {
  if (state == kAbsent) return 100;
  // Tested in order, so the emptiest level set wins: a state of 0x300 gives 10, not 25.
  if (state & (0x2 | 0x10)) return 0;
  if (state & 0x100) return 10;
  if (state & 0x200) return 25;
  if (state & 0x400) return 50;
  if (state & 0x800) return 75;
  return 100;
}

WORD MediaType(const PmTray& tray) {
  // The library knows no media names: a tray without media bits gets 0.
  if (tray.mediaBits == kAbsent) return 0;
  // A form-A tray with bit 0x800000 takes its media from the second value through the second
  // table; an absent second value gives 0.
  if (tray.formA && (tray.mediaBits & kSecondMediaBit)) {
    return Absent(tray.secondMedia) ? 0 : ValueToCode(kPmMediaBits2, *tray.secondMedia, 0);
  }
  return ValueToCode(kPmMediaBits1, tray.mediaBits, 0);
}

DWORD AppendTray(const PmTray& tray, PrnInfoEx* record) {
  WORD key = NameToNumber(kPmTrayNames, tray.name, 0);
  auto* item = reinterpret_cast<TrayInfoItem*>(NewPrnListItem(sizeof(TrayInfoItem), key));
  // A failed allocation returns 87 here, not 8.
  if (!item) return ERROR_INVALID_PARAMETER;
  bool custom = tray.flags != kAbsent && (tray.flags & kTrayCustomSize);
  item->paperSize = custom ? kPaperSizeCustom : PaperSizeForMillimetres(tray.width, tray.height);
  // An absent height overrides both the custom size and the looked-up size.
  if (tray.height == kAbsent) item->paperSize = kPaperHeightUnknown;
  item->paperLevel = PaperLevel(tray.state);
  item->mediaType = MediaType(tray);
  // Form A drops the custom-size bit from the stored flags; form B stores its flags unchanged,
  // absent marker included.
  item->flags = tray.formA && tray.flags != kAbsent ? tray.flags & ~kTrayCustomSize : tray.flags;
  Append(record, "pTrayInfo", item);
  return ERROR_SUCCESS;
}

DWORD TraysA(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_TRAYS_A);
  if (!list) return ERROR_SUCCESS;
  for (DWORD i = 0; i < list->count; ++i) {
    const PMTrayItemA* t = ItemAt<PMTrayItemA>(list, i);
    if (!t) continue;
    PmTray tray{Text(t->name), t->state, t->width, t->height, t->mediaBits, t->secondMedia, t->flags, true};
    if (DWORD error = AppendTray(tray, record)) return error;
  }
  // Both tray forms append to the one tray list, which PeripheralGroups clears once before either
  // runs.
  record->trayWord = 0;
  return ERROR_SUCCESS;
}

DWORD TraysB(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_TRAYS_B);
  if (!list) return ERROR_SUCCESS;
  for (DWORD i = 0; i < list->count; ++i) {
    const PMTrayItemB* t = ItemAt<PMTrayItemB>(list, i);
    if (!t) continue;
    PmTray tray{Text(t->name), t->state, t->width, t->height, t->mediaBits, nullptr, t->flags, false};
    if (DWORD error = AppendTray(tray, record)) return error;
  }
  record->trayWord = 0;
  return ERROR_SUCCESS;
}

DWORD OutBins(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_OUTBINS);
  if (!list) return ERROR_SUCCESS;
  PrnInfoExClear(record, "pOutBinInfo");
  for (DWORD i = 0; i < list->count; ++i) {
    const PMOutBinItem* item = ItemAt<PMOutBinItem>(list, i);
    if (!item) continue;
    WORD key = NameToNumber(kPmBinNames, Text(item->name), kBinUnknown);
    auto* bin = reinterpret_cast<SmallListItem*>(NewPrnListItem(sizeof(SmallListItem), key));
    if (!bin) return ERROR_NOT_ENOUGH_MEMORY;
    // Bit 0 of a present state gives 2; otherwise the value is 0.
    bin->value = item->state != kAbsent && (item->state & 1) ? 2 : 0;
    Append(record, "pOutBinInfo", bin);
  }
  // 255 marks the bin list as rebuilt from this data.
  record->outBinWord = kOutBinsRebuilt;
  return ERROR_SUCCESS;
}

DWORD Options(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_OPTIONS);
  if (!list) return ERROR_SUCCESS;
  PrnInfoExClear(record, "pDeviceInfo");
  for (DWORD i = 0; i < list->count; ++i) {
    const PMOptionItem* item = ItemAt<PMOptionItem>(list, i);
    if (!item) continue;
    // An absent option code gives key 0 without a table lookup.
    WORD key = item->code == kAbsent ? 0 : ValueToCode(kPmOptionCodes, item->code, 0);
    PrnListItem* option = NewPrnListItem(sizeof(SmallListItem), key);
    if (!option) return ERROR_NOT_ENOUGH_MEMORY;
    Append(record, "pDeviceInfo", option);
  }
  return ERROR_SUCCESS;
}

DWORD Flags(const PMInfo* info, PrnInfoEx* record) {
  const PMInfoList* list = ListAt(info, PMINFO_SLOT_FLAGS);
  if (!list) return ERROR_SUCCESS;
  // Reset only when the slot holds a list; an absent list keeps the earlier value.
  record->device2008 = 0;
  // The list ends at the first absent item, whatever its count says.
  for (DWORD i = 0; i < list->count; ++i) {
    const PMFlagItem* item = ItemAt<PMFlagItem>(list, i);
    if (!item) break;
    if (item->code == kDeviceCode2008) record->device2008 = 1;
  }
  return ERROR_SUCCESS;
}

DWORD EngineGroups(DWORD kind, const PMInfo* info, DWORD flags, PrnInfoEx* record) {
  // Cleared once for both steps, so codes from the status word and items from the status list end
  // up in one list.
  if (flags & (PMINFO_ENGINE_STATUS_WORD | PMINFO_ENGINE_STATUSES)) PrnInfoExClear(record, "pEngineStatus");
  if (flags & PMINFO_ENGINE_STATUS_WORD) {
    if (DWORD error = StatusWord(kind, info, record)) return error;
  }
  if (flags & PMINFO_ENGINE_EMULATIONS) {
    if (DWORD error = Emulations(info, record)) return error;
  }
  if (flags & PMINFO_ENGINE_FONTS) {
    if (DWORD error = Fonts(info, record)) return error;
  }
  if (flags & PMINFO_ENGINE_STATUSES) {
    if (DWORD error = EngineStatuses(info, record)) return error;
    // No status reported: the printer is ready.
    if (!record->pEngineStatus) PrnInfoExAddStatus(record, kStatusReady);
  }
  return ERROR_SUCCESS;
}

DWORD PeripheralGroups(const PMInfo* info, DWORD flags, PrnInfoEx* record) {
  if (flags & PMINFO_PERIPHERAL_DEVICE) {
    if (DWORD error = Device(info, record)) return error;
  }
  // One clear covers both tray forms, so form A and form B trays add up when both flags are set.
  if (flags & (PMINFO_PERIPHERAL_TRAYS_A | PMINFO_PERIPHERAL_TRAYS_B)) PrnInfoExClear(record, "pTrayInfo");
  if (flags & PMINFO_PERIPHERAL_TRAYS_A) {
    if (DWORD error = TraysA(info, record)) return error;
  }
  if (flags & PMINFO_PERIPHERAL_TRAYS_B) {
    if (DWORD error = TraysB(info, record)) return error;
  }
  if (flags & PMINFO_PERIPHERAL_OUTBINS) {
    if (DWORD error = OutBins(info, record)) return error;
  }
  if (flags & PMINFO_PERIPHERAL_OPTIONS) {
    if (DWORD error = Options(info, record)) return error;
  }
  if (flags & PMINFO_PERIPHERAL_FLAGS) {
    if (DWORD error = Flags(info, record)) return error;
  }
  return ERROR_SUCCESS;
}

bool WithinTolerance(LONG row, DWORD value) {
  // A row value of -1 matches only an absent measure, and an absent measure matches only -1.
  if (row == -1 || value == kAbsent) return row == -1 && value == kAbsent;
  // Computed in 64 bits, so a DWORD above the LONG range cannot wrap; a row of 210 matches 208 to
  // 212.
  LONGLONG difference = static_cast<LONGLONG>(value) - row;
  return difference >= -kPaperTolerance && difference <= kPaperTolerance;
}

}  // namespace

WORD PaperSizeForMillimetres(DWORD width, DWORD height) {
  // Rows are tried in table order and the first match wins; no match gives the custom size.
  for (const PaperSizeMmRow& row : kPmPaperSizes) {
    if (WithinTolerance(row.width, width) && WithinTolerance(row.height, height)) return row.code;
  }
  return kPaperSizeCustom;
}

DWORD PmInfoToPrnInfoEx(DWORD kind, const PMInfo* info, DWORD letter, DWORD flags, PrnInfoEx* record) {
  if (!info || !record || !IsStatusKind(kind) || !PrnInfoExSizeOk(record)) return ERROR_INVALID_PARAMETER;
  // Only the low 16 bits choose the group, but the full kind goes on to the engine groups for the
  // family test.
  if ((kind & 0xFFFF) == DEVSTAT_KIND_ENGINE) {
    if (!VersionByteIs(letter, DEVSTAT_VERSION_PMINFO_ENGINE)) return ERROR_INVALID_PARAMETER;
    return EngineGroups(kind, info, flags, record);
  }
  if (!VersionByteIs(letter, DEVSTAT_VERSION_PMINFO_PERIPHERAL)) return ERROR_INVALID_PARAMETER;
  return PeripheralGroups(info, flags, record);
}

}  // namespace devstat

using namespace devstat;

extern "C" DEVSTAT_API int32_t VokPMInfoToPrnInfoEx(uint32_t kind, const PMInfo* info, uint32_t version, uint32_t flags,
                                                    PrnInfoEx* record) {
  // Created before the arguments are checked and held until the call returns.
  ListAppendScope appends(record);
  DWORD error = PmInfoToPrnInfoEx(kind, info, version, flags, record);
  return error ? Fail(error) : Succeed();
}
