// The settings-section engine: one ini section per snapshot of a context's
// items, with its header, filters, locks and the rule that no secret is ever
// written.
#include "store/settings_files.h"

#include <cstdio>
#include <cstring>

#include "model/mdl_cache.h"
#include "settings/settings_hooks.h"
#include "settings/batch_handover.h"
#include "settings/build_switches.h"
#include "settings/data_folders.h"
#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/ini_section.h"
#include "services/ini_text.h"
#include "store/secret_items.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/paths.h"
#include "services/process_locks.h"
#include "settings/setup_services.h"
#include "services/text_convert.h"
#include "settings/ui_messages.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_public.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/value_checks.h"
#include "settings/paper_geometry.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "store/preset_files.h"
#include "store/settings_sections.h"
#include "store/store_limits.h"
#include "store/user_stamps_sizes.h"
#include "store/user_code.h"
#include "store/user_presets.h"
#include "zelm/library_kind.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// The fixed settings-data section, the device-item section and the four header keys;
// DrvWriteSettingsHeader writes the Qst keys in this order and DrvCheckSettingsHeader reads the
// first three back.
constexpr char16_t kQsdSection[] = u"ZELMQsdSection";
constexpr char16_t kPrnSection[] = u"ZELMPrnSection";
// A file in the data folder. DrvWriteQsdSection always writes into it, and so does
// DrvWriteDeviceItems when kXferDevice is set, whatever path the caller passes.
constexpr char16_t kPsetFile[] = u"zelmpset.txt";
constexpr char16_t kKeyVersion[] = u"QstVersion";
constexpr char16_t kKeyMachine[] = u"QstMachine";
constexpr char16_t kKeyLanguage[] = u"QstLanguage";
constexpr char16_t kKeyOsKind[] = u"QstOSKind";

// Warnings shown with the file's path: the first when a header's machine, language or version does
// not match, the second when a locked item's value in the file differs from the current one.
constexpr WORD kMsgNotForPrinter = 10023;
constexpr WORD kMsgLocked = 12041;
// The capability that LocksOn tests. When it is on, the walk skips items 1201-1216, and the
// lock-info item and 10418-10434 join plain saves and device transfers.
constexpr int kLockCapability = 2;
// The highest row index a walk visits unless kXferDeviceItems asks for every row. It is clamped to
// the table's last row in either case.
constexpr int kWalkLastRow = 1248;
// Room test of AppendGrowing: a refused append with at least this many bytes still free is not
// retried.
constexpr DWORD kGrowRoom = 65536;          // room a retried append is given
// Grow refuses to double once the capacity has reached this. A line that never fits then marks the
// write failed instead of growing without end.
constexpr DWORD kMaxSectionBytes = 64u << 20;

// Items the engine handles by number. After a plain read the preset number is set to 255, and the
// UI-mode item is cleared around the restore's merge.
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemUiModeChange = 36;
constexpr WORD kItemLanguage = 169;
constexpr WORD kItemOsKind = 707;
constexpr WORD kItemLockInfo = 10386;
// When FreeSizeIsPaper holds for these values, they select a custom-size entry numbered value -
// 384 (paper 386 gives entry 2).
constexpr WORD kItemPaper = 8;
constexpr WORD kItemOutPaper = 46;
constexpr WORD kItemWmId = 118;
// The device-item range that plain saves and restores walk in a pass of their own, filtered by
// DeviceItemTakesPart.
constexpr WORD kFirstDeviceItem = 10001;
constexpr WORD kLastDeviceItem = 10434;

// Restores running on this thread: the merge of a restore applies the
// selected quality file, which is a restore again; the nested one skips the
// merge so the two never call each other without end.
thread_local int g_restoreDepth = 0;


// Plain means exactly one bit here. SelectRow, DeviceItemTakesPart and TransferSectionDeviceItems
// compare flags for equality, so a call that adds kXferSilent is not plain for them, though
// IsPlainCall accepts it.
constexpr DWORD kPlainRead = kXferRead;
constexpr DWORD kPlainWrite = kXferWrite;

// Two-bit fields of a row's state; a zero field keeps the row out of that kind of transfer.
// Example: state 0x34 gives preset 1, quality 3 and watermark 0.
ULONG_PTR PresetField(const ItemRecord* row) { return (row->state >> 2) & 3u; }
ULONG_PTR QualityField(const ItemRecord* row) { return (row->state >> 4) & 3u; }
ULONG_PTR WatermarkField(const ItemRecord* row) { return (row->state >> 6) & 3u; }

// Inclusive on both ends.
bool In(ULONG_PTR item, ULONG_PTR first, ULONG_PTR last) { return item >= first && item <= last; }

// The transfers below refuse or skip a path in which PathHasDrive finds no drive.
bool IsUsablePath(const WCHAR* path) { return PathHasDrive(path) != 0; }

bool LocksOn(SettingsContext* context) { return IsCapabilityOn(context, kLockCapability) != 0; }

// Formats through the narrow snprintf and widens the result. AnsiToWide is given 32, so buffer
// must hold 32 characters.
WCHAR* Decimal(WCHAR* buffer, long long value) {
  char narrow[32];
  std::snprintf(narrow, sizeof narrow, "%lld", value);
  return AnsiToWide(buffer, narrow, 32);
}

// The section a transfer reads or writes, cleaned of brackets.
void ChooseSection(SettingsContext* context, DWORD flags, WCHAR* section) {
  // The order of the tests decides the section. A language transfer reads the language section but
  // writes under the printer name; a device read also uses the language section; a QSD transfer
  // uses the fixed section; anything else uses the printer name.
  const bool read = (flags & kXferRead) != 0;
  const WCHAR* name = nullptr;
  if ((flags & kXferLanguage) && read)
    name = GetLanguageSection(context);
  else if (flags & kXferLanguage)
    name = PrinterNameGet(context);
  else if ((flags & kXferDevice) && read)
    name = GetLanguageSection(context);
  else if (flags & kXferQsdSection)
    name = kQsdSection;
  else
    name = PrinterNameGet(context);
  // Emptied first so that a null name still gives an empty string to SanitizeSectionName. The copy
  // stops at kWorkNameChars.
  section[0] = 0;
  if (name) lstrcpynW(section, name, kWorkNameChars);
  SanitizeSectionName(section);
}

// The section a caller named, or the one the flags choose.
void SectionFor(SettingsContext* context, DWORD flags, const WCHAR* named, WCHAR* section) {
  // A caller's name wins over the flags. It is sanitized the same way as a chosen one.
  if (!named) {
    ChooseSection(context, flags, section);
    return;
  }
  lstrcpynW(section, named, kWorkNameChars);
  SanitizeSectionName(section);
}

