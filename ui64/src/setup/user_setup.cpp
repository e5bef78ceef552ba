// The per-user check: corrections of older files, the first-use state from
// the install stamps, the user's lists and a connection's client side.
#include "setup/user_setup.h"

#include <cstring>

#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/data_folder_security.h"
#include "settings/data_folders.h"
#include "settings/devmode_build.h"
#include "settings/driver_values.h"
#include "settings/item_rules.h"
#include "settings/language.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/spooler_query.h"
#include "setup/data_folder_setup.h"
#include "setup/printer_information.h"
#include "setup/printer_init.h"
#include "setup/printer_leftovers.h"
#include "setup/printer_stamps.h"
#include "setup/section_copy.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/device_flags.h"
#include "setup/managed_server.h"
#include "store/item_store.h"
#include "store/preset_files.h"
#include "store/user_ini_merge.h"
#include "store/user_presets.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// Size in WCHARs of every path buffer in this file; Join and FolderOf return false rather than
// produce a result that would not fit.
constexpr DWORD kSetupPathChars = 260;
// Buffer size handed to IniCopySectionWhole for each whole-section copy.
constexpr DWORD kSectionChars = 61440;
// Default given to IniReadInt for "QstVersion", so a missing key can be told apart from a recorded
// version and treated as "no version".
constexpr int kNoVersion = 0xFFFF;
// Bound for the "Count" and "QualityCount" values read from an ini: ClampCount keeps the list
// loops between 0 and 16 entries whatever the file says.
constexpr int kListLimit = 16;       // preset and quality lists
// Same kind of bound for the numbered default-file lists and the stamp, free-size and
// colour-matching section counts.
constexpr int kCountLimit = 256;     // watermark, size and colour-matching sections
// Flags passed to DrvApplyBatchInstall at each call site in this file.
constexpr DWORD kBatchPresetFlags = 0x1000;
// Per-user contexts skip the context mutex and the admin check; where ini files are read or
// written together, the functions here take LockGlobalMutex themselves.
constexpr WORD kUserContextFlags = CTXF_NOMUTEX | CTXF_NOADMINCHECK;

// The paths and names one printer's checks share.
struct SetupPaths {
  // The printer name, used as the section name in both the machine ini and the user's ini.
  WCHAR section[kWorkNameChars];
  // Filled by UserIniPathByInfo with selector 0.
  WCHAR machineIni[kSetupPathChars];
  // Filled with selector 1; stays empty when PathsGet is called without perUser.
  WCHAR userIni[kSetupPathChars];
  // Everything before the last backslash of userIni, with no trailing backslash.
  WCHAR userFolder[kSetupPathChars];
};

// True only for a non-null string whose first character is not the terminator.
bool Present(const WCHAR* text) { return text && text[0]; }

// Worked values with limit 16: -3 gives 0, 40 gives 16, 5 stays 5.
int ClampCount(int count, int limit) { return count < 0 ? 0 : (count > limit ? limit : count); }

// The empty default means a missing key and an empty value both give false; true only when a
// non-empty value was read.
bool ReadKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, WCHAR* buffer, DWORD chars) {
  IniReadString(section, key, u"", buffer, chars, ini);
  return buffer[0] != 0;
}

// Only backslashes count as separators: "C:\a\b.ini" gives "b.ini", and a path without one is
// returned whole.
const WCHAR* FileNameOf(const WCHAR* path) {
  const WCHAR* slash = zwin_wcsrchr(path, u'\\');
  return slash ? slash + 1 : path;
}

// A name from a file others may write is used only as a plain file name.
bool IsPlainFileName(const WCHAR* name) {
  if (!Present(name)) return false;
  // Together with the separator and colon checks below, a name passing here cannot climb out of,
  // or point past, the folder it is later joined to.
  if (zwin_wcscmp(name, u".") == 0 || zwin_wcscmp(name, u"..") == 0) return false;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') return false;
  return true;
}

// Whether the path's folder is the given one (no case).
bool InFolder(const WCHAR* path, const WCHAR* folder) {
  // Only the part before the last backslash is compared, so "C:\x\y\f.ini" is not in "C:\x": files
  // in subfolders do not count.
  const WCHAR* slash = zwin_wcsrchr(path, u'\\');
  if (!slash) return false;
  size_t length = static_cast<size_t>(slash - path);
  size_t folderLength = zwin_wcslen(folder);
  while (folderLength > 0 && folder[folderLength - 1] == u'\\') --folderLength;
  if (length != folderLength) return false;
  WCHAR a[kSetupPathChars];
  // The lengths are already equal here, so this one bound also keeps the copy into b inside its
  // buffer.
  if (length >= kSetupPathChars) return false;
  std::memcpy(a, path, length * sizeof(WCHAR));
  a[length] = 0;
  WCHAR b[kSetupPathChars];
  std::memcpy(b, folder, folderLength * sizeof(WCHAR));
  b[folderLength] = 0;
  return zwin_wcsicmp(a, b) == 0;
}

