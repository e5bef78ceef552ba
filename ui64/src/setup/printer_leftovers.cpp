// Clean-ups of what "\\CSR|" connections leave behind, and of one printer's
// job-code values.
#include "setup/printer_leftovers.h"

#include <cstring>

#include "settings/data_folders.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "settings/spooler_query.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr char kCsrPrefix[] = "\\\\CSR|";  // names and ini bytes compare its first five bytes
// Five bytes are the two backslashes and "CSR"; the '|' is not compared, so any name starting with
// those five bytes matches.
constexpr size_t kCsrPrefixBytes = 5;
// The length in WCHARs, terminator included, of every path buffer built here.
constexpr DWORD kChars = 260;
// A settings file this large is not one of ours: left alone.
constexpr ULONGLONG kMaxIniBytes = 64ull << 20;

// These are the eight per-user job-code subkeys under kJcRoot, which JcKeys hands out for
// HKEY_CURRENT_USER.
const WCHAR* const kUserJcKeys[] = {u"JCBillingCode", u"JCDocBoxPassword", u"JCInfo1",  u"JCJobID",
                                    u"JCOwnerID",     u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
// These are the three job-code subkeys JcKeys hands out for HKEY_LOCAL_MACHINE.
const WCHAR* const kMachineJcKeys[] = {u"JCDriverLanguage", u"JCDriverPDL", u"JCDriverVersion"};
const WCHAR kJcRoot[] = u"SOFTWARE\\QUELT\\JOBCODE\\";

// These are Shift-JIS lead bytes; the byte after one is a trail byte, which may equal '[' (0x5B)
// and must not be taken for a section header.
bool IsLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The caller keeps at < length; length - at > 5 makes sure the five compared bytes lie inside the
// buffer, e.g. length 10 and at 4 compare bytes 5 to 9.
bool StartsCsrSection(const BYTE* bytes, size_t at, size_t length) {
  return bytes[at] == '[' && length - at > kCsrPrefixBytes &&
         std::memcmp(bytes + at + 1, kCsrPrefix, kCsrPrefixBytes) == 0;
}

// folder + "\" + name (kChars); false when it does not fit.
bool Join(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  // Both scans are capped at kChars, so an unterminated input is not read further.
  size_t a = zwin_wcsnlen(folder, kChars), b = zwin_wcsnlen(name, kChars);
  // There must be room for the separator and the terminator: 200 + 1 + 59 = 260 is refused, while
  // 200 + 1 + 58 puts the zero at index 259.
  if (a + 1 + b >= kChars) return false;
  std::memcpy(out, folder, a * sizeof(WCHAR));
  out[a] = u'\\';
  std::memcpy(out + a + 1, name, b * sizeof(WCHAR));
  out[a + 1 + b] = 0;
  return true;
}

// Replaces the file by a new one written beside it, so a failed write never
// leaves it empty or cut.
bool ReplaceFile(const WCHAR* path, const BYTE* bytes, size_t length) {
  // FileReplaceBytes takes a DWORD length, so a longer buffer is refused rather than cut.
  return length <= 0xFFFFFFFFu && FileReplaceBytes(path, bytes, static_cast<DWORD>(length));
}

}  // namespace

// Compacts in place with two cursors; out never passes in, so each kept byte is written at or
// before where it was read. A removed run goes from its '[' up to the next '[' seen at a character
// boundary, so the following header is kept; e.g. "[\\CSR|1]k=v" followed by "[P]" leaves only
// "[P]".
size_t CsrSectionsRemove(BYTE* bytes, size_t length, bool* removed) {
  *removed = false;
  size_t in = 0, out = 0;
  while (in < length && bytes[in] != 0) {
    const BYTE b = bytes[in];
    // A lead byte and its trail are copied together, so a trail byte equal to '[' never starts a
    // section.
    if (IsLeadByte(b)) {
      bytes[out++] = bytes[in++];
      // A lead byte at the end takes no trail byte from beyond the text.
      if (in < length && bytes[in] != 0) bytes[out++] = bytes[in++];
      continue;
    }
    // This matches at any character boundary, not only at the start of a line.
    if (StartsCsrSection(bytes, in, length)) {
      *removed = true;
      // Steps past the '[' so the inner walk does not stop on it at once.
      ++in;
      while (in < length && bytes[in] != 0 && bytes[in] != '[') {
        in += (IsLeadByte(bytes[in]) && in + 1 < length && bytes[in + 1] != 0) ? 2 : 1;
      }
      continue;
    }
    bytes[out++] = bytes[in++];
  }
  // What follows a zero byte is kept as it is.
  if (in < length) {
    // The regions may overlap because the tail moves down by the number of removed bytes, hence
    // memmove.
    std::memmove(bytes + out, bytes + in, length - in);
    out += length - in;
  }
  return out;
}

