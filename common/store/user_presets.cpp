// User lists: presets and quality settings, the preset cache and the
// printer-defaults section (the list-path rule: list_paths.cpp).
#include "store/user_presets.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_hooks.h"
#include "settings/data_folders.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "services/path_ini.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "services/text_convert.h"
#include "settings/ui_messages.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "store/user_ini_merge.h"
#include "settings/font_lists.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "store/store_limits.h"
#include "store/user_stamps_sizes.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr WORD kItemPresetNo = 37;  // raw: the preset index, 255 none
constexpr WORD kItemPresetName = 925;
constexpr WORD kItemPresetComment = 926;
constexpr WORD kItemQualityName = 927;
constexpr WORD kItemMachineId = 35;
constexpr WORD kItemWatermarkOn = 60;
constexpr WORD kItemWatermarkKind = 117;
constexpr WORD kItemWatermarkId = 118;

constexpr DWORD kApplyFlags = kXferSilent | kXferPreset;  // 0x8004
constexpr DWORD kInstalledQualityFlags = kXferLanguage | kXferQuality;
constexpr DWORD kPlainReadFlags = kXferRead;
constexpr DWORD kPlainWriteFlags = kXferWrite;
constexpr DWORD kDeviceReadFlags = kXferDevice | kXferRead;
constexpr DWORD kDeviceWriteFlags = kXferDevice | kXferWrite;
// Characters kept from a preset file's Readonly value. The buffer at the point of use has one more
// character for the terminator.
constexpr UINT kReadonlyChars = 16;
constexpr UINT kQualityNameChars = 260;
constexpr char16_t kKeyReadonly[] = u"Readonly";
constexpr char16_t kDefaultSectionSuffix[] = u".DefaultSection";


// ---------------------------------------------------------------------------
// Settings ini and item helpers.

const WCHAR* Ini(SettingsContext* context) {
  // An empty path becomes null, so callers test a single condition.
  const WCHAR* ini = UserIniPath(context);
  return ini && ini[0] ? ini : nullptr;
}

DWORD ReadEntry(SettingsContext* context, const WCHAR* key, WCHAR* buffer, UINT size) {
  // The buffer is emptied first, so every early return leaves an empty string for the caller.
  buffer[0] = 0;
  const WCHAR* ini = Ini(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section || !key) return 0;
  // A key missing from the section reads as the empty default.
  return IniReadString(section, key, u"", buffer, size, ini);
}

BOOL WriteEntry(SettingsContext* context, const WCHAR* key, const WCHAR* value) {
  const WCHAR* ini = Ini(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section || !key) return FALSE;
  return IniWriteString(section, key, value, ini);
}

std::u16string WithSuffix(const WCHAR* key, const char16_t* suffix) { return std::u16string(key) + suffix; }

WCHAR* FormatIndexKey(WCHAR* buffer, const char* format, int index, const char* suffix) {
  char narrow[48];
  // The key is built narrow and then widened. Output longer than 48 bytes is cut by snprintf. For
  // example, index 3 with suffix "Name" gives "PresetList3Name".
  std::snprintf(narrow, sizeof narrow, format, index, suffix);
  return AnsiToWide(buffer, narrow, 48);
}

// Text straight into an ANSI item's storage: cut to the limit at a
// character boundary, always terminated, no change mark.
void WriteAnsiItem(SettingsContext* context, WORD item, const WCHAR* text, UINT limit) {
  ItemRecord* row = ItemFind(context, item);
  BYTE* field = row ? ItemValuePtr(context, row) : nullptr;
  if (!field) return;
  // The storage size is capped at the caller's limit. A zero size leaves the field untouched.
  UINT size = StorageSize(row->storage);
  if (size > limit) size = limit;
  if (size == 0) return;
  WideToAnsi(reinterpret_cast<char*>(field), text ? text : u"", static_cast<int>(size));
}

int SaveAndClear(SettingsContext* context, const WCHAR* path, DWORD flags) {
  const int saved = DrvSaveSettingsFile(context->printerHandle, path, flags, context);
  // The cache is cleared whatever the save returned.
  PresetCache(context, nullptr, kPresetCacheClear);
  return saved;
}

bool Usable(SettingsContext* context) { return context && context->workArea && context->items; }