bool FolderOf(const WCHAR* path, WCHAR* folder, DWORD chars) {
  const WCHAR* slash = zwin_wcsrchr(path, u'\\');
  if (!slash || static_cast<DWORD>(slash - path) >= chars) return false;
  size_t length = static_cast<size_t>(slash - path);
  std::memcpy(folder, path, length * sizeof(WCHAR));
  folder[length] = 0;
  return true;
}

bool Join(WCHAR* out, DWORD chars, const WCHAR* folder, const WCHAR* name) {
  int n = zwin_snwprintf(out, chars, u"%ls\\%ls", folder, name);
  return n > 0 && static_cast<DWORD>(n) < chars;
}

// Section, machine ini and, when perUser, the user's ini and data folder.
bool PathsGet(SetupPaths* paths, HANDLE printer, const PRINTER_INFO_2W* printerInfo, bool perUser) {
  // Zeroing first leaves every field not filled below as an empty string.
  std::memset(paths, 0, sizeof *paths);
  // The name comes from the PRINTER_INFO_2 when one is given, otherwise from the handle.
  if (printerInfo)
    PrinterNameGetByInfo(printer, paths->section, kWorkNameChars, printerInfo);
  else
    PrinterNameGetByHandle(printer, paths->section, kWorkNameChars);
  if (!paths->section[0]) return false;
  if (!UserIniPathByInfo(paths->machineIni, 0, printer, printerInfo) || !paths->machineIni[0]) return false;
  if (!perUser) return true;
  // The user folder is derived from the user's ini path, so a user ini path without a backslash
  // fails the whole call.
  if (!UserIniPathByInfo(paths->userIni, 1, printer, printerInfo) || !paths->userIni[0]) return false;
  return FolderOf(paths->userIni, paths->userFolder, kSetupPathChars);
}

// Falls back to an empty string so comparisons and writes never see a null version.
const WCHAR* DriverVersion() { return g_modelProfile.driverVersionText ? g_modelProfile.driverVersionText : u""; }

// Case-insensitive; a missing "DrvInstVersion" reads as empty and matches only when the driver
// version text is also empty.
bool SameDriverVersion(const WCHAR* ini, const WCHAR* section) {
  WCHAR version[64];
  IniReadString(section, u"DrvInstVersion", u"", version, 64, ini);
  return zwin_wcsicmp(version, DriverVersion()) == 0;
}

// Stamps the value that SameDriverVersion compares against on the next check.
void WriteDriverVersion(const WCHAR* ini, const WCHAR* section) {
  IniWriteString(section, u"DrvInstVersion", DriverVersion(), ini);
}

// The same handle is passed for both handle parameters of a UI-kind context.
SettingsContext* OpenContext(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo,
                             WORD flags) {
  return SettingsContextCreateWithFlags(printer, printer, CTXK_UI, printerInfo, driverInfo, flags);
}

// All three checks must report on; this decides whether DefaultSectionRefresh runs after the
// user's lists are reloaded.
bool LockConditions(SettingsContext* context) {
  return IsCapabilityOn(context, 2) && IsLockingOn(context) && IsDefaultLocked(context);
}

// 0 done (or nothing to do), 1 failure.
int CsrCorrection(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int perUser) {
  // Failing to take the mutex is reported as failure without reading any state.
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 1;
  // Only state 2 runs the correction, whose result replaces the state; only a final 1 counts as
  // failure, so every other state, including "nothing to do", returns 0.
  int state = CsrIniCorrectionState(printer, printerInfo, perUser);
  if (state == 2) state = DrvCorrectCsrIni(printer, printerInfo, perUser, 1);
  UnlockGlobalMutex(nullptr);
  return state == 1 ? 1 : 0;
}

// Moves one list entry's file into the folder: the key rewritten, the
// named sections of the old file copied into the new one. false when the
// entry's name cannot be a plain file name there.
bool MoveEntry(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* oldPath, const WCHAR* folder,
               const WCHAR* const* sections, int sectionCount) {
  // The new location keeps the old file name, joined to the target folder.
  const WCHAR* name = FileNameOf(oldPath);
  WCHAR newPath[kSetupPathChars];
  if (!IsPlainFileName(name) || !Join(newPath, kSetupPathChars, folder, name)) return false;
  // The key is rewritten before the copies; each copy moves a whole named section from the old
  // file into the file at the new path.
  IniWriteString(section, key, newPath, ini);
  // sectionCount selects how many names from the front of the sections array are copied.
  for (int i = 0; i < sectionCount; ++i) IniCopySectionWhole(oldPath, sections[i], newPath, sections[i], kSectionChars);
  return true;
}

void CreateFolderChain(const WCHAR* folder) {
  WCHAR partial[kSetupPathChars];
  size_t length = zwin_wcslen(folder);
  if (length >= kSetupPathChars) return;
  // Starting at index 3 skips a drive root such as "C:\"; "C:\a\b" creates "C:\a", then "C:\a\b".
  // CreateDirectoryW results are ignored, so levels that already exist do no harm.
  for (size_t i = 3; i <= length; ++i) {
    if (i == length || folder[i] == u'\\') {
      std::memcpy(partial, folder, i * sizeof(WCHAR));
      partial[i] = 0;
      CreateDirectoryW(partial, nullptr);
    }
  }
}

