// The machine profile, stored as key=value lines in the machine root. Read
// back whenever the file changed so that two processes agree.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "internal/ownfiles.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace zwin {
namespace {

// Guards g_cache; held across the compare, the read and the fill, so concurrent callers see one
// consistent profile.
std::mutex g_lock;
// The cache key: path, modification time in nanoseconds and size, both -1 when the file was absent
// at the last look.
struct Cached {
  std::string path;
  long long mtimeNs = -1;
  long long size = -1;
  MachineProfile profile;
} g_cache;

constexpr char kProfileName[] = "machine-profile.txt";

// This path serves only as cache key and for lstat; the read goes through OpenOwnFolder.
std::string ProfilePath() { return MachineRoot() + "/" + kProfileName; }

std::string ToUtf8(const std::u16string& s) { return Utf16ToUtf8(s); }
std::u16string FromUtf8(const std::string& s) { return Utf8ToUtf16(s); }

// Lines without '=' and unknown keys are skipped, and a repeated key keeps its last value. Numbers
// use base 0, so "osMajor=0x10" gives 16 and "010" gives 8; text that is not a number gives 0. An
// empty tickCount or wallClock gives nullopt.
MachineProfile Parse(std::istream& in) {
  MachineProfile p;
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    unsigned long long n = std::strtoull(v.c_str(), nullptr, 0);
    if (k == "osMajor") p.osMajor = static_cast<DWORD>(n);
    else if (k == "osMinor") p.osMinor = static_cast<DWORD>(n);
    else if (k == "osBuild") p.osBuild = static_cast<DWORD>(n);
    else if (k == "servicePackMajor") p.servicePackMajor = static_cast<WORD>(n);
    else if (k == "servicePackMinor") p.servicePackMinor = static_cast<WORD>(n);
    else if (k == "productType") p.productType = static_cast<BYTE>(n);
    else if (k == "terminalSuiteBit") p.terminalSuiteBit = n != 0;
    else if (k == "singleUserTs") p.singleUserTs = n != 0;
    else if (k == "userName") p.userName = FromUtf8(v);
    else if (k == "isAdmin") p.isAdmin = n != 0;
    else if (k == "userProfileDir") p.userProfileDir = FromUtf8(v);
    else if (k == "localAppDataLow") p.localAppDataLow = FromUtf8(v);
    else if (k == "absentModules") p.absentModules = FromUtf8(v);
    else if (k == "absentExports") p.absentExports = FromUtf8(v);
    else if (k == "locale") p.locale = static_cast<LCID>(n);
    else if (k == "ansiCodePage") p.ansiCodePage = static_cast<UINT>(n);
    else if (k == "oemCodePage") p.oemCodePage = static_cast<UINT>(n);
    else if (k == "tickCount") p.tickCount = v.empty() ? std::nullopt : std::optional<ULONGLONG>(n);
    else if (k == "screenWidth") p.screenWidth = static_cast<DWORD>(n);
    else if (k == "screenHeight") p.screenHeight = static_cast<DWORD>(n);
    else if (k == "taskbarEdge") p.taskbarEdge = static_cast<UINT>(n);
    else if (k == "screenBits") p.screenBits = static_cast<DWORD>(n);
    else if (k == "comctlMajor") p.comctlMajor = static_cast<DWORD>(n);
    else if (k == "comctlMinor") p.comctlMinor = static_cast<DWORD>(n);
    else if (k == "fontFaces") p.fontFaces = FromUtf8(v);
    else if (k == "wallClock") p.wallClock = v.empty() ? std::nullopt : std::optional<ULONGLONG>(n);
  }
  return p;
}

// Writes every key Parse reads, one per line, bools as 0 or 1; an absent tickCount or wallClock
// becomes an empty value, which Parse reads back as nullopt.
std::string Format(const MachineProfile& p) {
  std::ostringstream o;
  o << "osMajor=" << p.osMajor << "\nosMinor=" << p.osMinor << "\nosBuild=" << p.osBuild
    << "\nservicePackMajor=" << p.servicePackMajor << "\nservicePackMinor=" << p.servicePackMinor
    << "\nproductType=" << static_cast<unsigned>(p.productType) << "\nterminalSuiteBit=" << p.terminalSuiteBit
    << "\nsingleUserTs=" << p.singleUserTs << "\nuserName=" << ToUtf8(p.userName) << "\nisAdmin=" << p.isAdmin
    << "\nuserProfileDir=" << ToUtf8(p.userProfileDir) << "\nlocalAppDataLow=" << ToUtf8(p.localAppDataLow)
    << "\nabsentModules=" << ToUtf8(p.absentModules) << "\nabsentExports=" << ToUtf8(p.absentExports)
    << "\nlocale=" << p.locale << "\nansiCodePage=" << p.ansiCodePage << "\noemCodePage=" << p.oemCodePage
    << "\ntickCount=";
  if (p.tickCount) o << *p.tickCount;
  o << "\nwallClock=";
  if (p.wallClock) o << *p.wallClock;
  o << "\nscreenWidth=" << p.screenWidth << "\nscreenHeight=" << p.screenHeight << "\ntaskbarEdge=" << p.taskbarEdge
    << "\nscreenBits=" << p.screenBits;
  o << "\ncomctlMajor=" << p.comctlMajor << "\ncomctlMinor=" << p.comctlMinor << "\nfontFaces=" << ToUtf8(p.fontFaces);
  o << "\n";
  return o.str();
}

}  // namespace

MachineProfile GetMachineProfile() {
  std::string path = ProfilePath();
  struct stat st {};
  long long mtime = -1, size = -1;
  // The name itself: a link there is never read (the own-files helper refuses it).
  if (lstat(path.c_str(), &st) == 0) {
    // Nanoseconds since the epoch; with the size, this forms the change stamp compared with the
    // cache.
    mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size = static_cast<long long>(st.st_size);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  // The match returns a copy of the cached profile.
  if (g_cache.path == path && g_cache.mtimeNs == mtime && g_cache.size == size) return g_cache.profile;
  MachineProfile p;
  // Read beneath the root, through no link: the root owner's own file.
  DWORD error = 0;
  std::string text;
  // When lstat failed, nothing is read: a default profile is cached under the stamp -1 until the
  // file appears.
  const int dir = mtime >= 0 ? zwin_internal::OpenOwnFolder(std::string(), false, &error) : -1;
  if (dir >= 0) {
    // A refused or unreadable file also yields the default profile, cached under its stamp.
    if (zwin_internal::ReadOwnFileAt(dir, kProfileName, &text)) {
      std::istringstream in(text);
      p = Parse(in);
    }
    close(dir);
  }
  g_cache.path = path;
  g_cache.mtimeNs = mtime;
  g_cache.size = size;
  g_cache.profile = p;
  return p;
}

void NoteMachineProfileChanged();  // root.cpp

// Write failures are ignored; the cache is cleared and NoteMachineProfileChanged is called, with
// g_lock held, either way.
void SetMachineProfile(const MachineProfile& profile) {
  DWORD error = 0;
  const int dir = zwin_internal::OpenOwnFolder(std::string(), false, &error);
  if (dir >= 0) {
    const std::string text = Format(profile);
    // Written to a temporary file renamed over the old one, with mode 0600.
    zwin_internal::ReplaceOwnFileAt(dir, kProfileName, text.data(), text.size(), 0600);
    close(dir);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  g_cache.path.clear();  // next read reloads: mtime granularity may hide the change
  NoteMachineProfileChanged();
}

}  // namespace zwin
