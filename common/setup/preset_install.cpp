// Default preset and quality file installer.
#include "setup/preset_install.h"

#include <cstring>

#include "modules/setting_modules.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/context.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// Default for a missing count key; InstallFiles treats it like a count of 0 and returns 1 without
// touching any file.
constexpr int kAbsentCount = 0xFFFF;
// Highest entry index read, so the loop stops at 0xFFFE even when the bundle's count is larger.
constexpr int kLastIndex = 0xFFFE;
// Size of the name and comment buffers; reads into them pass one less, 260 characters.
constexpr DWORD kNameChars = 261;
constexpr DWORD kGroupPresets = 4;
constexpr DWORD kGroupQualities = 16;

// Keys and refresh group of one list. Presets are told from qualities by comparing the kind's
// address with kPresets, so only the two constants below work as kinds.
struct ListKind {
  const WCHAR* countKey;
  const WCHAR* entryKey;   // printf form with the index
  const WCHAR* doneKey;
  DWORD group;
};

constexpr ListKind kPresets{u"NumDeficonfiles", u"Deficonfiles%u", u"DrvInstPresetDone", kGroupPresets};
constexpr ListKind kQualities{u"NumDefqualityfiles", u"Defqualityfiles%u", u"DrvInstQualityDone", kGroupQualities};

