// Preset-list refresh after a driver update.
#include "setup/preset_refresh.h"

#include <string>
#include <vector>

#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/ui_messages.h"
#include "setup/preset_install.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "zelm/library_kind.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Item id looked up in the item-page control table to find the control whose active alert makes a
// preset invalid.
constexpr WORD kItemPresetNo = 37;
constexpr WORD kMsgPresetsDropped = 10017;
// List, Tests and Append (0x1|0x40|0x80) without Batch: the rebuilt list is kept, and a bundle
// preset is added only when no record shares its file-name start and it is not entry 1.
constexpr DWORD kRefreshFlags = 0x00C1;
constexpr DWORD kRestorePresetFlags = 0x8004;

WCHAR Fold(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// Whole-name match with ASCII folding, unlike the installer's 8-character prefix match.
bool SameNoCase(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (Fold(*a) != Fold(*b)) return false;
  return *a == *b;
}

void ReadKey(const WCHAR* ini, const WCHAR* section, const WCHAR* format, int index, WCHAR* buffer, DWORD size) {
  WCHAR key[48];
  wsprintfW(key, format, index);
  buffer[0] = 0;
  IniReadString(section, key, u"", buffer, size, ini);
}

// The user's list; Count comes from a file every user may write, so no more
// than the installer's limit is read.
int ReadList(const WCHAR* ini, const WCHAR* section, PresetListRecord* records) {
  // A negative count reads as 0; keys run from PresetList0, and the clamp also keeps writes inside
  // the 16-record array.
  int count = IniReadInt(section, u"Count", 0, ini);
  if (count < 0) count = 0;
  if (count > kPresetListLimit) count = kPresetListLimit;
  for (int i = 0; i < count; ++i) {
    PresetListRecord& r = records[i];
    ReadKey(ini, section, u"PresetList%d", i, r.listedPath, 260);
    ReadKey(ini, section, u"PresetList%dName", i, r.name, 513);
    ReadKey(ini, section, u"PresetList%dComment", i, r.comment, 513);
    // An empty presetPath makes NamesBundlePreset false for this entry.
    if (!PathChangeExtension(r.presetPath, 260, r.listedPath, u"qsd")) r.presetPath[0] = 0;
    r.drop = 0;
  }
  return count;
}

// Every preset file of the bundle, expanded; false when one is missing.
bool ReadBundle(const WCHAR* bundle, const WCHAR* language, SettingsContext* context,
                std::vector<std::u16string>* files) {
  const int count = IniReadInt(language, u"NumDeficonfiles", 0xFFFF, bundle);
  if (count == 0xFFFF) return false;
  for (int index = 1; index <= count && index <= 0xFFFE; ++index) {
    WCHAR path[kPathChars];
    ReadKey(bundle, language, u"Deficonfiles%u", index, path, kPathChars);
    // Unlike the installer, which skips such entries, one bad entry fails the whole refresh.
    if (!path[0] || !ExpandPresetFilePath(path, kPathChars, context)) return false;
    files->push_back(path);
  }
  return true;
}

bool NamesBundlePreset(const PresetListRecord& record, const std::vector<std::u16string>& files) {
  if (!record.presetPath[0]) return false;
  const WCHAR* name = PathGetFileName(record.presetPath);
  for (const std::u16string& file : files)
    if (SameNoCase(name, PathGetFileName(file.c_str()))) return true;
  return false;
}

}  // namespace

int PresetFileStillValid(const WCHAR* path, SettingsContext* context) {
  if (!path || !context) return 0;
  // Push and pop bracket the restore so the caller's current settings come back whatever the file
  // held.
  DevmodeHistoryPush(context);
  DrvRestoreSettingsFile(context->printerHandle, path, kRestorePresetFlags, context);
  int valid = 1;
  // The alert is checked only when bit 0 of the load status is clear; with it set the file counts
  // as valid.
  if (!(GetSettingsLoadStatus(context) & 1)) {
    const ItemPageControlRow* row = FindItemPageControl(kItemPresetNo);
    PageRecord* page = row ? PageFind(context, row->page) : nullptr;
    ControlRecord* control = page ? ControlFindById(context, page, row->control) : nullptr;
    if (control && CondGetActiveAlert(control->optionNode, context) > 0) valid = 0;
  }
  DevmodeHistoryPop(context, 1);
  return valid;
}

int PresetListRefresh(SettingsContext* context, int ask) {
  if (!context) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  const WCHAR* language = GetLanguageSection(context);
  if (!ini || !ini[0] || !section || !language) return 0;
  auto* records = static_cast<PresetListRecord*>(MemAlloc(sizeof(PresetListRecord) * kPresetListLimit));
  if (!records) return 0;
  const int count = ReadList(ini, section, records);
  WCHAR bundle[kPathChars] = {};
  IniReadString(section, u"DefaultQst", u"", bundle, kPathChars, ini);
  std::vector<std::u16string> files;
  // Only a drive-letter bundle path is accepted.
  if (!bundle[0] || bundle[1] != u':' || !ReadBundle(bundle, language, context, &files)) {
    MemFree(records);
    return 0;
  }
  bool dropped = false;
  for (int i = 0; i < count; ++i) {
    PresetListRecord& r = records[i];
    int chars = 0;
    const WCHAR* extension = PathGetExtension(r.listedPath, &chars);
    // Entries without an extension are kept unchecked.
    if (chars == 0) continue;
    // The compare is case-sensitive, so "QSR" takes the full load test below. A qsr entry is
    // dropped only when it names a bundle preset that fails its condition or tint-block test.
    if (chars == 3 && zwin_wcscmp(extension, u"qsr") == 0) {
      if (NamesBundlePreset(r, files) &&
          (!PresetConditionMatches(r.listedPath, context) || !PresetPassesTintBlockCheck(r.listedPath, context)))
        r.drop = 1;
    } else if (!PresetFileStillValid(r.listedPath, context)) {
      r.drop = 1;
    }
    dropped = dropped || r.drop;
  }
  const bool mayAsk = g_zelmLibraryKind != ZELM_LIBRARY_EXCLUSION;
  // Cancelling returns before the list is touched.
  if (dropped && ask && mayAsk && ShowUiWarningOkCancel(context, nullptr, kMsgPresetsDropped) != IDOK) {
    MemFree(records);
    return 0;
  }
  // Kept entries go back in their original order.
  PresetListReset(context);
  for (int i = 0; i < count; ++i)
    if (!records[i].drop) PresetListAppend(context, records[i].listedPath, records[i].name, records[i].comment);
  // All records, dropped ones too, go to the installer, so a dropped entry still blocks re-adding
  // any bundle preset whose file name shares its first 8 characters.
  const int result = PresetFilesInstall(bundle, language, kRefreshFlags, context, count, records);
  MemFree(records);
  return result ? 1 : 0;
}
