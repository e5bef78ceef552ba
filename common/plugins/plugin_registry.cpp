// Plug-in registry and feature plug-ins.
#include "plugins/plugin_registry.h"

#include <cstdio>
#include <cstring>

#include "settings/driver_values.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/registry_read.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr char kPluginRootKey[] = "Software\\QUELT\\ZelmPlugins";
constexpr char kPluginIniName[] = "ZELMPLUG.ini";
constexpr DWORD kPathBytes = 260;
// A "Count" beyond this is taken as this: the entries are numbered keys of
// one ini section, and a damaged count must not keep the caller reading.
constexpr UINT kPluginIniMaxCount = 1024;

char* DupAnsi(const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// Opens an HKLM key for reading; the ANSI path goes through the read-only
// open, which never asks for more than KEY_READ.
HKEY OpenKeyForReading(HKEY root, const char* subkey) {
  // The check below refuses any subkey whose length plus terminator would not fit this buffer of
  // 512 wide characters, so the conversion never cuts the path.
  WCHAR wide[kPathBytes + kPluginIdMaxChars + 2];
  size_t length = std::strlen(subkey);
  if (length >= sizeof(wide) / sizeof(wide[0])) return nullptr;
  AnsiToWide(wide, subkey, static_cast<int>(sizeof(wide) / sizeof(wide[0])));
  HKEY key = nullptr;
  if (RegOpenKeyReadOnly(root, wide, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Yields 0 when the value is absent, cannot be read or is not exactly four bytes, so a missing
// flag reads as off.
DWORD ReadRegDword(HKEY key, const char* valueName) {
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof(value))
    return 0;
  return value;
}

// Grows the array by exactly one slot per call: a new array of count + 1 pointers, the old
// pointers copied over and the old array freed. On failure the list is left as it was and the copy
// is freed; 1 on success, 0 otherwise.
int IdListAppend(PluginIdList* ids, const char* id) {
  char* copy = DupAnsi(id);
  if (!copy) return 0;
  auto** grown = static_cast<char**>(MemAlloc((ids->count + 1) * sizeof(char*)));
  if (!grown) {
    MemFree(copy);
    return 0;
  }
  if (ids->count) std::memcpy(grown, ids->ids, ids->count * sizeof(char*));
  MemFree(ids->ids);
  grown[ids->count++] = copy;
  ids->ids = grown;
  return 1;
}

void RecordFree(PluginRecord* record) {
  if (!record) return;
  MemFree(record->id);
  MemFree(record->name);
  MemFree(record->installPath);
  MemFree(record);
}

// Same growth as IdListAppend. The list owns the record only after a 1 result, so on 0 the caller
// still has to free the record.
int ListAppend(PluginList* list, PluginRecord* record) {
  auto** grown = static_cast<PluginRecord**>(MemAlloc((list->count + 1) * sizeof(PluginRecord*)));
  if (!grown) return 0;
  if (list->count) std::memcpy(grown, list->records, list->count * sizeof(PluginRecord*));
  MemFree(list->records);
  grown[list->count++] = record;
  list->records = grown;
  return 1;
}

// The driver directory as ANSI text without its trailing "\".
int DriverDirAnsi(SettingsContext* context, char* buffer) {
  buffer[0] = 0;
  const WCHAR* dir = DriverDirGet(context);
  if (!dir || !dir[0]) return 0;
  WideToAnsi(buffer, dir, static_cast<int>(kPathBytes));
  size_t length = std::strlen(buffer);
  // For example "C:\drv\" becomes "C:\drv", so callers can append "\" and a name.
  if (length > 0 && buffer[length - 1] == '\\') buffer[length - 1] = 0;
  // 0 also when the conversion left nothing.
  return buffer[0] != 0;
}

int CaseInsensitiveEqual(const char* a, const char* b) {
  return lstrcmpiA(a, b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists.

int PluginListFree(PluginList* list) {
  // A null list counts as freed. Records go first, then the pointer array, then the list itself.
  if (!list) return 1;
  for (DWORD i = 0; i < list->count; ++i) RecordFree(list->records[i]);
  MemFree(list->records);
  MemFree(list);
  return 1;
}

int PluginIdListFree(PluginIdList* ids) {
  if (!ids) return 1;
  for (DWORD i = 0; i < ids->count; ++i) MemFree(ids->ids[i]);
  MemFree(ids->ids);
  MemFree(ids);
  return 1;
}

int PluginIdListContains(const char* id, const PluginIdList* ids) {
  // A null list contains nothing, so with no registry ids every ini id passes the test in
  // PluginIniEnumIds.
  if (!id || !ids) return 0;
  for (DWORD i = 0; i < ids->count; ++i)
    if (CaseInsensitiveEqual(id, ids->ids[i])) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Registry store.

PluginIdList* PluginRegEnumIds(HKEY root, const char* subkey) {
  if (!subkey) return nullptr;
  HKEY key = OpenKeyForReading(root, subkey);
  if (!key) return nullptr;
  DWORD subkeys = 0;
  PluginIdList* ids = nullptr;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys > 0) {
    ids = static_cast<PluginIdList*>(MemAlloc(sizeof(PluginIdList)));
    // The loop also ends early once an append failure has freed the list.
    for (DWORD i = 0; ids && i < subkeys; ++i) {
      char name[kPluginIdMaxChars + 1] = {};
      // chars is the buffer size going in and the name length without terminator coming out. A
      // name longer than 250 characters does not fit, so the enumeration fails for it and it is
      // skipped.
      DWORD chars = kPluginIdMaxChars + 1;
      if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (chars == 0 || chars > kPluginIdMaxChars) continue;
      name[chars] = 0;
      if (!IdListAppend(ids, name)) {
        PluginIdListFree(ids);
        ids = nullptr;
      }
    }
    // A key whose subkeys were all skipped yields null, as a key without subkeys does.
    if (ids && ids->count == 0) {
      PluginIdListFree(ids);
      ids = nullptr;
    }
  }
  RegCloseKey(key);
  return ids;
}

char* PluginRegReadString(HKEY key, const char* valueName) {
  if (!key || !valueName) return nullptr;
  // One byte more than a kept value may have, so the text is terminated
  // after what was stored, whether or not the stored text carried its own.
  char buffer[kPluginRegStringBytes + 1] = {};
  DWORD type = 0;
  DWORD size = kPluginRegStringBytes;
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return nullptr;
  // A stored "abc" with its terminator gives size 4, and buffer[4] is set to 0. A value that
  // filled all 252 bytes is refused, as it may have been cut.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size >= kPluginRegStringBytes) return nullptr;
  buffer[size] = 0;
  return DupAnsi(buffer);
}

int PluginRegReadRecords(PluginList* list, const char* kind, const PluginIdList* ids) {
  if (!list || !kind || !ids) return 1;
  for (DWORD i = 0; i < ids->count; ++i) {
    // Room for the root key with its terminator, a kind and an id of up to 250 characters each
    // with their terminators, and the two separators.
    char path[sizeof(kPluginRootKey) + 2 * (kPluginIdMaxChars + 1) + 2];
    int written = std::snprintf(path, sizeof(path), "%s\\%s\\%s", kPluginRootKey, kind, ids->ids[i]);
    // A path that does not fit is skipped, like an id whose key cannot be opened.
    if (written < 0 || static_cast<size_t>(written) >= sizeof(path)) continue;
    HKEY key = OpenKeyForReading(HKEY_LOCAL_MACHINE, path);
    if (!key) continue;
    auto* record = static_cast<PluginRecord*>(MemAlloc(sizeof(PluginRecord)));
    int ok = record != nullptr;
    if (ok) {
      record->id = DupAnsi(ids->ids[i]);
      record->name = PluginRegReadString(key, "Name");
      record->installPath = PluginRegReadString(key, "InstallPath");
      record->forceRaw = ReadRegDword(key, "ForceRAW");
      record->perPrinter = ReadRegDword(key, "PerPrinter");
      ok = record->id != nullptr && ListAppend(list, record);
    }
    RegCloseKey(key);
    // Only a memory failure stops the walk. The records already appended stay in the list for the
    // caller to free.
    if (!ok) {
      RecordFree(record);
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Plug-in list file.

char* PluginIniReadString(const char* iniPath, const char* section, const char* key) {
  if (!iniPath || !section || !key) return nullptr;
  char buffer[kPluginIdMaxChars + 2] = {};
  // An absent key gives the empty default. A value too long for the buffer is cut to 251
  // characters, which the check below refuses, so 250 characters is the longest value kept.
  DWORD length = GetPrivateProfileStringA(section, key, "", buffer, sizeof(buffer), iniPath);
  if (length > kPluginIdMaxChars) return nullptr;
  buffer[length] = 0;
  return DupAnsi(buffer);
}

char* PluginIniReadInstallPath(const char* iniPath, const char* section, const char* driverDir) {
  if (!driverDir) return nullptr;
  // An absent InstallPath reads as "" here, so the result is then the driver directory with a
  // trailing "\".
  char* value = PluginIniReadString(iniPath, section, "InstallPath");
  if (!value) return nullptr;
  size_t dirLength = std::strlen(driverDir);
  size_t valueLength = std::strlen(value);
  char* path = static_cast<char*>(MemAlloc(dirLength + 1 + valueLength + 1));
  if (path) {
    std::memcpy(path, driverDir, dirLength);
    path[dirLength] = '\\';
    std::memcpy(path + dirLength + 1, value, valueLength);
  }
  MemFree(value);
  return path;
}

namespace {

// Buffer for one whole ini section. When the section does not fit, the walk below is skipped.
constexpr DWORD kIdSectionBytes = 65536;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Marks present[i] for each key "PluginID<i>" (i < count, written as the
// walk writes it, compared without case and blanks) the section holds;
// false when the section could not be read whole (every key is then read).
bool IniSectionIdKeys(const char* iniPath, const char* kind, bool* present, UINT count) {
  auto* text = static_cast<char*>(MemAlloc(kIdSectionBytes));
  if (!text) return false;
  const DWORD got = GetPrivateProfileSectionA(kind, text, kIdSectionBytes, iniPath);
  // GetPrivateProfileSectionA returns the buffer size minus 2 when it had to cut the section, so
  // only a smaller count proves the whole section was read.
  const bool whole = got + 2 < kIdSectionBytes;
  for (DWORD at = 0; whole && at < got;) {
    const char* line = text + at;
    const size_t length = std::strlen(line);
    // Advances past the line and its NUL before any check, so each continue below moves on to the
    // next line.
    at += static_cast<DWORD>(length) + 1;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    static const char kPrefix[] = "pluginid";
    size_t k = 0;
    while (kPrefix[k] && Lower(p[k]) == kPrefix[k]) ++k;
    if (kPrefix[k]) continue;
    p += k;
    // Only digits as "%u" writes them are accepted: "PluginID01" is not a key the walk reads, so
    // it is not marked.
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9')) continue;
    UINT index = 0;
    // Accumulation stops once index reaches count, which also keeps it from overflowing; such an
    // index, or digits left over, then fail the test below. With count 12, "PluginID3 =x" marks 3
    // and "pluginid15=x" marks nothing.
    for (; *p >= '0' && *p <= '9' && index < count; ++p) index = index * 10 + static_cast<UINT>(*p - '0');
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '=' && index < count) present[index] = true;
  }
  MemFree(text);
  return whole;
}

}  // namespace

PluginIdList* PluginIniEnumIds(const char* iniPath, const char* kind, const PluginIdList* registryIds) {
  if (!iniPath || !kind) return nullptr;
  UINT count = GetPrivateProfileIntA(kind, "Count", 0, iniPath);
  // A Count written as a negative number comes back as a large UINT. The INT cast sends it, like 0
  // or an absent Count, to the null result.
  if (static_cast<INT>(count) <= 0) return nullptr;
  if (count > kPluginIniMaxCount) count = kPluginIniMaxCount;
  auto* ids = static_cast<PluginIdList*>(MemAlloc(sizeof(PluginIdList)));
  if (!ids) return nullptr;
  // One read of the section tells which of the Count keys exist, so a large
  // Count costs no read per missing key.
  bool present[kPluginIniMaxCount] = {};
  const bool filtered = IniSectionIdKeys(iniPath, kind, present, count);
  for (UINT i = 0; i < count; ++i) {
    // When the section was not read whole, every key from 0 to count - 1 is read one by one.
    if (filtered && !present[i]) continue;
    char key[32];
    std::snprintf(key, sizeof(key), "PluginID%u", i);
    char value[kPluginIdMaxChars + 2] = {};
    DWORD length = GetPrivateProfileStringA(kind, key, "", value, sizeof(value), iniPath);
    // Empty values and cut ones (251 characters) are skipped.
    if (length == 0 || length > kPluginIdMaxChars) continue;
    value[length] = 0;
    // The id is the text up to its first NUL: a value with one inside may
    // hold no id at all.
    if (value[0] == 0) continue;
    // An id already present in the registry store is left out, so its registry record is the one
    // listed.
    if (PluginIdListContains(value, registryIds)) continue;
    if (!IdListAppend(ids, value)) {
      PluginIdListFree(ids);
      return nullptr;
    }
  }
  if (ids->count == 0) {
    PluginIdListFree(ids);
    return nullptr;
  }
  return ids;
}

int PluginIniReadRecords(PluginList* list, const char* iniPath, const char* driverDir, const PluginIdList* ids) {
  // Nothing to read counts as success. Each plug-in's values sit in an ini section named after its
  // id.
  if (!list || !iniPath || !ids) return 1;
  for (DWORD i = 0; i < ids->count; ++i) {
    const char* id = ids->ids[i];
    auto* record = static_cast<PluginRecord*>(MemAlloc(sizeof(PluginRecord)));
    if (!record) return 0;
    record->id = DupAnsi(id);
    record->name = PluginIniReadString(iniPath, id, "Name");
    record->installPath = PluginIniReadInstallPath(iniPath, id, driverDir);
    // ForceRAW and PerPrinter read as 0 when absent.
    record->forceRaw = GetPrivateProfileIntA(id, "ForceRAW", 0, iniPath);
    record->perPrinter = GetPrivateProfileIntA(id, "PerPrinter", 0, iniPath);
    if (!record->id || !ListAppend(list, record)) {
      RecordFree(record);
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Both stores.

PluginList* PluginEnumKind(const char* kind, const char* driverDir) {
  if (!kind || !driverDir) return nullptr;
  char keyPath[sizeof(kPluginRootKey) + kPluginIdMaxChars + 2];
  int written = std::snprintf(keyPath, sizeof(keyPath), "%s\\%s", kPluginRootKey, kind);
  if (written < 0 || static_cast<size_t>(written) >= sizeof(keyPath)) return nullptr;
  char iniPath[kPathBytes + sizeof(kPluginIniName) + 2];
  written = std::snprintf(iniPath, sizeof(iniPath), "%s\\%s", driverDir, kPluginIniName);
  if (written < 0 || static_cast<size_t>(written) >= sizeof(iniPath)) return nullptr;

  // The registry is read first so the ini walk can drop the ids it already has. The list is
  // allocated only when either store gave ids; no ids at all returns null with ok still 1.
  PluginIdList* registryIds = PluginRegEnumIds(HKEY_LOCAL_MACHINE, keyPath);
  PluginIdList* iniIds = PluginIniEnumIds(iniPath, kind, registryIds);
  PluginList* list = nullptr;
  int ok = 1;
  if (registryIds || iniIds) {
    list = static_cast<PluginList*>(MemAlloc(sizeof(PluginList)));
    ok = list != nullptr;
  }
  if (ok && registryIds) ok = PluginRegReadRecords(list, kind, registryIds);
  if (ok && iniIds) ok = PluginIniReadRecords(list, iniPath, driverDir, iniIds);
  PluginIdListFree(registryIds);
  PluginIdListFree(iniIds);
  // A list whose reads were all skipped is freed and null returned, so callers never get an empty
  // list.
  if (!ok || (list && list->count == 0)) {
    PluginListFree(list);
    return nullptr;
  }
  return list;
}

// ---------------------------------------------------------------------------
// Plug-ins attached to the printer.

int PluginIdCountGet(HANDLE printer, DWORD* count, SettingsContext*) {
  if (!count) return 0;
  *count = 0;
  DWORD returned = 0;
  // The count was zeroed first, so a failed read leaves 0. Success needs exactly four bytes back.
  if (!PrinterDataGetSized(printer, count, sizeof(DWORD), u"PluginIDCount", &returned)) return 0;
  return returned == sizeof(DWORD);
}

int PluginIdGet(HANDLE printer, WCHAR* id, SettingsContext*, DWORD index) {
  if (!id) return 0;
  id[0] = 0;
  WCHAR name[32];
  char ansi[32];
  // Value name "PluginID<index>", with the index in decimal as in the ini keys.
  std::snprintf(ansi, sizeof(ansi), "PluginID%u", index);
  AnsiToWide(name, ansi, 32);
  // The output holds one character more than the value may; the sized read
  // zeroes everything after the bytes returned, so the text always ends.
  id[kPluginIdDataBytes / sizeof(WCHAR)] = 0;
  return PrinterDataGetSized(printer, id, kPluginIdDataBytes, name, nullptr);
}

int PrinterHasKestoPlugin(SettingsContext* context) {
  if (!context) return 0;
  HANDLE printer = context->printerHandle;
  DWORD count = 0;
  if (!PluginIdCountGet(printer, &count, context)) return 0;
  // Twice the value size in bytes, which leaves room for the terminator PluginIdGet writes at
  // character 130.
  auto* id = static_cast<WCHAR*>(MemAlloc(2 * kPluginIdDataBytes));
  if (!id) return 0;
  int found = 0;
  // Stops at the first id that cannot be read, treating the rest as absent. This wide comparison
  // is case-sensitive, unlike the ANSI id comparisons.
  for (DWORD i = 0; i < count && !found; ++i) {
    if (!PluginIdGet(printer, id, context, i)) break;
    found = lstrcmpW(id, kKestoUiPluginIdWide) == 0;
  }
  MemFree(id);
  return found;
}

int KestoUiInstallPathGet(SettingsContext* context, char* output) {
  char driverDir[kPathBytes];
  if (!context || !DriverDirAnsi(context, driverDir)) return 0;
  PluginList* list = PluginEnumKind(kPluginKindPropertyPage, driverDir);
  if (!list) return 0;
  int found = 0;
  // Only the first record with the plug-in's id counts. Its path must be shorter than 260
  // characters so it fits the output with its terminator; otherwise the result is 0.
  for (DWORD i = 0; i < list->count; ++i) {
    const PluginRecord* record = list->records[i];
    if (!CaseInsensitiveEqual(record->id, kKestoUiPluginId)) continue;
    if (record->installPath && std::strlen(record->installPath) < kPathBytes) {
      if (output) std::strcpy(output, record->installPath);
      found = 1;
    }
    break;
  }
  PluginListFree(list);
  return found;
}

// ---------------------------------------------------------------------------
// Feature plug-ins.

void UiCtrlQueryFeatures(SettingsContext* context) {
  if (!context) return;
  int copyGuard = 0;
  int watermark = 0;
  char driverDir[kPathBytes];
  // With no driver directory or no feature plug-ins, both flags stay 0, and they are still written
  // below.
  PluginList* list = DriverDirAnsi(context, driverDir) ? PluginEnumKind(kPluginKindFeature, driverDir) : nullptr;
  for (DWORD i = 0; list && i < list->count; ++i) {
    const PluginRecord* record = list->records[i];
    if (!record->installPath) continue;
    WCHAR path[kPathBytes];
    AnsiToWide(path, record->installPath, static_cast<int>(kPathBytes));
    HMODULE module = LoadLibraryW(path);
    if (!module) continue;
    auto getInterface = reinterpret_cast<UiCtrlGetInterfaceFn>(reinterpret_cast<void*>(GetProcAddress(module, "UICTRLGetInterface")));
    auto dispose = reinterpret_cast<UiCtrlDisposeInterfaceFn>(reinterpret_cast<void*>(GetProcAddress(module, "UICTRLDisposeInterface")));
    void* table = nullptr;
    // Each library is loaded, asked, closed and freed in turn. A library missing either export, or
    // refusing the version, is only freed.
    if (getInterface && dispose && getInterface(kUiCtrlInterfaceVersion, &table) && table) {
      auto* ops = static_cast<UiCtrlOps*>(table);
      void* object = nullptr;
      BOOL opened = ops->open ? ops->open(context->printerHandle, &object) : FALSE;
      if (opened && object && ops->query) {
        DWORD answer = 0;
        // A flag once set stays set, and later plug-ins are not asked about it, so the result is
        // whether any plug-in reports the feature.
        if (!copyGuard && ops->query(object, kUiCtrlFeatureCopyGuard, &answer) && answer) copyGuard = 1;
        answer = 0;
        if (!watermark && ops->query(object, kUiCtrlFeatureWatermark, &answer) && answer) watermark = 1;
      }
      // close follows a successful open even when no object came back.
      if (opened && ops->close) ops->close(object);
      dispose(table);
    }
    FreeLibrary(module);
  }
  PluginListFree(list);
  ItemSet(context, 541, copyGuard ? 1 : 0);
  // When a feature is reported, item 79 (with copy guard) or item 60 (with watermark) is also set
  // to 0.
  if (copyGuard) ItemSet(context, 79, 0);
  ItemSet(context, 542, watermark ? 1 : 0);
  if (watermark) ItemSet(context, 60, 0);
}

int PrinterQCapabilitySet(HANDLE printer, const DWORD* value, SettingsContext*) {
  if (!value) return 0;
  // Stored as a REG_DWORD value named QCapability; 0 for a null value.
  return PrinterDataSet(printer, value, sizeof(DWORD), REG_DWORD, u"QCapability");
}
