// File names and overlay paths of the print method.
#include "status/status_paths.h"

#include <cstring>

#include "plugins/job_info_client.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

constexpr int kPathChars = 260;

bool Listed(unsigned char c, int backslashAllowed) {
  if (c == '\\') return !backslashAllowed;
  return strchr("/:;,*?\"<>|", c) != nullptr && c != 0;
}

// The byte offset after the last backslash, double-byte pairs skipped whole.
size_t NameStart(const char* text) {
  size_t start = 0;
  for (size_t i = 0; text[i];) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(c) && text[i + 1]) {
      i += 2;
      continue;
    }
    if (c == '\\') start = i + 1;
    ++i;
  }
  return start;
}

WCHAR Upper(WCHAR c) { return c >= 'a' && c <= 'z' ? static_cast<WCHAR>(c - 'a' + 'A') : c; }

// A reserved device name as a path component: CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$, with any extension or trailing spaces and dots.
bool IsDeviceName(const WCHAR* part, size_t length) {
  size_t n = 0;
  while (n < length && part[n] != '.' && part[n] != ' ') ++n;
  WCHAR base[8] = {};
  if (n == 0 || n > 7) return false;
  for (size_t i = 0; i < n; ++i) base[i] = Upper(part[i]);
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* name : kNames) {
    size_t i = 0;
    while (name[i] && base[i] == static_cast<WCHAR>(name[i])) ++i;
    if (!name[i] && i == n) return true;
  }
  if (n == 4 && ((base[0] == 'C' && base[1] == 'O' && base[2] == 'M') || (base[0] == 'L' && base[1] == 'P' && base[2] == 'T')))
    return base[3] >= '1' && base[3] <= '9';
  return false;
}

// Only a plain drive or UNC path to a file: no device namespace, no stream,
// no wildcard, no device name in any component.
bool IsPlainFilePath(const WCHAR* path) {
  if (path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') ) return false;
  size_t i = 0;
  for (; path[i]; ++i) {
    const WCHAR c = path[i];
    if (c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' || c < 0x20) return false;
    if (c == ':' && i != 1) return false;  // a stream, or a drive elsewhere
  }
  size_t start = (path[0] && path[1] == ':') ? 2 : 0;
  for (size_t p = start; p <= i; ++p) {
    if (path[p] == '\\' || path[p] == '/' || path[p] == 0) {
      if (p > start && IsDeviceName(path + start, p - start)) return false;
      start = p + 1;
    }
  }
  return true;
}

bool CreatedAndRemoved(const WCHAR* path, DWORD* error) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(file);
  DeleteFileW(path);  // only the file this call made
  return true;
}

}  // namespace

int IsValidPathChars(const char* text, int backslashAllowed) {
  if (!text) return 0;
  for (size_t i = 0; text[i];) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(c) && text[i + 1]) {
      i += 2;
      continue;
    }
    if (Listed(c, backslashAllowed)) return 0;
    ++i;
  }
  return 1;
}

int IsValidFileName(const char* text) { return IsValidPathChars(text, 0); }

int IsValidOptionFilePath(const char* path) {
  if (!path) return 0;
  const char* rest = (path[0] && path[1] == ':') ? path + 2 : path;
  if (!IsValidPathChars(rest, 1)) return 0;
  const char* name = rest + NameStart(rest);
  if (!*name || !IsValidFileName(name)) return 0;
  const char* dot = strrchr(name, '.');
  if (!dot) return 0;
  const char* ext = dot + 1;
  return strlen(ext) == 3 && (ext[0] | 0x20) == 'q' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'o' ? 1 : 0;
}

int PathFullNameForNewFile(const char* path, char* out) {
  if (!path) return 0;
  WCHAR wide[kPathChars] = {};
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kPathChars) <= 0) return 0;
  if (!wide[0] || !IsPlainFilePath(wide)) return 0;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // An existing file is usable as it is; a folder is not a file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  } else {
    DWORD error = 0;
    if (!CreatedAndRemoved(wide, &error)) {
      if (error == ERROR_FILE_EXISTS) {
        // Appeared meanwhile: someone else's file, left alone.
      } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        WCHAR parent[kPathChars];
        memcpy(parent, wide, sizeof parent);
        WCHAR* last = nullptr;
        for (WCHAR* p = parent; *p; ++p)
          if (*p == '\\') last = p;
        if (!last) return 0;
        *last = 0;
        if (!CreateDirectoryW(parent, nullptr)) return 0;
        const bool made = CreatedAndRemoved(wide, &error);
        RemoveDirectoryW(parent);  // the folder this call made
        if (!made) return 0;
      } else {
        return 0;
      }
    }
  }
  if (out) {
    WCHAR full[kPathChars] = {};
    const DWORD n = GetFullPathNameW(wide, kPathChars, full, nullptr);
    if (n == 0 || n >= kPathChars) return 0;
    if (WideCharToMultiByte(CP_ACP, 0, full, -1, out, kPathChars, nullptr, nullptr) <= 0) return 0;
  }
  return 1;
}

DWORD DrvFetchJobValues(SettingsContext* context, DWORD bits) { return JcFetchValues(context, bits); }
DWORD DrvStoreJobValues(SettingsContext* context, DWORD bits) { return JcStoreValues(context, bits); }