// Older systems keep the per-user folder under the system directory, each
// level owned by Administrators and open to everyone.
bool CreateOldSystemUserFolder(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  WCHAR system[kSetupPathChars], profile[kSetupPathChars], level[kSetupPathChars];
  if (!SystemDirGet(system, kSetupPathChars) || !UserProfileDirGetByInfo(profile, kSetupPathChars, printer, printerInfo))
    return false;
  // The user's name is taken as the last component of the profile directory and must be a plain
  // file name.
  const WCHAR* user = FileNameOf(profile);
  if (!IsPlainFileName(user)) return false;
  // Builds the chain system\quelt\_zelm\<user>, creating each level and applying its owner and
  // DACL before going deeper.
  const WCHAR* parts[] = {u"quelt", u"_zelm", user};
  lstrcpynW(level, system, kSetupPathChars);
  for (const WCHAR* part : parts) {
    WCHAR next[kSetupPathChars];
    // A level that would not fit ends with false, leaving the levels already created in place.
    if (!Join(next, kSetupPathChars, level, part)) return false;
    lstrcpynW(level, next, kSetupPathChars);
    CreateDirectoryW(level, nullptr);
    PathApplyAdminOwner(level, kApplyPathOnly);
    PathApplyEveryoneDacl(level, kApplyPathOnly);
  }
  return true;
}

// Copies the preset or quality entries of the machine ini's printer section
// into the user's ini with their files (the named sections) moved into the
// user's folder.
void CopyListToUser(const SetupPaths& p, const WCHAR* countKey, bool quality) {
  WCHAR text[kSetupPathChars];
  // The count is copied as text, verbatim; a missing or empty count means there is no list and
  // nothing is copied.
  if (!ReadKey(p.machineIni, p.section, countKey, text, 16)) return;
  IniWriteString(p.section, countKey, text, p.userIni);
  // The number is read again and clamped separately, so the loop bound is independent of the text
  // copied above.
  const int count = ClampCount(IniReadInt(p.section, countKey, 0, p.machineIni), kListLimit);
  static const WCHAR* const kPresetSections[] = {nullptr, u"condition", u"disable"};
  // Preset entries carry their printer section plus "condition" and "disable"; quality entries
  // carry only the printer section (count 1 below).
  const WCHAR* sections[3] = {p.section, kPresetSections[1], kPresetSections[2]};
  for (int i = 0; i < count; ++i) {
    WCHAR key[48], nameKey[48], commentKey[48], path[kSetupPathChars];
    if (quality) {
      QualityKeyFormatEx(key, i, 0);
      QualityKeyFormatEx(nameKey, i, 1);
    } else {
      PresetKeyFormat(key, i, kPresetKeyPath);
      PresetKeyFormat(nameKey, i, kPresetKeyName);
      PresetKeyFormat(commentKey, i, kPresetKeyComment);
    }
    // Entries whose path key is missing or empty are skipped; the rest of the list is still
    // processed.
    if (!ReadKey(p.machineIni, p.section, key, path, kSetupPathChars)) continue;
    MoveEntry(p.userIni, p.section, key, path, p.userFolder, sections, quality ? 1 : 3);
    // Names and comments get a buffer twice the path size.
    WCHAR value[kSetupPathChars * 2];
    if (ReadKey(p.machineIni, p.section, nameKey, value, kSetupPathChars * 2))
      IniWriteString(p.section, nameKey, value, p.userIni);
    if (!quality && ReadKey(p.machineIni, p.section, commentKey, value, kSetupPathChars * 2))
      IniWriteString(p.section, commentKey, value, p.userIni);
  }
}

int FirstUse(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo, int state) {
  // Returns 1 on success, 0 on failure. List files are copied only on first use, and each later
  // step runs only if every earlier one succeeded.
  int result = 1;
  if (state == kUserFirstUse) result = DrvCopyUserListFiles(printer);
  if (result) result = DrvRefreshUserSetup(printer, state, printerInfo, driverInfo);
  // DrvCopyBatchPresetsToUser reports trouble with a nonzero value, so any nonzero turns the
  // result into 0.
  if (result && DrvCopyBatchPresetsToUser(printer, printerInfo, driverInfo) != 0) result = 0;
  return result;
}

