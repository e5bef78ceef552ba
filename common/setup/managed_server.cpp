// Managed print-server configuration.
#include "setup/managed_server.h"

#include <cstring>

#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "services/text_convert.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/devmode_history.h"
#include "store/device_cache.h"
#include "store/item_store.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

// Size in characters of every path and string buffer in this file. Append and PrinterFolderName
// refuse or stop so that the text plus its terminator stays within it.
constexpr DWORD kChars = 260;
// HKLM key under which EnabledFor reads the library's enable flag.
constexpr WCHAR kRegistryKey[] = u"Software\\QUELT\\Merovant";
constexpr WCHAR kCacheFile[] = u"zelmdcfg.ini";
// The doubled percent signs produce a literal %SystemDrive% in the output, which Expanded resolves
// later. %ws takes the cleaned printer name, and the result ends in a backslash.
constexpr WCHAR kDownloadFolderFormat[] = u"%%SystemDrive%%\\_zelm\\%ws\\";
// After a complete DrvFetchServerConfig, this section and key are written as "1" into the
// per-printer copy of the user ini.
constexpr WCHAR kFlagSection[] = u"admcfg";
constexpr WCHAR kFlagKey[] = u"AdmcfgFlg";
constexpr char kDriverDataKey[] = "PrinterDriverData";
// The downloaded copy is writable by its user: its counts are read only as
// far as every other reader of the lists reads them.
constexpr int kListSectionLimit = 256;  // custom sizes and watermarks
constexpr int kListEntryLimit = kPresetSlots;  // presets and quality settings

// BindFromPath looks these up in this order and copies the pointers over the start of
// ManagedServerState. The order must follow the layout of the function-pointer members there, so
// inserting or moving a name shifts every pointer after it.
constexpr const char* kExportNames[15] = {
    "QMRegFileGetSize", "QMRegFileGetData", "QMGetPrinterData", "QMGetPrinterDataSize", "QMDevmode",
    "QMDevmodeSize", "QMSetDevmode", "QMSaveDevmodeClear", "QMGetDataFile", "QMPrintConfigDisConnect",
    "QMPrintConfigConnect", "QMPrintConfigConnectEx", "QMSaveInformationClear", "QMClientOSType",
    "QMGetServerType"};

// Run by DrvRunServerFileHandlers on a downloaded file, given its expanded local path; 0 means
// failure.
typedef int (*ServerFileHandler)(ManagedServerState* state, SettingsContext* context, const WCHAR* file);

struct ServerFileRow {
  const WCHAR* fileName;
  const WCHAR* formatNew;  // servers of major version 5 or more
  const WCHAR* formatOld;  // older servers and Windows 9x
  ServerFileHandler handler;
};

// DrvDownloadServerFiles downloads each row, and DrvRunServerFileHandlers later passes it to its
// handler. The first row's formats also build the remote path of the user ini.
const ServerFileRow kServerFileTable[] = {
    {kCacheFile, u"%%SystemDrive%%\\_zelm\\%ws", u"%%SystemRoot%%\\%ws", DrvApplyServerDeviceCache},
};

// zelmsvcb with "QMBIDI_FLG" (feature bit 7), zelmsvca with "ADMCFG_FLG"
// (bit 0 alone); null without either.
const WCHAR* LibraryName() {
  // Bit 7 is checked first, so with both bits on zelmsvcb is used; RegistryFlagName makes the same
  // choice.
  if (IsFeatureBitOn(7)) return u"zelmsvcb.dll";
  if (IsFeatureBitOn(0)) return u"zelmsvca.dll";
  return nullptr;
}

const WCHAR* RegistryFlagName() { return IsFeatureBitOn(7) ? u"QMBIDI_FLG" : u"ADMCFG_FLG"; }

// The buffer is cleared first, so a SystemDirPath that writes nothing gives false rather than
// leftover text.
bool LibraryPath(WCHAR* buffer) {
  const WCHAR* name = LibraryName();
  if (!name) return false;
  buffer[0] = 0;
  SystemDirPath(buffer, kChars, name);
  return buffer[0] != 0;
}

// All three must hold: the feature bits choose a library, that library's HKLM flag is stored as
// DWORD 1, and the library file exists. A missing value or any other value disables the feature.
int EnabledFor() {
  DWORD flag = 0;
  if (!LibraryName() || !ReadHklmValue(kRegistryKey, RegistryFlagName(), &flag, sizeof(flag)) || flag != 1) return 0;
  WCHAR path[kChars];
  return LibraryPath(path) && CheckFileExists(path) ? 1 : 0;
}