// Gives 1 also when the file had nothing to remove; it is then left untouched.
int IniRemoveCsrSections(const WCHAR* path) {
  if (!path) return 0;
  // The spooler runs this in folders every user may write: a link (or a
  // second name of another file) is neither read nor rewritten, so nothing
  // of what it names ends up in the settings files.
  HANDLE h = SettingsFileOpenForRead(path, 0);
  if (h == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  // A failed size query or a file over 64 MB gives 0 without reading.
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > kMaxIniBytes) {
    CloseHandle(h);
    return 0;
  }
  const size_t length = static_cast<size_t>(size.QuadPart);
  // The extra byte, zeroed below, keeps the text terminated even when the file holds no zero.
  auto* bytes = static_cast<BYTE*>(MemAlloc(length + 1));
  if (!bytes) {
    CloseHandle(h);
    return 0;
  }
  std::memset(bytes, 0, length + 1);
  DWORD read = 0;
  // An empty file needs no read and counts as read, and a short read fails. Because the size is at
  // most 64 MB, the DWORD cast keeps the whole length.
  bool ok = length == 0 || (ReadFile(h, bytes, static_cast<DWORD>(length), &read, nullptr) && read == length);
  CloseHandle(h);
  if (ok) {
    bool removed = false;
    size_t kept = CsrSectionsRemove(bytes, length, &removed);
    // An unchanged file is not rewritten; a failed replace turns the result to 0.
    if (removed) ok = ReplaceFile(path, bytes, kept);
  }
  MemFree(bytes);
  return ok ? 1 : 0;
}

int CsrIniCorrectionState(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int perUser) {
  if (!printerInfo) return 0;
  auto* ini = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  // A failed allocation reports 1, the same as a path that cannot be built.
  if (!ini) return 1;
  int state = 1;
  if (UserIniPathByInfo(ini, perUser, printer, printerInfo)) {
    state = 0;
    // A missing ini gives 0, since there is nothing to correct.
    if (GetFileAttributesW(ini) != INVALID_FILE_ATTRIBUTES) {
      WCHAR done[8];
      // Only whether the first character is non-zero matters, so eight characters are enough.
      IniReadString(u"COMMON", u"CSRIniCorrectDone", u"", done, 8, ini);
      if (!done[0]) state = 2;
    }
  }
  MemFree(ini);
  return state;
}