// Step 1 of the check for a connection's client side; 0 ends the check.
int CheckConnectionClient(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  SetupPaths p;
  // Without paths the step is skipped and the caller goes on with the check.
  if (!PathsGet(&p, printer, printerInfo, false)) return 1;
  // Once "BatchInstallDone" is set, only a change of driver version matters: batch install is
  // applied again, the lists reloaded and the data folder secured.
  if (IniReadInt(p.section, u"BatchInstallDone", 0, p.machineIni) != 0) {
    if (!SameDriverVersion(p.machineIni, p.section)) {
      if (SettingsContext* context = OpenContext(printer, printerInfo, driverInfo, CTXF_NOADMINCHECK)) {
        DrvApplyBatchInstall(context, kBatchPresetFlags);
        UserListsReloadAll(nullptr, context);
        DataFolderSecure(context);
        SettingsContextRelease(context);
      }
      // The version is stamped even when the context could not be opened, so that pass is not
      // attempted again for the same driver version.
      WriteDriverVersion(p.machineIni, p.section);
    }
    return 1;
  }
  // On a terminal server the client step is only marked done; no initialisation runs here.
  if (IsTerminalServerForDriverCached(printer, driverInfo)) {
    IniWriteString(p.section, u"BatchInstallDone", u"1", p.machineIni);
    WriteDriverVersion(p.machineIni, p.section);
    return 1;
  }
  // g_initialising stays set only for the duration of DrvInitializePrinter.
  g_initialising = 1;
  DrvInitializePrinter(printer, nullptr, kInitFirstUse, printerInfo, driverInfo);
  g_initialising = 0;
  DrvStampInstall(printer, 1, kStampMachine, printerInfo, driverInfo);
  WriteDriverVersion(p.machineIni, p.section);
  // The first-use refresh result decides whether the caller's check continues.
  return FirstUse(printer, printerInfo, driverInfo, kUserFirstUse);
}

int CheckUserSetupWith(HANDLE printer, int mode, const PRINTER_INFO_2W* printerInfo,
                       const DRIVER_INFO_3W* driverInfo) {
  if (printerInfo) {
    // On Vista or later, a failed machine-level CSR correction ends the whole check with 0.
    if (IsVistaOrLater() && CsrCorrection(printer, printerInfo, 0)) return 0;
    // The connection-client step runs only when the mode asks for it and the printer has a server
    // name.
    if ((mode & kUserSetupCheckClient) && Present(printerInfo->pServerName) &&
        !CheckConnectionClient(printer, printerInfo, driverInfo))
      return 0;
  }
  // Outside a terminal server the check ends with the client-folder check and its result.
  if (!IsTerminalServerForDriverCached(printer, driverInfo))
    return CheckClientFolderSetup(printer, printerInfo, driverInfo);

  WCHAR profile[kSetupPathChars];
  // Without a profile directory there is nothing per-user to check, and the result is 1.
  if (!UserProfileDirGetByInfo(profile, kSetupPathChars, printer, printerInfo)) return 1;
  if (IsVistaOrLater()) {
    if (CsrCorrection(printer, printerInfo, 1)) return 0;
    if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 0;
    // The LocalLow move runs under the global mutex; a 0 from it ends the check.
    int moved = DrvCorrectLocalLowIni(printer, printerInfo);
    UnlockGlobalMutex(nullptr);
    if (!moved) return 0;
  }
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 0;
  // Correction state 2 runs the correction; a result of 1 ends the check, and 3 forces first use
  // below even when the install stamps look current.
  int correction = TsIniCorrectionState(printer, printerInfo);
  if (correction == 2) correction = DrvCorrectTsIni(printer, printerInfo);
  UnlockGlobalMutex(nullptr);
  if (correction == 1) return 0;
  int state = kUserCurrent;
  if (!DrvCompareInstallTimes(printer, &state, printerInfo)) return 0;
  // For example, a user ini that exists but has no "Count" gives state 3, and the user is treated
  // as new.
  if (correction == 3) state = kUserFirstUse;
  if (state == kUserCurrent) return 1;
  return FirstUse(printer, printerInfo, driverInfo, state);
}

}  // namespace

// Fills in whichever info is missing from the spooler and frees only what it fetched itself; a
// failed fetch passes null on.
int DrvCheckUserSetup(HANDLE printer, int mode, const PRINTER_INFO_2W* printerInfo,
                      const DRIVER_INFO_3W* driverInfo) {
  PRINTER_INFO_2W* fetchedPrinter = nullptr;
  DRIVER_INFO_3W* fetchedDriver = nullptr;
  if (!printerInfo) printerInfo = fetchedPrinter = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!driverInfo) driverInfo = fetchedDriver = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  int result = CheckUserSetupWith(printer, mode, printerInfo, driverInfo);
  MemFree(fetchedPrinter);
  MemFree(fetchedDriver);
  return result;
}

int CheckClientFolderSetup(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  // With a PRINTER_INFO_2 a connection means a server name; otherwise the handle decides.
  const bool connection = printerInfo ? Present(printerInfo->pServerName) : IsConnectionHandle(printer) != 0;
  // Local printers and pre-2000 systems need no client folder, and the result is 1.
  if (!IsWindows2000OrLater() || !connection) return 1;
  WCHAR folder[kSetupPathChars];
  // -1 from the resolve is failure (0); 0 means there is nothing to refresh (1); anything else
  // runs the client refresh.
  int resolved = ResolvePrinterDataFolder(printer, u"_ZELMDirectoryClient", folder, kSetupPathChars, printerInfo);
  if (resolved == -1) return 0;
  if (resolved == 0) return 1;
  return DrvRefreshClientSetup(printer, nullptr, nullptr, printerInfo, driverInfo);
}

