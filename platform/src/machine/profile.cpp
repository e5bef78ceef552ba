// The machine profile, stored as key=value lines in the machine root. Read
// back whenever the file changed so that two processes agree.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "zwin/machine.h"

namespace zwin {
namespace {

std::mutex g_lock;
struct Cached {
  std::string path;
  long long mtimeNs = -1;
  long long size = -1;
  MachineProfile profile;
} g_cache;

std::string ProfilePath() { return MachineRoot() + "/machine-profile.txt"; }

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0 && i + 3 < s.size() + 0) {
      c = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      n = 4;
    } else if (b >= 0xE0 && i + 2 < s.size()) {
      c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if (b >= 0xC0 && i + 1 < s.size()) {
      c = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      n = 2;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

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
    else if (k == "wallClock") p.wallClock = v.empty() ? std::nullopt : std::optional<ULONGLONG>(n);
  }
  return p;
}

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
  o << "\nscreenWidth=" << p.screenWidth << "\nscreenHeight=" << p.screenHeight << "\ntaskbarEdge=" << p.taskbarEdge;
  o << "\n";
  return o.str();
}

}  // namespace

MachineProfile GetMachineProfile() {
  std::string path = ProfilePath();
  struct stat st {};
  long long mtime = -1, size = -1;
  if (stat(path.c_str(), &st) == 0) {
    mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size = static_cast<long long>(st.st_size);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_cache.path == path && g_cache.mtimeNs == mtime && g_cache.size == size) return g_cache.profile;
  MachineProfile p;
  if (mtime >= 0) {
    std::ifstream in(path);
    p = Parse(in);
  }
  g_cache.path = path;
  g_cache.mtimeNs = mtime;
  g_cache.size = size;
  g_cache.profile = p;
  return p;
}

void NoteMachineProfileChanged();  // root.cpp

void SetMachineProfile(const MachineProfile& profile) {
  std::string path = ProfilePath();
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << Format(profile);
  }
  std::rename(tmp.c_str(), path.c_str());
  std::lock_guard<std::mutex> lock(g_lock);
  g_cache.path.clear();  // next read reloads: mtime granularity may hide the change
  NoteMachineProfileChanged();
}

}  // namespace zwin
