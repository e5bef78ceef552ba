// Registration of the status library in the status monitor's database and
// the driver ini's auxiliary programs.
#include "setup/status_registration.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "setup/status_db.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// The registration values of one model.
struct StatusValues {
  // Three strings of kPathChars characters each: library, resource library and version of one
  // model.
  WCHAR library[kPathChars];
  WCHAR resource[kPathChars];
  WCHAR version[kPathChars];
};

// The context's profile wins, and g_modelProfile is used without one. An absent name gives "",
// which the register functions take as "write nothing".
const WCHAR* StatusLibraryName(const SettingsContext* context) {
  const ModelProfile* profile = context && context->profile ? context->profile : &g_modelProfile;
  return profile->statusLibraryName ? profile->statusLibraryName : u"";
}

// Clears only library and version, not resource, which callers fill from the driver ini or the
// profile. Reads the 32-suffixed keys of the model's section in the install ini; both stay empty
// without that ini.
void ReadExpected(SettingsContext* context, const WCHAR* model, StatusValues* values) {
  values->library[0] = values->version[0] = 0;
  const WCHAR* ini = InstallIniPath(context);
  if (!ini || !ini[0]) return;
  IniReadString(model, u"LoadDll32", u"", values->library, kPathChars, ini);
  IniReadString(model, u"Version32", u"", values->version, kPathChars, ini);
}

// Reads the values as stored in the status database; a missing key reads as "".
void ReadCurrent(const WCHAR* db, const WCHAR* model, StatusValues* values) {
  IniReadString(model, u"LoadDll", u"", values->library, kPathChars, db);
  IniReadString(model, u"ResDll", u"", values->resource, kPathChars, db);
  IniReadString(model, u"Version", u"", values->version, kPathChars, db);
}

// Empty values are never written, so an existing database entry is kept rather than cleared.
void WriteIfSet(const WCHAR* db, const WCHAR* model, const WCHAR* key, const WCHAR* value) {
  if (value && value[0]) IniWriteString(model, key, value, db);
}

// Case-insensitive, so "A.DLL" and "a.dll" count as equal.
bool Differs(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) != 0; }

// The nth listed model section, counted from 1; null ends the list. The caller frees it with
// MemFree.
WCHAR* ListModel(SettingsContext* context, int n) { return StatusDbListModel(context, n); }

// The resource library of a listed model: "ResDll" of its driver-ini section.
void ListResource(SettingsContext* context, const WCHAR* model, WCHAR* resource) {
  resource[0] = 0;
  const WCHAR* ini = DriverIniPath(context);
  if (ini && ini[0]) IniReadString(model, u"ResDll", u"", resource, kPathChars, ini);
}

}  // namespace

// Outputs are cleared first, and a null or zero-size pair is skipped. Answers 1 even when nothing
// could be read.
int StatusDbExpectedValues(WCHAR* library, DWORD librarySize, WCHAR* version, DWORD versionSize,
                           SettingsContext* context) {
  if (library && librarySize) library[0] = 0;
  if (version && versionSize) version[0] = 0;
  WCHAR* model = StatusDbModelSection(context);
  const WCHAR* ini = context ? InstallIniPath(context) : nullptr;
  if (model && ini && ini[0]) {
    if (library && librarySize) IniReadString(model, u"LoadDll32", u"", library, librarySize, ini);
    if (version && versionSize) IniReadString(model, u"Version32", u"", version, versionSize, ini);
  }
  MemFree(model);
  return 1;
}

// Like StatusDbExpectedValues, but reads the stored keys from the given database file.
int StatusDbCurrentValues(WCHAR* library, DWORD librarySize, WCHAR* resource, DWORD resourceSize, WCHAR* version,
                          DWORD versionSize, const WCHAR* dbPath, SettingsContext* context) {
  if (library && librarySize) library[0] = 0;
  if (resource && resourceSize) resource[0] = 0;
  if (version && versionSize) version[0] = 0;
  WCHAR* model = StatusDbModelSection(context);
  if (model && dbPath) {
    if (library && librarySize) IniReadString(model, u"LoadDll", u"", library, librarySize, dbPath);
    if (resource && resourceSize) IniReadString(model, u"ResDll", u"", resource, resourceSize, dbPath);
    if (version && versionSize) IniReadString(model, u"Version", u"", version, versionSize, dbPath);
  }
  MemFree(model);
  return 1;
}