// The row of a walk step and its key name; null when the step is skipped.
ItemRecord* SelectRow(SettingsContext* context, DWORD flags, INT_PTR index, const WCHAR** key) {
  // The index is a position in the table, not an item number; the item number comes from the row.
  ItemRecord* row = &context->items->rows[index];
  const ULONG_PTR own = row->itemNumber;
  const bool read = (flags & kXferRead) != 0;
  const bool write = (flags & kXferWrite) != 0;
  // Preset reads, and preset writes that probe the driver, pass over rows whose preset field is
  // zero.
  if (((flags & kXferPreset) && (read || ((flags & kXferProbeDriver) && write))) && PresetField(row) == 0)
    return nullptr;
  if ((flags & kXferPreset) && (flags & kXferLanguage) && PresetField(row) == 0) return nullptr;
  if ((flags & kXferQuality) && QualityField(row) == 0) return nullptr;
  if ((flags & kXferWatermark) && WatermarkField(row) == 0) return nullptr;
  // Items 1022-1032 are written only by watermark transfers.
  if (!(flags & kXferWatermark) && write && In(own, 1022, 1032)) return nullptr;
  if ((flags & kXferDevice) && In(own, 1, 5)) return nullptr;
  // Custom-size transfers walk indices 0-4 and swap in item 920 + index (source) or 915 + index
  // (edit). For example, index 2 of a source transfer handles item 922. The tests below this point
  // use the swapped row.
  if (flags & kXferSourceFreeSize) {
    row = ItemFind(context, static_cast<WORD>(920 + index));
  } else if (flags & kXferFreeSize) {
    row = ItemFind(context, static_cast<WORD>(915 + index));
  }
  // The swapped-in item may be missing from the table, and then the step is skipped.
  if (!row) return nullptr;
  const ULONG_PTR item = row->itemNumber;
  // Each module sees the row and may answer 1 to keep it out of the transfer.
  SkipItemEventArgs skip{row, 0};
  up::UcfNotifyModules(context, kModuleEventSkipItem, &skip);
  if (skip.answer == 1) return nullptr;
  if ((flags & kXferWorkItems) && StorageArea(row->storage) != ITEM_AREA_WORK) return nullptr;
  if ((flags & kXferDeviceItems) && !IsStoredDeviceItem(row) && !IsCustomMediaSlotItem(context, row)) return nullptr;
  // A plain read, exactly kXferRead, leaves these ranges, secrets and items 562-563 as they are.
  if (flags == kPlainRead &&
      (In(item, 1, 5) || IsSecretItem(static_cast<WORD>(item)) || In(item, 697, 914) || In(item, 1250, 1543) || In(item, 10001, 10434) || item == 562 || item == 563))
    return nullptr;
  if ((flags & kXferQsdSection) && PresetField(row) == 0) return nullptr;
  // Items 1113-1116 are never transferred, in either direction.
  if (In(item, 1113, 1116)) return nullptr;
  if ((flags & kXferDevice) && (item == 530 || item == 531 || item == 562 || item == 563)) return nullptr;
  if (LocksOn(context) && In(item, 1201, 1216)) return nullptr;
  // Item 681 is not part of a plain save.
  if (flags == kPlainWrite && item == 681) return nullptr;
  // No write carries a secret, whatever its flags.
  if (write && IsSecretItem(static_cast<WORD>(item))) return nullptr;
  // Pointer items hold addresses of this process: never taken from a file.
  if (read && ItemIsPointerItem(item)) return nullptr;
  *key = ItemKeyName(context, static_cast<WORD>(item));
  // An item with no key name has no line in a file.
  if (!*key) return nullptr;
  return row;
}

// A copy of the row that reads or writes under the transfer's section and
// key name; the table's row is never rewritten for a call.
ItemRecord NamedRow(const ItemRecord* row, const WCHAR* section, const WCHAR* key) {
  ItemRecord named = *row;
  named.section = section;
  named.valueName = key;
  return named;
}

// Reads the item through a named copy; the change mark of the read goes back
// to the table's row.
int ReadNamed(SettingsContext* context, ItemRecord* row, const WCHAR* section, const WCHAR* key, const WCHAR* path,
              const char* cursor, DWORD* resume) {
  // Only the state goes back to the table's row, so the read's change mark arrives there while the
  // row keeps its own section and value name.
  ItemRecord named = NamedRow(row, section, key);
  const int result = DrvReadItemFromIni(context, &named, path, cursor, resume);
  row->state = named.state;
  return result;
}

// A watermark or custom-size entry is written with every item of its group,
// an empty text as "key=" (no image, no name): read back, that value empties
// the item and counts as read, so an entry the driver saved loads whole and
// its load answers 1. A missing key still fails the load.
int ReadListEmptyText(SettingsContext* context, ItemRecord* row, DWORD flags, const WCHAR* section, const WCHAR* key,
                      const char* cursor) {
  // Only watermark and custom-size sections get this second chance. Everywhere else a failed read
  // stays failed.
  if (!(flags & (kXferWatermark | kXferFreeSize)) || !key) return 0;
  ItemRecord named = NamedRow(row, section, key);
  const int result = DrvReadEmptyTextFromIni(context, &named, cursor);
  row->state = named.state;
  return result;
}

// The write buffers of one section: ANSI lines and their UTF-16 list, grown
// together when a line does not fit.
struct SectionBuffers {
  // Both buffers are owned by the struct and released in its destructor.
  char* ansi = nullptr;
  WCHAR* wide = nullptr;
  DWORD capacity = 0;  // bytes of ansi; wide holds 2 * capacity bytes
  // The count of ansi bytes in use. The appenders advance it, and AppendGrowing winds it back
  // after a refused append.
  DWORD offset = 0;
  // Set once growth runs out of memory. Every writer tests it and then drops the whole write.
  bool failed = false;

  // Returns false if either allocation fails.
  bool Allocate(DWORD bytes) {
    ansi = static_cast<char*>(MemAlloc(bytes));
    wide = static_cast<WCHAR*>(MemAlloc(static_cast<SIZE_T>(bytes) * 2));
    capacity = bytes;
    return ansi && wide;
  }
  // Doubles both; false without memory (the old buffers stay).
  bool Grow() {
    if (capacity >= kMaxSectionBytes) return false;
    // Example: 32768 ansi bytes become 65536, and the wide buffer becomes 131072 bytes.
    const DWORD bytes = capacity * 2;
    auto* newAnsi = static_cast<char*>(MemAlloc(bytes));
    auto* newWide = static_cast<WCHAR*>(MemAlloc(static_cast<SIZE_T>(bytes) * 2));
    if (!newAnsi || !newWide) {
      MemFree(newAnsi);
      MemFree(newWide);
      return false;
    }
    // Only the used ansi bytes are carried over. The wide buffer is rebuilt from ansi by
    // BuildSectionList, so its old content is not copied.
    std::memcpy(newAnsi, ansi, offset);
    MemFree(ansi);
    MemFree(wide);
    ansi = newAnsi;
    wide = newWide;
    capacity = bytes;
    return true;
  }
  ~SectionBuffers() {
    MemFree(ansi);
    MemFree(wide);
  }
};

