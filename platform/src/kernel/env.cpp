// The process environment of the simulated machine: the stand-in's own
// table, not the host's, seeded from the machine profile. Names compare
// without case, as on Windows.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "internal/child_start.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

constexpr DWORD kMaxValue = 32767;  // Windows' limit on a variable, in characters

struct Env {
  bool seeded = false;
  uint64_t generation = 0;
  std::vector<std::pair<std::u16string, std::u16string>> vars;
};

std::mutex g_lock;
Env g_env;

char16_t Fold(char16_t c) { return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool g_childSeeded = false;

// A started program's first table is the one its parent handed over.
bool SeedFromParent(Env* env) {
  const zwin_internal::ChildStart& start = zwin_internal::ChildStartRecord();
  if (g_childSeeded || !start.present) return false;
  g_childSeeded = true;
  env->vars.clear();
  for (const std::u16string& entry : start.environment) {
    size_t eq = entry.find(u'=', 1);
    if (eq == std::u16string::npos) continue;
    env->vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  env->seeded = true;
  env->generation = zwin::MachineProfileGeneration();
  return true;
}

void Seed(Env* env) {
  if (SeedFromParent(env)) return;
  zwin::MachineProfile p = zwin::GetMachineProfile();
  env->vars.clear();
  env->vars.emplace_back(u"PATH", u"C:\\Windows\\System32;C:\\Windows");
  env->vars.emplace_back(u"SystemRoot", u"C:\\Windows");
  env->vars.emplace_back(u"windir", u"C:\\Windows");
  env->vars.emplace_back(u"SystemDrive", u"C:");
  env->vars.emplace_back(u"USERNAME", p.userName);
  std::u16string temp = u"C:\\Windows\\Temp";
  if (!p.userProfileDir.empty()) {
    env->vars.emplace_back(u"USERPROFILE", p.userProfileDir);
    temp = p.userProfileDir + u"\\AppData\\Local\\Temp";
  }
  env->vars.emplace_back(u"TEMP", temp);
  env->vars.emplace_back(u"TMP", temp);
  env->seeded = true;
  env->generation = zwin::MachineProfileGeneration();
}

// The table, seeded again after the process switched machine root or set a
// new profile. Call with g_lock held.
Env& Table() {
  if (!g_env.seeded || g_env.generation != zwin::MachineProfileGeneration()) Seed(&g_env);
  return g_env;
}

bool Lookup(const std::u16string& name, std::u16string* value) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (const auto& v : Table().vars) {
    if (SameName(v.first, name)) {
      *value = v.second;
      return true;
    }
  }
  return false;
}

bool ValidName(const WCHAR* name) {
  if (!name || !*name) return false;
  // '=' may only lead a name (the hidden per-drive "=C:" variables).
  for (const WCHAR* p = name + 1; *p; ++p)
    if (*p == '=') return false;
  return true;
}

bool Store(const WCHAR* name, const WCHAR* value) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string n(name);
  std::lock_guard<std::mutex> lock(g_lock);
  auto& vars = Table().vars;
  for (size_t i = 0; i < vars.size(); ++i) {
    if (!SameName(vars[i].first, n)) continue;
    if (value)
      vars[i].second = value;
    else
      vars.erase(vars.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  if (value) vars.emplace_back(n, value);
  return true;
}

std::u16string Widen(const char* s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

ZWINAPI DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  std::u16string value;
  if (!lpName || !Lookup(lpName, &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  DWORD len = static_cast<DWORD>(value.size());
  if (!lpBuffer || nSize <= len) return len + 1;  // the size needed, with the NUL
  value.copy(lpBuffer, len);
  lpBuffer[len] = 0;
  if (len == 0) SetLastError(ERROR_SUCCESS);  // tells an empty value from a failure
  return len;
}

ZWINAPI DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  std::u16string value;
  if (!lpName || !Lookup(Widen(lpName), &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::string narrow = zwin::Utf16ToAnsi(value);
  DWORD len = static_cast<DWORD>(narrow.size());
  if (!lpBuffer || nSize <= len) return len + 1;
  narrow.copy(lpBuffer, len);
  lpBuffer[len] = 0;
  if (len == 0) SetLastError(ERROR_SUCCESS);
  return len;
}

ZWINAPI BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (lpValue) {
    size_t n = 0;
    while (lpValue[n] && n <= kMaxValue) ++n;
    if (n > kMaxValue) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return Store(lpName, lpValue) ? TRUE : FALSE;
}

ZWINAPI BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = Widen(lpName);
  if (!lpValue) return SetEnvironmentVariableW(name.c_str(), nullptr);
  std::u16string value = Widen(lpValue);
  return SetEnvironmentVariableW(name.c_str(), value.c_str());
}

// %NAME% becomes the variable's value; an unknown name, or a '%' without a
// partner, stays as written. The answer counts the NUL; a short buffer gets
// nothing and the size needed.
ZWINAPI DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string src(lpSrc), out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] != '%') {
      out += src[i++];
      continue;
    }
    size_t close = src.find(u'%', i + 1);
    if (close == std::u16string::npos) {
      out.append(src, i, std::u16string::npos);
      break;
    }
    std::u16string value;
    if (close > i + 1 && Lookup(src.substr(i + 1, close - i - 1), &value)) {
      out += value;
      i = close + 1;
    } else {
      // Not a variable: keep the first '%' and look again from the second.
      out.append(src, i, close - i);
      i = close;
    }
  }
  DWORD needed = static_cast<DWORD>(out.size()) + 1;
  if (lpDst && nSize >= needed) {
    out.copy(lpDst, out.size());
    lpDst[out.size()] = 0;
  }
  return needed;
}

namespace zwin_internal {

std::vector<std::u16string> EnvironmentEntries() {
  std::lock_guard<std::mutex> lock(g_lock);
  std::vector<std::u16string> out;
  for (const auto& v : Table().vars) out.push_back(v.first + u"=" + v.second);
  return out;
}

}  // namespace zwin_internal

namespace zwin::test {

void ResetEnvironment() {
  std::lock_guard<std::mutex> lock(g_lock);
  Seed(&g_env);
}

}  // namespace zwin::test