int DrvRefreshClientSetup(HANDLE printer, const WCHAR* iniPath, const WCHAR* section,
                          const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  WCHAR ini[kSetupPathChars], name[kWorkNameChars];
  if (!iniPath) {
    if (!UserIniPathByInfo(ini, 0, printer, printerInfo) || !ini[0]) return 0;
    iniPath = ini;
  }
  if (!section) {
    if (!PrinterNameGetByHandle(printer, name, kWorkNameChars) || !name[0]) return 0;
    section = name;
  }
  // A missing "QstVersion" forces comparison result 2, which initialises the printer fully.
  const int version = IniReadInt(section, u"QstVersion", kNoVersion, iniPath);
  const DWORD model = static_cast<DWORD>(g_modelProfile.devmodeVersion);
  const int compare = version == kNoVersion ? 2 : DevmodeVersionCompare(static_cast<DWORD>(version), model);
  // Up to date only when the devmode versions compare equal and the driver version text matches
  // too; an equal comparison with a new driver still reapplies batch install below, without
  // reloading lists.
  if (compare == 0 && SameDriverVersion(iniPath, section)) return 1;
  // For result 2 the printer is initialised before the context is opened; a failed initialisation
  // returns 0 with nothing written.
  if (compare == 2 && !DrvInitializePrinter(printer, nullptr, kInitConnection, printerInfo, driverInfo)) return 0;
  SettingsContext* context = OpenContext(printer, printerInfo, driverInfo, kUserContextFlags);
  if (!context) return 0;
  JcRegisterDriverInfo(context);
  if (compare != 2) {
    DrvApplyBatchInstall(context, kBatchPresetFlags);
    if (compare == 1) UserListsReloadAll(printer, context);
    DrvWritePrinterInformation(printer, nullptr, 1, context, printerInfo, driverInfo);
    if (compare == 1 && LockConditions(context)) DefaultSectionRefresh(context);
  }
  WCHAR text[16];
  // Stores the model's devmode version in decimal together with the driver version, so the next
  // call with the same driver returns at the up-to-date test.
  zwin_snwprintf(text, 16, u"%u", static_cast<unsigned>(model));
  IniWriteString(section, u"QstVersion", text, iniPath);
  WriteDriverVersion(iniPath, section);
  DataFolderSecure(context);
  SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
  return 1;
}

int DrvCompareInstallTimes(HANDLE printer, int* state, const PRINTER_INFO_2W* printerInfo) {
  // A null state pointer is failure.
  if (!state) return 0;
  SetupPaths p;
  // Path failures report the user as current, so callers that go on do not rebuild anything.
  if (!PathsGet(&p, printer, printerInfo, true)) {
    *state = kUserCurrent;
    return 0;
  }
  // No user ini at all means first use, reported as success.
  if (GetFileAttributesW(p.userIni) == INVALID_FILE_ATTRIBUTES) {
    *state = kUserFirstUse;
    return 1;
  }
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) {
    *state = kUserCurrent;
    return 0;
  }
  WCHAR user[64], first[64], machine[64];
  IniReadString(p.section, u"DrvInstTime", u"", user, 64, p.userIni);
  IniReadString(p.section, u"DrvFirstInstTime", u"", first, 64, p.machineIni);
  // Only the first 14 characters are compared, as text, so the order holds only for stamps of the
  // same fixed-width form; a user stamp missing or older than the machine's first install means
  // first use.
  if (user[0] && zwin_wcsncmp(user, first, 14) >= 0) {
    IniReadString(p.section, u"DrvInstTime", u"", machine, 64, p.machineIni);
    // A machine install time that is missing or not newer than the user's means current; a newer
    // one means reinstalled, or admin-changed when the admin-change value is set.
    if (!machine[0] || zwin_wcsncmp(machine, user, 14) <= 0) {
      *state = kUserCurrent;
    } else {
      DWORD value = 0;
      *state = IsAdminChangeSet(printer, &value) ? kUserAdminChanged : kUserReinstalled;
    }
  } else {
    *state = kUserFirstUse;
  }
  UnlockGlobalMutex(nullptr);
  return 1;
}

int DrvCopyUserListFiles(HANDLE printer) {
  SetupPaths p;
  if (!PathsGet(&p, printer, nullptr, true)) return 0;
  // On 2000 or later folder creation failures are ignored; on older systems the folder chain under
  // the system directory must succeed.
  if (IsWindows2000OrLater()) {
    CreateFolderChain(p.userFolder);
  } else if (!CreateOldSystemUserFolder(printer, nullptr)) {
    return 0;
  }
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 0;
  for (int quality = 0; quality < 2; ++quality) {
    const int count = ClampCount(IniReadInt(p.section, quality ? u"QualityCount" : u"Count", 0, p.machineIni),
                                 kListLimit);
    for (int i = 0; i < count; ++i) {
      WCHAR key[48], path[kSetupPathChars], data[kSetupPathChars], target[kSetupPathChars];
      if (quality)
        QualityKeyFormatEx(key, i, 0);
      else
        PresetKeyFormat(key, i, kPresetKeyPath);
      if (!ReadKey(p.machineIni, p.section, key, path, kSetupPathChars)) continue;
      // Each list entry's path is turned into its data-file name; entries whose conversion fails
      // or whose name is not a plain file name are skipped, not counted as failure.
      int changed = quality ? ChangeExtToQualityData(data, kSetupPathChars, path)
                            : ChangeExtToSettingsData(data, path, kSetupPathChars);
      const WCHAR* name = FileNameOf(data);
      if (!changed || !IsPlainFileName(name)) continue;
      if (!UserProfileDataPath(target, kSetupPathChars, name, printer) || !target[0]) continue;
      // The copy goes into the user's profile data path under the same file name.
      FileCopyIfChanged(target, data, 2);
    }
  }
  UnlockGlobalMutex(nullptr);
  // 1 even when some entries were skipped.
  return 1;
}