// Steps 4 to 6 of an apply: name, comment, the watermark check, the cache.
void ApplyNameCommentAndWatermark(SettingsContext* context, const WCHAR* key) {
  // One heap buffer is reused: it holds the name first and then the comment.
  std::vector<WCHAR> text(kPresetFileNameChars);
  ReadEntry(context, WithSuffix(key, u"Name").c_str(), text.data(), kPresetFileNameChars);
  WriteAnsiItem(context, kItemPresetName, text.data(), kPresetNameBytes);
  ReadEntry(context, WithSuffix(key, u"Comment").c_str(), text.data(), kPresetFileNameChars);
  WriteAnsiItem(context, kItemPresetComment, text.data(), kPresetCommentBytes);

  const ULONGLONG watermark = ItemGetUi(context, kItemWatermarkId, nullptr);
  // The watermark is kept only when it is on and its id is below the stamp count. For example,
  // with 3 stamps, id 2 is loaded, while id 3 turns the watermark off and resets the id to 0.
  if (ItemGet(context, kItemWatermarkOn, nullptr) != 0 &&
      static_cast<LONGLONG>(watermark) < static_cast<LONGLONG>(StampCountGet(context))) {
    const ULONGLONG kind = ItemGet(context, kItemWatermarkKind, nullptr);
    // Only kinds 1 to 3 reload the stamp entry. Other kinds keep the flags as they are. The id is
    // set again after the load, so it holds the index that was checked.
    if (kind >= 1 && kind <= 3) {
      StampLoadByIndex(context, static_cast<int>(watermark));
      ItemSetUi(context, kItemWatermarkId, watermark);
    }
  } else {
    ItemSet(context, kItemWatermarkOn, 0);
    ItemSet(context, kItemWatermarkId, 0);
  }
  // Stores the values just applied under this key, so the next apply of the same key is answered
  // from the cache.
  PresetCache(context, key, kPresetCacheStore);
}

// Restores the file when the list rule lets it be read; else the status says
// it could not be.
// section: the file's section (null: the one the flags choose).
void RestoreListFile(SettingsContext* context, const WCHAR* path, DWORD flags, const WCHAR* section = nullptr) {
  if (!ListPathReadable(path)) {
    SetSettingsLoadStatus(context, static_cast<LONG>(kLoadUnreadable));
    return;
  }
  DrvRestoreSettingsFileNamed(context->printerHandle, path, flags, context, section);
}

// ---------------------------------------------------------------------------
// Preset cache.

bool InCacheGroup(const ItemRecord* row) {
  // An item belongs to the cache when bits 2 to 3 or bits 6 to 7 of its state are non-zero.
  return ((row->state >> 2) & 3u) != 0 || ((row->state >> 6) & 3u) != 0;
}

// Bytes an item contributes: its storage size, at least what its type
// touches. Pointer items never go in: a cached address could outlive its
// list.
UINT CacheBytes(const ItemRecord* row) {
  if (ItemIsPointerItem(row->itemNumber)) return 0;
  const UINT type = StorageType(row->storage);
  UINT bytes = StorageSize(row->storage);
  UINT least = 0;
  if (type == ITEM_TYPE_INT8 || type == ITEM_TYPE_UINT8) least = 1;
  if (type == ITEM_TYPE_INT16 || type == ITEM_TYPE_UINT16) least = 2;
  if (type == ITEM_TYPE_UINT32 || type == ITEM_TYPE_UINT32_3) least = 4;
  // For a bit item, enough bytes are taken to reach its bit. For example, bit type BIT_FIRST+10
  // gives 10/8+1 = 2 bytes.
  if (StorageIsBit(row->storage)) least = (type - ITEM_TYPE_BIT_FIRST) / 8 + 1;
  return bytes > least ? bytes : least;
}

// The item's field when all its bytes lie inside the live block.
BYTE* CacheField(SettingsContext* context, const ItemRecord* row, UINT bytes) {
  BYTE* field = ItemValuePtr(context, row);
  if (!field || !context->itemAreas) return nullptr;
  const BYTE* base = reinterpret_cast<const BYTE*>(context->itemAreas);
  // A field that starts before the block, or whose bytes run past kItemAreasSize, is refused.
  // Callers still advance their cursor, so the cached layout stays aligned.
  if (field < base || static_cast<SIZE_T>(field - base) + bytes > kItemAreasSize) return nullptr;
  return field;
}

