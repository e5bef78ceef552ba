// The bidirectional device query. The device's answers are outside input:
// every list is bounded by the size the library reported for it, never by a
// count it returns, and every text is terminated here.
#include "setup/bidi_query.h"

#include <cstring>

#include "modules/ucf_modules.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/text_convert.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/device_events.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/private_fields.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "setup/batch_install.h"
#include "setup/device_flags.h"
#include "setup/managed_server.h"
#include "setup/status_db.h"
#include "store/device_cache.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/text.h"

// Position in this list is a tray code's rank: Candidate::Offer keeps the lower index, so when
// codes 4 (index 1) and 2 (index 8) both carry the cover bit, 4 becomes the cover default. A code
// that is not listed ranks 19, behind every listed code.
const LONG g_trayPriorityList[kTrayPriorityCount] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101};

namespace {

// Feature bit that turns the query off; DrvQueryDeviceConfig then only clears the active flag and
// reports success.
constexpr UINT kFeatureNoDeviceQuery = 37;
// When set, a tray media value that ends as 0 stays 0 instead of becoming 1.
constexpr UINT kFeatureKeepMediaZero = 13;
// RequestSucceeded counts a FALSE request result with this last error as success.
constexpr DWORD kErrorSemIsSet = 102;
// ReadSubItem lets its size query fail with this error and still goes on to use the reported size.
constexpr DWORD kErrorAccessDenied = 5;
// Model name capacity in characters; each buffer holds one more for the terminator.
constexpr DWORD kModelChars = 33;
// Larger answers are refused: no device item comes near it.
constexpr DWORD kMaxAnswerBytes = 1u << 20;

// Masks for bidiRequest: the versions mask under kQueryVersionsOnly, otherwise the full mask,
// which gains the custom-paper bit only when CustomPaperBuiltIn holds.
constexpr DWORD kMaskVersions = 0x104;
constexpr DWORD kMaskFull = 0x2011C;
constexpr DWORD kMaskCustomPaper = 0x2000000;

constexpr WORD kItemPrinterMemory = 10012;
constexpr WORD kItemMemoryType = 10013;
constexpr WORD kItemTrayField0 = 10111;
constexpr WORD kItemSystemVersion = 10271;
constexpr WORD kItemEmulationVersion = 10272;
constexpr WORD kItemOther = 10274;
constexpr WORD kItemCoverDefTray = 10276;
constexpr WORD kItemMPDefTray = 10277;
constexpr WORD kItemTrayChapterSep1 = 10285;
constexpr WORD kItemReverseCoverDefTray = 10288;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemCustomMediaCount = 1495;
// Longest custom paper name kept; longer names are cut before conversion.
constexpr DWORD kCustomNameBytes = 256;

// Paper values that mean no paper; both become 0 before the item is set.
constexpr LONG kPaperNone = 2048;
constexpr LONG kPaperNone2 = 2049;
constexpr LONG kMediaNone = 2048;

// Bits gathered in functionBits and stored by DmSetBidiFunc; kFuncChapter[n] belongs to separator
// variant n + 1.
constexpr DWORD kFuncCover = 0x01;
constexpr DWORD kFuncInsert = 0x02;
constexpr DWORD kFuncChapter[3] = {0x04, 0x08, 0x10};
constexpr DWORD kFuncBackCover = 0x40;

// Bits of one tray's entry in the attributes answer.
constexpr DWORD kAttrLocked = 1u << 0;
constexpr DWORD kAttrCover = 1u << 2;
constexpr DWORD kAttrInsert = 1u << 3;
constexpr DWORD kAttrBackCover = 1u << 9;

// One answer of the device in its own zeroed block.
struct Answer {
  // Owned by the Answer and freed in its destructor; copying is deleted so the block is freed
  // exactly once.
  BYTE* data = nullptr;
  DWORD size = 0;  // bytes the device reported (the block may be larger)
  // Result of the second item call; ApplySystemVersion stores the answer only when this is
  // nonzero.
  LONG result = 0;
  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { MemFree(data); }
  // The n-th 32-bit entry inside the reported size; 0 past its end.
  DWORD Entry(DWORD n) const {
    // Bounded by size, not by the block, so zero padding added for minSize is never read as data.
    // Example: size 10 gives entries 0 and 1, while entry 2 would need 12 bytes and yields 0. The
    // 64-bit product keeps a huge n from wrapping.
    if (!data || static_cast<ULONGLONG>(n) * 4 + 4 > size) return 0;
    DWORD value = 0;
    std::memcpy(&value, data + static_cast<size_t>(n) * 4, 4);
    return value;
  }
  // Whole entries only: size 10 counts 2.
  DWORD Entries() const { return size / 4; }
};

// kEmpty means the device reported size 0; callers treat it as nothing to apply, not as an error.
enum class Read { kFailed, kEmpty, kDone };

void NoteFailure(SettingsContext* context) { DrvBidiRecordError(context, GetLastError()); }

// 0 when the item has no record, which makes the minSize passed to ReadItem 0.
DWORD ItemSize(SettingsContext* context, WORD item) {
  const ItemRecord* row = ItemFind(context, item);
  return row ? StorageSize(row->storage) : 0;
}

// Size query, then a zeroed block of the larger of that size and minSize.
Read ReadItem(SettingsContext* context, const BidiApiTable* table, HANDLE request, DWORD item, DWORD minSize,
              Answer* answer) {
  // The first call only learns the size and its result is ignored; answers over 1 MiB fail without
  // recording an error.
  DWORD needed = 0;
  table->bidiGetItem(request, item, nullptr, 0, &needed);
  if (needed == 0) return Read::kEmpty;
  if (needed > kMaxAnswerBytes) return Read::kFailed;
  // A caller passing an item's field size as minSize gets a block ItemSet can read in full, with
  // zeros past the answer.
  const DWORD block = needed > minSize ? needed : minSize;
  answer->data = static_cast<BYTE*>(MemAlloc(block));
  if (!answer->data) return Read::kFailed;
  std::memset(answer->data, 0, block);
  answer->size = needed;
  DWORD returned = 0;
  // Only the needed bytes are offered, so the device writes inside the reported size; the returned
  // count is not used.
  answer->result = table->bidiGetItem(request, item, answer->data, needed, &returned);
  // Item reads signal failure with -1; any other result is kept in the answer.
  if (answer->result == -1) {
    NoteFailure(context);
    return Read::kFailed;
  }
  return Read::kDone;
}

Read ReadSubItem(SettingsContext* context, const BidiApiTable* table, HANDLE request, DWORD sub, DWORD minSize,
                 Answer* answer) {
  DWORD needed = 0;
  // Cleared so an error left by an earlier call is not read as this call's.
  SetLastError(0);
  if (!table->bidiGetSubItem(request, kBidiGroupExtra, sub, nullptr, 0, &needed) &&
      GetLastError() != kErrorAccessDenied) {
    NoteFailure(context);
    return Read::kFailed;
  }
  if (needed == 0) return Read::kEmpty;
  if (needed > kMaxAnswerBytes) return Read::kFailed;
  const DWORD block = needed > minSize ? needed : minSize;
  answer->data = static_cast<BYTE*>(MemAlloc(block));
  if (!answer->data) return Read::kFailed;
  std::memset(answer->data, 0, block);
  answer->size = needed;
  DWORD returned = 0;
  answer->result = table->bidiGetSubItem(request, kBidiGroupExtra, sub, answer->data, needed, &returned);
  // Unlike bidiGetItem, the sub-item call signals failure with 0.
  if (!answer->result) {
    NoteFailure(context);
    return Read::kFailed;
  }
  return Read::kDone;
}

// Callers clear the last error before each request, so a stale 102 cannot turn a failure into
// success.
bool RequestSucceeded(SettingsContext* context, BOOL result) {
  if (result) return true;
  const DWORD error = GetLastError();
  if (error == kErrorSemIsSet) return true;
  DrvBidiRecordError(context, error);
  return false;
}

int CustomPaperBuiltIn(SettingsContext* context) {
  // All four checks must hold; the result both adds the custom-paper bit to the request mask and
  // decides whether ApplyCustomPapers runs.
  return IsCapabilityOn(context, 5) && IsFeatureBitOn(12) && IsFeatureBitOn(11) && IsDriverVariantFlagSet(context, 1)
             ? 1
             : 0;
}

int PriorityRank(LONG code) {
  for (int i = 0; i < kTrayPriorityCount; ++i)
    if (g_trayPriorityList[i] == code) return i;
  return kTrayPriorityCount;
}

// The first-ranked tray of one kind of default (cover, insert, back cover).
struct Candidate {
  // Starts behind every possible rank, and found makes the first offer win anyway, so an unlisted
  // tray at rank 19 still becomes the candidate when it is the only one. Equal ranks keep the
  // earlier tray.
  int rank = kTrayPriorityCount + 1;
  LONG code = 0;
  bool found = false;
  void Offer(LONG trayCode) {
    const int r = PriorityRank(trayCode);
    if (!found || r < rank) {
      rank = r;
      code = trayCode;
      found = true;
    }
  }
};

void SetItemIfValid(SettingsContext* context, WORD item, LONG value) {
  // Item 0 means the map had no row, so nothing is written. The value passes through ULONG, so -1
  // is stored as 0xFFFFFFFF without sign extension.
  if (item) ItemSet(context, item, static_cast<ULONGLONG>(static_cast<ULONG>(value)));
}

// The value when the item can show it, else 0.
LONG Showable(SettingsContext* context, WORD item, LONG value) {
  if (value == 0) return 0;
  ItemRecord* row = ItemFind(context, item);
  if (!row) return 0;
  // A nonzero value survives only when the item's value list maps it.
  return ItemIsValueMapped(context, row, static_cast<ULONG>(value)) ? value : 0;
}

int ApplyTrays(SettingsContext* context, const BidiApiTable* table, HANDLE request) {
  // Modules decide whether tray details (papers, media, attributes, defaults) are wanted; without
  // them only tray presence is set.
  DeviceAnswerEventArgs ask{0};
  UcfNotifyModules(context, kModuleEventTrayDetails, &ask);
  const bool details = ask.answer != 0;
  const bool batch = HasBatchInstQst(context) != 0;
  // In batch install the chapter reset and every default-tray step are skipped.
  if (details && !batch) UcfNotifyModules(context, kModuleEventChapterReset, nullptr);

  Answer trays, papers, media, attributes;
  Read r = ReadItem(context, table, request, kBidiItemTrays, 0, &trays);
  // A failed tray read aborts the whole apply; an empty one succeeds with no tray item set.
  if (r == Read::kFailed) return 0;
  if (r == Read::kEmpty) return 1;
  if (details) {
    // Every detail answer must be present; an empty one ends tray handling with success before any
    // tray is written.
    for (auto [item, answer] : {std::pair{kBidiItemTrayPapers, &papers}, std::pair{kBidiItemTrayMedia, &media},
                                std::pair{kBidiItemTrayAttributes, &attributes}}) {
      r = ReadItem(context, table, request, item, 0, answer);
      if (r == Read::kFailed) return 0;
      if (r == Read::kEmpty) return 1;
    }
  }

  const DeviceCodeMapRow* fieldMap = GetBidiTrayFieldMap();
  DWORD functionBits = 0;
  DWORD chapterMask[3] = {};
  Candidate cover, insert, backCover;
  // papers, media and attributes are read at the same position i; a shorter answer gives 0 for the
  // trays it lacks.
  for (DWORD i = 0; i < trays.Entries(); ++i) {
    const LONG code = static_cast<LONG>(trays.Entry(i));
    const WORD field = static_cast<WORD>(MapDeviceCode(code, fieldMap));
    SetItemIfValid(context, field, 1);
    if (!details) continue;
    const WORD paperItem = static_cast<WORD>(MapDeviceCode(code, GetBidiTrayPaperMap()));
    const WORD orientItem = static_cast<WORD>(MapDeviceCode(code, GetBidiTrayOrientMap()));
    const WORD mediaItem = static_cast<WORD>(MapDeviceCode(code, GetBidiTrayMediaMap()));
    const WORD lockItem = static_cast<WORD>(MapDeviceCode(code, GetBidiTrayLockMap()));

    const LONG paperCode = static_cast<LONG>(papers.Entry(i));
    LONG paper = MapDeviceCode(paperCode, GetBidiPaperSizeMap());
    bool rotated = false;
    // A paper code unknown to the primary map is looked up in the alternate map and the tray
    // marked rotated; a code in neither ends as paper 0 with orientation 1.
    if (paper == 0) {
      rotated = true;
      paper = MapDeviceCode(paperCode, GetBidiPaperSizeMapAlt());
    }
    if (paper == kPaperNone || paper == kPaperNone2) paper = 0;
    // Checked against the tray's own paper item, whereas media is checked against the general
    // media type item.
    paper = Showable(context, paperItem, paper);
    SetItemIfValid(context, paperItem, paper);
    SetItemIfValid(context, orientItem, rotated ? 1 : 0);

    LONG mediaValue = MapDeviceCode(static_cast<LONG>(media.Entry(i)), GetBidiMediaTypeMap());
    if (mediaValue == kMediaNone) mediaValue = 0;
    mediaValue = Showable(context, kItemMediaType, mediaValue);
    // Without feature 13, a media value that is 0 after mapping and the Showable check becomes 1.
    if (mediaValue == 0 && !IsFeatureBitOn(kFeatureKeepMediaZero)) mediaValue = 1;
    SetItemIfValid(context, mediaItem, mediaValue);

    const DWORD attr = attributes.Entry(i);
    SetItemIfValid(context, lockItem, (attr & kAttrLocked) ? 1 : 0);
    // Batch install stops here: no chapter masks, defaults or module events, so functionBits stays
    // 0.
    if (batch) continue;
    const LONG source = MapDeviceTray(code);
    // Only the 32 fields from 10111 fit the 32-bit masks; field 10114 sets bit 3.
    if (field >= kItemTrayField0 && field < kItemTrayField0 + 32) {
      // Modules are asked once per separator variant 1 to 3 whether the tray's attributes qualify;
      // variant n fills chapterMask[n - 1].
      for (DWORD variant = 1; variant <= 3; ++variant) {
        DeviceTrayEventArgs args{attr, variant, 0};
        UcfNotifyModules(context, kModuleEventChapterTray, &args);
        if (args.answer) chapterMask[variant - 1] |= 1u << (field - kItemTrayField0);
      }
    }
    // These writes are replaced after the loop by the ranked candidate's source.
    if (attr & kAttrCover) {
      ItemSet(context, kItemCoverDefTray, static_cast<ULONG>(source));
      cover.Offer(code);
    }
    if (attr & kAttrInsert) {
      ItemSet(context, kItemMPDefTray, static_cast<ULONG>(source));
      insert.Offer(code);
    }
    if (attr & kAttrBackCover) {
      ItemSet(context, kItemReverseCoverDefTray, static_cast<ULONG>(source));
      backCover.Offer(code);
    }
    // Variant 0 asks whether the tray takes part in chapter handling at all; if so, modules may
    // add bits to functionBits through the pointer.
    DeviceTrayEventArgs any{attr, 0, 0};
    UcfNotifyModules(context, kModuleEventChapterTray, &any);
    if (any.answer) {
      DeviceTrayDefaultEventArgs chapter{attr, static_cast<DWORD>(source), &functionBits};
      UcfNotifyModules(context, kModuleEventChapterDefault, &chapter);
    }
  }
  if (details && !batch) {
    // Source value of device tray code 3, used for each default that no tray offered.
    const LONG fallback = MapDeviceTray(3);
    const struct {
      const Candidate* candidate;
      WORD item;
      DWORD bit;
    } defaults[] = {{&cover, kItemCoverDefTray, kFuncCover},
                    {&insert, kItemMPDefTray, kFuncInsert},
                    {&backCover, kItemReverseCoverDefTray, kFuncBackCover}};
    for (const auto& d : defaults) {
      const LONG value = d.candidate->found ? MapDeviceTray(d.candidate->code) : fallback;
      ItemSet(context, d.item, static_cast<ULONG>(value));
      // The function bit is set only for a default a tray actually offered, never for the
      // fallback.
      if (d.candidate->found) functionBits |= d.bit;
    }
    for (int n = 0; n < 3; ++n) {
      // The three masks go to consecutive items from 10285; each nonzero mask sets its
      // kFuncChapter bit.
      ItemSet(context, static_cast<WORD>(kItemTrayChapterSep1 + n), chapterMask[n]);
      if (chapterMask[n]) functionBits |= kFuncChapter[n];
    }
  }
  // Written whenever details were read, also in batch install, where the value is 0.
  if (details) DmSetBidiFunc(context, functionBits);
  return 1;
}

int ApplyOptions(SettingsContext* context, const BidiApiTable* table, HANDLE request) {
  Answer options;
  // An empty answer is success with no option set; each mapped option code sets its item to 1 and
  // unmapped codes are skipped.
  const Read r = ReadItem(context, table, request, kBidiItemOptions, 0, &options);
  if (r == Read::kFailed) return 0;
  const DeviceCodeMapRow* map = GetBidiOptionCodeMap(0);
  for (DWORD i = 0; i < options.Entries(); ++i) {
    const WORD item = static_cast<WORD>(MapDeviceCode(static_cast<LONG>(options.Entry(i)), map));
    SetItemIfValid(context, item, 1);
  }
  return 1;
}

int ApplyMemory(SettingsContext* context, const BidiApiTable* table, HANDLE request) {
  DWORD needed = 0;
  // Read without ReadItem: an answer under 4 bytes leaves the item unchanged, and a failed read is
  // recorded yet still returns 1, so only an oversized answer or a failed allocation makes memory
  // abort the apply.
  table->bidiGetItem(request, kBidiItemMemory, nullptr, 0, &needed);
  if (needed < 4) return 1;
  if (needed > kMaxAnswerBytes) return 0;
  Answer memory;
  memory.data = static_cast<BYTE*>(MemAlloc(needed));
  if (!memory.data) return 0;
  std::memset(memory.data, 0, needed);
  memory.size = needed;
  DWORD returned = 0;
  if (table->bidiGetItem(request, kBidiItemMemory, memory.data, needed, &returned) == -1) {
    NoteFailure(context);
    return 1;
  }
  // The first entry shifted down by 10 bits: 8388608 is stored as 8192.
  ItemSet(context, kItemPrinterMemory, memory.Entry(0) >> 10);
  return 1;
}

int ApplySystemVersion(SettingsContext* context, const BidiApiTable* table, HANDLE request) {
  Answer version;
  // minSize is the item's field size because ItemSet copies that many bytes from the block.
  const Read r = ReadItem(context, table, request, kBidiItemSystemVersion, ItemSize(context, kItemSystemVersion),
                          &version);
  if (r == Read::kFailed) return 0;
  // An empty answer or a zero result leaves the item unchanged and still succeeds.
  if (r == Read::kDone && version.result != 0)
    ItemSet(context, kItemSystemVersion, reinterpret_cast<ULONG_PTR>(version.data));
  return 1;
}

// The sub-item's block into a block item (its field size is copied).
void StoreSubItem(SettingsContext* context, const BidiApiTable* table, HANDLE request, DWORD sub, WORD item) {
  Answer answer;
  if (ReadSubItem(context, table, request, sub, ItemSize(context, item), &answer) == Read::kDone)
    ItemSet(context, item, reinterpret_cast<ULONG_PTR>(answer.data));
}

void ApplyGroup15(SettingsContext* context, const BidiApiTable* table, HANDLE channel, HANDLE request) {
  HANDLE handle = request;
  SetLastError(0);
  // A second request on the same channel for the extra group, starting from the first request's
  // handle; a failure ends this step quietly, and the caller does not check it.
  if (!RequestSucceeded(context, table->bidiRequest2(channel, &handle, kBidiGroupExtra, 1))) return;
  DWORD type = 0;
  DWORD needed = 0;
  // Read straight into a DWORD: type 2 stores 0, any other type 1.
  if (table->bidiGetSubItem(handle, kBidiGroupExtra, kBidiSubMemoryType, &type, sizeof(type), &needed))
    ItemSet(context, kItemMemoryType, type == 2 ? 0 : 1);
  else
    NoteFailure(context);
  StoreSubItem(context, table, handle, kBidiSubEmulationVersion, kItemEmulationVersion);
  StoreSubItem(context, table, handle, kBidiSubOther, kItemOther);
}

int ApplyCustomPapers(SettingsContext* context, const BidiApiTable* table, HANDLE request) {
  // Reset first, so every early return leaves the custom media cleared.
  DrvResetCustomMedia(context);
  Answer count, codes, names, charsets;
  // minSize 4 keeps the block readable, but Entry still bounds by the reported size: a 2-byte
  // answer yields a count of 0 and an early success.
  Read r = ReadItem(context, table, request, kBidiItemCustomCount, 4, &count);
  if (r != Read::kDone) return r == Read::kEmpty ? 1 : 0;
  const DWORD papers = count.Entry(0);
  if (papers == 0) return 1;
  // Each list must be present; an empty one ends with success and only the reset applied.
  for (auto [item, answer] : {std::pair{kBidiItemCustomMedia, &codes}, std::pair{kBidiItemCustomNames, &names},
                              std::pair{kBidiItemCustomCharsets, &charsets}}) {
    r = ReadItem(context, table, request, item, 0, answer);
    if (r != Read::kDone) return r == Read::kEmpty ? 1 : 0;
  }
  ItemSetUi(context, kItemCustomMediaCount, papers);
  const CustomMediaSlotRow* slot = GetCustomMediaSlotTable();
  DWORD offset = 0;  // of the next name inside the reported size
  // Bounded by the reported count, by the slot table's closing row with slot 0, and per list by
  // Entry, which yields 0 past an answer's size.
  for (DWORD i = 0; i < papers && slot && slot->slot != 0; ++i, ++slot) {
    LONG value = MapDeviceCode(static_cast<LONG>(codes.Entry(i)), GetBidiMediaTypeMap());
    if (value == kMediaNone) value = 0;
    value = Showable(context, kItemMediaType, value);
    // A type that maps to nothing shown is stored as 1.
    SetItemIfValid(context, slot->typeItem, value ? value : 1);
    // Names follow one another, each ended by a zero inside the reported size;
    // one without its zero ends at the size or at 256 bytes.
    char name[kCustomNameBytes + 1] = {};
    DWORD length = 0;
    while (offset + length < names.size && names.data[offset + length] != 0) ++length;
    // The zeroed buffer supplies the terminator after at most 256 bytes.
    std::memcpy(name, names.data + offset, length < kCustomNameBytes ? length : kCustomNameBytes);
    offset += length + 1;
    if (offset > names.size) offset = names.size;
    WCHAR wide[kCustomNameBytes + 1] = {};
    AnsiToWide(wide, name, kCustomNameBytes + 1);
    if (ItemRecord* row = ItemFind(context, slot->nameItem)) ItemSetString(context, row, wide);
    SetItemIfValid(context, slot->charsetItem, static_cast<LONG>(charsets.Entry(i)));
  }
  return 1;
}

// The driver's model list of the driver ini: the device's name against the
// "Models%d" sections, key = driver name.
int ModelAccepted(SettingsContext* context, const WCHAR* deviceModel, const WCHAR* driverModel) {
  // With the model check on, the device name is compared with each Models section in turn up to
  // the first empty one: Models1 "A", Models2 "B", Models3 empty accepts "B" at i = 2 and refuses
  // "C" at i = 3. When Models1 is empty, or the ini path or driver name is missing, the device
  // name must equal the driver model, or anything passes with the check off.
  const WCHAR* ini = DriverIniPath(context);
  const WCHAR* driver = DriverNameGet(context);
  const int check = IsBidiModelCheckOn(context);
  WCHAR section[32];
  WCHAR listed[kModelChars + 1];
  for (int i = 1;; ++i) {
    wsprintfW(section, u"Models%d", i);
    listed[0] = 0;
    // Listed names longer than 33 characters are cut to fit.
    if (ini && driver) IniReadString(section, driver, u"", listed, kModelChars + 1, ini);
    if (!listed[0]) {
      if (i > 1) return 0;
      return !check || lstrcmpW(deviceModel, driverModel) == 0 ? 1 : 0;
    }
    if (check && lstrcmpW(deviceModel, listed) == 0) return 1;
    if (!check) return 0;
  }
}

}  // namespace

