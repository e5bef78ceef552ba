// Status 56: selects a stored preset by number and reports a preset's name
// and comment.
#include "status/preset_status.h"

#include <vector>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "services/path_ini.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/paper_geometry.h"
#include "status/status_records.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/codepage.h"

namespace {

constexpr int kPresetStatus = 56;
constexpr int kRecordSize = 824;
constexpr int kNeededVersion = 2;
constexpr size_t kName = 264;
constexpr size_t kComment = 301;
constexpr size_t kNumber = 816;
constexpr int kFirstCurrentLevel = 14;
constexpr int kCapPresetIndexes = 85;
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemWatermarkOn = 60;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmId = 118;
constexpr DWORD kApplyFlags = kXferSilent | kXferPreset;
constexpr DWORD kPathReadChars = 260;
constexpr DWORD kPathBufferChars = 1025;

// Lowest API level of a record version (above 2 as 2; 0 and 1 none).
int VersionLevel(ULONG version) {
  for (const DrvStatusVersionGroup& group : g_drvStatusVersionGroups)
    if (group.status == kPresetStatus)
      return static_cast<int>(DrvStatusVersionTable[group.first + (version > kNeededVersion ? kNeededVersion : version)].level);
  return 0;
}

// Preset numbers run 1 to Count, and never past the slots every preset walk
// reads.
int PresetCount(SettingsContext* c) {
  const int count = PresetCountGet(c);
  return count > kPresetSlots ? kPresetSlots : count;
}

void SetError(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

// A stored comment writes its line breaks as '\' 'n'; each becomes CR LF. A
// double-byte character is stepped over whole, so its trail byte is never
// taken for '\'.
void LineBreaks(char* text, size_t width) {
  for (size_t i = 0; i < width && text[i]; ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i]))) {
      if (i + 1 < width && text[i + 1]) ++i;
      continue;
    }
    if (text[i] == '\\' && i + 1 < width && text[i + 1] == 'n') {
      text[i] = '\r';
      text[i + 1] = '\n';
      ++i;
    }
  }
}

void ReadKey(SettingsContext* c, int index, int kind, char* field, DWORD width) {
  WCHAR key[48];
  std::vector<WCHAR> text(width + 1);
  IniReadString(PrinterSectionNameGet(c), PresetKeyFormat(key, index, kind), u"", text.data(), width + 1, UserIniPath(c));
  WideToAnsi(field, text.data(), static_cast<int>(width));
}

// The watermark of the restored settings must still be a stored one.
void RecheckWatermark(SettingsContext* c) {
  const LONG id = static_cast<LONG>(ItemGetUi(c, kItemWmId, nullptr));
  if (ItemGet(c, kItemWatermarkOn, nullptr) != 0 && id >= 0 && id < StampCountGet(c)) {
    const ULONGLONG kind = ItemGet(c, kItemWmKind, nullptr);
    if (kind >= 1 && kind <= 3) {
      StampLoadByIndex(c, id);
      ItemSetUi(c, kItemWmId, static_cast<ULONGLONG>(id));
    }
    return;
  }
  ItemSetNumber(c, kItemWatermarkOn, 0);
  ItemSetUi(c, kItemWmId, 0);
}

}  // namespace

void DrvPresetApply(SettingsContext* c, const WCHAR* key) {
  if (!c || !key) return;
  std::vector<WCHAR> path(kPathBufferChars);
  const WCHAR* section = PrinterSectionNameGet(c);
  const WCHAR* ini = UserIniPath(c);
  IniReadString(section, key, u"", path.data(), kPathReadChars, ini);
  if (!path[0]) {
    WCHAR first[48];
    IniReadString(section, PresetKeyFormat(first, 0, kPresetKeyPath), u"", path.data(), kPathReadChars, ini);
  }
  // The restore only reads the file; what it may write goes by the list-path
  // rule. Its result is its own.
  DrvRestoreSettingsFile(c->printerHandle, path.data(), kApplyFlags, c);
  RecheckWatermark(c);
  PresetCache(c, key, kPresetCacheStore);
  NotifyChapterRecheck(c);
}

void DrvPresetApplyByIndex(SettingsContext* c, int index) {
  if (index < 0 || index >= kPresetSlots) return;
  WCHAR key[48];
  DrvPresetApply(c, PresetKeyFormat(key, index, kPresetKeyPath));
  // Every restore leaves "no preset" behind: the preset applied is the current one.
  ItemSetNumber(c, kItemPresetNo, static_cast<ULONGLONG>(index));
}

int DrvSetStatusPresetNo(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const ULONG version = static_cast<ULONG>(StatusRecordLong(r, 0));
  if (version < kNeededVersion || DrvCurrentApiLevel() < VersionLevel(version)) return -1;
  const ULONG number = static_cast<ULONG>(StatusRecordLong(r, kNumber));
  if (number < 1 || number > static_cast<ULONG>(PresetCount(c))) return -1;
  if (!ItemSetNumber(c, kItemPresetNo, number - 1)) return -1;
  DrvPresetApplyByIndex(c, static_cast<int>(number - 1));
  DrvSaveWorkItems(c);
  return 1;
}

int DrvCheckSetStatusPresetNo(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG number = StatusRecordLong(r, kNumber);
  return number - 1 == static_cast<LONG>(ItemGet(c, kItemPresetNo, nullptr)) ? 1 : -1;
}

int DrvGetStatusPresetNo(SettingsContext* c, int, void* r, int version) {
  const int cap = DrvGetCapsCore(DrvApiHandleOf(c), kCapPresetIndexes, nullptr);
  if (cap == -1 || cap == 0) return -1;
  if (!r) return kRecordSize;
  if (version < 0 || DrvCurrentApiLevel() < VersionLevel(static_cast<ULONG>(version))) {
    SetError(c, ZELM_ERR_VERSION);
    return -1;
  }
  StatusRecordPutLong(r, 0, version);
  const LONG number = StatusRecordLong(r, kNumber);
  if (number == 0 && DrvCurrentApiLevel() < kFirstCurrentLevel) {
    SetError(c, ZELM_ERR_REFUSED);
    return -1;
  }
  LONG n = 0;
  if (number == 0) {
    n = static_cast<signed char>(ItemGet(c, kItemPresetNo, nullptr)) + 1;
  } else {
    if (number < 1 || number > PresetCount(c)) {
      SetError(c, ZELM_ERR_REFUSED);
      return -1;
    }
    n = number;
  }
  char* base = static_cast<char*>(r);
  ReadKey(c, n - 1, kPresetKeyName, base + kName, kPresetNameBytes);
  ReadKey(c, n - 1, kPresetKeyComment, base + kComment, kPresetCommentBytes);
  LineBreaks(base + kComment, kPresetCommentBytes);
  return kRecordSize;
}