// "QstMachine" of the file's printer section, 0 when it has none or the file
// cannot be read. One read of the file: the name search may look at
// thousands.
int MachineKeyOf(const WCHAR* path, const WCHAR* section) {
  // The whole file is loaded once as text. The section name is searched as a sanitized copy cut to
  // kWorkNameChars.
  char* text = IniTextLoad(path);
  if (!text) return 0;
  WCHAR clean[kWorkNameChars];
  lstrcpynW(clean, section, kWorkNameChars);
  const int value = IniTextGetInt(u"QstMachine", 0, IniTextFindSection(SanitizeSectionName(clean), text), nullptr);
  IniTextFree(text);
  return value;
}

int PresetIndexOfKey(const WCHAR* key) {
  if (!key) return -1;
  // Only path keys are compared, so a Name or Comment key, or one outside the slots, gives -1.
  for (int i = 0; i < kPresetSlots; ++i) {
    WCHAR candidate[48];
    if (zwin_wcscmp(PresetKeyFormat(candidate, i, kPresetKeyPath), key) == 0) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Printer-defaults section.

std::u16string DefaultSectionName(SettingsContext* context) {
  const WCHAR* printer = PrinterNameGet(context);
  // A null printer name leaves only the suffix.
  return std::u16string(printer ? printer : u"") + kDefaultSectionSuffix;
}

int TransferDefaultSection(SettingsContext* context, DWORD flags, DWORD deviceFlags) {
  const WCHAR* ini = Ini(context);
  if (!ini) return 0;
  WCHAR section[kWorkNameChars];
  // The section name is copied, cut to kWorkNameChars, for the transfer calls.
  lstrcpynW(section, DefaultSectionName(context).c_str(), kWorkNameChars);
  DrvTransferSettingsSectionNamed(context->printerHandle, ini, flags, context, section);
  DrvTransferDeviceRanges(ini, deviceFlags, context, section);
  // Returns 1 once an ini path exists. The two transfers' results are not checked.
  return 1;
}

// The lock-default copy over the live block; the live block keeps its own
// area offsets and pointer slots, so no stored word or address gets in.
void CopyLockDefaultsIntoLive(SettingsContext* context) {
  BYTE* live = reinterpret_cast<BYTE*>(context->itemAreas);
  BYTE words[6];
  BYTE slots[kItemPointerSlotCount * sizeof(void*)];
  // Six bytes at DM_OFF_AREA1 and the pointer slots starting at item 10005 are saved before the
  // block copy and written back after it.
  std::memcpy(words, live + DM_OFF_AREA1, sizeof words);
  std::memcpy(slots, ItemPointerSlot(live, 10005), sizeof slots);
  std::memcpy(live, context->workArea->lockDefaultCopy, kItemAreasSize);
  std::memcpy(live + DM_OFF_AREA1, words, sizeof words);
  std::memcpy(ItemPointerSlot(live, 10005), slots, sizeof slots);
}

}  // namespace

// ---------------------------------------------------------------------------
// Presets.

const WCHAR* PrinterSectionNameGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  return PrinterNameGetWithInfo(context, context->workArea->printerInfo);
}