LONG MapDeviceCode(LONG code, const DeviceCodeMapRow* table) {
  // Rows end at the first with both value and code 0; the first matching code wins, and a null
  // table maps everything to 0.
  if (!table) return 0;
  for (const DeviceCodeMapRow* row = table; row->value != 0 || row->code != 0; ++row)
    if (row->code == code) return row->value;
  return 0;
}

LONG MapDeviceTray(LONG code) { return MapDeviceCode(code, GetBidiTraySourceMap()); }

int ShowDeviceQueryFailed(SettingsContext* context, HWND owner) {
  return ShowUiWarning(context, owner, kMessageQueryFailed);
}

int BidiSessionOpen(SettingsContext* context, WORD flags, BidiSession* session) {
  if (!session) return 0;
  // Zeroed first so BidiSessionClose is valid on every failure path below.
  std::memset(session, 0, sizeof(*session));
  // The 32-bit library is loaded by bare name only on Windows 9x with kQueryLibrary32; otherwise
  // the 64-bit one by its full driver-directory path, and an empty path fails.
  if ((flags & kQueryLibrary32) && IsWin9xPlatform()) {
    session->module = LoadLibraryW(u"zelmbidi32.dll");
  } else {
    const WCHAR* path = DriverDirFilePath(context, u"zelmbidi64.dll");
    if (!path || !path[0]) return 0;
    session->module = LoadLibraryW(path);
  }
  if (!session->module) return 0;
  auto init = reinterpret_cast<QueltInitializeBidiApiV2WFn>(
      reinterpret_cast<void*>(GetProcAddress(session->module, "QueltInitializeBidiApiV2W")));
  // Size and version are set before the init call so the library can see which table layout to
  // fill.
  session->table.size = sizeof(BidiApiTable);
  session->table.version = 2;
  const BidiApiTable& t = session->table;
  // Success needs the init call and every slot this file calls through; otherwise the library is
  // unloaded and 0 returned.
  if (init && init(&session->table) && t.bidiOpen && t.bidiClose && t.bidiRequest && t.bidiRequest2 &&
      t.bidiGetModelName && t.bidiGetItem && t.bidiGetSubItem)
    return 1;
  BidiSessionClose(session);
  return 0;
}