int DrvRefreshUserSetup(HANDLE printer, int state, const PRINTER_INFO_2W* printerInfo,
                        const DRIVER_INFO_3W* driverInfo) {
  SettingsContext* context = OpenContext(printer, printerInfo, driverInfo, kUserContextFlags);
  if (!context) return 0;
  // Result 2 (full initialisation) is used unless the user was reinstalled and both versions can
  // be compared.
  int compare = 2;
  if (state == kUserReinstalled) {
    SetupPaths p;
    const WCHAR* language = GetLanguageSection(context);
    if (!PathsGet(&p, printer, printerInfo, true) || !Present(language)) {
      SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
      return 0;
    }
    const DWORD locked = LockGlobalMutex(nullptr);
    if (locked != ERROR_SUCCESS) {
      SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
      SetLastError(locked);
      return 0;
    }
    // Both "QstVersion" values come from the language section, read under the mutex; if either is
    // missing the refresh is skipped and 1 returned.
    const int user = IniReadInt(language, u"QstVersion", kNoVersion, p.userIni);
    const int machine = IniReadInt(language, u"QstVersion", kNoVersion, p.machineIni);
    UnlockGlobalMutex(nullptr);
    if (user == kNoVersion || machine == kNoVersion) {
      SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
      return 1;
    }
    compare = DevmodeVersionCompare(static_cast<DWORD>(user), static_cast<DWORD>(machine));
  }
  JcRegisterDriverInfo(context);
  PrintNotificationProbe(context, 1);
  int result = 1;
  // Result 2 initialises the printer and writes printer information through the extended call;
  // other results reapply batch install, reloading lists only for 1.
  if (compare == 2) {
    if (!DrvInitializePrinter(printer, nullptr, kInitUserRefresh, printerInfo, driverInfo)) {
      SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
      return 0;
    }
    DrvWritePrinterInformationEx(printer, nullptr, 0, context, 1, printerInfo, driverInfo);
  } else {
    DrvApplyBatchInstall(context, kBatchPresetFlags);
    if (compare == 1) UserListsReloadAll(printer, context);
    DrvWritePrinterInformation(printer, nullptr, 1, context, printerInfo, driverInfo);
    if (compare == 1 && LockConditions(context)) DefaultSectionRefresh(context);
  }
  UserIniSetDefaultJobPaths(printer);
  PRINTER_INFO_2W* fetched = nullptr;
  // Install stamping needs a PRINTER_INFO_2, fetched here if none was given and freed afterwards.
  if (!printerInfo) printerInfo = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  // The data folder is secured only after the user stamp succeeds; a failed fetch or stamp makes
  // the result 0.
  if (printerInfo && DrvStampInstall(printer, 1, kStampUser, printerInfo, driverInfo))
    DataFolderSecure(context);
  else
    result = 0;
  MemFree(fetched);
  SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
  return result;
}

int DrvCopyBatchPresetsToUser(HANDLE printer, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo) {
  // Returns 0 when the work is done or there is nothing to do, and 1 when paths or the mutex fail;
  // FirstUse reads any nonzero as failure.
  if (!printerInfo) return 0;
  SetupPaths p;
  if (!PathsGet(&p, printer, printerInfo, true)) return 1;
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 1;
  WCHAR value[kSetupPathChars];
  // Nothing is copied unless the machine ini names a "DefaultQst"; only with a "BatchInstQst" as
  // well are the bundle and the lists copied.
  if (ReadKey(p.machineIni, p.section, u"DefaultQst", value, kSetupPathChars)) {
    IniWriteString(p.section, u"DefaultQst", value, p.userIni);
    WCHAR batch[kSetupPathChars];
    if (ReadKey(p.machineIni, p.section, u"BatchInstQst", batch, kSetupPathChars)) {
      IniWriteString(p.section, u"BatchInstQst", batch, p.userIni);
      SettingsContext* context = OpenContext(printer, printerInfo, driverInfo, kUserContextFlags | 1);
      if (context) {
        const WCHAR* language = GetLanguageSection(context);
        // The batch bundle's settings, free sizes and stamps for the context's language are loaded
        // and then saved as the printer's work items.
        BundleLoadSettings(batch, language, context);
        BundleLoadFreeSizes(batch, language, context);
        BundleLoadStamps(batch, language, context);
        DrvSavePrinterItems(printer, context, ITEM_AREA_WORK, 0);
      }
      // The lists are copied whether or not the context could be opened.
      CopyListToUser(p, u"Count", false);
      CopyListToUser(p, u"QualityCount", true);
      SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
    }
  }
  UnlockGlobalMutex(nullptr);
  return 0;
}