// Writes every listed model's expected library, version and driver-ini resource into the database.
// n ends one past the last model: two models leave n at 3 and the answer 1, while no models leave
// n at 1 and the answer 0, so StatusDbRegister falls back to the single model.
int StatusDbRegisterList(SettingsContext* context) {
  if (!context) return 0;
  WCHAR db[kPathChars] = {};
  // qltdb.ini in the system directory; when no path comes back, db stays empty and no model is
  // written.
  SystemDirPath(db, kPathChars, u"qltdb.ini");
  auto* values = static_cast<StatusValues*>(MemAlloc(sizeof(StatusValues)));
  if (!values) return 0;
  int n = 1;
  for (;; ++n) {
    WCHAR* model = ListModel(context, n);
    if (!model) break;
    // This test does not depend on the model, so it either passes or fails for every model alike.
    if (StatusLibraryName(context)[0] && db[0]) {
      ReadExpected(context, model, values);
      ListResource(context, model, values->resource);
      WriteIfSet(db, model, u"LoadDll", values->library);
      WriteIfSet(db, model, u"ResDll", values->resource);
      WriteIfSet(db, model, u"Version", values->version);
    }
    MemFree(model);
  }
  MemFree(values);
  return n > 1 ? 1 : 0;
}

// Without a list, writes the context's own model section, with ResDll taken from the profile's
// library name rather than the driver ini.
int StatusDbRegister(SettingsContext* context) {
  if (!context) return 0;
  if (StatusDbRegisterList(context)) return 1;
  WCHAR* model = StatusDbModelSection(context);
  if (!model) return 0;
  const WCHAR* library = StatusLibraryName(context);
  WCHAR db[kPathChars] = {};
  SystemDirPath(db, kPathChars, u"qltdb.ini");
  auto* values = static_cast<StatusValues*>(MemAlloc(sizeof(StatusValues)));
  if (!values) {
    MemFree(model);
    return 0;
  }
  if (library[0] && db[0]) {
    ReadExpected(context, model, values);
    WriteIfSet(db, model, u"LoadDll", values->library);
    WriteIfSet(db, model, u"ResDll", library);
    WriteIfSet(db, model, u"Version", values->version);
  }
  MemFree(values);
  MemFree(model);
  return 1;
}

// One allocation holds two records: [0] expected, [1] current. Any mismatch in any model sets a
// single flag, and one StatusDbRegister call after the loop then rewrites every listed model.
int StatusDbVerifyList(SettingsContext* context) {
  if (!context) return 0;
  WCHAR db[kPathChars] = {};
  SystemDirPath(db, kPathChars, u"qltdb.ini");
  auto* values = static_cast<StatusValues*>(MemAlloc(sizeof(StatusValues) * 2));
  if (!values) return 0;
  StatusValues* current = values + 1;
  bool differs = false;
  int n = 1;
  for (;; ++n) {
    WCHAR* model = ListModel(context, n);
    if (!model) break;
    ReadExpected(context, model, values);
    ListResource(context, model, values->resource);
    ReadCurrent(db, model, current);
    if (Differs(values->library, current->library) || Differs(values->resource, current->resource) ||
        Differs(values->version, current->version))
      differs = true;
    MemFree(model);
  }
  MemFree(values);
  // No listed model: 0, so StatusDbVerify checks the single model instead.
  if (n == 1) return 0;
  if (differs) StatusDbRegister(context);
  return 1;
}