void BidiSessionClose(BidiSession* session) {
  if (!session) return;
  if (session->module) FreeLibrary(session->module);
  // After zeroing, a second close does nothing because the module is null.
  std::memset(session, 0, sizeof(*session));
}

int DrvBidiProbe(SettingsContext* context, WORD flags) {
  BidiSession session;
  if (!BidiSessionOpen(context, flags, &session)) return 0;
  HANDLE channel = nullptr;
  DWORD ok = 0;
  // The channel is only opened and closed; success needs both the call's result and the ok output.
  const BOOL opened = session.table.bidiOpen(PrinterNameGet(context), &channel, &ok);
  if (!opened) NoteFailure(context);
  if (channel) session.table.bidiClose(channel);
  BidiSessionClose(&session);
  return opened && ok ? 1 : 0;
}

int DrvBidiApplyDeviceData(const BidiApiTable* table, HANDLE channel, HANDLE request, SettingsContext* context) {
  if (!table || !context || !context->itemAreas) return 0;
  // The printer-scope area follows the driver devmode inside itemAreas; its bytes are saved so a
  // failed apply restores them, undoing the resets below and any partial writes.
  BYTE* area = reinterpret_cast<BYTE*>(context->itemAreas) + kDriverDevmodeSize;
  auto* saved = static_cast<BYTE*>(MemAlloc(kPrinterAreaSize));
  if (!saved) return 0;
  std::memcpy(saved, area, kPrinterAreaSize);
  // Every item of value lists 6, 7 and 8 is reset to 0 before the answers are applied.
  for (UINT list : {6u, 7u, 8u}) {
    const ValueListRow* row = GetValueListByIndex(list);
    for (DWORD i = 0; row && row->values && i < row->count; ++i)
      ItemSet(context, static_cast<WORD>(row->values[i]), 0);
  }
  // The steps run in order and stop at the first that returns 0; custom papers come last and only
  // when CustomPaperBuiltIn holds.
  int result = ApplyTrays(context, table, request) && ApplyOptions(context, table, request) &&
               ApplyMemory(context, table, request) && ApplySystemVersion(context, table, request);
  if (result && CustomPaperBuiltIn(context)) result = ApplyCustomPapers(context, table, request);
  if (result) {
    // After success, modules are told, the extra group is read on a best-effort basis (its outcome
    // does not change result), and the printer items are saved.
    UcfNotifyModules(context, kModuleEventDeviceApplied, nullptr);
    ApplyGroup15(context, table, channel, request);
    DrvSavePrinterItems(context->printerHandle, context, ITEM_AREA_PRINTER, kSaveDeviceItems);
  } else {
    std::memcpy(area, saved, kPrinterAreaSize);
  }
  MemFree(saved);
  return result;
}

