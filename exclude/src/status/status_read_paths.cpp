// Paths an application hands to the statuses: files they only read.
#include "status/status_read_paths.h"

#include "items/item_shared.h"
#include "services/paths.h"

namespace {

WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// The name must be in uppercase. For example, part "con" with length 3 matches "CON", but "cons"
// does not.
int Matches(const WCHAR* part, size_t length, const char* name) {
  size_t i = 0;
  for (; name[i]; ++i)
    if (i >= length || Upper(part[i]) != static_cast<WCHAR>(name[i])) return 0;
  return i == length;
}

// A device name, its extension and trailing dots or blanks ignored.
int IsDeviceName(const WCHAR* part, size_t length) {
  size_t base = 0;
  while (base < length && part[base] != u'.') ++base;
  while (base > 0 && part[base - 1] == u' ') --base;
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (Matches(part, base, name)) return 1;
  // COM or LPT followed by any single digit 0 to 9 counts as a device.
  if (base == 4 && (Matches(part, 3, "COM") || Matches(part, 3, "LPT")) && part[3] >= u'0' && part[3] <= u'9') return 1;
  return 0;
}

}  // namespace

int StatusIsDevicePath(const WCHAR* path) {
  if (!path) return 0;
  if (path[0] == u'\\' && path[1] == u'\\' && (path[2] == u'?' || path[2] == u'.') && path[3] == u'\\') return 1;
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    const WCHAR c = path[i];
    // A colon anywhere other than index 1 marks a device or stream. For example, "C:\a" passes but
    // "a.txt:s" is refused.
    if (c == u':' && i != 1) return 1;
    if (c == u'\\' || c == u'/' || c == 0) {
      // Each segment is tested when a separator or the end is reached; empty segments such as "\\"
      // are skipped.
      if (i > start && IsDeviceName(path + start, i - start)) return 1;
      if (c == 0) return 0;
      start = i + 1;
    }
  }
}

int StatusReadablePath(const WCHAR* path) {
  return IsAbsolutePath(path) && !StatusIsDevicePath(path) && CheckFileExists(path);
}