int PresetCountGet(SettingsContext* context) {
  const WCHAR* ini = Ini(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return 0;
  // "Count" is whatever the file says; every walk stops at the slots.
  const int count = IniReadInt(section, u"Count", 0, ini);
  // For example, Count -4 gives 0, and a Count above kPresetSlots gives kPresetSlots.
  return count < 0 ? 0 : count > kPresetSlots ? kPresetSlots : count;
}

WCHAR* PresetKeyFormat(WCHAR* buffer, int index, int kind) {
  if (!buffer) return buffer;
  // The path kind adds no suffix. Slot 0 gives "PresetList0" for the path and "PresetList0Name"
  // for the name.
  const char* suffix = kind == kPresetKeyName ? "Name" : kind == kPresetKeyComment ? "Comment" : "";
  return FormatIndexKey(buffer, "PresetList%d%s", index, suffix);
}

BYTE* PresetNameField(SettingsContext* context) { return ItemValuePtr(context, ItemFind(context, kItemPresetName)); }

BYTE* PresetCommentField(SettingsContext* context) {
  return ItemValuePtr(context, ItemFind(context, kItemPresetComment));
}

int PresetApply(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  // A cache hit returns at once, with no file read, no name or comment load and no chapter
  // recheck.
  if (PresetCache(context, key, kPresetCacheApply)) return 1;
  WCHAR path[kPathChars];
  ReadEntry(context, key, path, kPathChars);
  WCHAR first[48];
  PresetKeyFormat(first, 0, kPresetKeyPath);
  // An empty entry falls back to slot 0's file.
  if (!path[0]) ReadEntry(context, first, path, kPathChars);
  // The status is set to OK first, so only this restore can change it.
  SetSettingsLoadStatus(context, static_cast<LONG>(kLoadOk));
  RestoreListFile(context, path, kApplyFlags);
  const bool fellBack = GetSettingsLoadStatus(context) != static_cast<LONG>(kLoadOk);
  // The message names the file that could not be read.
  WCHAR unreadable[kPathChars];
  lstrcpynW(unreadable, path, kPathChars);
  if (fellBack) {
    // The broken entry is blanked, and slot 0's file is restored with kXferPreset alone.
    WriteEntry(context, key, u"");
    ReadEntry(context, first, path, kPathChars);
    RestoreListFile(context, path, kXferPreset);
  }
  // The name, comment and watermark are applied even after a fallback. The result is then 0
  // although settings were loaded.
  ApplyNameCommentAndWatermark(context, key);
  if (fellBack) ShowUiWarningWithString(context, nullptr, kMsgPresetUnreadable, unreadable);
  NotifyChapterRecheck(context);
  return fellBack ? 0 : 1;
}

int PresetApplyByIndex(SettingsContext* context, int index) {
  if (!Usable(context)) return 0;
  if (index < 0 || index >= kPresetSlots) {
    // An index outside the slots only clears the name and comment fields.
    WriteAnsiItem(context, kItemPresetName, u"", kPresetNameBytes);
    WriteAnsiItem(context, kItemPresetComment, u"", kPresetCommentBytes);
    return 0;
  }
  WCHAR key[48];
  // Every restore leaves "no preset" behind; the preset applied is the
  // current one, whichever caller asked for it.
  const int applied = PresetApply(context, PresetKeyFormat(key, index, kPresetKeyPath));
  if (applied) ItemSet(context, kItemPresetNo, static_cast<ULONGLONG>(index));
  return applied;
}

int PresetApplyFromSettingsData(SettingsContext* context, int index) {
  if (!Usable(context) || index < 0 || index >= kPresetSlots) return 0;
  WCHAR key[48];
  PresetKeyFormat(key, index, kPresetKeyPath);
  WCHAR path[kPathChars];
  ReadEntry(context, key, path, kPathChars);
  // Only an entry whose file name has an extension is used. Its data-folder twin has the same base
  // name with a qsd extension.
  if (!path[0]) return 0;
  const WCHAR* name = PathGetFileName(path);
  if (!zwin_wcschr(name, u'.')) return 0;
  WCHAR dataName[kPathChars];
  if (!PathChangeExtension(dataName, kPathChars, name, u"qsd")) return 0;
  std::vector<WCHAR> dataPath(kPresetFileNameChars);
  DataFolderPath(dataPath.data(), kPresetFileNameChars, dataName, context);
  if (!dataPath[0] || !CheckFileExists(dataPath.data())) return 0;
  // A cache hit returns 0 here, unlike PresetApply. PresetListReload then goes on to apply the
  // slot from its own file.
  if (PresetCache(context, key, kPresetCacheApply)) return 0;
  WCHAR code[kWorkNameChars];
  lstrcpynW(code, LanguageCodeCopy(context), kWorkNameChars);
  // The language code is passed as the section to read.
  RestoreListFile(context, dataPath.data(), kApplyFlags, code);
  ApplyNameCommentAndWatermark(context, key);
  NotifyChapterRecheck(context);
  return 1;
}

int PresetSave(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  // Nothing is written when no writable path can be found for the key.
  if (!ListPathForWrite(context, key, path, kPathChars)) return 0;
  // A file that was not written leaves the list entry as it was.
  if (!DrvSaveSettingsFile(context->printerHandle, path, kXferPreset, context)) {
    PresetCache(context, nullptr, kPresetCacheClear);
    return 0;
  }
  // The buffer is sized for the longer comment, and the name read is limited to the name's size.
  WCHAR text[kPresetCommentBytes + 1];
  ItemGetString(context, ItemFind(context, kItemPresetName), text, kPresetNameBytes + 1);
  WriteEntry(context, WithSuffix(key, u"Name").c_str(), text);
  // Cleared so the comment read starts from an empty buffer.
  text[0] = 0;
  ItemGetString(context, ItemFind(context, kItemPresetComment), text, kPresetCommentBytes + 1);
  WriteEntry(context, WithSuffix(key, u"Comment").c_str(), text);
  PresetCache(context, nullptr, kPresetCacheClear);
  return 1;
}

int PresetSaveByIndex(SettingsContext* context, int index) {
  if (index < 0 || index >= kPresetSlots) return 0;
  WCHAR key[48];
  return PresetSave(context, PresetKeyFormat(key, index, kPresetKeyPath));
}

int PresetSettingsSave(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  if (!ListPathForWrite(context, key, path, kPathChars)) return 0;
  // Saves only the settings file. The Name and Comment entries stay as they were.
  return SaveAndClear(context, path, kXferPreset);
}

int PresetSettingsSaveByIndex(SettingsContext* context, int index) {
  if (index < 0 || index >= kPresetSlots) return 0;
  WCHAR key[48];
  return PresetSettingsSave(context, PresetKeyFormat(key, index, kPresetKeyPath));
}

int PresetFileNameForSave(SettingsContext* context, int index) {
  if (!Usable(context)) return 0;
  WCHAR key[48];
  PresetKeyFormat(key, index, kPresetKeyPath);
  // The path is read into the shared work text, and the result is left there for the caller.
  WCHAR* path = context->workArea->text;
  ReadEntry(context, key, path, kWorkTextChars);
  const size_t length = zwin_wcslen(path);
  // Empty, an installed driver preset ("qsr"), or outside the data folders:
  // the save goes to a new file of its own.
  const bool driverCopy = length >= 3 && (path[length - 1] == u'R' || path[length - 1] == u'r');
  if (length > 0 && !driverCopy && ListPathWritable(context, path)) return 1;
  std::vector<WCHAR> fresh(kPresetFileNameChars);
  if (!PresetFileNameNew(context, fresh.data())) return 0;
  lstrcpynW(path, fresh.data(), kWorkTextChars);
  return WriteEntry(context, key, path) ? 1 : 0;
}

int PresetFileNameNew(SettingsContext* context, WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!Usable(context)) return 0;
  WCHAR folder[kPathChars];
  int length = 0;
  // On a terminal server, once the context is past initialising, new files go to the per-user data
  // folder.
  if (IsTerminalServerCached(context->printerHandle) && !(context->workArea->creationKind & CTXK_INITIALISING))
    length = UserDataFolderGet(folder, kPathChars, context);
  else
    length = DataFolderGet(folder, kPathChars, context);
  const WCHAR* section = PrinterNameGet(context);
  if (length <= 0 || !folder[0] || !section) return 0;
  for (int i = 0; i < PresetFileNumbers(); ++i) {
    char narrow[24];
    std::snprintf(narrow, sizeof narrow, "\\user%04d.qst", i);
    WCHAR name[24];
    AnsiToWide(name, narrow, 24);
    const std::u16string candidate = std::u16string(folder) + name;
    // A candidate too long for kPresetFileNameChars stops the search with 0.
    if (candidate.size() >= kPresetFileNameChars) return 0;
    if (MachineKeyOf(candidate.c_str(), section) == 0) {
      // The copy includes the terminator, so the buffer must hold kPresetFileNameChars characters.
      std::memcpy(buffer, candidate.c_str(), (candidate.size() + 1) * sizeof(WCHAR));
      return 1;
    }
  }
  // Every name holds another preset: answering the last one would let the
  // save overwrite it.
  return 0;
}