// Only drive-letter paths such as "C:\x" count; a path starting with two backslashes does not.
bool IsAbsolute(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

// Folds ASCII letters only; every other character compares as it is.
WCHAR Fold(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// Entry u of the bundle, expanded into place; 0 when empty or it does not
// expand.
int ReadEntry(const WCHAR* bundle, const WCHAR* section, const ListKind& kind, unsigned index, WCHAR* path,
              SettingsContext* context) {
  // The longest format plus a 10-digit index fits in 40 characters.
  WCHAR key[40];
  wsprintfW(key, kind.entryKey, index);
  // Cleared so that a failed read is seen as an empty entry and skipped.
  path[0] = 0;
  IniReadString(section, key, u"", path, kPathChars, bundle);
  if (!path[0]) return 0;
  return ExpandPresetFilePath(path, kPathChars, context);
}

// The copy step of one file: into place from the driver directory, then the
// installed copy. The step's result.
int CopyStep(const WCHAR* path, const WCHAR* installed, DWORD flags, SettingsContext* context, DWORD group) {
  const bool batch = (flags & kPresetInstallBatch) != 0;
  const WCHAR* name = PathGetFileName(path);
  WCHAR source[kPathChars] = {};
  // The same file name inside the driver directory, used to judge whether the file already in
  // place is current.
  DriverDirPath(source, kPathChars, name, context->printerHandle);
  // 1 when the file was installed, or when it already exists and either no driver-directory source
  // was found or FileTimesCompare reports 1.
  auto inPlace = [&]() {
    if (DriverFileInstallIfChanged(path, nullptr, 2, context)) return 1;
    // A file that is already there and current counts as done.
    return CheckFileExists(path) && (!source[0] || FileTimesCompare(source, path, 0) == 1) ? 1 : 0;
  };
  int result = inPlace();
  // Batch mode retries the in-place step once.
  if (!result && batch) result = inPlace();
  // With an existing installed copy the in-place result is returned, so this branch is the only
  // way the step yields 0; the copy's sections are refreshed from the file unless
  // kPresetInstallKeepCopy is set.
  if (CheckFileExists(installed)) {
    if (!(flags & kPresetInstallKeepCopy)) PresetFileRefreshSections(installed, path, group, context);
    return result;
  }
  // Without an installed copy the in-place result is dropped: batch installs the copy by mode,
  // otherwise the step counts as done.
  result = batch ? DriverFileInstallByMode(installed, name, 1, context, 0) : 1;
  if (!PresetFileHasVersion(installed, context)) PresetFileRefreshSections(installed, path, group, context);
  // Nonzero whatever the install by mode returned.
  return result ? result : 1;
}

int InstallFiles(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context, int count,
                 const PresetListRecord* records, const ListKind& kind) {
  if (!bundle || !section || !context) return 0;
  const bool presets = &kind == &kPresets;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* printer = PrinterNameGet(context);
  // Quality lists are always cleared in list mode, the preset list only when
  // PresetInstallEmptiesList says so. This runs before the bundle count is checked, so a bundle
  // listing nothing still leaves a cleared list.
  if (flags & kPresetInstallList) {
    if (presets && PresetInstallEmptiesList(flags)) PresetListReset(context);
    if (!presets) QualityListClear(context);
  }
  // Entries already in the user's list count toward kPresetListLimit.
  int listed = ini && printer ? IniReadInt(printer, u"Count", 0, ini) : 0;
  const int total = IniReadInt(section, kind.countKey, kAbsentCount, bundle);
  if (total == kAbsentCount || total == 0) return 1;
  // The settings ini must be an existing drive-letter path; 0 here lists and copies nothing.
  if (!IsAbsolute(ini) || !CheckFileExists(ini)) return 0;
  // One block holds the path and the installed copy (kPathChars each), then the name and comment
  // (kNameChars each).
  auto* path = static_cast<WCHAR*>(MemAlloc(kPathChars * 2 * sizeof(WCHAR) + kNameChars * 2 * sizeof(WCHAR)));
  if (!path) return 0;
  WCHAR* installed = path + kPathChars;
  WCHAR* name = installed + kPathChars;
  WCHAR* comment = name + kNameChars;
  const WCHAR* language = GetLanguageSection(context);
  int result = 1;
  const unsigned last = static_cast<unsigned>(total < kLastIndex ? total : kLastIndex);
  // Index 0 names the bundle's container (see DistributeList), so files start at 1.
  for (unsigned index = 1; index <= last; ++index) {
    if (!ReadEntry(bundle, section, kind, index, path, context)) continue;
    // Cleared first so a failed build leaves it empty, which the header check below tests.
    installed[0] = 0;
    MakeUserPresetPath(installed, path, kPathChars, context);
    if (flags & kPresetInstallList) {
      name[0] = comment[0] = 0;
      if (presets) {
        PresetFileReadNameComment(path, language, name, comment);
        bool add = false;
        if (flags & kPresetInstallTests) {
          if (PresetAllowedForDriver(path, context) && PresetConditionMatches(path, context) &&
              PresetPassesTintBlockCheck(path, context)) {
            if (flags & kPresetInstallBatch) {
              add = true;
            } else {
              // Outside batch, a preset is added only in append mode, when no record's file name
              // shares its first 8 characters and it is not entry 1. Example: with a record
              // "PRESET01.qsd", bundle file "preset01.qsd" is skipped.
              int at = 0;
              add = !PresetListContainsFile(path, count, records, &at) && index != 1 &&
                    (flags & kPresetInstallAppend);
              // An existing installed copy whose header fails the read check gets its sections
              // rewritten from the bundle file.
              if (installed[0] && CheckFileExists(installed) &&
                  !DrvCheckSettingsHeader(installed, printer, kXferRead | kXferPreset, 0, context, nullptr, nullptr,
                                              nullptr, 0, 0))
                PresetFileRefreshSections(installed, path, kind.group, context);
            }
          }
        } else {
          add = PresetAllowedForDriver(path, context) != 0;
        }
        if (add) {
          // Counts before adding: with 15 listed the next add makes 16 and goes in, the one after
          // makes 17 and ends the whole loop, so later entries get no refresh, copy or delete.
          if (++listed > kPresetListLimit) break;
          PresetListAddChecked(ini, installed, name[0] ? name : u"NoName", comment, 0, context);
        }
      } else {
        QualityFileReadName(path, language, name);
        // Quality entries carry their bundle index.
        QualityListAddEntry(ini, installed, name[0] ? name : u"NoName", static_cast<int>(index), context);
      }
    }
    if (flags & kPresetInstallRefresh) PresetFileRefreshSections(installed, path, kind.group, context);
    // Each copy step overwrites result, so the return reflects the last file copied.
    if (flags & kPresetInstallCopy) result = CopyStep(path, installed, flags, context, kind.group);
    if (flags & kPresetInstallDelete) FileDelete(installed);
  }
  MemFree(path);
  // Marks the bundle section done only after a batch run that ended with a nonzero result.
  if ((flags & kPresetInstallBatch) && result) IniWriteString(section, kind.doneKey, u"1", bundle);
  return result;
}

// Copies the container's section "<prefix><file name>" into the file's
// section "<prefix>".
void DistributeSection(const WCHAR* container, const WCHAR* file, const WCHAR* prefix) {
  WCHAR section[kPathChars + 16];
  const WCHAR* name = PathGetFileName(file);
  // Leaves room for the terminator; a name that is too long skips the section.
  if (zwin_wcslen(prefix) + zwin_wcslen(name) >= kPathChars + 16) return;
  wsprintfW(section, u"%s%s", prefix, name);
  // Null when the container has no such section, so nothing is written.
  WCHAR* text = IniReadWholeSection(container, section);
  if (!text) return;
  SettingsFileWriteSection(prefix, text, file);
  MemFree(text);
}

void DistributeList(const WCHAR* bundle, const WCHAR* language, const ListKind& kind, SettingsContext* context,
                    WCHAR* container, WCHAR* file) {
  // Entry 0 is the container holding every file's sections; without it nothing is distributed.
  if (!ReadEntry(bundle, language, kind, 0, container, context)) return;
  const int total = IniReadInt(language, kind.countKey, 0, bundle);
  // Negative counts become 0 and large ones stop at 0xFFFE.
  const unsigned last = static_cast<unsigned>(total < 0 ? 0 : (total < kLastIndex ? total : kLastIndex));
  for (unsigned index = 1; index <= last; ++index) {
    if (!ReadEntry(bundle, language, kind, index, file, context)) continue;
    // Presets also get their condition and disable sections.
    if (&kind == &kPresets) {
      DistributeSection(container, file, u"condition");
      DistributeSection(container, file, u"disable");
    }
    DistributeSection(container, file, language);
  }
}

}  // namespace

int PresetInstallEmptiesList(DWORD flags) {
  // Examples: List alone gives 1; List|Tests|Append (the refresh's flags) gives 0;
  // List|Batch|Tests gives 0; List|Batch gives 1.
  if (!(flags & kPresetInstallList) || (flags & kPresetInstallAppend)) return 0;
  return (flags & kPresetInstallBatch) && (flags & kPresetInstallTests) ? 0 : 1;
}

int PresetFilesInstall(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context, int count,
                       const PresetListRecord* records) {
  return InstallFiles(bundle, section, flags, context, count, records, kPresets);
}

int DrvInstallQualityFiles(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context) {
  return InstallFiles(bundle, section, flags, context, 0, nullptr, kQualities);
}

int PresetFileReadNameComment(const WCHAR* path, const WCHAR* section, WCHAR* name, WCHAR* comment) {
  if (!path || !section || !name || !comment) return 0;
  IniReadString(section, u"setname", u"", name, kNameChars - 1, path);
  // The result reflects the comment read only; a name without a comment gives 0.
  return IniReadString(section, u"setcomment", u"", comment, kNameChars - 1, path) ? 1 : 0;
}

int PresetListContainsFile(const WCHAR* path, int count, const PresetListRecord* records, int* index) {
  if (!path || !records) return 0;
  const WCHAR* name = PathGetFileName(path);
  for (int i = 0; i < count; ++i) {
    const WCHAR* other = PathGetFileName(records[i].presetPath);
    int k = 0;
    while (k < 8 && name[k] && Fold(name[k]) == Fold(other[k])) ++k;
    // A match when 8 characters agree, or both names end together earlier. "PRESET01.qsd" matches
    // "preset01.qsr" at 8; "AB.qsd" fails against "AB.qsr" at the sixth character.
    if (k == 8 || (k < 8 && !name[k] && !other[k])) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

WCHAR* IniReadWholeSection(const WCHAR* path, const WCHAR* section) {
  // A cut section would be written back cut: grow until it fits.
  for (DWORD chars = 30720; chars <= 0x400000; chars *= 2) {
    auto* text = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
    if (!text) return nullptr;
    const DWORD got = GetPrivateProfileSectionW(section, text, chars, path);
    if (got == 0) {
      MemFree(text);
      return nullptr;
    }
    // GetPrivateProfileSectionW returns the size minus 2 when the section was cut, so only a
    // smaller count means it fit.
    if (got < chars - 2) return text;
    MemFree(text);
  }
  return nullptr;
}

int DefaultBundleDistributeSections(SettingsContext* context) {
  if (!context) return 0;
  auto* bundle = static_cast<WCHAR*>(MemAlloc(kPathChars * 3 * sizeof(WCHAR)));
  if (!bundle) return 0;
  WCHAR* container = bundle + kPathChars;
  WCHAR* file = container + kPathChars;
  const WCHAR* language = GetLanguageSection(context);
  if (DriverIniGetDefaultQst(bundle, context) && language) {
    DriverDirAbsolutePath(bundle, kPathChars, context);
    DistributeList(bundle, language, kPresets, context, container, file);
    DistributeList(bundle, language, kQualities, context, container, file);
  }
  MemFree(bundle);
  // 1 even when no bundle or language was found.
  return 1;
}