// Runs an append; a refused one is retried with grown buffers until the
// line had room. Memory running out marks the whole write failed.
template <typename Append>
int AppendGrowing(SectionBuffers* buffers, Append append) {
  for (;;) {
    // The offset is taken before the try, so a refused append leaves no half line behind.
    const DWORD before = buffers->offset;
    if (append()) return 1;
    buffers->offset = before;
    // Example: capacity 32768 and offset 30000 leave 2768 bytes free, so the buffers grow to 65536
    // and the append runs again. With 65536 or more free, the refusal is the appender's own and
    // comes back as 0 without marking failed.
    if (buffers->capacity - before >= kGrowRoom) return 0;  // not a matter of room
    if (!buffers->Grow()) {
      buffers->failed = true;
      return 0;
    }
  }
}

// The ANSI lines as a UTF-16 list of NUL-terminated strings.
WCHAR* BuildSectionList(SectionBuffers* buffers) {
  // The wide buffer holds capacity characters, which is the limit AnsiToWide is given.
  const DWORD chars = buffers->capacity;
  buffers->ansi[buffers->offset] = 0;
  AnsiToWide(buffers->wide, buffers->ansi, static_cast<int>(chars));
  WCHAR* text = buffers->wide;
  DWORD out = 0;
  // Each CR, LF or CR-LF pair becomes one NUL, rewritten in place. out never passes in, so only
  // characters already read are overwritten. Example: "a=1\r\nb=2\r\n" becomes "a=1", NUL, "b=2",
  // NUL, NUL.
  for (DWORD in = 0; text[in]; ++in) {
    const WCHAR c = text[in];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && text[in + 1] == u'\n') ++in;
      text[out++] = 0;
    } else {
      text[out++] = c;
    }
  }
  // The list ends with a second NUL (an empty list with two).
  if (out == 0 || text[out - 1] != 0) text[out++] = 0;
  text[out] = 0;
  return text;
}

// With section text the value comes from the text, otherwise from the file through the profile
// function. 0xFFFF is the missing-key value that the header check treats as absent.
int ReadHeaderInt(const WCHAR* key, const WCHAR* path, const WCHAR* section, const char* cursor) {
  if (cursor) {
    DWORD resume = 0;
    return IniTextGetInt(key, 0xFFFF, cursor, &resume);
  }
  return IniReadInt(section, key, 0xFFFF, path);
}

// The profile's devmode version, or 0 when there is no profile. It is written as QstVersion and
// compared on read.
int SettingsFileVersion(SettingsContext* context) {
  return context->profile ? static_cast<int>(context->profile->devmodeVersion) : 0;
}

void ConvertFrom(int version, SettingsContext* context) {
  const int current = SettingsFileVersion(context);
  // Nothing is converted when the key was missing or either version is below 300. Otherwise the
  // items are converted only when DevmodeVersionCompare answers 1 for the file's and the current
  // version.
  if (version == 0xFFFF || version < 300 || current < 300) return;
  if (DevmodeVersionCompare(static_cast<DWORD>(version), static_cast<DWORD>(current)) == 1)
    DevmodeConvertSteps(static_cast<DWORD>(version), static_cast<DWORD>(current), context);
}

// True for 0 or for kXferSilent alone. Save and restore test this before they add the write or
// read bit.
bool IsPlainCall(DWORD flags) { return (flags & ~kXferSilent) == 0; }

// Which device items a plain restore or save transfers.
bool DeviceItemTakesPart(SettingsContext* context, ULONG_PTR item, DWORD flags) {
  // Items 10354-10355 always take part, except in a plain read when CanWritePrinterBidiFlag
  // answers 0.
  if (item == 10354 || item == 10355) return !(flags == kPlainRead && CanWritePrinterBidiFlag(context) == 0);
  // The lock-info item and 10418-10434 take part only with locks on, and then only in a plain
  // write or a device transfer.
  if (item == kItemLockInfo || In(item, 10418, 10434))
    return LocksOn(context) && (flags == kPlainWrite || (flags & kXferDevice));
  // Every other item is left out of the device pass.
  return false;
}

constexpr WORD kFontTableFirst = 10004;
constexpr WORD kFontTableLast = 10009;

// Items 10004-10009 kept around a device-item transfer; a write stores 0.
struct FontTableKeep {
  // One kept value per item, indexed by item - 10004.
  ULONGLONG values[kFontTableLast - kFontTableFirst + 1] = {};
  SettingsContext* context;
  // Values are read at construction, and for a write the items are zeroed so the file gets 0. The
  // kept values go back when the destructor runs at the end of the caller's scope.
  FontTableKeep(SettingsContext* c, bool write) : context(c) {
    for (WORD i = kFontTableFirst; i <= kFontTableLast; ++i) {
      ItemRecord* row = ItemFind(context, i);
      values[i - kFontTableFirst] = ItemValueRead(context, row);
      if (write && row && context->itemAreas) ItemValueWriteIn(context->itemAreas, row, 0);
    }
  }
  // This runs after the transfer for reads as well, so these items end a read holding their
  // earlier values, not the file's.
  ~FontTableKeep() {
    for (WORD i = kFontTableFirst; i <= kFontTableLast; ++i) {
      ItemRecord* row = ItemFind(context, i);
      if (row && context->itemAreas) ItemValueWriteIn(context->itemAreas, row, values[i - kFontTableFirst]);
    }
  }
};

// One item read under the section and its key name (from the section's
// text when there is one, else through the profile functions).
int ReadOneDirect(SettingsContext* context, ItemRecord* row, const WCHAR* path, const WCHAR* section,
                  const char* cursor) {
  // An item with no key name, or a pointer item, counts as read (1) without a look at the file.
  const WCHAR* key = ItemKeyName(context, static_cast<WORD>(row->itemNumber));
  if (!key || ItemIsPointerItem(row->itemNumber)) return 1;
  DWORD resume = 0;
  // The resume position is local, so each item starts its own search of the section text. Without
  // text the profile functions read the file.
  return ReadNamed(context, row, section, key, path, cursor, cursor ? &resume : nullptr);
}

// One item's line under its key name into the buffers; 0 when it could not
// be formed (buffers->failed: out of memory).
int AppendOneDirect(SettingsContext* context, ItemRecord* row, const WCHAR* path, const WCHAR* section,
                    SectionBuffers* buffers) {
  const WCHAR* key = ItemKeyName(context, static_cast<WORD>(row->itemNumber));
  // Items with no key name, and secrets, count as done (1) but leave no line.
  if (!key || IsSecretItem(static_cast<WORD>(row->itemNumber))) return 1;
  if (row->itemNumber == kItemLockInfo && LocksOn(context)) {
    // The file gets whether any lock bit is set; the item keeps its value.
    WCHAR value[32];
    Decimal(value, IsAnyLockBitSet(context));
    return AppendGrowing(buffers,
                         [&] { return IniTextAppend(&buffers->offset, key, value, buffers->ansi, buffers->capacity); });
  }
  // The line is formed from a copy of the row, named with this section and key.
  ItemRecord named = NamedRow(row, section, key);
  return AppendGrowing(buffers, [&] {
    return DrvWriteItemToIni(context->printerHandle, context, &named, path, buffers->ansi, &buffers->offset,
                             buffers->capacity);
  });
}

