/*
 * Resolves a module name to an open regular file beneath the machine root, filling a FoundModule
 * with the descriptor, host path, Windows path and file name. FindModuleFile takes one of two
 * routes: a name holding a slash, backslash or colon is mapped and opened as given, while a bare
 * name is completed by BareFileName, may be answered by a module already loaded, and is otherwise
 * tried folder by folder in a Windows-like search order. Names in the machine profile's
 * absentModules list are refused on both routes. Each candidate goes through TryCandidate and
 * OpenModuleFile, and Found records where it was reached.
 */
#include "loader/search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files/fileobj.h"
#include "internal/vfs.h"
#include "resource/module_table.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

// Text of a Windows function that fills a buffer and answers the length
// (or the size needed, or the cut length, when the buffer is short).
template <typename F>
std::u16string TextOf(F fill) {
  // Starts at MAX_PATH + 1 characters and gives up after five rounds with an empty string.
  std::vector<WCHAR> buf(MAX_PATH + 1);
  for (int tries = 0; tries < 5; ++tries) {
    DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::u16string();
    // A length of size - 1 or more may be a cut or a size request, so the buffer grows. With
    // MAX_PATH 260 the buffer holds 261; an answer of 300 resizes it to max(522, 302) = 522.
    if (n < buf.size() - 1) return std::u16string(buf.data(), n);
    buf.resize(std::max<size_t>(buf.size() * 2, static_cast<size_t>(n) + 2));
  }
  return std::u16string();
}

std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return std::u16string();
  // Keeps the root's backslash: "C:\x.dll" gives "C:\", while "C:\a\b.dll" gives "C:\a". A name
  // with no separator gives an empty folder, which the search skips.
  if (slash == 2 && path.size() > 1 && path[1] == u':') return path.substr(0, 3);  // "C:\"
  return path.substr(0, slash);
}

std::u16string Join(const std::u16string& dir, const std::u16string& file) {
  if (dir.empty()) return file;
  // Adds a backslash only when the folder does not already end in one.
  if (dir.back() == u'\\' || dir.back() == u'/') return dir + file;
  return dir + u"\\" + file;
}

std::u16string Trim(const std::u16string& s) {
  size_t b = s.find_first_not_of(u" \t");
  if (b == std::u16string::npos) return std::u16string();
  size_t e = s.find_last_not_of(u" \t");
  return s.substr(b, e - b + 1);
}

std::u16string_view TrimView(std::u16string_view s) {
  size_t b = s.find_first_not_of(u" \t");
  if (b == std::u16string_view::npos) return std::u16string_view();
  size_t e = s.find_last_not_of(u" \t");
  return s.substr(b, e - b + 1);
}

std::u16string SystemFolder() {
  return TextOf([](WCHAR* b, DWORD n) { return static_cast<DWORD>(GetSystemDirectoryW(b, n)); });
}

// Compares the mapped host paths, so two Windows spellings of one folder count as the same. A path
// that fails to map is never the same.
bool SameHostFolder(const std::u16string& a, const std::u16string& b) {
  std::string ha, hb;
  DWORD e = 0;
  return MapPath(a.c_str(), &ha, &e) && MapPath(b.c_str(), &hb, &e) && ha == hb;
}

// Fills f for a regular file found at host.
void Found(const std::string& host, const std::u16string& windowsPath, const std::u16string& fileName,
           FoundModule* f) {
  f->hostPath = host;
  std::u16string w = WindowsPathOf(host);
  // Prefers the Windows path derived back from the host path and falls back to the spelling that
  // was requested.
  f->windowsPath = w.empty() ? windowsPath : w;
  f->fileName = fileName;
}

// Opens one candidate path; fills f when it names a regular file.
// ERROR_MOD_NOT_FOUND when nothing is there.
DWORD TryCandidate(const std::u16string& windowsPath, const std::u16string& fileName, FoundModule* f) {
  std::string host;
  DWORD e = 0;
  if (!MapPath(windowsPath.c_str(), &host, &e)) return ERROR_MOD_NOT_FOUND;
  if (DWORD open = OpenModuleFile(host, &f->fd)) return open;
  Found(host, windowsPath, fileName, f);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD OpenModuleFile(const std::string& host, int* fd) {
  // No share claims: a module held open stands in no other open's way.
  int f = -1;
  DWORD e = zwin_files::OpenForReading(host, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &f);
  // Both kinds of not-found become ERROR_MOD_NOT_FOUND, which lets callers go on to the next
  // candidate. Other errors pass through unchanged.
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return ERROR_MOD_NOT_FOUND;
  if (e) return e;
  struct stat st {};
  // A directory or device at the path is closed and reported as not found.
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    return ERROR_MOD_NOT_FOUND;
  }
  *fd = f;
  return ERROR_SUCCESS;
}