int DrvBidiRequest(WORD flags, SettingsContext* context) {
  if (!context) return 0;
  // Owned here and freed at the end on every path, like deviceModel.
  WCHAR* driverModel = StatusDbModelSection(context);
  if (!driverModel) return 0;
  auto* deviceModel = static_cast<WCHAR*>(MemAlloc((kModelChars + 1) * sizeof(WCHAR)));
  BidiSession session;
  int result = 0;
  if (deviceModel && BidiSessionOpen(context, flags, &session)) {
    // Zeroed so the name is terminated even when the library writes nothing.
    std::memset(deviceModel, 0, (kModelChars + 1) * sizeof(WCHAR));
    const BidiApiTable* table = &session.table;
    HANDLE channel = nullptr;
    DWORD ok = 0;
    SetLastError(0);
    const BOOL opened = table->bidiOpen(PrinterNameGet(context), &channel, &ok);
    if (!opened) NoteFailure(context);
    if (opened && ok) {
      const BOOL named = table->bidiGetModelName(channel, 0, deviceModel, kModelChars);
      // The library gets 33 characters; the last slot is forced to 0 in case it fills them all.
      deviceModel[kModelChars] = 0;
      if (!named) NoteFailure(context);
      if (named && ModelAccepted(context, deviceModel, driverModel)) {
        DWORD mask = (flags & kQueryVersionsOnly) ? kMaskVersions : kMaskFull;
        if (!(flags & kQueryVersionsOnly) && CustomPaperBuiltIn(context)) mask |= kMaskCustomPaper;
        HANDLE request = nullptr;
        DWORD unused = 0;
        SetLastError(0);
        if (RequestSucceeded(context, table->bidiRequest(channel, &request, mask, &unused))) {
          // Versions only: the system version, then the emulation version through a second
          // request; result comes from the system version alone.
          if (flags & kQueryVersionsOnly) {
            result = ApplySystemVersion(context, table, request);
            if (result) {
              HANDLE handle = request;
              SetLastError(0);
              if (RequestSucceeded(context, table->bidiRequest2(channel, &handle, kBidiGroupExtra, 1)))
                StoreSubItem(context, table, handle, kBidiSubEmulationVersion, kItemEmulationVersion);
            }
          } else {
            result = DrvBidiApplyDeviceData(table, channel, request, context);
          }
        }
      }
    }
    // Closed on every path once the session opened, whatever the request's outcome.
    if (channel) table->bidiClose(channel);
    BidiSessionClose(&session);
  }
  MemFree(deviceModel);
  MemFree(driverModel);
  return result;
}