// All four buffers are freed at the end on every path.
int DrvCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int perUser, int marker) {
  auto* ini = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* folder = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* entry = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* data = static_cast<WIN32_FIND_DATAW*>(MemAlloc(sizeof(WIN32_FIND_DATAW)));
  int result = 1;
  if (ini && folder && entry && data && UserIniPathByInfo(ini, perUser, printer, printerInfo) &&
      (perUser ? UserDataFolderGetByInfo(folder, kChars, printer, printerInfo)
               : DataFolderGetByInfo(folder, kChars, printer, printerInfo)) > 0) {
    // Once both paths are known the result is 0, whether or not the cleaning succeeds.
    result = 0;
    if (IniRemoveCsrSections(ini) == 1) {
      // The preset files named after the settings ini: its first four characters, "*.qsr".
      const WCHAR* slash = ini;
      for (const WCHAR* p = ini; *p; ++p)
        if (*p == u'\\') slash = p + 1;
      WCHAR pattern[16] = {};
      size_t n = 0;
      // For example "ABCD1234.ini" gives "ABCD*.qsr"; a file name shorter than four characters is
      // used whole.
      while (n < 4 && slash[n]) {
        pattern[n] = slash[n];
        ++n;
      }
      // This copies "*.qsr" with its terminator, six WCHARs.
      std::memcpy(pattern + n, u"*.qsr", 6 * sizeof(WCHAR));
      bool any = false, all = true;
      if (Join(entry, folder, pattern)) {
        HANDLE find = FindFirstFileW(entry, data);
        if (find != INVALID_HANDLE_VALUE) {
          do {
            if (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            any = true;
            if (!Join(entry, folder, data->cFileName) || !IniRemoveCsrSections(entry)) all = false;
          } while (all && FindNextFileW(find, data));
          FindClose(find);
        }
      }
      // When the folder holds no preset file the marker is not touched, even though the ini was
      // cleaned.
      if (any && all) IniWriteString(u"COMMON", u"CSRIniCorrectDone", marker ? u"1" : nullptr, ini);
    }
  }
  MemFree(data);
  MemFree(entry);
  MemFree(folder);
  MemFree(ini);
  return result;
}

// With which 1 the printer arguments are not used. Once the path is built the result is 0 whether
// or not the cleaning succeeds.
int IniRemoveCsrSectionsOfInstallFiles(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int which) {
  WCHAR folder[kChars], path[kChars];
  if (which == 1) {
    UINT length = GetSystemDirectoryW(folder, kChars);
    // GetSystemDirectoryW returns 0 on failure, and a value at or above the buffer size is the
    // size it would need; both give 1.
    if (length == 0 || length >= kChars || !Join(path, folder, u"zelm.ini")) return 1;
  } else {
    if (!printer || !printerInfo) return 0;
    if (MachineDataFolderGetByInfo(folder, kChars, printer, printerInfo) <= 0 || !Join(path, folder, u"zelmucode.ini"))
      return 1;
  }
  IniRemoveCsrSections(path);
  return 0;
}

// Any other root gives null and a count of 0.
const WCHAR* const* JcKeys(HKEY root, int* count) {
  if (root == HKEY_CURRENT_USER) {
    *count = static_cast<int>(sizeof kUserJcKeys / sizeof kUserJcKeys[0]);
    return kUserJcKeys;
  }
  if (root == HKEY_LOCAL_MACHINE) {
    *count = static_cast<int>(sizeof kMachineJcKeys / sizeof kMachineJcKeys[0]);
    return kMachineJcKeys;
  }
  *count = 0;
  return nullptr;
}

// The key name is capped at 64 characters, and kJcRoot plus the name must leave room for the
// terminator.
static bool JcKeyPath(WCHAR* out, const WCHAR* key) {
  size_t a = zwin_wcslen(kJcRoot), b = zwin_wcsnlen(key, 64);
  if (a + b >= kChars) return false;
  std::memcpy(out, kJcRoot, a * sizeof(WCHAR));
  std::memcpy(out + a, key, b * sizeof(WCHAR));
  out[a + b] = 0;
  return true;
}

// Gives 0 even when the walk stopped early.
int RemoveCsrJobCodeValues(HKEY root) {
  int count = 0;
  const WCHAR* const* keys = JcKeys(root, &count);
  if (!keys) return 1;
  WCHAR path[kChars];
  for (int i = 0; i < count; ++i) {
    // A missing key ends the walk over its root.
    if (!JcKeyPath(path, keys[i]) || !RegRemoveCsrValues(path, root)) break;
  }
  return 0;
}

// Deletes each value whose name, converted to the ANSI code page, starts with the five prefix
// bytes. Gives 1 even when a delete fails.
int RegRemoveCsrValues(const WCHAR* subkey, HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  // This is the longest value name in characters, without the terminator.
  DWORD longest = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 0;
  }
  auto* name = static_cast<WCHAR*>(MemAlloc((longest + 1) * sizeof(WCHAR)));
  auto* ansi = static_cast<char*>(MemAlloc(longest * kAnsiUnitBytes + 2));
  bool more = name && ansi;
  while (more) {
    more = false;
    for (DWORD index = 0;; ++index) {
      // RegEnumValueW reads the size in characters and overwrites it with the name's length, so it
      // is reset before each call.
      DWORD chars = longest + 1;
      if (RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // The converted name is not zero-terminated because chars excludes the terminator; names
      // shorter than five bytes are skipped.
      int bytes = WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(chars), ansi, static_cast<int>(longest * kAnsiUnitBytes + 1),
                                      nullptr, nullptr);
      if (bytes < static_cast<int>(kCsrPrefixBytes) || std::memcmp(ansi, kCsrPrefix, kCsrPrefixBytes) != 0) continue;
      // Deleting shifts the indexes: start again from the first.
      more = RegDeleteValueW(key, name) == ERROR_SUCCESS;
      break;
    }
  }
  MemFree(ansi);
  MemFree(name);
  RegCloseKey(key);
  return 1;
}