int PresetFileIsWritable(SettingsContext* context, const WCHAR* path) {
  const WCHAR* section = PrinterNameGet(context);
  // A missing section or path reports writable. Only a Readonly value of exactly 1 makes a file
  // read-only.
  if (!section || !path) return 1;
  return IniReadInt(section, kKeyReadonly, 0, path) == 1 ? 0 : 1;
}

int PresetIsWritableByIndex(SettingsContext* context, int index) {
  if (!Usable(context) || index < 0 || index >= kPresetSlots) return 0;
  WCHAR key[48];
  WCHAR path[kPathChars];
  ReadEntry(context, PresetKeyFormat(key, index, kPresetKeyPath), path, kPathChars);
  return PresetFileIsWritable(context, path);
}

int PresetListReload(SettingsContext* context) {
  if (!Usable(context)) return 0;
  const WCHAR* section = PrinterNameGet(context);
  if (!section) return 0;
  // The count is already clamped by PresetCountGet.
  int count = PresetCountGet(context);
  if (count > kPresetSlots) count = kPresetSlots;
  DevmodeHistoryPush(context);
  for (int index = 0; index < count; ++index) {
    WCHAR key[48];
    PresetKeyFormat(key, index, kPresetKeyPath);
    WCHAR path[kPathChars];
    // Readonly is read before the save, which may rewrite or replace the file.
    WCHAR readOnly[kReadonlyChars + 1] = {};
    ReadEntry(context, key, path, kPathChars);
    if (path[0] && ListPathReadable(path)) IniReadString(section, kKeyReadonly, u"", readOnly, kReadonlyChars + 1, path);
    // The order matters: the data-folder settings come first, then the preset's own file, then the
    // save back to the list.
    PresetApplyFromSettingsData(context, index);
    PresetApplyByIndex(context, index);
    PresetSaveByIndex(context, index);
    if (!readOnly[0]) continue;
    // The save may have moved the entry to a data-folder copy.
    ReadEntry(context, key, path, kPathChars);
    if (ListPathWritable(context, path)) IniWriteString(section, kKeyReadonly, readOnly, path);
  }
  DevmodeHistoryPop(context, 1);
  return 1;
}