// Case-insensitive comparison over the prefix's length only. A text shorter than the prefix fails
// before any comparison.
bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  const int n = lstrlenW(prefix);
  return lstrlenW(text) >= n && zwin_wcsnicmp(text, prefix, static_cast<size_t>(n)) == 0;
}

// The buffer is left unchanged when the result plus terminator would exceed kChars. Example: 250
// characters plus 10 needs 261 and is refused.
bool Append(WCHAR* buffer, const WCHAR* tail) {
  const int have = lstrlenW(buffer);
  const int add = lstrlenW(tail);
  if (have + add + 1 > static_cast<int>(kChars)) return false;
  std::memcpy(buffer + have, tail, (add + 1) * sizeof(WCHAR));
  return true;
}

// The local printer's name without \ / * ? " < > |.
void PrinterFolderName(SettingsContext* context, WCHAR* name) {
  name[0] = 0;
  const WCHAR* printer = PrinterNameGet(context);
  if (!printer) return;
  DWORD out = 0;
  // Stops at kChars-1 kept characters so the terminator fits; dropped characters do not count.
  // Example: "\\srv\Printer A" becomes "srvPrinter A".
  for (DWORD i = 0; printer[i] && out + 1 < kChars; ++i) {
    const WCHAR c = printer[i];
    if (c == u'\\' || c == u'/' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|')
      continue;
    name[out++] = c;
  }
  name[out] = 0;
}

// <machine data folder>\<printer name>
bool PerPrinterFolder(SettingsContext* context, WCHAR* folder) {
  WCHAR name[kChars];
  PrinterFolderName(context, name);
  // False when the cleaned name is empty (a name made only of dropped characters), when the
  // machine folder is unavailable, or when the joined path would not fit.
  if (!name[0] || MachineDataFolderGet(folder, kChars, context) <= 0) return false;
  return Append(folder, u"\\") && Append(folder, name);
}

// %SystemDrive%\_zelm\<printer name>\ as the component takes it.
bool DownloadFolder(SettingsContext* context, WCHAR* folder) {
  WCHAR name[kChars];
  PrinterFolderName(context, name);
  // The length is checked before wsprintfW, which takes no buffer size. Names that would not fit
  // are rejected, not truncated.
  if (!name[0] || lstrlenW(name) + 24 >= static_cast<int>(kChars)) return false;
  wsprintfW(folder, kDownloadFolderFormat, name);
  return true;
}

// The path with a leading %SYSTEMDRIVE% replaced by the drive of the Windows
// directory.
bool Expanded(const WCHAR* path, WCHAR* out) {
  static const WCHAR kMacro[] = u"%SYSTEMDRIVE%";
  constexpr int kMacroChars = 13;
  // The match is case-insensitive, so the "%SystemDrive%" written by DownloadFolder is found.
  // Without the macro, the path is copied whole or refused, never truncated.
  if (!StartsWithNoCase(path, kMacro)) {
    if (lstrlenW(path) + 1 > static_cast<int>(kChars)) return false;
    lstrcpynW(out, path, kChars);
    return true;
  }
  WCHAR windows[kChars] = {};
  // Only the drive letter and colon of the Windows directory are used. Example:
  // "%SystemDrive%\_zelm\P\" with C:\Windows becomes "C:\_zelm\P\". A failed call (0) or a result
  // not of the "X:" form fails.
  if (GetWindowsDirectoryW(windows, kChars) < 2 || windows[1] != u':') return false;
  out[0] = windows[0];
  out[1] = u':';
  out[2] = 0;
  return Append(out, path + kMacroChars);
}

// A path that does not exist counts as not a link.
bool IsLinkEntry(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A local file that is a link or has several names is removed as such, so
// the spooler's download never writes through it.
void RemoveLinkedFile(const WCHAR* path) {
  // Access 0 together with FILE_FLAG_OPEN_REPARSE_POINT opens the link itself, not its target.
  // FILE_FLAG_BACKUP_SEMANTICS allows a directory to be opened. The attributes and link count
  // therefore describe the entry at this path.
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool linked = GetFileInformationByHandle(h, &info) &&
                      ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks > 1);
  CloseHandle(h);
  // Plain files and directories stay. Only the link entry, or this one name of a file with several
  // names, is removed; the target and the other names are untouched.
  if (!linked) return;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    RemoveDirectoryW(path);
  else
    DeleteFileW(path);
}

int PrinterDataFolderCreate(SettingsContext* context) {
  WCHAR folder[kChars];
  // A per-printer folder that already stands as a link is refused. DirectoryCreate's result is
  // ignored and the attribute check decides, so an existing plain directory counts as success.
  if (!DataFolderCreateForContext(context) || !PerPrinterFolder(context, folder)) return 0;
  if (IsLinkEntry(folder)) return 0;
  DirectoryCreate(folder);
  const DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
             ? 1
             : 0;
}

// Callers use the returned pointer + 1 for the bare name. Example: "C:\a\b.ini" yields a pointer
// to "\b.ini".
const WCHAR* LastComponent(const WCHAR* path) {
  const WCHAR* last = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') last = p;
  return last;  // at the backslash; null without one
}

void CopyKey(const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key, const WCHAR* source,
             const WCHAR* target) {
  // A key missing from the source is read as empty and still written, so the target always gets
  // the key.
  WCHAR value[kChars] = {};
  IniReadString(fromSection, key, u"", value, kChars, source);
  IniWriteString(toSection, key, value, target);
}

// The count copied as it stands; *count gets the entries to copy, at most
// limit.
void CopyCount(const WCHAR* fromSection, const WCHAR* toSection, const WCHAR* key, const WCHAR* source,
               const WCHAR* target, int limit, int* count) {
  // The count is copied exactly as read, but only the loop count is clamped. Example: 300 is
  // copied as 300 while 256 sections follow; -1 gives 0.
  const int stored = IniReadInt(fromSection, key, 0, source);
  WCHAR text[16];
  wsprintfW(text, u"%d", stored);
  IniWriteString(toSection, key, text, target);
  *count = stored < 0 ? 0 : stored > limit ? limit : stored;
}

// The sections of custom sizes or watermarks with the keys of their items.
void CopyListSections(SettingsContext* context, const WCHAR* source, const WCHAR* target, const WCHAR* countKey,
                      WCHAR* (*format)(WCHAR*, int, int, SettingsContext*), const WORD* items, int itemCount) {
  // Counts live in the language section. Each list section's name comes from format(i), and only
  // its non-empty QstVersion and the given item keys are copied.
  const WCHAR* language = GetLanguageSection(context);
  int count = 0;
  CopyCount(language, language, countKey, source, target, kListSectionLimit, &count);
  for (int i = 0; i < count; ++i) {
    WCHAR section[kChars] = {};
    format(section, i, 0, context);
    WCHAR version[kChars] = {};
    IniReadString(section, u"QstVersion", u"", version, kChars, source);
    if (version[0]) IniWriteString(section, u"QstVersion", version, target);
    for (int k = 0; k < itemCount; ++k) {
      const WCHAR* key = ItemKeyName(context, items[k]);
      if (key && key[0]) CopyKey(section, section, key, source, target);
    }
  }
}

// Preset or quality entries: the list paths point into the machine data
// folder; names and comments are copied as they are.
void CopyListEntries(SettingsContext* context, const ManagedServerState* state, const WCHAR* source,
                     const WCHAR* target, const WCHAR* countKey, bool preset) {
  const WCHAR* local = PrinterSectionNameGet(context);
  int count = 0;
  // The count comes from the server printer's section of the source and goes to the local
  // printer's section of the target.
  CopyCount(state->serverPrinter, local, countKey, source, target, kListEntryLimit, &count);
  WCHAR machine[kChars] = {};
  if (MachineDataFolderGet(machine, kChars, context) <= 0) return;
  for (int i = 0; i < count; ++i) {
    WCHAR key[64];
    if (preset)
      PresetKeyFormat(key, i, kPresetKeyPath);
    else
      QualityKeyFormat(key, i);
    WCHAR value[kChars] = {};
    IniReadString(state->serverPrinter, key, u"", value, kChars, source);
    // Only values with a safe last component are rewritten, to the same file name directly under
    // the machine data folder. LastComponent keeps the backslash, so "x\p1.ini" becomes
    // "<machine>\p1.ini". Names and comments are copied even when the path is not.
    if (IsSafeLastComponent(value)) {
      WCHAR path[kChars];
      lstrcpynW(path, machine, kChars);
      if (Append(path, LastComponent(value))) IniWriteString(local, key, path, target);
    }
    WCHAR nameKey[80];
    wsprintfW(nameKey, u"%wsName", key);
    CopyKey(state->serverPrinter, local, nameKey, source, target);
    if (preset) {
      wsprintfW(nameKey, u"%wsComment", key);
      CopyKey(state->serverPrinter, local, nameKey, source, target);
    }
  }
}

// Every entry of the user's list restored from the per-printer folder's file
// (the server printer's section) and saved as the user's own.
void ResaveEntries(SettingsContext* context, const ManagedServerState* state, const WCHAR* target, bool preset) {
  WCHAR folder[kChars];
  if (!PerPrinterFolder(context, folder)) return;
  const WCHAR* local = PrinterSectionNameGet(context);
  // The count is the user's current list count after CopyListEntries rewrote it. Files are looked
  // up in the per-printer folder, not in the machine folder the entries name.
  const int count = preset ? PresetCountGet(context) : QualityCountGet(context);
  for (int i = 0; i < count; ++i) {
    WCHAR key[64];
    if (preset)
      PresetKeyFormat(key, i, kPresetKeyPath);
    else
      QualityKeyFormat(key, i);
    WCHAR value[kChars] = {};
    IniReadString(local, key, u"", value, kChars, target);
    if (!IsSafeLastComponent(value)) continue;
    WCHAR file[kChars];
    lstrcpynW(file, folder, kChars);
    if (!Append(file, LastComponent(value))) continue;
    // Each file is restored into this context under the server printer's section, then saved by
    // index as the user's own entry.
    DrvRestoreSettingsFileNamed(context->printerHandle, file, preset ? 0x8004 : 0x10, context, state->serverPrinter);
    if (preset)
      PresetSettingsSaveByIndex(context, i);
    else
      QualitySettingsSaveByIndex(context, i);
  }
}

// The printer-data write's result is ignored. The ini write is skipped when the path or the
// section is missing.
void MarkPresetRefresh(SettingsContext* context) {
  WriteServerMark(context->printerHandle, u"PresetRefresh", 1);
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterSectionNameGet(context);
  if (ini && ini[0] && section) IniWriteString(section, u"PresetRefresh", u"1", ini);
}

int DownloadList(ManagedServerState* state, SettingsContext* context, const WCHAR* settingsCopy,
                 const WCHAR* download, const WCHAR* countKey, bool preset, int* last) {
  // Reads from the server printer's section of the per-printer ini copy. Returns 1 when every
  // listed file was fetched, 0 at an entry without a backslash, and -1 on an overlong path or a
  // failed download. *last keeps the latest download result.
  const int count = IniReadInt(state->serverPrinter, countKey, 0, settingsCopy);
  for (int i = 0; i < count; ++i) {
    WCHAR key[64];
    if (preset)
      PresetKeyFormat(key, i, kPresetKeyPath);
    else
      QualityKeyFormat(key, i);
    WCHAR value[kChars] = {};
    IniReadString(state->serverPrinter, key, u"", value, kChars, settingsCopy);
    const WCHAR* name = LastComponent(value);
    // DrvDownloadServerFiles turns this 0 into the previous download result, not a failure.
    if (!name) return 0;  // the list ends here
    if (!IsSafeLastComponent(value)) continue;
    WCHAR local[kChars];
    lstrcpynW(local, download, kChars);
    if (!Append(local, name + 1)) return -1;
    *last = DrvDownloadServerFile(state, context, value, local, name + 1);
    // One failed file aborts the whole list.
    if (!*last) return -1;
  }
  return 1;
}

// Used when the server's cache file is empty, so the local copy exists and has 0 bytes.
int CreateEmptyLocalFile(const WCHAR* local) {
  WCHAR path[kChars];
  if (!Expanded(local, path)) return 0;
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(path, &hold)) return 0;
  if (hold.file) {
    // Held (a link or second name there is already replaced): emptied in
    // place, with the attributes of a new file.
    hold.keep = 1;
    if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(h);
    return SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
  }
  // When the file is not held, whatever stands at the path is deleted first, then an empty file is
  // opened with OPEN_ALWAYS and closed.
  FileDelete(path);
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

ManagedServerState* BindFromPath(const WCHAR* path) {
  // Zeroed so that DrvUnbindServerConfigApi can handle a partly filled state; a failed load frees
  // the block directly.
  auto* state = static_cast<ManagedServerState*>(MemAlloc(sizeof(ManagedServerState)));
  if (!state) return nullptr;
  std::memset(state, 0, sizeof(*state));
  state->module = LoadLibraryW(path);
  if (!state->module) {
    MemFree(state);
    return nullptr;
  }
  void* procs[15];
  // All 15 exports are required. A single missing one unloads the library and frees the state.
  for (int i = 0; i < 15; ++i) {
    procs[i] = reinterpret_cast<void*>(GetProcAddress(state->module, kExportNames[i]));
    if (!procs[i]) {
      DrvUnbindServerConfigApi(state);
      return nullptr;
    }
  }
  // The pointers are copied only after every lookup succeeded.
  std::memcpy(state, procs, sizeof(procs));
  return state;
}

}  // namespace