// The buffered lines into the section in one write of the file.
int WriteBufferedKeys(SectionBuffers* buffers, const WCHAR* section, const WCHAR* path) {
  // A failed buffer writes nothing, so the file stays as it was.
  if (buffers->failed) return 0;
  return IniWriteSectionKeys(section, BuildSectionList(buffers), path) ? 1 : 0;
}

// Both ends are inclusive.
struct ItemRange {
  WORD first;
  WORD last;
};

// The items of the ranges under the section: a read takes the file's text
// once, a write puts every key (and the header when asked) in one write.
int TransferRanges(const WCHAR* path, DWORD flags, SettingsContext* context, const WCHAR* section,
                   const ItemRange* ranges, int count, bool header) {
  const bool write = (flags & kXferWrite) != 0;
  SectionBuffers buffers;
  char* text = nullptr;
  const char* cursor = nullptr;
  if (write) {
    // A write starts with SectionBufferFirstBytes. When asked, the header opens the section before
    // any item.
    if (!buffers.Allocate(SectionBufferFirstBytes())) return 0;
    if (header && !AppendGrowing(&buffers, [&] {
          return DrvWriteSettingsHeader(path, buffers.ansi, context, section, &buffers.offset, buffers.capacity, 0);
        }))
      return 0;
  } else {
    // A read loads the file once and finds the section in it. When the section is not found the
    // cursor is null and no item is read.
    text = IniTextLoad(path);
    cursor = IniTextFindSection(section, text);
  }
  int result = 1;
  for (int r = 0; r < count; ++r) {
    for (DWORD item = ranges[r].first; item <= ranges[r].last; ++item) {
      // Device transfers skip 10001-10003 even when a range covers them.
      if ((flags & kXferDevice) && In(item, 10001, 10003)) continue;
      ItemRecord* row = ItemFind(context, static_cast<WORD>(item));
      if (!row) continue;
      if (!write) {
        // A missing section leaves the items as they are.
        if (cursor) ReadOneDirect(context, row, path, section, cursor);
      } else if (!AppendOneDirect(context, row, path, section, &buffers) && buffers.failed) {
        result = 0;
        break;
      }
    }
  }
  IniTextFree(text);
  // Only a write whose lines all fit reaches the file, in a single section write.
  if (write && result) result = WriteBufferedKeys(&buffers, section, path);
  return result;
}

// The device items of a plain restore or save under the section (null: the
// one the flags choose); a save puts them in one write of the file.
int TransferSectionDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context, WORD first, WORD last,
                               const WCHAR* named) {
  if (!context) return 0;
  // Any flags other than an exact plain read or write return 1 and touch nothing.
  if (flags != kPlainRead && flags != kPlainWrite) return 1;
  if (!IsUsablePath(path)) return 0;
  WCHAR section[kWorkNameChars];
  SectionFor(context, flags, named, section);
  if (flags == kPlainWrite) {
    SectionBuffers buffers;
    // The buffer starts at a fixed size and grows through AppendGrowing.
    if (!buffers.Allocate(kIniTextSectionBufferBytes)) return 0;
    for (DWORD item = first; item <= last; ++item) {
      if (!DeviceItemTakesPart(context, item, flags)) continue;
      ItemRecord* row = ItemFind(context, static_cast<WORD>(item));
      if (row) AppendOneDirect(context, row, path, section, &buffers);
      if (buffers.failed) return 0;
    }
    return WriteBufferedKeys(&buffers, section, path);
  }
  // A missing section gives a null cursor. ReadOneDirect then goes to the file through the profile
  // functions.
  char* text = IniTextLoad(path);
  const char* cursor = IniTextFindSection(section, text);
  int result = 1;
  for (DWORD item = first; item <= last; ++item) {
    if (!DeviceItemTakesPart(context, item, flags)) continue;
    ItemRecord* row = ItemFind(context, static_cast<WORD>(item));
    if (!row) continue;
    // A failed read sets the result to 0 and the walk goes on.
    if (!ReadOneDirect(context, row, path, section, cursor)) {
      result = 0;
      continue;
    }
    // Only items read while the result is still 1 are pushed to printer data. After the first
    // failure, later items are read but not pushed.
    if (result) DrvWriteItemToPrinterData(context->printerHandle, context, row);
  }
  IniTextFree(text);
  return result;
}

// The job-information exchange of a restore; zelmexc runs none.
void RestoreJobInformation(SettingsContext* context) {
  // The exclusion library runs no job-information exchange.
  if (g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION) return;
  // One session: the values are read, then written back with the batch job-field mask.
  up::JcOpenSession(context);
  up::JcReadValues(context, 1);
  up::JcWriteValues(context, kBatchJobFieldMask);  // the job fields, not the user code
  up::JcCloseSession(context);
}

}  // namespace

// 1 for an item listed in kSecretItems, else 0.
int IsSecretItem(WORD item) { return IsSecretItemNumber(item) ? 1 : 0; }

// Only the hundreds count. 310 and 399 match; 310 and 400 do not.
int IsSameVersionMajor(WORD first, WORD second) { return first / 100 == second / 100 ? 1 : 0; }

int DrvWriteSettingsHeader(const WCHAR* path, char* buffer, SettingsContext* context, const WCHAR* section,
                           DWORD* offset, DWORD capacity, int versionOnly) {
  if (!context || !section) return 0;
  struct Key {
    const char16_t* name;
    long long value;
  };
  // The version comes first, so versionOnly writes just that key.
  const Key keys[] = {
      {kKeyVersion, SettingsFileVersion(context)},
      {kKeyMachine, context->profile ? static_cast<long long>(context->profile->modelCode) : 0},
      {kKeyLanguage, static_cast<long long>(ItemGet(context, kItemLanguage, nullptr))},
      {kKeyOsKind, static_cast<long long>(ItemGet(context, kItemOsKind, nullptr))},
  };
  const int count = versionOnly ? 1 : 4;
  for (int i = 0; i < count; ++i) {
    WCHAR value[32];
    Decimal(value, keys[i].value);
    // With a buffer the keys become ini lines at the offset. Without one, each key goes straight
    // into the file, and the first failure returns 0.
    if (buffer) {
      DWORD local = 0;
      if (!IniTextAppend(offset ? offset : &local, keys[i].name, value, buffer, capacity)) return 0;
    } else if (!IniWriteString(section, keys[i].name, value, path)) {
      return 0;
    }
  }
  return 1;
}