int DrvQueryDeviceConfig(SettingsContext* context, HWND owner, WORD flags) {
  if (!context) return 0;
  if (IsFeatureBitOn(kFeatureNoDeviceQuery)) {
    DmClearBidiActiveFlag(context);
    return 1;
  }
  // With feature 0 or 7 and server connection state 1, the call succeeds without touching any item
  // or flag.
  if ((IsFeatureBitOn(0) || IsFeatureBitOn(7)) && DrvServerConnectionState(context) == 1) return 1;
  const DWORD systemSize = ItemSize(context, kItemSystemVersion);
  const DWORD emulationSize = ItemSize(context, kItemEmulationVersion);
  // Zero blocks sized like each version field (at least 1 byte), made before asking so any failure
  // can reset both version items to zeros.
  auto* systemZero = static_cast<BYTE*>(MemAlloc(systemSize ? systemSize : 1));
  auto* emulationZero = static_cast<BYTE*>(MemAlloc(emulationSize ? emulationSize : 1));
  int result = 0;
  if (systemZero && emulationZero) {
    std::memset(systemZero, 0, systemSize ? systemSize : 1);
    std::memset(emulationZero, 0, emulationSize ? emulationSize : 1);
    // Bidi not allowed counts as success: the flag is cleared, but the version items keep their
    // values.
    if (!IsBidiAllowed(context)) {
      DmClearBidiActiveFlag(context);
      result = 1;
    } else if (!IsPrinterBidiEnabled(context) || !DrvBidiProbe(context, flags)) {
      DmClearBidiActiveFlag(context);
    } else {
      HWND progress = (flags & kQueryProgress) ? ProgressDialogOpen(context, kMessageQueryProgress) : nullptr;
      (void)owner;
      result = DrvBidiRequest(flags, context);
      if (progress) ProgressDialogClose(progress);
      if (result) {
        WritePrinterBidiFlag(context->printerHandle, 1, context);
        // Only the low 8 bits of the function bits are written.
        WritePrinterBidiFunc(context->printerHandle, static_cast<BYTE>(DmGetBidiFunc(context)), context);
        DmRaiseBidiActiveFlag(context);
        // When the printer bidi flag can be written, the cached device section is removed;
        // otherwise the items are cached unless the connection flag is 1.
        if (CanWritePrinterBidiFlag(context))
          DrvRemoveCachedDeviceSection(context);
        else if (DmGetConnectionFlag(context) != 1)
          DrvSaveCachedDeviceItems(context);
      } else {
        DmClearBidiActiveFlag(context);
      }
    }
    if (!result) {
      ItemSet(context, kItemSystemVersion, reinterpret_cast<ULONG_PTR>(systemZero));
      ItemSet(context, kItemEmulationVersion, reinterpret_cast<ULONG_PTR>(emulationZero));
    }
  }
  MemFree(systemZero);
  MemFree(emulationZero);
  return result;
}