// Returns PrinterDataGetSized's own result, not a 0/1 value as ReadFlag does.
int ReadServerMark(HANDLE printer, const WCHAR* name, DWORD* value) {
  DWORD read = 0;
  const int ok = PrinterDataGetSized(printer, &read, sizeof(read), name, nullptr);
  if (value) *value = ok ? read : 0;
  return ok;
}

int WriteServerMark(HANDLE printer, const WCHAR* name, DWORD value) {
  return PrinterDataSetBinary(printer, &value, sizeof(value), name);
}

// The part after the last backslash must be non-empty, not "." or "..", and free of ':' and '/'; a
// path without a backslash is refused. Examples: "srv\p1.ini" passes; "srv\..", "srv\a:b" and
// "p1.ini" fail.
int IsSafeLastComponent(const WCHAR* path) {
  const WCHAR* last = path ? LastComponent(path) : nullptr;
  if (!last) return 0;
  const WCHAR* name = last + 1;
  if (!name[0] || lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return 0;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u':' || *p == u'/') return 0;
  return 1;
}

// The copy has the user ini's file name inside the per-printer folder. Returns 0 when any part is
// missing or too long.
int ServerFlagIniPath(WCHAR* buffer, SettingsContext* context) {
  const WCHAR* ini = UserIniPath(context);
  if (!buffer || !ini || !PerPrinterFolder(context, buffer)) return 0;
  return Append(buffer, u"\\") && Append(buffer, PathGetFileName(ini)) ? 1 : 0;
}