int StatusDbVerify(SettingsContext* context) {
  if (!context) return 0;
  if (StatusDbVerifyList(context)) return 1;
  WCHAR* model = StatusDbModelSection(context);
  if (!model) return 0;
  WCHAR db[kPathChars] = {};
  SystemDirPath(db, kPathChars, u"qltdb.ini");
  auto* values = static_cast<StatusValues*>(MemAlloc(sizeof(StatusValues) * 2));
  if (!values) {
    MemFree(model);
    return 0;
  }
  StatusValues* current = values + 1;
  ReadExpected(context, model, values);
  ReadCurrent(db, model, current);
  // The resource is checked against the profile's library name, the same value StatusDbRegister
  // writes on this path.
  const bool differs = Differs(current->library, values->library) ||
                       Differs(current->resource, StatusLibraryName(context)) ||
                       Differs(current->version, values->version);
  MemFree(values);
  MemFree(model);
  if (differs) StatusDbRegister(context);
  return 1;
}

namespace {

constexpr const WCHAR* kExpandSection = u"Expand File";

// A name that stays in the driver directory: no folder separator, no drive
// or stream colon, not "." or "..". The programs run as the spooler.
bool PlainFileName(const WCHAR* name) {
  // Empty names are rejected as well.
  if (!name[0] || lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return false;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') return false;
  return true;
}

// Starts one program hidden and waits for it without a limit (a hung program
// holds initialisation). A program that does not start is skipped.
void RunExpandFile(const WCHAR* driverDir, const WCHAR* name, const WCHAR* folder) {
  if (!PlainFileName(name)) return;
  WCHAR path[kPathChars];
  // The joined path plus its terminator must fit in 260 characters: 250 + 10 is refused.
  if (lstrlenW(driverDir) + lstrlenW(name) >= static_cast<int>(kPathChars)) return;
  lstrcpyW(path, driverDir);
  lstrcatW(path, name);
  // A writable one-character empty command line. CreateProcessW may write into its command-line
  // buffer, and the program itself is named by its full path.
  WCHAR command[1] = {0};
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // folder becomes the program's current folder.
  if (!CreateProcessW(path, command, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process)) return;
  // Both handles are closed only after the program has ended.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Keys are the prefix plus 1..count, such as "SystemDir1" and "SystemDir2". Empty entries are
// skipped, and a count of 0 or less runs nothing.
void RunExpandList(const WCHAR* ini, const WCHAR* prefix, int count, const WCHAR* driverDir, const WCHAR* folder) {
  for (int n = 1; n <= count; ++n) {
    WCHAR key[32];
    wsprintfW(key, u"%s%d", prefix, n);
    WCHAR name[kPathChars];
    IniReadString(kExpandSection, key, u"", name, kPathChars, ini);
    if (name[0]) RunExpandFile(driverDir, name, folder);
  }
}

}  // namespace

void RunExpandFiles(SettingsContext* context) {
  if (!context) return;
  const WCHAR* ini = DriverIniPath(context);
  if (!ini || !ini[0]) return;
  const int systemCount = IniReadInt(kExpandSection, u"SystemDirfiles", 0, ini);
  const int driverCount = IniReadInt(kExpandSection, u"DriverDirfiles", 0, ini);
  if (systemCount <= 0 && driverCount <= 0) return;
  // The driver directory with its backslash, and as a current folder.
  WCHAR driverDir[kPathChars] = {};
  DriverDirPath(driverDir, kPathChars, u"", context->printerHandle);
  const int dirLength = lstrlenW(driverDir);
  // The path must end in a backslash. driverFolder drops it for use as a current folder: "C:\d\"
  // becomes "C:\d".
  if (dirLength < 2 || driverDir[dirLength - 1] != u'\\') return;
  WCHAR driverFolder[kPathChars];
  lstrcpyW(driverFolder, driverDir);
  driverFolder[dirLength - 1] = 0;
  WCHAR systemDir[kPathChars] = {};
  // 0 means failure, and a value of 260 or more means the buffer was too small; either skips the
  // system list.
  const UINT systemLength = GetSystemDirectoryW(systemDir, kPathChars);
  if (systemLength == 0 || systemLength >= kPathChars) systemDir[0] = 0;
  // Both lists start programs from the driver directory and differ only in the current folder. The
  // system list runs first.
  if (systemDir[0]) RunExpandList(ini, u"SystemDir", systemCount, driverDir, systemDir);
  RunExpandList(ini, u"DriverDir", driverCount, driverDir, driverFolder);
}