// Reset forgets the slots without freeing them. Clear frees each one.
int PresetCache(SettingsContext* context, const WCHAR* key, int mode) {
  if (!context || !context->workArea) return 0;
  void** slots = context->workArea->presetCache;
  if (mode == kPresetCacheReset) {
    for (int i = 0; i < kPresetSlots; ++i) slots[i] = nullptr;
    return 0;
  }
  if (mode == kPresetCacheClear) {
    for (int i = 0; i < kPresetSlots; ++i) {
      MemFree(slots[i]);
      slots[i] = nullptr;
    }
    return 0;
  }
  if (mode != kPresetCacheApply && mode != kPresetCacheStore) return 0;
  const int index = PresetIndexOfKey(key);
  if (index < 0 || !context->items || !context->itemAreas) return 0;
  ItemTable* items = context->items;
  if (mode == kPresetCacheStore) {
    // A slot's buffer is sized on its first store. Later stores reuse it at the layout of the same
    // item table.
    if (!slots[index]) {
      SIZE_T total = 0;
      for (INT_PTR i = 0; i < items->count; ++i) {
        if (InCacheGroup(&items->rows[i])) total += CacheBytes(&items->rows[i]);
      }
      slots[index] = MemAlloc(total ? total : 1);
      if (!slots[index]) return 0;
    }
    BYTE* cursor = static_cast<BYTE*>(slots[index]);
    for (INT_PTR i = 0; i < items->count; ++i) {
      const ItemRecord* row = &items->rows[i];
      if (!InCacheGroup(row)) continue;
      const UINT bytes = CacheBytes(row);
      const BYTE* field = CacheField(context, row, bytes);
      // A field outside the block leaves its cached bytes unwritten, but the cursor still moves
      // past them.
      if (field) std::memcpy(cursor, field, bytes);
      cursor += bytes;
    }
    return 0;
  }
  // An empty slot is a miss, and the caller then reads the file.
  if (!slots[index]) return 0;
  const BYTE* cursor = static_cast<const BYTE*>(slots[index]);
  for (INT_PTR i = 0; i < items->count; ++i) {
    const ItemRecord* row = &items->rows[i];
    if (!InCacheGroup(row)) continue;
    const UINT bytes = CacheBytes(row);
    BYTE* field = CacheField(context, row, bytes);
    if (field && StorageIsBit(row->storage)) {
      // A bit item shares its storage unit with others: only its own bit.
      const UINT bit = StorageType(row->storage) - ITEM_TYPE_BIT_FIRST;
      const BYTE mask = static_cast<BYTE>(1u << (bit % 8));
      const UINT at = bit / 8;
      field[at] = static_cast<BYTE>((field[at] & ~mask) | (cursor[at] & mask));
    } else if (field) {
      std::memcpy(field, cursor, bytes);
    }
    cursor += bytes;
  }
  // A hit returns 1 even when some fields were skipped.
  return 1;
}