int DrvServerConfigEnabled(SettingsContext*) { return EnabledFor(); }

// Needs a terminal-server printer and the enabled library; a null context gives 0.
int DrvServerConfigAvailable(SettingsContext* context) {
  return context && IsTerminalServer(context->printerHandle) && DrvServerConfigEnabled(context) ? 1 : 0;
}

int DrvServerConfigAvailableNoContext(HANDLE printer) { return IsTerminalServer(printer) && EnabledFor() ? 1 : 0; }

// 0 when managed configuration is unavailable, 1 when AdmcfgConnection is recorded as 1, and 2
// otherwise, including an unreadable mark. The *IfNew functions fetch only on 2.
int DrvServerConnectionState(SettingsContext* context) {
  if (!DrvServerConfigAvailable(context)) return 0;
  DWORD connection = 0;
  return ReadServerMark(context->printerHandle, u"AdmcfgConnection", &connection) && connection == 1 ? 1 : 2;
}

ManagedServerState* DrvBindServerConfigApi(HANDLE) {
  WCHAR path[kChars];
  if (!LibraryPath(path)) return nullptr;
  return BindFromPath(path);
}

// The block is zeroed before it is freed, so no function pointers or module handle remain in it.
void DrvUnbindServerConfigApi(ManagedServerState* state) {
  if (!state) return;
  if (state->module) FreeLibrary(state->module);
  std::memset(state, 0, sizeof(*state));
  MemFree(state);
}