int DrvQueryDeviceConfigSilent(SettingsContext* context) { return DrvQueryDeviceConfig(context, nullptr, kQuerySilent); }

int DrvQueryDeviceConfigWithProgress(SettingsContext* context, HWND owner) {
  return DrvQueryDeviceConfig(context, owner, kQueryProgress);
}

// Like DrvQueryDeviceConfig but limited to the two version items: no active flag is touched, the
// progress dialog always opens, and probe and request use kQueryVersionsOnly, so the 64-bit
// library is loaded.
int DrvQueryDeviceVersions(SettingsContext* context, HWND owner) {
  if (!context) return 0;
  if (IsFeatureBitOn(kFeatureNoDeviceQuery)) return 1;
  const DWORD systemSize = ItemSize(context, kItemSystemVersion);
  const DWORD emulationSize = ItemSize(context, kItemEmulationVersion);
  auto* systemZero = static_cast<BYTE*>(MemAlloc(systemSize ? systemSize : 1));
  auto* emulationZero = static_cast<BYTE*>(MemAlloc(emulationSize ? emulationSize : 1));
  int result = 0;
  if (systemZero && emulationZero) {
    std::memset(systemZero, 0, systemSize ? systemSize : 1);
    std::memset(emulationZero, 0, emulationSize ? emulationSize : 1);
    // Not allowed is success with the items kept; a disabled printer or failed probe leaves result
    // 0, and both items are zeroed.
    if (!IsBidiAllowed(context)) {
      result = 1;
    } else if (IsPrinterBidiEnabled(context) && DrvBidiProbe(context, kQueryVersionsOnly)) {
      HWND progress = ProgressDialogOpen(context, kMessageQueryProgress);
      (void)owner;
      result = DrvBidiRequest(kQueryVersionsOnly | kQueryProgress, context);
      if (progress) ProgressDialogClose(progress);
    }
    if (!result) {
      ItemSet(context, kItemSystemVersion, reinterpret_cast<ULONG_PTR>(systemZero));
      ItemSet(context, kItemEmulationVersion, reinterpret_cast<ULONG_PTR>(emulationZero));
    }
  }
  MemFree(systemZero);
  MemFree(emulationZero);
  return result;
}