int DrvCheckSettingsHeader(const WCHAR* path, const WCHAR* section, DWORD flags, int showMessage,
                           SettingsContext* context, const char* cursor, char* buffer, DWORD* offset,
                           DWORD capacity, int sameHundreds) {
  if (!context || !section) return 0;
  const bool read = (flags & kXferRead) != 0;
  // Watermark and custom-size sections are list sections, which carry only a version.
  const bool listSection = (flags & (kXferWatermark | kXferFreeSize)) != 0;
  // Other source-size and device transfers have no header and are accepted as they are.
  if (!listSection && (flags & (kXferSourceFreeSize | kXferDevice))) return 1;
  // On write the check writes the header instead: the version only for list sections, all four
  // keys otherwise.
  if (!read) return DrvWriteSettingsHeader(path, buffer, context, section, offset, capacity, listSection ? 1 : 0);
  if (flags & kXferLanguage) return 1;
  const int version = ReadHeaderInt(kKeyVersion, path, section, cursor);
  // A list read accepts any version and only converts from it.
  if (listSection) {
    ConvertFrom(version, context);
    return 1;
  }
  const int machine = ReadHeaderInt(kKeyMachine, path, section, cursor);
  const int language = ReadHeaderInt(kKeyLanguage, path, section, cursor);
  const int current = SettingsFileVersion(context);
  // The machine and language must equal the profile's model code and item 169. Any of the three
  // keys missing (0xFFFF), or no profile, refuses the file.
  bool accepted = version != 0xFFFF && machine != 0xFFFF && language != 0xFFFF && context->profile &&
                  static_cast<ULONG_PTR>(machine) == context->profile->modelCode &&
                  static_cast<ULONGLONG>(language) == ItemGet(context, kItemLanguage, nullptr);
  if (accepted) {
    // With sameHundreds, file 305 and current 320 pass; without it they must be equal.
    accepted = sameHundreds ? IsSameVersionMajor(static_cast<WORD>(version), static_cast<WORD>(current)) != 0
                            : version == current;
  }
  if (!accepted) {
    // Quality transfers are refused without a message.
    if (showMessage && !(flags & kXferQuality)) ShowUiWarningWithString(context, nullptr, kMsgNotForPrinter, path);
    return 0;
  }
  // Conversion runs only after the header is accepted.
  ConvertFrom(version, context);
  return 1;
}

int DrvCheckLockedValue(SettingsContext* context, const char* sectionText, const WCHAR* key, WORD item) {
  if (!context || !key) return 0;
  WCHAR text[kIniNumberChars] = {};
  // The text the transfer reads, read and converted the same way.
  IniTextGetString(key, u"", text, kIniNumberChars, sectionText, nullptr);
  // A locked item must be present in the file; missing or empty fails the check.
  if (!text[0]) return 0;
  const LONG value = IniDecimalValue(text);
  // With every n-up kind locked, item 91 passes for any value from 1 to 4, whatever the current
  // value.
  if (item == 91 && IsNupKindAllLocked(context)) return (value >= 1 && value <= 4) ? 1 : 0;
  // The graphics library compares the UI value, the others the stored value.
  const ULONGLONG current = (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) ? ItemGetUi(context, item, nullptr)
                                                                   : ItemGet(context, item, nullptr);
  // Compared in 32 bits, as a number value of the file is read.
  return static_cast<DWORD>(value) == static_cast<DWORD>(current) ? 1 : 0;
}

int DrvCheckLockedValues(SettingsContext* context, const WCHAR* path, const char* sectionText, DWORD flags) {
  if (!context) return 0;
  struct Locked {
    WORD item;
    int (*lock)(SettingsContext*);
  };
  // Some lock tests are shared: 56 and 91 use the n-up test, and 152, 38 and 39 use the resolution
  // test.
  static const Locked kLocked[] = {
      {13, IsTrayLocked},     {54, IsMediaLocked},  {56, IsNupKindLocked},   {91, IsNupKindLocked},
      {209, IsPrintTypeLocked}, {58, IsDuplexLocked}, {15, IsColorLocked},  {152, IsResolutionLocked},
      {38, IsResolutionLocked}, {39, IsResolutionLocked},
  };
  for (const Locked& row : kLocked) {
    bool locked = row.lock(context) != 0;
    if (row.item == 91 && IsNupKindAllLocked(context)) locked = true;
    if (!locked) continue;
    bool passes = true;
    // For item 152, resolution kind -1 fails, kind 1 compares with the file, and any other kind
    // passes without a look at the file.
    if (row.item == 152) {
      const int kind = GetResolutionItemKind(context);
      if (kind == -1)
        passes = false;
      else if (kind == 1)
        passes = DrvCheckLockedValue(context, sectionText, ItemKeyName(context, row.item), row.item) != 0;
    } else {
      passes = DrvCheckLockedValue(context, sectionText, ItemKeyName(context, row.item), row.item) != 0;
    }
    // The first mismatch ends the check, with one warning unless the call is silent.
    if (!passes) {
      if (!(flags & kXferSilent)) ShowUiWarningWithString(context, nullptr, kMsgLocked, path);
      return 0;
    }
  }
  return 1;
}

int DrvTransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context) {
  return DrvTransferSettingsSectionNamed(printer, path, flags, context, nullptr);
}

int DrvTransferSettingsSectionNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                                    const WCHAR* named) {
  if (!context || !context->workArea || !context->items) return 0;
  // The status starts at kLoadOk. Each exit below may set its own status, and a restore reads it
  // after the call.
  SetSettingsLoadStatus(context, kLoadOk);
  if (!IsUsablePath(path)) {
    SetSettingsLoadStatus(context, kLoadUnreadable);
    return 0;
  }
  const bool read = (flags & kXferRead) != 0;
  WCHAR section[kWorkNameChars];
  SectionFor(context, flags, named, section);

  char* text = nullptr;
  const char* cursor = nullptr;
  SectionBuffers buffers;
  if (read) {
    text = IniTextLoad(path);
    if (!text) {
      SetSettingsLoadStatus(context, kLoadUnreadable);
      return 0;
    }
    cursor = IniTextFindSection(section, text);
  } else if (!buffers.Allocate(SectionBufferFirstBytes())) {
    return 0;
  }

  int headerOk = 0;
  // A read checks the header with a message unless silent and accepts the same hundreds. A write
  // puts the header into the buffers first.
  if (read) {
    headerOk = DrvCheckSettingsHeader(path, section, flags, !(flags & kXferSilent), context, cursor, nullptr,
                                      nullptr, 0, 1);
  } else {
    headerOk = AppendGrowing(&buffers, [&] {
      return DrvCheckSettingsHeader(path, section, flags, 0, context, nullptr, buffers.ansi, &buffers.offset,
                                    buffers.capacity, 1);
    });
    if (buffers.failed) return 0;
  }
  // A refused header answers 1, not 0: the call worked but the file was not taken. The restore
  // reads kLoadHeaderRefused to rebuild a quality file.
  if (!headerOk) {
    IniTextFree(text);
    SetSettingsLoadStatus(context, kLoadHeaderRefused);
    return 1;
  }

  // Locked values are checked only for an exact plain read while a lock bit is set. A mismatch
  // reads nothing.
  if (flags == kPlainRead && LocksOn(context) && IsAnyLockBitSet(context) &&
      !DrvCheckLockedValues(context, path, cursor, flags)) {
    IniTextFree(text);
    SetSettingsLoadStatus(context, kLoadLocked);
    return 0;
  }

  int result = 1;
  // Example: a table of 1000 rows gives last 999 with or without kXferDeviceItems; a larger table
  // stops at 1248 unless every row is asked for.
  INT_PTR last = (flags & kXferDeviceItems) ? context->items->count - 1 : kWalkLastRow;
  if (last > context->items->count - 1) last = context->items->count - 1;
  // Custom-size transfers walk indices 0-4 only, which SelectRow maps to items.
  if (flags & (kXferSourceFreeSize | kXferFreeSize)) last = 4;
  DWORD resume = 0;
  for (INT_PTR index = 0; index <= last; ++index) {
    // Outside custom-size transfers, indices 696-913 are skipped by position.
    if (!(flags & (kXferSourceFreeSize | kXferFreeSize)) && index >= 696 && index <= 913) continue;
    const WCHAR* key = nullptr;
    ItemRecord* row = SelectRow(context, flags, index, &key);
    if (!row) continue;
    const WORD item = static_cast<WORD>(row->itemNumber);
    if (read) {
      // A read fails only when the named read and the empty-text read both fail. The walk goes on
      // after a failure.
      if (!ReadNamed(context, row, section, key, path, cursor, &resume) &&
          !ReadListEmptyText(context, row, flags, section, key, cursor))
        result = 0;
      // After a plain read the preset number is always 255.
      if (flags == kPlainRead && item == kItemPresetNo) ItemSet(context, kItemPresetNo, 255);
    } else {
      // A plain save's device items follow in their own form.
      if (flags == kPlainWrite && DeviceItemTakesPart(context, item, flags)) continue;
      ItemRecord named = NamedRow(row, section, key);
      const int written = AppendGrowing(&buffers, [&] {
        return DrvWriteItemToIni(printer, context, &named, path, buffers.ansi, &buffers.offset, buffers.capacity);
      });
      if (buffers.failed) return 0;  // the file stays as it was
      // A line the appender refused marks the result 0 but the write goes on.
      if (!written) result = 0;
    }
  }

  if (!read) {
    if (flags == kPlainWrite) {
      // A plain save first writes the device items to the fixed section of the data folder's file,
      // then appends the same items to this section.
      DrvWriteDeviceItems(path, kXferDevice, context);
      // The device items go into the same section, so the file is written once.
      for (DWORD item = kFirstDeviceItem; item <= kLastDeviceItem; ++item) {
        if (!DeviceItemTakesPart(context, item, flags)) continue;
        ItemRecord* row = ItemFind(context, static_cast<WORD>(item));
        if (!row) continue;
        AppendOneDirect(context, row, path, section, &buffers);
        if (buffers.failed) return 0;
      }
    }
    WCHAR* list = BuildSectionList(&buffers);
    IniWriteTurn turn;
    // The write waits for the file's turn. Without it the answer comes from SettingsWriteAnswer
    // and nothing is written.
    if (!IniWriteTurnTake(path, &turn)) result = SettingsWriteAnswer(FALSE);
    else result = IniSectionWriteNotice(path, section, list, 1) && SettingsFileWriteSection(section, list, path) ? 1 : 0;
  }
  IniTextFree(text);

  // Modules hear of every transfer that gets this far, read or write, whatever its result.
  SectionDoneEventArgs done{flags, path};
  up::UcfNotifyModules(context, kModuleEventSectionDone, &done);
  return result;
}

int DrvTransferSectionDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context, WORD first,
                                  WORD last) {
  return TransferSectionDeviceItems(path, flags, context, first, last, nullptr);
}

int DrvTransferItemRange(const WCHAR* path, DWORD flags, SettingsContext* context, const WCHAR* section, WCHAR*,
                         WORD first, WORD last) {
  // Always answers 1; the range transfer's own result is dropped.
  if (!context || !section || !IsUsablePath(path)) return 1;
  const ItemRange range{first, last};
  TransferRanges(path, flags, context, section, &range, 1, false);
  return 1;
}

int DrvTransferDeviceRanges(const WCHAR* path, DWORD flags, SettingsContext* context, const WCHAR* section) {
  if (!context || !section || !IsUsablePath(path)) return 1;
  // The device block and items 1453-1543 share the section and one write.
  const ItemRange ranges[] = {{10001, 10434}, {1453, 1543}};
  return TransferRanges(path, flags, context, section, ranges, 2, false);
}

// A device read uses the language section; every other call uses the fixed device section.
int DrvTransferDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context) {
  if (!context) return 0;
  WCHAR section[kWorkNameChars];
  if ((flags & kXferRead) && (flags & kXferDevice)) {
    lstrcpynW(section, GetLanguageSection(context), kWorkNameChars);
  } else {
    lstrcpynW(section, kPrnSection, kWorkNameChars);
  }
  // The font-table items are kept for the whole transfer, and a write stores 0 for them.
  FontTableKeep keep(context, (flags & kXferWrite) != 0);
  DrvTransferDeviceRanges(path, flags, context, section);
  // Answers 1 whatever the transfer did.
  return 1;
}

int DrvReadDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context) {
  // The write bit is cleared and the read bit set, whatever the caller passed.
  return DrvTransferDeviceItems(path, (flags & ~kXferWrite) | kXferRead, context);
}

int DrvWriteDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context) {
  if (!context) return 0;
  WCHAR pset[kPathChars] = {};
  // With kXferDevice the path becomes the data folder's file, whatever the caller passed.
  if (flags & kXferDevice) {
    DataFolderPath(pset, kPathChars, kPsetFile, context);
    path = pset;
  }
  return DrvTransferDeviceItems(path, (flags & ~kXferRead) | kXferWrite, context);
}

int DrvSaveDeviceItemsToDefaultQst(SettingsContext* context) {
  if (!context) return 0;
  WCHAR path[kPathChars] = {};
  // Without a default qst name there is nothing to save, and the answer is 1.
  if (!DriverIniGetDefaultQst(path, context)) return 1;
  DriverDirAbsolutePath(path, kPathChars, context);
  if (!IsUsablePath(path)) return 1;
  WCHAR section[kWorkNameChars];
  lstrcpynW(section, GetLanguageSection(context), kWorkNameChars);
  // The header and both ranges in one write of the file.
  FontTableKeep keep(context, true);
  // The ranges start at 10004, so 10001-10003 are left out. The header opens the section.
  const ItemRange ranges[] = {{10004, 10434}, {1453, 1543}};
  TransferRanges(path, kXferWrite | kXferDevice, context, section, ranges, 2, true);
  return 1;
}