// The server name is cut at index 259 whatever the library wrote. Unless raw, the no-download type
// is reported as the config type with noDownload set, and DrvFetchServerConfig then stops after
// the clear. The ANSI name is filled only in raw mode or for the config and devmode types.
BYTE DrvServerTypeStep(ManagedServerState* state, const WCHAR* localPrinter, int raw) {
  if (!state || !localPrinter) return 0;
  const DWORD answer = state->qmGetServerType(localPrinter, kServerNameBytes, kServerInfoBytes, state->serverPrinter,
                                              state->serverInfo);
  state->serverPrinter[259] = 0;
  BYTE type = static_cast<BYTE>(answer & 0xFF);
  if (!raw && type == kServerTypeNoDownload) {
    type = kServerTypeConfig;
    state->noDownload = 1;
  }
  state->serverType = type;
  if (raw || type == kServerTypeConfig || type == kServerTypeDevmode)
    WideToAnsi(state->serverPrinterAnsi, state->serverPrinter, sizeof(state->serverPrinterAnsi));
  return type;
}

int DrvDownloadServerFile(ManagedServerState* state, SettingsContext*, const WCHAR* remote, const WCHAR* local,
                          const WCHAR* fileName) {
  WCHAR expanded[kChars];
  if (!state || !remote || !local || !Expanded(local, expanded)) return 0;
  // Any link, or second name, at the local path is removed before anything is fetched.
  RemoveLinkedFile(expanded);
  WideToAnsi(state->remotePathAnsi, remote, sizeof(state->remotePathAnsi));
  WideToAnsi(state->localPathAnsi, local, sizeof(state->localPathAnsi));
  // Only remote paths starting with the %%Driver%% text pass the server printer's ANSI name; all
  // others pass null.
  const char* serverPrinter = StartsWithNoCase(remote, u"%%Driver%%") ? state->serverPrinterAnsi : nullptr;
  DWORD size = 0;
  if (state->qmRegFileGetSize(state->connection, state->serverType, state->remotePathAnsi, 1, serverPrinter, &size) !=
      0)
    return 0;
  if (size > 0) {
    // The library writes by path: into a folder of this step's own, where no
    // link can be planted; the copy then replaces the local name, never
    // writing through whatever stands there.
    PrivateFolder folder;
    WCHAR side[kChars];
    if (!PrivateFolderCreate(&folder)) return 0;
    lstrcpynW(side, folder.path, kChars);
    // The temporary copy takes the local file's name. localPathAnsi is overwritten with the
    // temporary path. The private folder is released whether or not the steps succeed.
    const bool ok = Append(side, u"\\") && Append(side, PathGetFileName(expanded)) &&
                    WideToAnsi(state->localPathAnsi, side, sizeof(state->localPathAnsi)) &&
                    state->qmGetDataFile(state->connection, state->serverType, state->remotePathAnsi,
                                         state->localPathAnsi, nullptr, nullptr, size) == 0 &&
                    SettingsFileReplaceWithCopy(side, expanded);
    PrivateFolderRelease(&folder);
    return ok ? 1 : 0;
  }
  // For an empty remote file, only the cache file is created empty locally. Any other name, or a
  // null name, succeeds without touching the local file.
  if (fileName && lstrcmpiW(fileName, kCacheFile) == 0) return CreateEmptyLocalFile(local);
  return 1;
}

