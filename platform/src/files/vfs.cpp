// The internal path-mapping interface (internal/vfs.h) on top of the path
// walker of the file functions.
#include "internal/vfs.h"

#include <filesystem>

#include "files/names.h"
#include "files/paths.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_internal {

// ResolvePath does the work; a failure code is passed through, and an exception becomes
// ERROR_NOT_ENOUGH_MEMORY, so none leaves this call. hostPath may be null to test a path only.
bool MapPath(const WCHAR* windowsPath, std::string* hostPath, DWORD* error) {
  DWORD dummy = 0;
  // The dummy lets the code below write *error without checking it.
  if (!error) error = &dummy;
  try {
    zwin_files::HostPath host;
    DWORD e = zwin_files::ResolvePath(windowsPath, 0, nullptr, &host);
    if (e) {
      *error = e;
      return false;
    }
    if (hostPath) *hostPath = host.host;
    *error = 0;
    return true;
  } catch (...) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

// The reverse of MapPath. With root "/m", "/m/c/dir/" normalises and loses its trailing slash,
// splits into "c" and "dir", and becomes "C:\dir".
std::u16string WindowsPathOf(const std::string& hostPath) {
  try {
    std::string root = zwin::MachineRoot();
    std::string normal = std::filesystem::path(hostPath).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    // Requiring '/' right after the root stops "/mx" from matching root "/m"; the root itself maps
    // to empty.
    if (normal.size() <= root.size() || normal.compare(0, root.size(), root) != 0 || normal[root.size()] != '/')
      return std::u16string();
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = root.size() + 1; i <= normal.size(); ++i) {
      if (i == normal.size() || normal[i] == '/') {
        if (!cur.empty()) parts.push_back(cur);
        cur.clear();
      } else {
        cur += normal[i];
      }
    }
    if (parts.empty()) return std::u16string();
    std::u16string out;
    size_t first;
    if (parts[0].size() == 1 && parts[0][0] >= 'a' && parts[0][0] <= 'z') {
      out += static_cast<char16_t>(parts[0][0] - 'a' + 'A');
      out += u":";
      first = 1;
      // A drive component alone gives the drive's root, e.g. "C:\".
      if (parts.size() == 1) return out + u"\\";
    } else if (parts[0] == "unc" && parts.size() >= 3) {
      out = u"\\\\" + zwin_files::FromHost(parts[1]) + u"\\" + zwin_files::FromHost(parts[2]);
      first = 3;
    } else {
      return std::u16string();
    }
    for (size_t i = first; i < parts.size(); ++i) out += u"\\" + zwin_files::FromHost(parts[i]);
    return out;
  } catch (...) {
    return std::u16string();
  }
}

}  // namespace zwin_internal

namespace zwin::test {

bool MapPath(const WCHAR* windowsPath, std::string* hostPath, DWORD* error) {
  return zwin_internal::MapPath(windowsPath, hostPath, error);
}

std::u16string WindowsPathOf(const std::string& hostPath) { return zwin_internal::WindowsPathOf(hostPath); }

}  // namespace zwin::test