int DrvWriteQsdSection(HANDLE printer, const WCHAR*, DWORD flags, SettingsContext* context) {
  WCHAR pset[kPathChars] = {};
  // The given path is not used: the data folder's file always receives the section.
  DataFolderPath(pset, kPathChars, kPsetFile, context);
  return DrvTransferSettingsSection(printer, pset, flags | kXferQsdSection | kXferWrite, context);
}

int DrvExportQsdSection(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context) {
  if (!context) return 0;
  // The section is the fixed one of the settings data, whatever the name.
  return DrvWriteQsdSection(printer, path, flags, context);
}

namespace {

struct CustomMediaRow {
  ULONGLONG saved;
  DWORD substituted;
  WORD item;
  WORD replacement;
};
// 8 + 4 + 2 + 2 bytes with no padding; the table is stored through an untyped pointer in the work
// area.
static_assert(sizeof(CustomMediaRow) == 16);

constexpr WORD kCustomMediaItems[] = {29, 54, 404, 405, 406, 407, 409};
// Equals the length of kCustomMediaItems.
constexpr int kCustomMediaRows = 7;

bool CustomPaperByQuery(SettingsContext* context) {
  return IsCapabilityOn(context, 5) && IsFeatureBitOn(12) && IsDriverVariantFlagSet(context, 1);
}

}  // namespace

int CustomMediaValuesSubstitute(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  // Indexed the same as kCustomMediaItems.
  auto* rows = static_cast<CustomMediaRow*>(MemAlloc(sizeof(CustomMediaRow) * kCustomMediaRows));
  if (!rows) return 0;
  for (int i = 0; i < kCustomMediaRows; ++i) {
    rows[i].item = kCustomMediaItems[i];
    rows[i].replacement = 1;
    const ULONGLONG raw = ItemGet(context, rows[i].item, nullptr);
    // Only values from 1025 to 1040 are saved and replaced with 1 through ItemSetUi.
    if (raw >= 1025 && raw <= 1040) {
      rows[i].saved = raw;
      rows[i].substituted = 1;
      ItemSetUi(context, rows[i].item, rows[i].replacement);
    }
  }
  // Takes the place of any table kept earlier, so a second call before a restore loses the first
  // call's values.
  MemFree(context->workArea->customMediaSaved);
  context->workArea->customMediaSaved = rows;
  return 1;
}

void CustomMediaValuesRestore(SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->customMediaSaved) return;
  auto* rows = static_cast<CustomMediaRow*>(context->workArea->customMediaSaved);
  for (int i = 0; i < kCustomMediaRows; ++i) {
    // Only substituted rows are written back, through ItemSet.
    if (rows[i].substituted) ItemSet(context, rows[i].item, rows[i].saved);
  }
  // The table is freed and its pointer cleared, so a second restore does nothing.
  MemFree(rows);
  context->workArea->customMediaSaved = nullptr;
}

int DrvSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  WCHAR named[kWorkNameChars] = {};
  // A language save is named by the language code and a plain save by the driver name. Otherwise
  // the flags choose the section.
  if (flags & kXferSaveLanguage) {
    lstrcpynW(named, LanguageCodeCopy(context), kWorkNameChars);
  } else if (IsPlainCall(flags)) {
    if (const WCHAR* driver = DriverNameGet(context)) lstrcpynW(named, driver, kWorkNameChars);
  }
  return DrvSaveSettingsFileNamed(printer, path, flags, context, named[0] ? named : nullptr);
}

int DrvSaveSettingsFileNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                             const WCHAR* named) {
  if (!context || !context->workArea) return 0;
  bool substituted = false;
  // Custom media values are replaced only for plain or language saves with item 468 at 0 on a
  // printer with custom paper by query.
  if (CustomPaperByQuery(context) && (IsPlainCall(flags) || (flags & kXferSaveLanguage)) &&
      ItemGet(context, 468, nullptr) == 0) {
    if (!CustomMediaValuesSubstitute(context)) return 0;
    substituted = true;
  }
  // The language bit is only for naming and is not passed on to the engine.
  flags &= ~kXferSaveLanguage;
  // If the global mutex is not taken, the substitution is undone and nothing is saved.
  if (LockGlobalMutex(context) != ERROR_SUCCESS) {
    if (substituted) CustomMediaValuesRestore(context);
    return 0;
  }
  void* kept = nullptr;
  // Only write, preset and silent combinations get this: the item areas are copied whole, the
  // selected custom-size, watermark and quality entries are loaded into the items for the file,
  // and the copy is put back after the write.
  if ((flags & ~(kXferWrite | kXferPreset | kXferSilent)) == 0 && context->itemAreas) {
    kept = MemAlloc(kItemAreasSize);
    if (kept) std::memcpy(kept, context->itemAreas, kItemAreasSize);
    const LONG paper = static_cast<LONG>(ItemGet(context, kItemPaper, nullptr));
    // Example: paper 386 loads entry 2 into the source items.
    if (FreeSizeIsPaper(paper)) FreeSizeEntryToSourceItems(context, paper - 384);
    const LONG outPaper = static_cast<LONG>(ItemGet(context, kItemOutPaper, nullptr));
    if (FreeSizeIsPaper(outPaper)) FreeSizeEntryToEditItems(context, outPaper - 384);
    const LONG watermark = GetSelectedWatermark(context);
    if (watermark >= 0) StampLoadByIndex(context, watermark);
    const LONG quality = GetSelectedQualityEntry(context);
    if (quality >= 0) {
      QualityApplyByIndex(context, quality);
      // After a quality entry a plain save goes to the driver's section, any
      // other to the printer's.
      named = (flags == 0 || flags == kXferSilent) ? DriverNameGet(context) : nullptr;
    }
    // Chapter settings are loaded and derived fields refreshed before the items are written.
    ChapterSettingsEnsureLoaded(context);
    DmRefreshDerivedFields(reinterpret_cast<DriverDevmode*>(context->itemAreas), context, 2);
  }
  // A plain save's device items go into the section in the same write.
  const int section = DrvTransferSettingsSectionNamed(printer, path, flags | kXferWrite, context, named);
  // The context gets back the values it had before the entries were loaded into it.
  if (kept) {
    std::memcpy(context->itemAreas, kept, kItemAreasSize);
    MemFree(kept);
  }
  // The mutex is released before the custom media values return.
  UnlockGlobalMutex(context);
  if (substituted) CustomMediaValuesRestore(context);
  return section;
}

int DrvRestoreSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context) {
  return DrvRestoreSettingsFileNamed(printer, path, flags, context, nullptr);
}

int DrvRestoreSettingsFileNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                                const WCHAR* named) {
  if (!context || !context->workArea) return 0;
  const bool plain = IsPlainCall(flags);
  if (LockGlobalMutex(context) != ERROR_SUCCESS) return 0;
  WCHAR driverSection[kWorkNameChars] = {};
  // Only plain or driver-probing restores of a usable path look for a section under the driver's
  // name.
  if ((plain || (flags & kXferProbeDriver)) && IsUsablePath(path)) {
    // A file saved under the driver's name is read from that section.
    const WCHAR* driver = DriverNameGet(context);
    WCHAR probe[16] = {};
    if (driver) lstrcpynW(driverSection, driver, kWorkNameChars);
    // '*' is the default. Any other answer means the driver's section has a version key, so it is
    // read instead of the named one.
    IniReadString(driverSection, kKeyVersion, u"*", probe, 16, path);
    if (driver && zwin_wcscmp(probe, u"*") != 0) named = driverSection;
  }
  ULONGLONG osKind = 0;
  ULONGLONG special[16] = {};
  // A plain restore keeps the OS kind and items 1169-1184, so that the file's values for them do
  // not last.
  if (plain) {
    osKind = ItemGet(context, kItemOsKind, nullptr);
    for (int i = 0; i < 16; ++i) special[i] = ItemGet(context, static_cast<WORD>(1169 + i), nullptr);
  }
  const DWORD engineFlags = flags | kXferRead;
  const int section = DrvTransferSettingsSectionNamed(printer, path, engineFlags, context, named);
  const LONG status = GetSettingsLoadStatus(context);
  int devices = 1;
  // The device pass is skipped when the lock check refused the file, and runs even after a refused
  // header. Flags that are not exactly a plain read make it return 1.
  if (status != static_cast<LONG>(kLoadLocked))
    devices = TransferSectionDeviceItems(path, engineFlags, context, kFirstDeviceItem, kLastDeviceItem, named);
  int result = section && devices ? 1 : 0;
  // The rebuild writes into the path, which may come from a list of the
  // settings ini: only a data-folder file is rebuilt.
  if (result && status == static_cast<LONG>(kLoadHeaderRefused) && (flags & kXferQuality) &&
      ListPathWritable(context, path)) {
    WCHAR dataCopy[kPathChars] = {};
    // The data-folder copy is refreshed from the refused file with the quality sections.
    if (MakeQualityDataPath(dataCopy, path, kPathChars, context))
      PresetFileRefreshSections(path, dataCopy, kXferQuality, context);
  }
  // Runs only for a plain restore whose file the lock check did not refuse.
  if (plain && status != static_cast<LONG>(kLoadLocked)) {
    // Items 1169-1184 get their kept values back.
    for (int i = 0; i < 16; ++i) ItemSet(context, static_cast<WORD>(1169 + i), special[i]);
    const LONG outPaper = static_cast<LONG>(ItemGet(context, kItemOutPaper, nullptr));
    if (FreeSizeIsPaper(outPaper)) {
      FreeSizeEditItemsToEntry(context, outPaper - 384);
      // The restored edit items are saved as the output paper's custom-size entry.
      FreeSizeSaveByIndex(context, outPaper - 384);
    }
    const LONG paper = static_cast<LONG>(ItemGet(context, kItemPaper, nullptr));
    if (FreeSizeIsPaper(paper)) {
      FreeSizeSourceItemsToEntry(context, paper - 384);
      FreeSizeEntryToEditItems(context, paper - 384);
      FreeSizeSaveByIndex(context, paper - 384);
    }
    LONG watermark = GetSelectedWatermark(context);
    if (watermark >= 0) {
      const int count = StampCountGet(context);
      // Example: with 3 stamps a selected index of 5 becomes 3, and item 118 records it.
      if (watermark >= count) {
        watermark = count;
        ItemSet(context, kItemWmId, static_cast<ULONGLONG>(watermark));
      }
      StampSaveByIndex(context, watermark);
    }
    // Operating-system fix-ups with the kept generation byte.
    if (osKind == 0 || osKind == 1) {
      ItemSet(context, 27, 1);
      ItemSet(context, 28, 1);
      ItemRecord* fields = nullptr;
      // Bits 0x01800000 of item 6 are cleared for OS kinds 0 and 1.
      const ULONGLONG mask = ItemGet(context, 6, &fields);
      if (fields) ItemValueWrite(context, fields, mask & ~0x01800000ull);
      ItemSet(context, 130, 0);
      ItemSetUi(context, 131, static_cast<ULONGLONG>(MdlGetDefaultValue(131, context)));
      ItemSetUi(context, 132, static_cast<ULONGLONG>(MdlGetDefaultValue(132, context)));
    }
    ItemRecord* fields = nullptr;
    const ULONGLONG mask = ItemGet(context, 6, &fields);
    if (fields) {
      // Bit 0x02000000 of item 6 is set for OS kinds 0 and 3 and cleared for the others.
      ItemValueWrite(context, fields,
                     (osKind == 0 || osKind == 3) ? (mask | 0x02000000ull) : (mask & ~0x02000000ull));
    }
    // The OS kind of the context wins over the file's.
    ItemSet(context, kItemOsKind, osKind);
  }
  const LONG quality = GetSelectedQualityEntry(context);
  // A selected quality entry is saved from the restored items.
  if (quality >= 0) QualitySaveByIndex(context, quality);
  ItemSet(context, kItemPresetNo, 255);
  // A UI-mode change of 1 is cleared while the merge and chapter recheck run, then set again at
  // the end.
  const bool uiModeChange = ItemGet(context, kItemUiModeChange, nullptr) == 1;
  if (uiModeChange) ItemSet(context, kItemUiModeChange, 0);
  PrefApplyLocaleDefaults(context);
  RestoreJobInformation(context);
  // In the exclusion library, item 128 at 1 is held at 0 during the merge and set back afterwards.
  const bool adjust = g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION && ItemGet(context, 128, nullptr) == 1;
  if (adjust) ItemSet(context, 128, 0);
  if (g_restoreDepth == 0) {
    // The merge is the restore's own: a caller's merge flags stay as they were.
    const DWORD mergeFlags = context->workArea->mergeFlags;
    // The depth rises only around the merge, so a restore started inside it sees depth 1 and skips
    // its own merge.
    ++g_restoreDepth;
    DmConvertFromInput(context, nullptr, kMergeRestoreFile | kMergeInBuffer);
    --g_restoreDepth;
    context->workArea->mergeFlags = mergeFlags;
  }
  if (adjust) ItemSet(context, 128, 1);
  NotifyChapterRecheck(context);
  if (uiModeChange) ItemSet(context, kItemUiModeChange, 1);
  // The caller sees the status of the section read, set again after the steps above.
  SetSettingsLoadStatus(context, status);
  UnlockGlobalMutex(context);
  return result;
}