int DrvDownloadServerFiles(ManagedServerState* state, SettingsContext* context) {
  WCHAR download[kChars];
  WCHAR downloadExpanded[kChars];
  if (!state || !PrinterDataFolderCreate(context) || !DownloadFolder(context, download) ||
      !Expanded(download, downloadExpanded))
    return 0;
  // The spooler writes here; a folder that is a link would carry its writes
  // elsewhere.
  downloadExpanded[lstrlenW(downloadExpanded) - 1] = 0;
  if (IsLinkEntry(downloadExpanded)) return 0;
  // Platform id 1 is VER_PLATFORM_WIN32_WINDOWS; it takes the old format whatever its major
  // version.
  const bool modern = state->serverVersion.dwMajorVersion >= 5 && state->serverVersion.dwPlatformId != 1;
  for (const ServerFileRow& row : kServerFileTable) {
    wsprintfW(state->remotePath, modern ? row.formatNew : row.formatOld, row.fileName);
    lstrcpynW(state->localPath, download, kChars);
    if (!Append(state->localPath, row.fileName)) return 0;
    if (!DrvDownloadServerFile(state, context, state->remotePath, state->localPath, row.fileName)) return 0;
  }
  const WCHAR* ini = UserIniPath(context);
  if (!ini || !ini[0]) return 0;
  WCHAR iniName[kChars];
  lstrcpynW(iniName, PathGetFileName(ini), kChars);
  // The user ini is fetched by its local file name, using the first table row's formats.
  wsprintfW(state->remotePath, modern ? kServerFileTable[0].formatNew : kServerFileTable[0].formatOld, iniName);
  lstrcpynW(state->localPath, download, kChars);
  if (!Append(state->localPath, iniName)) return 0;
  int last = DrvDownloadServerFile(state, context, state->remotePath, state->localPath, iniName);
  if (!last) return 0;
  WCHAR settingsCopy[kChars];
  // Without a per-printer copy path, the lists are skipped and the ini download's result is
  // returned.
  if (!ServerFlagIniPath(settingsCopy, context)) return last;
  const int presets = DownloadList(state, context, settingsCopy, download, u"Count", true, &last);
  // A list ended by an entry without a backslash returns the latest download result and skips any
  // later list. A hard failure returns 0.
  if (presets <= 0) return presets < 0 ? 0 : last;
  const int qualities = DownloadList(state, context, settingsCopy, download, u"QualityCount", false, &last);
  if (qualities <= 0) return qualities < 0 ? 0 : last;
  return 1;
}

int DrvReloadServerPrinterItems(ManagedServerState* state, SettingsContext* context) {
  // Reloads the printer-area items in server mode from the state, then marks presets for refresh;
  // always returns 1.
  DrvLoadPrinterItems(context->printerHandle, context, ITEM_AREA_PRINTER, kStoreModeServer, state);
  MarkPresetRefresh(context);
  return 1;
}