// A colon makes a name a path, so "C:x.dll" is not searched for.
bool IsBareName(const std::u16string& name) { return name.find_first_of(u"\\/:") == std::u16string::npos; }

std::u16string BareFileName(const std::u16string& name) {
  std::u16string n = Trim(name);
  // A trailing dot means the name has no extension: "foo." gives "foo", "foo" gives "foo.dll", and
  // "foo.exe" stays as it is.
  if (!n.empty() && n.back() == u'.') {
    n.pop_back();
    return n;
  }
  if (n.find(u'.') == std::u16string::npos) n += u".dll";
  return n;
}

bool ListHasName(const std::u16string& list, const std::u16string& item) {
  if (list.empty()) return false;  // the common case: nothing switched off
  std::u16string_view want = TrimView(item);
  if (want.empty()) return false;
  size_t start = 0;
  // Uses <= so the last item after the final ';' is checked too. Each item is trimmed before
  // UpperNamesEqual compares it with the wanted name.
  while (start <= list.size()) {
    size_t end = list.find(u';', start);
    if (end == std::u16string::npos) end = list.size();
    if (UpperNamesEqual(TrimView(std::u16string_view(list).substr(start, end - start)), want)) return true;
    start = end + 1;
  }
  return false;
}

DWORD FindModuleFile(const WCHAR* name, bool lookLoaded, FoundModule* f) {
  *f = FoundModule();
  std::u16string req(name);
  if (Trim(req).empty()) return ERROR_INVALID_PARAMETER;
  const std::u16string absent = zwin::GetMachineProfile().absentModules;

  if (!IsBareName(req)) {
    std::string host;
    DWORD e = 0;
    if (!MapPath(name, &host, &e)) return ERROR_MOD_NOT_FOUND;
    // The file name is the text after the last separator or colon; "C:\dir\" yields an empty name
    // and so not found.
    std::u16string fileName = req.substr(req.find_last_of(u"\\/:") + 1);
    if (fileName.empty() || ListHasName(absent, fileName)) return ERROR_MOD_NOT_FOUND;
    const DWORD open = OpenModuleFile(host, &f->fd);
    if (open == ERROR_SUCCESS) {
      Found(host, req, fileName, f);
      return ERROR_SUCCESS;
    }
    // An error other than not found, such as a file that cannot be opened, ends the lookup.
    if (open != ERROR_MOD_NOT_FOUND) return open;
    // A stand-in module put in place now may change how the path maps.
    std::u16string sys = SystemFolder();
    // A module is provided only when the requested folder maps to the same host folder as the
    // system folder. The path is then tried again.
    if (!sys.empty() && SameHostFolder(FolderOf(req), sys)) ProvideSystemModule(sys, fileName);
    return TryCandidate(req, fileName, f);
  }

  std::u16string fileName = BareFileName(req);
  if (fileName.empty() || ListHasName(absent, fileName)) return ERROR_MOD_NOT_FOUND;
  // LoadLibraryExW passes false for data-file loads, so those always open the file again.
  if (lookLoaded) {
    if (HMODULE h = LoadedModuleByFileName(fileName)) {
      f->loaded = h;
      f->fileName = fileName;
      return ERROR_SUCCESS;
    }
  }
  // The search order of Windows with safe DLL search mode, without the
  // 16-bit system folder.
  std::vector<std::u16string> dirs;
  // The order is program folder, system folder (index 1), Windows folder, current folder, then
  // each PATH entry.
  dirs.push_back(FolderOf(TextOf([](WCHAR* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); })));
  const std::u16string sys = SystemFolder();
  dirs.push_back(sys);
  dirs.push_back(TextOf([](WCHAR* b, DWORD n) { return static_cast<DWORD>(GetWindowsDirectoryW(b, n)); }));
  dirs.push_back(TextOf([](WCHAR* b, DWORD n) { return GetCurrentDirectoryW(n, b); }));
  std::u16string path = TextOf([](WCHAR* b, DWORD n) { return GetEnvironmentVariableW(u"PATH", b, n); });
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(u';', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string entry = Trim(path.substr(start, end - start));
    // Quotes around a PATH entry are removed; blank entries are dropped.
    if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"') entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) dirs.push_back(entry);
    start = end + 1;
  }
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (dirs[i].empty()) continue;
    std::u16string candidate = Join(dirs[i], fileName);
    if (i == 1) ProvideSystemModule(sys, fileName);
    // A file there that cannot be opened ends the search, as on Windows.
    const DWORD e = TryCandidate(candidate, fileName, f);
    // Success or any error other than not found stops the search.
    if (e != ERROR_MOD_NOT_FOUND) return e;
  }
  return ERROR_MOD_NOT_FOUND;
}

}  // namespace zwin_internal
