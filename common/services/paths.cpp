// Path builders over the system folders and the driver directory, and path
// names.
#include "services/paths.h"

#include <cstring>
#include <string>

#include "services/memory.h"
#include "services/path_ini.h"
#include "services/spooler_query.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

WCHAR* SystemDirPath(WCHAR* buffer, UINT size, const WCHAR* name) {
  // GetSystemDirectoryW answers the needed size when the buffer is too small, so BuildFolderPath
  // measures the text itself and empties the buffer when it has no room.
  return BuildFolderPath(buffer, size, name, [](WCHAR* b, UINT s) { return GetSystemDirectoryW(b, s); });
}

WCHAR* WindowsDirPath(WCHAR* buffer, UINT size, const WCHAR* name) {
  return BuildFolderPath(buffer, size, name, [](WCHAR* b, UINT s) { return GetWindowsDirectoryW(b, s); });
}

WCHAR* DriverDirPathFromInfo(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer,
                             const DRIVER_INFO_3W* driverInfo) {
  if (!buffer || !name || size == 0) return buffer;
  DRIVER_INFO_3W* fetched = nullptr;
  // Only a record fetched here is freed at the end; a record the caller passes stays the caller's.
  if (!driverInfo) driverInfo = fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  const WCHAR* path = driverInfo ? driverInfo->pDriverPath : nullptr;
  const WCHAR* slash = path ? zwin_wcsrchr(path, u'\\') : nullptr;
  // Without a driver path the caller's buffer stays as it was.
  if (slash) {
    // Keeps the driver path up to and including its last '\': "C:\d\3\drv.dll" with "a.ini" gives
    // "C:\d\3\a.ini"; CopyTextIfFits empties the buffer rather than cut it.
    std::u16string result(path, static_cast<size_t>(slash - path) + 1);
    result += name;
    CopyTextIfFits(buffer, size, result);
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* DriverDirPath(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer) {
  return DriverDirPathFromInfo(buffer, size, name, printer, nullptr);
}

WCHAR* SystemDirRelativePath(WCHAR* buffer, UINT size, const WCHAR* name) {
  if (!buffer || !name || size == 0) return buffer;
  int levels = 0;
  const WCHAR* rest = name;
  // Each leading "..\" is one level to climb; the rest is what follows the last of them.
  while (TextStartsWithNoCase(rest, u"..\\")) {
    rest += 3;
    ++levels;
  }
  UINT length = GetSystemDirectoryW(buffer, size);
  // A length at or above size is the size the folder needs, not text in the buffer.
  if (length == 0 || length >= size || levels == 0) {
    buffer[0] = 0;
    return buffer;
  }
  // The levels-th '\' from the end ends the kept part.
  int found = 0;
  UINT keep = length;
  // For "C:\Windows\System32" (length 19) and one level, the '\' at index 10 is found, so keep is
  // 10 and the result is "C:\Windows\x.dat"; two levels stop at index 2, giving "C:\x.dat".
  while (keep > 0 && found < levels) {
    --keep;
    if (buffer[keep] == u'\\') ++found;
  }
  if (found < levels) {
    buffer[0] = 0;
    return buffer;
  }
  size_t restLength = zwin_wcslen(rest);
  // The kept part, the '\', the rest and its terminator must all fit.
  if (size < keep + 1 + restLength + 1) {
    buffer[0] = 0;
    return buffer;
  }
  buffer[keep] = u'\\';
  std::memcpy(buffer + keep + 1, rest, (restLength + 1) * sizeof(WCHAR));
  return buffer;
}

const WCHAR* PathGetFileName(const WCHAR* path) {
  if (!path) return path;
  const WCHAR* slash = zwin_wcsrchr(path, u'\\');
  if (!slash) return path;
  // A path ending in '\' has no file name after it, so the whole path is returned.
  return slash[1] ? slash + 1 : path;
}

const WCHAR* PathGetBaseName(const WCHAR* path, int* count) {
  if (count) *count = 0;
  if (!path) return path;
  const WCHAR* name = PathGetFileName(path);
  // PathGetFileName answers the path both without a '\' and for a trailing '\'; only the second
  // has a '\' in it.
  if (name == path && zwin_wcsrchr(path, u'\\')) return path;  // empty file-name part
  if (count) {
    const WCHAR* dot = zwin_wcschr(name, u'.');
    *count = static_cast<int>(dot ? dot - name : static_cast<ptrdiff_t>(zwin_wcslen(name)));
  }
  return name;
}

int PathHasShortExtension(const WCHAR* path) {
  if (!path) return 0;
  int base = 0;
  int extension = 0;
  PathGetBaseName(path, &base);
  PathGetExtension(path, &extension);
  // "x.ini" gives 1 and 3, so 1; ".ini" has an empty base and gives 0.
  return base > 0 && extension >= 1 && extension <= 3 ? 1 : 0;
}

int PathChangeExtension(WCHAR* target, UINT size, const WCHAR* source, const WCHAR* extension) {
  if (!target || !source || !extension || !source[0] || size == 0) return 0;
  std::u16string result = source;
  size_t nameStart = result.rfind(u'\\');
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  size_t dot = result.rfind(u'.');
  // A '.' before the file-name part is in a folder name: "C:\a.b\f" becomes "C:\a.b\f.qsq", not a
  // cut at that '.'.
  if (dot == std::u16string::npos || dot < nameStart) {
    result += u'.';
  } else {
    result.resize(dot + 1);
  }
  result += extension;
  // The result needs one more character for its terminator.
  if (result.size() + 1 > size) return 0;
  std::memcpy(target, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return 1;
}

int ChangeExtToQualityData(WCHAR* target, UINT size, const WCHAR* source) {
  return PathChangeExtension(target, size, source, u"qsq");
}

WCHAR* SystemDrivePath(WCHAR* buffer, UINT size, const WCHAR* rest) {
  if (!buffer || size == 0) return buffer;
  WCHAR system[kPathChars];
  UINT length = GetSystemDirectoryW(system, kPathChars);
  // Below 3 characters there is no "X:\" to take; at or above kPathChars the local buffer was too
  // small.
  if (length < 3 || length >= kPathChars) {
    buffer[0] = 0;
    return buffer;
  }
  std::u16string result(system, 3);
  if (rest) result += rest;
  return CopyTextIfFits(buffer, size, result);
}

bool TextStartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  size_t length = zwin_wcslen(prefix);
  // wcsnlen first makes sure the text has at least as many characters as the prefix before they
  // are compared; an empty prefix always matches.
  return zwin_wcsnlen(text, length) == length && zwin_wcsnicmp(text, prefix, length) == 0;
}

WCHAR* CopyTextIfFits(WCHAR* buffer, size_t size, const std::u16string& text) {
  if (text.size() + 1 > size) {
    buffer[0] = 0;
  } else {
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  return buffer;
}