int DrvGetServerPrinterData(HANDLE printer, const WCHAR* valueName, DWORD* outType, BYTE* buffer, DWORD size,
                            DWORD* outSize, DWORD typeToStore, ManagedServerState* state) {
  if (!state || !valueName || !buffer) return 0;
  char value[kChars];
  WideToAnsi(value, valueName, sizeof(value));
  DWORD needed = 0;
  if (state->qmGetPrinterDataSize(state->connection, state->serverType, state->serverPrinterAnsi, kDriverDataKey,
                                  value, &needed) != 0)
    return 0;
  // The server's size must be the caller's before anything is allocated.
  if (needed != size || size == 0) return 0;
  auto* data = static_cast<BYTE*>(MemAlloc(size));
  if (!data) return 0;
  int result = 0;
  if (state->qmGetPrinterData(state->connection, state->serverType, state->serverPrinterAnsi, kDriverDataKey, value,
                              size, data) == 0) {
    // The data is stored locally under the same value name with the caller's type.
    // SetPrinterDataW's result is not checked; only the server read decides success.
    SetPrinterDataW(printer, const_cast<WCHAR*>(valueName), typeToStore, data, size);
    std::memcpy(buffer, data, size);
    if (outType) *outType = typeToStore;
    if (outSize) *outSize = size;
    result = 1;
  }
  MemFree(data);
  return result;
}

// The steps run in order: bind, ask the server type, clear saved information, connect, read the
// server OS version, download and reload, disconnect, register the devmode converter, write the
// admcfg flag. A failure at any step gives 0, and the library is unbound in every case.
int DrvFetchServerConfig(SettingsContext* context) {
  if (!context) return 0;
  ManagedServerState* state = DrvBindServerConfigApi(context->printerHandle);
  if (!state) return 0;
  const WCHAR* local = PrinterNameGet(context);
  WCHAR localName[kChars] = {};
  if (local) lstrcpynW(localName, local, kChars);
  const BYTE type = DrvServerTypeStep(state, localName, 0);
  int result = 0;
  if (type == kServerTypeConfig || type == kServerTypeDevmode) {
    DWORD unused = 0;
    if (state->qmSaveInformationClear(localName, type) == 0 && !state->noDownload &&
        state->qmPrintConfigConnectEx(type, &state->connection, state->connectionInfo, state->serverInfo, &unused) ==
            0 &&
        state->qmClientOSType(state->connection, type, &state->serverVersion) == 0) {
      result = DrvDownloadServerFiles(state, context) && DrvReloadServerPrinterItems(state, context) ? 1 : 0;
    }
    // Disconnects whenever a connection handle was set, even after a failed download. A failed
    // disconnect also fails the fetch.
    if (state->connection &&
        state->qmPrintConfigDisConnect(state->connection, state->connectionInfo, type) != 0)
      result = 0;
    if (result) {
      const WCHAR* library = DriverDirFilePath(context, u"zelmui.DLL");
      if (!library || !library[0] || state->qmSetDevmode(type, localName, library, u"DrvConvertDevMode", 0, 0) != 0)
        result = 0;
    }
    WCHAR flagIni[kChars];
    if (result && (!ServerFlagIniPath(flagIni, context) || !IniWriteString(kFlagSection, kFlagKey, u"1", flagIni)))
      result = 0;
  }
  DrvUnbindServerConfigApi(state);
  return result;
}

int DrvFetchServerConfigExIfNew(SettingsContext* context) {
  // States 0 and 1 are passed back unchanged, so an already connected printer returns 1 without a
  // fetch. Unlike DrvFetchServerConfigIfNew, this also records AdmcfgIni.
  const int state = DrvServerConnectionState(context);
  if (state != 2) return state;
  if (!DrvFetchServerConfig(context)) return 0;
  WriteServerMark(context->printerHandle, u"AdmcfgConnection", 1);
  WriteServerMark(context->printerHandle, u"AdmcfgIni", 1);
  return 1;
}

int DrvFetchServerConfigIfNew(SettingsContext* context) {
  const int state = DrvServerConnectionState(context);
  if (state != 2) return state;
  if (!DrvFetchServerConfig(context)) return 0;
  WriteServerMark(context->printerHandle, u"AdmcfgConnection", 1);
  return 1;
}