int TsIniCorrectionState(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // 0 means nothing to correct, 1 failure, 2 correction needed, 3 treat as first use.
  if (!printerInfo) return 0;
  SetupPaths p;
  if (!PathsGet(&p, printer, printerInfo, true)) return 1;
  // No user ini, or one without a "Count", gives 3; one with "Count" but no "TSIniCorrectDone"
  // marker gives 2.
  if (GetFileAttributesW(p.userIni) == INVALID_FILE_ATTRIBUTES) return 3;
  WCHAR value[16];
  if (ReadKey(p.userIni, p.section, u"TSIniCorrectDone", value, 16)) return 0;
  return ReadKey(p.userIni, p.section, u"Count", value, 16) ? 2 : 3;
}

int DrvCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  SetupPaths p;
  // 1 is failure, 3 gives up so the caller treats the user as new, 0 is done.
  if (!PathsGet(&p, printer, printerInfo, true)) return 1;
  WCHAR machineFolder[kSetupPathChars];
  if (!FolderOf(p.machineIni, machineFolder, kSetupPathChars)) return 1;
  CreateFolderChain(p.userFolder);
  const WCHAR* sections[] = {p.section, u"condition", u"disable"};
  for (int quality = 0; quality < 2; ++quality) {
    const int count = ClampCount(IniReadInt(p.section, quality ? u"QualityCount" : u"Count", 0, p.userIni),
                                 kListLimit);
    for (int i = 0; i < count; ++i) {
      WCHAR key[48], nameKey[48], path[kSetupPathChars], name[kSetupPathChars];
      if (quality) {
        QualityKeyFormatEx(key, i, 0);
        QualityKeyFormatEx(nameKey, i, 1);
      } else {
        PresetKeyFormat(key, i, kPresetKeyPath);
        PresetKeyFormat(nameKey, i, kPresetKeyName);
      }
      // Every entry must exist and hold a path with a backslash; one bad entry makes the whole
      // correction give up with 3.
      if (!ReadKey(p.userIni, p.section, key, path, kSetupPathChars) || !zwin_wcschr(path, u'\\')) return 3;
      // Only entries whose files sit directly in the machine ini's folder are moved into the
      // user's folder; entries elsewhere are left as they are.
      if (InFolder(path, machineFolder) &&
          !MoveEntry(p.userIni, p.section, key, path, p.userFolder, sections, quality ? 1 : 3))
        return 3;
      if (!ReadKey(p.userIni, p.section, nameKey, name, kSetupPathChars)) return 3;
    }
  }
  // The marker is written only after every entry passed and the job paths were set, so a 3 leaves
  // it unset and the correction is offered again the next time.
  if (!UserIniSetDefaultJobPaths(printer)) return 3;
  IniWriteString(p.section, u"TSIniCorrectDone", u"1", p.userIni);
  return 0;
}

namespace {

// The files a default preset file lists as "%sysdir%<name>", copied from
// the old folder into the new one.
void CopyDefaultFiles(const WCHAR* presetFile, const WCHAR* language, const WCHAR* oldFolder,
                      const WCHAR* newFolder) {
  static const WCHAR* const kLists[][2] = {{u"NumDeficonfiles", u"Deficonfiles%u"},
                                           {u"NumDefqualityfiles", u"Defqualityfiles%u"}};
  for (const auto& list : kLists) {
    // Keys are numbered from 1 and every entry's value must contain "%sysdir%".
    const int count = ClampCount(IniReadInt(language, list[0], 0, presetFile), kCountLimit);
    for (int i = 1; i <= count; ++i) {
      WCHAR key[48], value[kSetupPathChars], from[kSetupPathChars], to[kSetupPathChars];
      zwin_snwprintf(key, 48, list[1], static_cast<unsigned>(i));
      if (!ReadKey(presetFile, language, key, value, kSetupPathChars) || !zwin_wcsstr(value, u"%sysdir%")) continue;
      // The name is what follows the last '%': "Deficonfiles1" = "%sysdir%a.ico" copies
      // oldFolder\a.ico to newFolder\a.ico.
      const WCHAR* name = zwin_wcsrchr(value, u'%') + 1;
      if (!IsPlainFileName(name) || !Join(from, kSetupPathChars, oldFolder, name) || !Join(to, kSetupPathChars, newFolder, name))
        continue;
      SettingsFileCopy(from, to, FALSE);
    }
  }
}

void CopyNumberedSections(const WCHAR* oldIni, const WCHAR* newIni, const WCHAR* language, const WCHAR* countKey,
                          const char16_t* format) {
  // The count comes from the old ini's language section; sections are numbered from 0 with the
  // language appended, so index 0 with "Stamp%d%ls" names "Stamp0" followed by the language code.
  const int count = ClampCount(IniReadInt(language, countKey, 0, oldIni), kCountLimit);
  for (int i = 0; i < count; ++i) {
    WCHAR section[64];
    zwin_snwprintf(section, 64, format, i, language);
    IniCopySectionWhole(oldIni, section, newIni, section, kSectionChars);
  }
}

bool HasSection(const WCHAR* ini, const WCHAR* section) {
  // A four-character buffer is enough to tell an empty or missing section from one with content.
  WCHAR probe[4];
  return GetPrivateProfileSectionW(section, probe, 4, ini) > 0;
}

}  // namespace

int DrvCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  SetupPaths p;
  if (!PathsGet(&p, printer, printerInfo, true)) return 0;
  const WCHAR* language = PrinterLanguageCodeGet(printer);
  if (!Present(language)) return 0;
  // The printer section and the language section each carry their own "LocalLowCorrectDone" marker
  // in the user's ini, so each part moves at most once.
  const bool printerPending = IniReadInt(p.section, u"LocalLowCorrectDone", 0, p.userIni) == 0;
  const bool languagePending = IniReadInt(language, u"LocalLowCorrectDone", 0, p.userIni) == 0;
  if (!printerPending && !languagePending) return 1;
  CreateFolderChain(p.userFolder);
  WCHAR low[kSetupPathChars], oldFolder[kSetupPathChars], oldIni[kSetupPathChars];
  // Without a LocalLow folder the call returns 1 and leaves both markers unset.
  if (!LocalAppDataLowGet(low, kSetupPathChars)) return 1;
  const WCHAR* iniName = g_modelProfile.settingsIniName;
  if (!Join(oldFolder, kSetupPathChars, low, u"_zelm") || !Present(iniName) || !Join(oldIni, kSetupPathChars, oldFolder, iniName))
    return 0;

  // A section is copied only when it exists in the old ini and is still pending.
  const bool printerMoved =
      printerPending && HasSection(oldIni, p.section) &&
      IniCopySectionWhole(oldIni, p.section, p.userIni, p.section, kSectionChars);
  const bool languageMoved =
      languagePending && HasSection(oldIni, language) &&
      IniCopySectionWhole(oldIni, language, p.userIni, language, kSectionChars);

  if (printerMoved) {
    const WCHAR* presetSections[] = {p.section, u"disable", u"condition"};
    for (int quality = 0; quality < 2; ++quality) {
      const int count = ClampCount(IniReadInt(p.section, quality ? u"QualityCount" : u"Count", 0, p.userIni),
                                   kListLimit);
      for (int i = 0; i < count; ++i) {
        WCHAR key[48], path[kSetupPathChars];
        if (quality)
          QualityKeyFormatEx(key, i, 0);
        else
          PresetKeyFormat(key, i, kPresetKeyPath);
        // Only entries whose files sit directly in the old LocalLow folder are moved.
        if (!ReadKey(p.userIni, p.section, key, path, kSetupPathChars) || !InFolder(path, oldFolder)) continue;
        // Preset entries copy all three named sections; quality entries copy the first two, the
        // printer section and "disable".
        MoveEntry(p.userIni, p.section, key, path, p.userFolder, presetSections, quality ? 2 : 3);
      }
    }
    // The job-merge and preview paths are only rewritten to point into the user's folder; no file
    // is copied for them.
    for (const WCHAR* key : {u"DrvDefJobMergePath", u"DrvDefPreviewPath"}) {
      WCHAR path[kSetupPathChars], moved[kSetupPathChars];
      if (!ReadKey(p.userIni, p.section, key, path, kSetupPathChars) || !InFolder(path, oldFolder)) continue;
      if (IsPlainFileName(FileNameOf(path)) && Join(moved, kSetupPathChars, p.userFolder, FileNameOf(path)))
        IniWriteString(p.section, key, moved, p.userIni);
    }
  }
  // A language move also brings "PrinterInformation", the numbered stamp, free-size and
  // colour-matching sections, and the default preset's listed files.
  if (languageMoved) {
    IniCopySectionWhole(oldIni, u"PrinterInformation", p.userIni, u"PrinterInformation", kSectionChars);
    CopyNumberedSections(oldIni, p.userIni, language, u"StampCount", u"Stamp%d%ls");
    CopyNumberedSections(oldIni, p.userIni, language, u"FreeSizeCount", u"FreeSize%d%ls");
    CopyNumberedSections(oldIni, p.userIni, language, u"CmmCount", u"ColorMatching%d%ls");
    WCHAR preset[kSetupPathChars];
    if (ReadKey(p.userIni, p.section, u"DefaultQst", preset, kSetupPathChars))
      CopyDefaultFiles(preset, language, oldFolder, p.userFolder);
  }
  // The markers are written even when nothing was found to move, so the old location is not
  // searched again.
  if (printerPending) IniWriteString(p.section, u"LocalLowCorrectDone", u"1", p.userIni);
  if (languagePending) IniWriteString(language, u"LocalLowCorrectDone", u"1", p.userIni);
  return 1;
}