// ---------------------------------------------------------------------------
// Quality settings.

int QualityCountGet(SettingsContext* context) {
  const WCHAR* ini = Ini(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return 0;
  // Unlike the preset count, this value is not clamped.
  return IniReadInt(section, u"QualityCount", 0, ini);
}

WCHAR* QualityKeyFormat(WCHAR* buffer, int index) {
  if (!buffer) return buffer;
  // For example, index 3 gives "QualityList3".
  return FormatIndexKey(buffer, "QualityList%d%s", index, "");
}

int QualityNameLoad(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR name[kQualityNameChars + 1];
  ReadEntry(context, WithSuffix(key, u"Name").c_str(), name, kQualityNameChars + 1);
  ItemRecord* row = ItemFind(context, kItemQualityName);
  // The name item is set from the key's Name entry, which is empty when missing.
  return row && ItemSetString(context, row, name) ? 1 : 0;
}

int QualityApply(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  ReadEntry(context, key, path, kPathChars);
  // The name is loaded whether or not the restore could read the file.
  RestoreListFile(context, path, kXferQuality);
  return QualityNameLoad(context, key);
}

int QualityApplyByIndex(SettingsContext* context, int index) {
  WCHAR key[48];
  return QualityApply(context, QualityKeyFormat(key, index));
}

int QualitySave(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  if (!ListPathForWrite(context, key, path, kPathChars)) return 0;
  // The Name entry is written only after the file was saved.
  if (!DrvSaveSettingsFile(context->printerHandle, path, kXferQuality, context)) return 0;
  WCHAR name[kQualityNameChars + 1] = {};
  ItemGetString(context, ItemFind(context, kItemQualityName), name, kQualityNameChars + 1);
  WriteEntry(context, WithSuffix(key, u"Name").c_str(), name);
  return 1;
}

int QualitySaveByIndex(SettingsContext* context, int index) {
  WCHAR key[48];
  return QualitySave(context, QualityKeyFormat(key, index));
}

int QualitySettingsSave(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  if (!ListPathForWrite(context, key, path, kPathChars)) return 0;
  return DrvSaveSettingsFile(context->printerHandle, path, kXferQuality, context) ? 1 : 0;
}

int QualitySettingsSaveByIndex(SettingsContext* context, int index) {
  WCHAR key[48];
  return QualitySettingsSave(context, QualityKeyFormat(key, index));
}

int QualityApplyInstalled(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  ReadEntry(context, key, path, kPathChars);
  WCHAR installed[kPathChars] = {};
  // The installed path is derived from the list path. Only a successful derivation is restored,
  // but the name is loaded either way.
  if (path[0] && MakeQualityDataPath(installed, path, kPathChars, context))
    RestoreListFile(context, installed, kInstalledQualityFlags);
  return QualityNameLoad(context, key);
}

int QualityApplyInstalledByIndex(SettingsContext* context, int index) {
  WCHAR key[48];
  return QualityApplyInstalled(context, QualityKeyFormat(key, index));
}

int QualityNameLoadInstalled(SettingsContext* context, const WCHAR* key) {
  if (!Usable(context) || !key) return 0;
  WCHAR path[kPathChars];
  ReadEntry(context, key, path, kPathChars);
  WCHAR installed[kPathChars] = {};
  WCHAR name[kPathChars] = {};
  if (path[0] && MakeQualityDataPath(installed, path, kPathChars, context))
    QualityFileReadName(installed, LanguageCodeCopy(context), name);
  ItemRecord* row = ItemFind(context, kItemQualityName);
  return row && ItemSetString(context, row, name) ? 1 : 0;
}

int QualityNameLoadByIndex(SettingsContext* context, int index) {
  WCHAR key[48];
  return QualityNameLoadInstalled(context, QualityKeyFormat(key, index));
}

int QualityListReload(SettingsContext* context) {
  if (!Usable(context)) return 0;
  const int count = QualityCountGet(context);
  DevmodeHistoryPush(context);
  for (int index = 0; index < count; ++index) {
    // Installed data first, then the user's file, then the save back to the list.
    QualityApplyInstalledByIndex(context, index);
    QualityApplyByIndex(context, index);
    QualitySaveByIndex(context, index);
  }
  DevmodeHistoryPop(context, 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Every list and the printer-defaults section.

int UserListsReloadAll(HANDLE printer, SettingsContext* context) {
  // Returns 1 even for an unusable context.
  if (!Usable(context)) return 1;
  // Printer items and fonts are saved first, but not on a printer connection.
  if (!IsPrinterConnection(context)) DrvSavePrinterItemsAndFonts(printer, context);
  // The ini is merged before the lists reload. The lists then reload in the order presets,
  // quality, stamps and free sizes.
  UserIniMergeFromDriver(context);
  PresetListReload(context);
  QualityListReload(context);
  StampListReload(context);
  FreeSizeListReload(context);
  return 1;
}

int UserIniMergeFromDriver(SettingsContext* context) { return UserIniMergeKeys(context, 2, nullptr); }

int DefaultSectionLoad(SettingsContext* context) {
  if (!Usable(context)) return 0;
  const WCHAR* ini = Ini(context);
  const WCHAR* key = ItemKeyName(context, kItemMachineId);
  if (!ini || !key) return 0;
  WCHAR* probe = context->workArea->text;
  // The machine key in the defaults section shows whether that section was ever written. When it
  // is empty the result is 0, and DefaultSectionRefresh falls back to the lock defaults.
  IniReadString(DefaultSectionName(context).c_str(), key, u"", probe, kWorkNameChars, ini);
  if (!probe[0]) return 0;
  return TransferDefaultSection(context, kPlainReadFlags, kDeviceReadFlags);
}

int DefaultSectionSave(SettingsContext* context) {
  // Returns 1 even for an unusable context.
  if (!Usable(context)) return 1;
  TransferDefaultSection(context, kPlainWriteFlags, kDeviceWriteFlags);
  return 1;
}

int DefaultSectionRefresh(SettingsContext* context) {
  if (!Usable(context) || !context->itemAreas) return 0;
  // The kept copy holds the live font lists too: a reference of its own.
  auto* kept = static_cast<BYTE*>(MemAlloc(kItemAreasSize));
  if (!kept) return 0;
  std::memset(kept, 0, kItemAreasSize);
  // The kept copy is put back at the end, so the live font lists outlast the load.
  FontListsCopyBlock(kept, context->itemAreas, kItemAreasSize);
  ItemAreas* lockCopy = context->workArea->lockDefaultCopy;
  // When there is no defaults section, the lock defaults are copied in, and then three item ranges
  // are checked and corrected.
  if (!DefaultSectionLoad(context)) {
    if (lockCopy) {
      DrvReadLockDefaultData(context->printerHandle, context);
      CopyLockDefaultsIntoLive(context);
    }
    ItemRangeCheckAndCorrect(context, 35, 696);
    ItemRangeCheckAndCorrect(context, 10001, 10434);
    ItemRangeCheckAndCorrect(context, 1453, 1543);
  }
  if (lockCopy) {
    // The loaded live block becomes the new lock copy, which is then sanitized and written.
    std::memcpy(lockCopy, context->itemAreas, kItemAreasSize);
    // The copy goes to printer data: no live addresses, offsets of this build.
    LockDefaultSanitize(context, lockCopy);
    DrvWriteLockDefaultData(context->printerHandle, context);
  }
  // The defaults section is then written back from the live block.
  DefaultSectionSave(context);
  // Font lists are restored from the kept copy. Then that copy's slots are released and it is
  // freed.
  FontListsCopyBlock(context->itemAreas, kept, kItemAreasSize);
  FontListsReleaseSlots(kept);
  MemFree(kept);
  return 1;
}

void ItemRangeCheckAndCorrect(SettingsContext* context, WORD first, WORD last) {
  if (!context) return;
  // A DWORD counter keeps the loop from wrapping forever when last is 65535.
  for (DWORD item = first; item <= last; ++item) {
    ItemRecord* row = ItemFind(context, static_cast<WORD>(item));
    if (!row || ItemIsPointerItem(row->itemNumber)) continue;
    ItemCheckAndCorrect(static_cast<WORD>(item), ItemValueRead(context, row), context);
  }
}

WCHAR* PrinterNameGetByHandleAlias(HANDLE printer, WCHAR* buffer, DWORD size) {
  return PrinterNameGetByHandle(printer, buffer, size);
}