// Only clears the server's saved information for this printer. A no-download server gives 0 even
// when the clear succeeds.
int DrvClearServerInformation(SettingsContext* context) {
  if (!context) return 0;
  ManagedServerState* state = DrvBindServerConfigApi(context->printerHandle);
  if (!state) return 0;
  WCHAR localName[kChars] = {};
  if (const WCHAR* local = PrinterNameGet(context)) lstrcpynW(localName, local, kChars);
  const BYTE type = DrvServerTypeStep(state, localName, 0);
  int result = 0;
  if (type == kServerTypeConfig || type == kServerTypeDevmode)
    result = state->qmSaveInformationClear(localName, type) == 0 && !state->noDownload ? 1 : 0;
  DrvUnbindServerConfigApi(state);
  return result;
}

// Builds the library path from the system directory itself and queries in raw mode, so the
// no-download type is reported as it is. *type stays 0 on any failure before the query.
int DrvQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* type) {
  if (type) *type = 0;
  if (!printerName || !DrvServerConfigAvailableNoContext(printer)) return 0;
  WCHAR path[kChars] = {};
  const WCHAR* name = LibraryName();
  const UINT length = GetSystemDirectoryW(path, kChars);
  if (!name || length == 0 || length >= kChars) return 0;
  if (!Append(path, u"\\") || !Append(path, name)) return 0;
  ManagedServerState* state = BindFromPath(path);
  if (!state) return 0;
  const BYTE answer = DrvServerTypeStep(state, printerName, 1);
  if (type) *type = answer;
  DrvUnbindServerConfigApi(state);
  return 1;
}

int IsManagedServerClient(HANDLE printer, const WCHAR* printerName) {
  BYTE type = 0;
  return DrvQueryServerType(printer, printerName, &type) && type == kServerTypeConfig ? 1 : 0;
}

// Every row's handler runs even after an earlier one fails; the result is 0 if any of them failed.
int DrvRunServerFileHandlers(ManagedServerState* state, SettingsContext* context) {
  WCHAR download[kChars];
  if (!DownloadFolder(context, download)) return 0;
  int result = 1;
  for (const ServerFileRow& row : kServerFileTable) {
    WCHAR file[kChars];
    WCHAR expanded[kChars];
    lstrcpynW(file, download, kChars);
    if (!Append(file, row.fileName) || !Expanded(file, expanded) || !row.handler(state, context, expanded)) result = 0;
  }
  return result;
}

int DrvApplyServerDeviceCache(ManagedServerState* state, SettingsContext* context, const WCHAR* file) {
  if (!state || !context || !file) return 0;
  // A missing BidiFlag in the server printer's section removes the local cached section, and this
  // still counts as success.
  if (IniReadInt(state->serverPrinter, u"BidiFlag", kCachedFlagAbsent, file) == kCachedFlagAbsent) {
    DrvRemoveCachedDeviceSection(context);
    return 1;
  }
  // The server printer's section is named; the context keeps its own name,
  // so the save below lands in the local printer's section.
  DrvRestoreDeviceItemsFromFile(file, state->serverPrinter, context);
  DrvSaveCachedDeviceItems(context);
  MarkPresetRefresh(context);
  return 1;
}

int DrvCopyServerSettings(ManagedServerState* state, SettingsContext* context) {
  if (!state || !context) return 0;
  WCHAR source[kChars];
  WCHAR machineIni[kChars];
  const WCHAR* target = UserIniPath(context);
  if (!target || !target[0] || !ServerFlagIniPath(source, context)) return 0;
  // Refused when the user ini is the very file in the machine data folder; the comparison is
  // case-insensitive.
  if (MachineDataFolderGet(machineIni, kChars, context) > 0 && Append(machineIni, u"\\") &&
      Append(machineIni, PathGetFileName(target)) && lstrcmpiW(machineIni, target) == 0)
    return 0;
  // The counts passed below (5 and 27) must match these arrays' lengths.
  static const WORD kFreeSizeItems[] = {915, 916, 917, 918, 919};
  static const WORD kStampItems[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                     947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};
  CopyListSections(context, source, target, u"FreeSizeCount", FreeSizeSectionFormat, kFreeSizeItems, 5);
  CopyListSections(context, source, target, u"StampCount", StampSectionFormat, kStampItems, 27);
  CopyListEntries(context, state, source, target, u"Count", true);
  CopyListEntries(context, state, source, target, u"QualityCount", false);
  // ResaveEntries restores each file into this context before saving it. Both loops run between
  // DevmodeHistoryPush and DevmodeHistoryPop.
  DevmodeHistoryPush(context);
  ResaveEntries(context, state, target, true);
  ResaveEntries(context, state, target, false);
  DevmodeHistoryPop(context, 1);
  return 1;
}
