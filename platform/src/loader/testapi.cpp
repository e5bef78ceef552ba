// Putting built modules into a machine root: the test API and the system
// folder's stand-in modules. The built modules are read from the host; each
// is written into its folder as reached beneath the machine root.
#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "files/beneath.h"
#include "internal/pathmeta.h"
#include "internal/vfs.h"
#include "loader/search.h"
#include "resource/module_table.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"

#ifndef ZWIN_MODULE_DIR
#define ZWIN_MODULE_DIR ""
#endif

namespace zwin_internal {
namespace {

struct SystemModule {
  const char* fileName;  // as built
  const char16_t* upperName;
};
constexpr SystemModule kSystemModules[] = {
    {"UserEnv.dll", u"USERENV.DLL"},
    {"shell32.dll", u"SHELL32.DLL"},
    {"ole32.dll", u"OLE32.DLL"},
    {"compstui.dll", u"COMPSTUI.DLL"},
    {"comctl32.dll", u"COMCTL32.DLL"},
    {"UxTheme.dll", u"UXTHEME.DLL"},
};

std::string ModuleDir() {
  if (const char* d = std::getenv("ZELM_MODULE_DIR"); d && *d) return d;
  if (const char* d = std::getenv("ZELM_TEST_BINARY_DIR"); d && *d) return std::string(d) + "/modules";
  return ZWIN_MODULE_DIR;
}

std::u16string Widen(const char* s) {
  std::u16string w;
  for (; *s; ++s) w += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return w;
}

// Where a module at a mapped host path goes: its folder with the links
// inside the root read by the stand-in, the name itself as it stands. Empty
// when a link leads out of the root.
std::string EntryBeneath(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return std::string();
  const std::string folder = FollowHostLinks(host.substr(0, slash));
  return folder.empty() ? folder : folder + host.substr(slash);
}

}  // namespace

void ProvideSystemModule(const std::u16string& systemDir, const std::u16string& fileName) {
  std::u16string upper = UpperName(fileName);
  for (const SystemModule& m : kSystemModules) {
    if (upper != m.upperName) continue;
    if (ListHasName(zwin::GetMachineProfile().absentModules, fileName)) return;
    std::u16string target = systemDir;
    if (!target.empty() && target.back() != u'\\') target += u'\\';
    target += Widen(m.fileName);
    std::string host;
    DWORD e = 0;
    if (!MapPath(target.c_str(), &host, &e)) return;
    // Only when nothing is there, as the stand-in reads links in the root.
    const std::string there = FollowHostLinks(host);
    struct stat st;
    if (there.empty() || zwin_files::StatEntry(there, &st) != ENOENT) return;
    zwin::test::InstallBuiltModule(m.fileName, target.c_str());
    return;
  }
}

}  // namespace zwin_internal

namespace zwin::test {

std::string BuiltModulePath(const char* windowsFileName) {
  return zwin_internal::ModuleDir() + "/" + (windowsFileName ? windowsFileName : "");
}

bool InstallModule(const std::string& hostBuiltPath, const WCHAR* windowsPath) {
  if (!windowsPath) return false;
  // Folders first, through the file system (a path maps only when its
  // folders exist).
  std::u16string path(windowsPath);
  for (size_t at = path.find_first_of(u"\\/", 3); at != std::u16string::npos; at = path.find_first_of(u"\\/", at + 1)) {
    std::u16string folder = path.substr(0, at);
    if (!folder.empty() && folder.back() != u':') CreateDirectoryW(folder.c_str(), nullptr);
  }
  std::string host;
  DWORD e = 0;
  if (!zwin_internal::MapPath(windowsPath, &host, &e)) return false;
  // A new file under a temporary name, then renamed over the old one: a
  // module loaded from the old file keeps its pages.
  const std::string entry = zwin_internal::EntryBeneath(host);
  return !entry.empty() && zwin_files::ReplaceFile(hostBuiltPath, entry) == 0;
}

bool InstallBuiltModule(const char* windowsFileName, const WCHAR* windowsPath) {
  return InstallModule(BuiltModulePath(windowsFileName), windowsPath);
}

bool InstallSystemModules() {
  WCHAR dir[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return false;
  std::u16string sys(dir, n);
  if (sys.back() != u'\\') sys += u'\\';
  bool ok = true;
  for (const auto& m : zwin_internal::kSystemModules)
    ok = InstallBuiltModule(m.fileName, (sys + zwin_internal::Widen(m.fileName)).c_str()) && ok;
  return ok;
}

}  // namespace zwin::test