// A key that cannot be opened is skipped. For an unknown root the count is 0 and nothing is done.
int DeleteJobCodeValues(HKEY root, const WCHAR* printerName) {
  if (!printerName) return 0;
  int count = 0;
  const WCHAR* const* keys = JcKeys(root, &count);
  WCHAR path[kChars];
  for (int i = 0; i < count; ++i) {
    HKEY key = nullptr;
    if (!JcKeyPath(path, keys[i]) || RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    RegDeleteValueW(key, printerName);
    RegCloseKey(key);
  }
  return 1;
}

// A null printerInfo is fetched at level 2 and freed at the end; a caller's pointer is never
// freed, because own stays null.
int DrvCleanupPrinterLeftovers(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int marker, int type) {
  PRINTER_INFO_2W* own = nullptr;
  if (!printerInfo) {
    own = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
    printerInfo = own;
  }
  if (!printerInfo) return 1;
  // Initialise cleans the machine ini, both install files and the machine job codes.
  // Add-connection cleans both inis and both roots but not the install files. Upgrade, convert and
  // CSR do all of these. Job codes deletes only this printer's values, and any other type does
  // nothing and returns 0.
  switch (type) {
    case kCleanupInitialise:
      DrvCorrectCsrIni(printer, printerInfo, 0, marker);
      IniRemoveCsrSectionsOfInstallFiles(printer, printerInfo, 0);
      IniRemoveCsrSectionsOfInstallFiles(printer, printerInfo, 1);
      RemoveCsrJobCodeValues(HKEY_LOCAL_MACHINE);
      break;
    case kCleanupAddConnection:
      DrvCorrectCsrIni(printer, printerInfo, 0, marker);
      DrvCorrectCsrIni(printer, printerInfo, 1, marker);
      RemoveCsrJobCodeValues(HKEY_LOCAL_MACHINE);
      RemoveCsrJobCodeValues(HKEY_CURRENT_USER);
      break;
    case kCleanupUpgrade:
    case kCleanupConvert:
    case kCleanupCsr:
      DrvCorrectCsrIni(printer, printerInfo, 0, marker);
      DrvCorrectCsrIni(printer, printerInfo, 1, marker);
      IniRemoveCsrSectionsOfInstallFiles(printer, printerInfo, 0);
      IniRemoveCsrSectionsOfInstallFiles(printer, printerInfo, 1);
      RemoveCsrJobCodeValues(HKEY_LOCAL_MACHINE);
      RemoveCsrJobCodeValues(HKEY_CURRENT_USER);
      break;
    case kCleanupJobCodes:
      DeleteJobCodeValues(HKEY_LOCAL_MACHINE, printerInfo->pPrinterName);
      DeleteJobCodeValues(HKEY_CURRENT_USER, printerInfo->pPrinterName);
      break;
    default:
      break;
  }
  MemFree(own);
  return 0;
}

int DrvCleanupCsrLeftovers(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // Marker 0 means a fully cleaned ini has "CSRIniCorrectDone" deleted rather than written.
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 1;
  int result = DrvCleanupPrinterLeftovers(printer, printerInfo, 0, kCleanupCsr);
  UnlockGlobalMutex(nullptr);
  return result;
}

int DrvCleanupJobCodeValues(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // Unlike DrvCleanupCsrLeftovers, this takes no mutex.
  return DrvCleanupPrinterLeftovers(printer, printerInfo, 0, kCleanupJobCodes);
}
