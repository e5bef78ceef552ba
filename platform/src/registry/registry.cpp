// The registry API on hive files: <root>/registry/machine.hive for
// HKEY_LOCAL_MACHINE and <root>/registry/users/<USER>.hive for each user's
// HKEY_CURRENT_USER.
#include "zwin/registry.h"

#include <atomic>
#include <cstring>

#include "internal/handles.h"
#include "registry/guard.h"
#include "registry/hive.h"
#include "registry/names.h"
#include "zwin/codepage.h"
#include "zwin/machine.h"

namespace {

using zwin_internal::hive::Key;
using zwin_internal::hive::Value;

// Selects the hive file, its seed and its maximum rights for a key.
enum class Hive { kMachine, kUser };

// An open key: the hive file it lives in and its path there, as stored.
struct OpenKey {
  Hive hive;
  // Fixed when the key is opened, so later profile changes do not move this handle to another
  // user's file.
  std::string hivePath;
  // Each element in its stored spelling, from the hive root down; empty for the root.
  std::vector<std::u16string> path;
  // Rights from Grant, checked by each operation before it reads or writes.
  REGSAM granted;
};

// The close routine of kKeyKind; frees the OpenKey that HandOut allocated.
void CloseKey(void* object) { delete static_cast<OpenKey*>(object); }
const zwin_internal::HandleKind kKeyKind = {"registry key", CloseKey, nullptr};

// Zero lets writes through; any other value is returned by CreateSubkey's create branch and by
// ChangeKey before the file is touched. setup::SetRegistryValue calls Update directly and is not
// stopped by it.
std::atomic<LONG> g_refuseWrites{0};

// Caps the element count of a path being created or set; opening does not check it.
constexpr size_t kMaxDepth = 512;
// Grant expands the generic rights through this mapping.
const GENERIC_MAPPING kKeyMapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};

// Given to Load and Update, which call it only when the machine hive has no file yet; whether a
// key was created is not needed.
void SeedMachine(Key* root) {
  bool created = false;
  zwin_internal::hive::AddSubkey(*root, u"SOFTWARE", &created);
  zwin_internal::hive::AddSubkey(*root, u"SYSTEM", &created);
}

void SeedUser(Key* root) {
  bool created = false;
  zwin_internal::hive::AddSubkey(*root, u"Software", &created);
}

// Every load and update of a hive passes its seed, so a missing file always starts from the same
// tree.
zwin_internal::hive::Seed SeedOf(Hive h) { return h == Hive::kMachine ? SeedMachine : SeedUser; }

// A file name for a user name: the name without case, letters and digits
// kept, anything else as %XXXX.
std::string UserFileName(const std::u16string& user) {
  // Built from the folded name, so lower-case letters arrive upper case and users differing only
  // in case share a file.
  std::string out;
  for (char16_t c : zwin_internal::FoldName(user)) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_') {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      // Four hex digits, high nibble first: '.' (0x2E) gives "%002E", so "Ann.B" becomes
      // "ANN%002EB"; '%' itself is escaped too.
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
    }
  }
  // An empty user name still gets a file name instead of a bare ".hive".
  return out.empty() ? std::string("%0000") : out;
}

std::string HivePath(Hive h) {
  std::string root = zwin::MachineRoot() + "/registry/";
  if (h == Hive::kMachine) return root + "machine.hive";
  // Reads the profile at each call, so HKEY_CURRENT_USER follows the current profile user.
  return root + "users/" + UserFileName(zwin::GetMachineProfile().userName) + ".hive";
}

// What a user may do in a hive: everything in its own HKEY_CURRENT_USER;
// in HKEY_LOCAL_MACHINE only an administrator may write.
REGSAM MaxAllowed(Hive h) {
  // A non-administrator in the machine hive gets KEY_READ, which lacks KEY_SET_VALUE and
  // KEY_CREATE_SUB_KEY.
  if (h == Hive::kUser || zwin::GetMachineProfile().isAdmin) return KEY_ALL_ACCESS | SYNCHRONIZE;
  return KEY_READ | SYNCHRONIZE;
}

LONG Grant(Hive h, REGSAM sam, REGSAM* granted) {
  // The view-selection bits are ignored, so both views reach the same tree.
  sam &= ~static_cast<REGSAM>(KEY_WOW64_RES);
  REGSAM max = MaxAllowed(h);
  bool maximum = (sam & MAXIMUM_ALLOWED) != 0;
  // Bits asked beside MAXIMUM_ALLOWED are still checked below; only the result is widened to max.
  REGSAM wanted = sam & ~MAXIMUM_ALLOWED;
  if (wanted & GENERIC_READ) wanted |= kKeyMapping.GenericRead;
  if (wanted & GENERIC_WRITE) wanted |= kKeyMapping.GenericWrite;
  if (wanted & GENERIC_EXECUTE) wanted |= kKeyMapping.GenericExecute;
  if (wanted & GENERIC_ALL) wanted |= kKeyMapping.GenericAll;
  wanted &= ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  // Checked before the comparison with max, so this privilege error wins over access denied.
  if (wanted & ACCESS_SYSTEM_SECURITY) return ERROR_PRIVILEGE_NOT_HELD;
  // E.g. GENERIC_WRITE for a non-administrator on the machine hive becomes KEY_WRITE, whose
  // KEY_SET_VALUE is outside KEY_READ, so this fails. A sam of zero passes and grants nothing.
  if (wanted & ~max) return ERROR_ACCESS_DENIED;
  *granted = maximum ? max : wanted;
  return ERROR_SUCCESS;
}

// Only these two roots are recognised; any other value goes to the handle table as an open key.
bool IsPredefined(HKEY h, Hive* hive) {
  if (h == HKEY_LOCAL_MACHINE) {
    *hive = Hive::kMachine;
    return true;
  }
  if (h == HKEY_CURRENT_USER) {
    *hive = Hive::kUser;
    return true;
  }
  return false;
}

// The key a handle names: a predefined root or an open key (copied out).
LONG Resolve(HKEY h, OpenKey* out) {
  Hive hive;
  if (IsPredefined(h, &hive)) {
    *out = OpenKey{hive, HivePath(hive), {}, MaxAllowed(hive)};
    return ERROR_SUCCESS;
  }
  // Null fails here before the handle table is asked.
  if (!h) return ERROR_INVALID_HANDLE;
  zwin_internal::HandleUse use(reinterpret_cast<HANDLE>(h), &kKeyKind);
  if (!use.get()) return ERROR_INVALID_HANDLE;
  *out = *use.as<OpenKey>();
  return ERROR_SUCCESS;
}

// Null or empty yields no elements, meaning the base key itself.
LONG SplitPath(const WCHAR* sub, std::vector<std::u16string>* out) {
  out->clear();
  if (!sub) return ERROR_SUCCESS;
  std::u16string_view s(sub);
  while (!s.empty() && s.back() == u'\\') s.remove_suffix(1);
  if (s.empty()) return ERROR_SUCCESS;
  if (s.front() == u'\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  // After the last element start becomes size + 1, which ends the loop.
  while (start <= s.size()) {
    size_t end = s.find(u'\\', start);
    if (end == std::u16string_view::npos) end = s.size();
    // Two separators in a row make an empty element and are refused.
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > zwin_internal::hive::kMaxKeyName) return ERROR_INVALID_PARAMETER;
    out->emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Loads the key's hive and finds the key; ERROR_KEY_DELETED when it is gone.
LONG FindOpen(const OpenKey& k, std::shared_ptr<const Key>* tree, const Key** key) {
  DWORD error = ERROR_SUCCESS;
  *tree = zwin_internal::hive::Load(k.hivePath, SeedOf(k.hive), &error);
  if (!*tree) return static_cast<LONG>(error);
  *key = zwin_internal::hive::FindPath(**tree, k.path);
  // The path stored in an open key can vanish when another writer deletes the key.
  return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// On success the handle table owns the object; if no handle is made it is freed here.
LONG HandOut(OpenKey&& k, PHKEY out) {
  auto* object = new OpenKey(std::move(k));
  HANDLE h = zwin_internal::NewHandle(&kKeyKind, object);
  if (!h) {
    delete object;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *out = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// Opens an existing subkey. maximum: the rights the user has (RegOpenKeyW).
LONG OpenSubkey(HKEY hKey, const WCHAR* sub, REGSAM sam, bool maximum, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  OpenKey base;
  LONG r = Resolve(hKey, &base);
  if (r != ERROR_SUCCESS) return r;
  std::vector<std::u16string> parts;
  if ((r = SplitPath(sub, &parts)) != ERROR_SUCCESS) return r;
  std::shared_ptr<const Key> tree;
  const Key* key = nullptr;
  // Rights come from Grant over the hive below, not from the base handle's own rights.
  if ((r = FindOpen(base, &tree, &key)) != ERROR_SUCCESS) return r;
  OpenKey result{base.hive, base.hivePath, base.path, 0};
  for (const std::u16string& part : parts) {
    key = zwin_internal::hive::FindSubkey(*key, part);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // Records the stored spelling, so opening "software" under a root yields a path of "SOFTWARE"
    // when that is how it was created.
    result.path.push_back(key->name);
  }
  // A missing element reports ERROR_FILE_NOT_FOUND before any rights are checked.
  if ((r = Grant(base.hive, maximum ? MAXIMUM_ALLOWED : sam, &result.granted)) != ERROR_SUCCESS) return r;
  return HandOut(std::move(result), phkResult);
}

LONG CreateSubkey(HKEY hKey, const WCHAR* sub, REGSAM sam, bool maximum, PHKEY phkResult, LPDWORD disposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  OpenKey base;
  LONG r = Resolve(hKey, &base);
  if (r != ERROR_SUCCESS) return r;
  std::vector<std::u16string> parts;
  if ((r = SplitPath(sub, &parts)) != ERROR_SUCCESS) return r;
  // Counts the whole resulting path, e.g. a base three deep plus 510 elements is 513 and is
  // refused.
  if (base.path.size() + parts.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<const Key> tree;
  const Key* key = nullptr;
  if ((r = FindOpen(base, &tree, &key)) != ERROR_SUCCESS) return r;
  OpenKey result{base.hive, base.hivePath, base.path, 0};
  std::vector<std::u16string> full = base.path;
  full.insert(full.end(), parts.begin(), parts.end());
  // An existing key is only opened, so no write and no create right are needed.
  if (const Key* existing = zwin_internal::hive::FindPath(*tree, full)) {
    (void)existing;
    if ((r = Grant(base.hive, maximum ? MAXIMUM_ALLOWED : sam, &result.granted)) != ERROR_SUCCESS) return r;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  } else {
    // Making a subkey needs that right on the handle it is made through.
    if (!(base.granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // E.g. a non-administrator creating through HKEY_LOCAL_MACHINE was already refused above,
    // because the root's KEY_READ lacks KEY_CREATE_SUB_KEY.
    if ((r = Grant(base.hive, maximum ? MAXIMUM_ALLOWED : sam, &result.granted)) != ERROR_SUCCESS) return r;
    if (LONG refused = g_refuseWrites.load()) return refused;
    bool created = false;
    // The lambda works on a fresh copy under the lock, so the base is looked up again; it may have
    // been deleted since FindOpen.
    DWORD e = zwin_internal::hive::Update(base.hivePath, SeedOf(base.hive), [&](Key* root) -> DWORD {
      Key* k = zwin_internal::hive::FindPath(*root, base.path);
      if (!k) return ERROR_KEY_DELETED;
      for (const std::u16string& part : parts) {
        bool made = false;
        k = &zwin_internal::hive::AddSubkey(*k, part, &made);
        // True if any element was new in this update, even when another writer had made some of
        // the path since the check above.
        created = created || made;
      }
      return ERROR_SUCCESS;
    });
    // The write failed or was refused, so no handle is made.
    if (e != ERROR_SUCCESS) return static_cast<LONG>(e);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  // Keep the stored spelling of each element.
  std::shared_ptr<const Key> now;
  // The tree is loaded again after the write; the new key may already be gone, which reports
  // ERROR_KEY_DELETED.
  if ((r = FindOpen(base, &now, &key)) != ERROR_SUCCESS) return r;
  for (const std::u16string& part : parts) {
    key = zwin_internal::hive::FindSubkey(*key, part);
    if (!key) return ERROR_KEY_DELETED;
    result.path.push_back(key->name);
  }
  return HandOut(std::move(result), phkResult);
}

// Changes the key of an open handle under its hive's lock.
LONG ChangeKey(const OpenKey& k, const std::function<DWORD(Key*)>& change) {
  if (LONG refused = g_refuseWrites.load()) return refused;
  return static_cast<LONG>(zwin_internal::hive::Update(k.hivePath, SeedOf(k.hive), [&](Key* root) -> DWORD {
    Key* key = zwin_internal::hive::FindPath(*root, k.path);
    return key ? change(key) : ERROR_KEY_DELETED;
  }));
}

// A null name becomes the empty name, which is the key's default value.
std::u16string_view NameOrDefault(const WCHAR* name) {
  return name ? std::u16string_view(name) : std::u16string_view();
}

// A null string yields an empty string and true, so callers test the original pointer to tell null
// from "".
bool ToWide(const char* s, std::u16string* out) {
  out->clear();
  if (!s) return true;
  // The first call counts units including the terminator, the second converts, and the terminator
  // is then dropped.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(CP_ACP, 0, s, -1, reinterpret_cast<LPWSTR>(out->data()), n) != n) return false;
  out->pop_back();  // the terminator
  return true;
}

// An empty or failing conversion gives an empty string.
std::string ToAnsi(std::u16string_view s) {
  if (s.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(s.data()), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(s.data()), static_cast<int>(s.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

struct KeyInfo {
  DWORD subkeys = 0, maxSubkeyName = 0, values = 0, maxValueName = 0, maxValueData = 0;
  ULONGLONG lastWrite = 0;
};

// With ansi, name lengths are measured after conversion to the ANSI code page, so one character
// can count as more than one byte; data sizes stay raw bytes.
LONG QueryInfo(HKEY hKey, KeyInfo* info, bool ansi) {
  OpenKey k;
  LONG r = Resolve(hKey, &k);
  if (r != ERROR_SUCCESS) return r;
  if (!(k.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const Key> tree;
  const Key* key = nullptr;
  if ((r = FindOpen(k, &tree, &key)) != ERROR_SUCCESS) return r;
  info->subkeys = static_cast<DWORD>(key->subkeys.size());
  for (const Key& s : key->subkeys) {
    DWORD n = static_cast<DWORD>(ansi ? ToAnsi(s.name).size() : s.name.size());
    if (n > info->maxSubkeyName) info->maxSubkeyName = n;
  }
  info->values = static_cast<DWORD>(key->values.size());
  for (const Value& v : key->values) {
    DWORD n = static_cast<DWORD>(ansi ? ToAnsi(v.name).size() : v.name.size());
    if (n > info->maxValueName) info->maxValueName = n;
    if (v.data.size() > info->maxValueData) info->maxValueData = static_cast<DWORD>(v.data.size());
  }
  info->lastWrite = key->lastWrite;
  return ERROR_SUCCESS;
}

// Splits the 64-bit tick count into the two 32-bit halves of a FILETIME.
void PutTime(PFILETIME ft, ULONGLONG ticks) {
  if (!ft) return;
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// The subkey at index (name in *name) for RegEnumKeyEx.
LONG SubkeyAt(HKEY hKey, DWORD index, std::u16string* name, ULONGLONG* lastWrite) {
  OpenKey k;
  LONG r = Resolve(hKey, &k);
  if (r != ERROR_SUCCESS) return r;
  if (!(k.granted & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const Key> tree;
  const Key* key = nullptr;
  if ((r = FindOpen(k, &tree, &key)) != ERROR_SUCCESS) return r;
  if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  *name = key->subkeys[index].name;
  *lastWrite = key->subkeys[index].lastWrite;
  return ERROR_SUCCESS;
}

// Copies data into a caller buffer by the Windows rules of lpData/lpcbData.
LONG GiveData(const BYTE* data, size_t size, LPBYTE lpData, LPDWORD lpcbData) {
  // A null lpData is a size query: only the size is reported.
  if (lpData) {
    // E.g. 10 stored bytes and *lpcbData of 8: *lpcbData becomes 10, nothing is copied and
    // ERROR_MORE_DATA is returned.
    if (*lpcbData < size) {
      *lpcbData = static_cast<DWORD>(size);
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, data, size);
  }
  // Callers have already refused lpData without lpcbData.
  if (lpcbData) *lpcbData = static_cast<DWORD>(size);
  return ERROR_SUCCESS;
}

LONG ReadValue(HKEY hKey, std::u16string_view name, Value* out) {
  OpenKey k;
  LONG r = Resolve(hKey, &k);
  if (r != ERROR_SUCCESS) return r;
  if (!(k.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const Key> tree;
  const Key* key = nullptr;
  if ((r = FindOpen(k, &tree, &key)) != ERROR_SUCCESS) return r;
  const Value* v = zwin_internal::hive::FindValue(*key, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  *out = *v;
  return ERROR_SUCCESS;
}

}  // namespace

ZWINAPI LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    // No subkey gives the caller hKey itself back once Resolve accepts it, not a new handle.
    if (!lpSubKey || !*lpSubKey) {
      OpenKey k;
      LONG r = Resolve(hKey, &k);
      if (r == ERROR_SUCCESS) *phkResult = hKey;
      return r;
    }
    // The rights the user has are granted, as the zero sam shows.
    return OpenSubkey(hKey, lpSubKey, 0, true, phkResult);
  });
}

ZWINAPI LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return zwin_internal::GuardError([&]() -> LONG {
    (void)ulOptions;
    return OpenSubkey(hKey, lpSubKey, samDesired, false, phkResult);
  });
}

ZWINAPI LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return zwin_internal::GuardError([&]() -> LONG {
    std::u16string sub;
    if (!ToWide(lpSubKey, &sub)) return ERROR_INVALID_PARAMETER;
    // A null name stays null so the W form sees the same case.
    return RegOpenKeyExW(hKey, lpSubKey ? sub.c_str() : nullptr, ulOptions, samDesired, phkResult);
  });
}

ZWINAPI LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
      OpenKey k;
      LONG r = Resolve(hKey, &k);
      if (r == ERROR_SUCCESS) *phkResult = hKey;
      return r;
    }
    // Like RegOpenKeyW, but the key and any missing parents are made.
    return CreateSubkey(hKey, lpSubKey, 0, true, phkResult, nullptr);
  });
}

ZWINAPI LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                             REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition) {
  return zwin_internal::GuardError([&]() -> LONG {
    (void)Reserved;
    (void)lpClass;
    (void)dwOptions;  // volatile keys are kept like the others
    (void)lpSecurityAttributes;
    // Unlike RegCreateKeyW, null is refused; an empty string opens the base key again as a new
    // handle.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return CreateSubkey(hKey, lpSubKey, samDesired, false, phkResult, lpdwDisposition);
  });
}

ZWINAPI LONG RegCloseKey(HKEY hKey) {
  return zwin_internal::GuardError([&]() -> LONG {
    Hive hive;
    // Predefined roots are never allocated, so closing one does nothing.
    if (IsPredefined(hKey, &hive)) return ERROR_SUCCESS;
    HANDLE h = reinterpret_cast<HANDLE>(hKey);
    // The kind check keeps other kinds of handle from being closed here.
    if (!h || zwin_internal::KindOf(h) != &kKeyKind) return ERROR_INVALID_HANDLE;
    return zwin_internal::CloseStandInHandle(h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

ZWINAPI LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    OpenKey base;
    LONG r = Resolve(hKey, &base);
    if (r != ERROR_SUCCESS) return r;
    std::vector<std::u16string> parts;
    if ((r = SplitPath(lpSubKey, &parts)) != ERROR_SUCCESS) return r;
    std::vector<std::u16string> full = base.path;
    full.insert(full.end(), parts.begin(), parts.end());
    std::shared_ptr<const Key> tree;
    const Key* key = nullptr;
    if ((r = FindOpen(base, &tree, &key)) != ERROR_SUCCESS) return r;
    // Existence is checked first so a missing key reports ERROR_FILE_NOT_FOUND ahead of access
    // denied.
    if (!zwin_internal::hive::FindPath(*tree, full)) return ERROR_FILE_NOT_FOUND;
    // Checked against the hive's maximum, not the handle's rights; DELETE is part of
    // KEY_ALL_ACCESS. An empty path would delete a hive root and is refused.
    if (full.empty() || !(MaxAllowed(base.hive) & DELETE)) return ERROR_ACCESS_DENIED;
    OpenKey parent{base.hive, base.hivePath, std::vector<std::u16string>(full.begin(), full.end() - 1), 0};
    std::u16string last = full.back();
    // Looked up again under the lock, since another writer may have deleted it or given it subkeys
    // meanwhile; values do not block deletion.
    return ChangeKey(parent, [&](Key* k) -> DWORD {
      Key* target = zwin_internal::hive::FindSubkey(*k, last);
      if (!target) return ERROR_FILE_NOT_FOUND;
      if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;  // only an empty key goes
      zwin_internal::hive::RemoveSubkey(*k, last);
      return ERROR_SUCCESS;
    });
  });
}

ZWINAPI LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                              LPDWORD lpcbData) {
  return zwin_internal::GuardError([&]() -> LONG {
    // lpReserved must be null.
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Value v;
    LONG r = ReadValue(hKey, NameOrDefault(lpValueName), &v);
    if (r != ERROR_SUCCESS) return r;
    if (lpType) *lpType = v.type;
    return GiveData(v.data.data(), v.data.size(), lpData, lpcbData);
  });
}

ZWINAPI LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                              LPDWORD lpcbData) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (!ToWide(lpValueName, &name)) return ERROR_INVALID_PARAMETER;
    Value v;
    LONG r = ReadValue(hKey, name, &v);
    if (r != ERROR_SUCCESS) return r;
    if (lpType) *lpType = v.type;
    if (!IsStringType(v.type)) return GiveData(v.data.data(), v.data.size(), lpData, lpcbData);
    // Text goes out in the ANSI code page, as stored: a terminator only when one was stored.
    std::u16string text(v.data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), v.data.data(), text.size() * 2);
    std::string ansi = ToAnsi(text);
    // Size queries therefore report the ANSI size, not the stored size.
    return GiveData(reinterpret_cast<const BYTE*>(ansi.data()), ansi.size(), lpData, lpcbData);
  });
}

ZWINAPI LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                            DWORD cbData) {
  return zwin_internal::GuardError([&]() -> LONG {
    (void)Reserved;
    OpenKey k;
    LONG r = Resolve(hKey, &k);
    if (r != ERROR_SUCCESS) return r;
    if (!(k.granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string_view name = NameOrDefault(lpValueName);
    // The type is stored without checking it against the data.
    if (name.size() > zwin_internal::hive::kMaxValueName) return ERROR_INVALID_PARAMETER;
    // Null data with a zero size stores an empty value.
    if (!lpData && cbData) return ERROR_NOACCESS;
    return ChangeKey(k, [&](Key* key) -> DWORD {
      // An existing value keeps its place in creation order, so enumeration indexes do not move.
      zwin_internal::hive::PutValue(*key, name, dwType, lpData, cbData);
      return ERROR_SUCCESS;
    });
  });
}

ZWINAPI LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return zwin_internal::GuardError([&]() -> LONG {
    OpenKey k;
    LONG r = Resolve(hKey, &k);
    if (r != ERROR_SUCCESS) return r;
    if (!(k.granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string_view name = NameOrDefault(lpValueName);
    std::shared_ptr<const Key> tree;
    const Key* key = nullptr;
    if ((r = FindOpen(k, &tree, &key)) != ERROR_SUCCESS) return r;
    // Checked outside the lock so a missing value returns without writing the file; the lambda
    // checks again.
    if (!zwin_internal::hive::FindValue(*key, name)) return ERROR_FILE_NOT_FOUND;
    return ChangeKey(k, [&](Key* target) -> DWORD {
      return zwin_internal::hive::RemoveValue(*target, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

ZWINAPI LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                           LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    ULONGLONG lastWrite = 0;
    LONG r = SubkeyAt(hKey, dwIndex, &name, &lastWrite);
    if (r != ERROR_SUCCESS) return r;
    // *lpcchName counts characters including the terminator on entry and excluding it on return.
    // E.g. "SOFTWARE" needs 9; with 8, ERROR_MORE_DATA returns and *lpcchName is left unchanged.
    if (*lpcchName < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.data(), name.size() * 2);
    lpName[name.size()] = 0;
    *lpcchName = static_cast<DWORD>(name.size());
    // No key has a class, so any class buffer gets an empty string.
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    PutTime(lpftLastWriteTime, lastWrite);
    return ERROR_SUCCESS;
  });
}

ZWINAPI LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                           LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    ULONGLONG lastWrite = 0;
    LONG r = SubkeyAt(hKey, dwIndex, &name, &lastWrite);
    if (r != ERROR_SUCCESS) return r;
    std::string ansi = ToAnsi(name);
    // Here the count is of ANSI bytes after conversion.
    if (*lpcchName < ansi.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(lpName, ansi.data(), ansi.size());
    lpName[ansi.size()] = 0;
    *lpcchName = static_cast<DWORD>(ansi.size());
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    PutTime(lpftLastWriteTime, lastWrite);
    return ERROR_SUCCESS;
  });
}

ZWINAPI LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                           LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    LONG r = Resolve(hKey, &k);
    if (r != ERROR_SUCCESS) return r;
    if (!(k.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<const Key> tree;
    const Key* key = nullptr;
    if ((r = FindOpen(k, &tree, &key)) != ERROR_SUCCESS) return r;
    // Values are indexed in their creation order.
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[dwIndex];
    // Both sizes are checked before anything is copied, so a short buffer leaves the name and the
    // data untouched.
    if (*lpcchValueName < v.name.size() + 1) return ERROR_MORE_DATA;
    if (lpData && *lpcbData < v.data.size()) {
      *lpcbData = static_cast<DWORD>(v.data.size());
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, v.name.data(), v.name.size() * 2);
    lpValueName[v.name.size()] = 0;
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    if (lpType) *lpType = v.type;
    return GiveData(v.data.data(), v.data.size(), lpData, lpcbData);
  });
}

namespace {

// The W and A forms differ only in how names are counted; no key has a class.
template <typename Char>
LONG QueryInfoKey(HKEY hKey, Char* lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                  LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                  LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime, bool ansi) {
  return zwin_internal::GuardError([&]() -> LONG {
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    KeyInfo info;
    LONG r = QueryInfo(hKey, &info, ansi);
    if (r != ERROR_SUCCESS) return r;
    // The class, its maximum length and the security descriptor size all report empty or zero.
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = info.subkeys;
    // Lengths exclude the terminator, as they are the names' own sizes.
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubkeyName;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    PutTime(lpftLastWriteTime, info.lastWrite);
    return ERROR_SUCCESS;
  });
}

}  // namespace

ZWINAPI LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                              LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                              PFILETIME lpftLastWriteTime) {
  return QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues,
                      lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime, false);
}

ZWINAPI LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                              LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                              PFILETIME lpftLastWriteTime) {
  // Same as the W form, except that name lengths are measured in ANSI bytes.
  return QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues,
                      lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime, true);
}

namespace zwin_internal::hive {

void RemoveRegistryLeftovers() {
  // The user file is the current profile user's; each call takes that file's lock in turn.
  RemoveLeftovers(HivePath(Hive::kMachine));
  RemoveLeftovers(HivePath(Hive::kUser));
}

}  // namespace zwin_internal::hive

namespace zwin::setup {

LONG SetRegistryValue(HKEY root, const std::u16string& keyPath, const std::u16string& valueName, DWORD type,
                      const std::vector<BYTE>& data) {
  return zwin_internal::GuardError([&]() -> LONG {
    Hive hive;
    // Only the two predefined roots are accepted, and no rights are checked.
    if (!IsPredefined(root, &hive)) return ERROR_INVALID_HANDLE;
    std::vector<std::u16string> parts;
    LONG r = SplitPath(keyPath.c_str(), &parts);
    if (r != ERROR_SUCCESS) return r;
    // An empty keyPath puts the value on the hive root.
    if (parts.size() > kMaxDepth || valueName.size() > zwin_internal::hive::kMaxValueName)
      return ERROR_INVALID_PARAMETER;
    return static_cast<LONG>(zwin_internal::hive::Update(HivePath(hive), SeedOf(hive), [&](Key* k) -> DWORD {
      // Missing keys along the path are created, and existing ones are kept in their stored
      // spelling.
      for (const std::u16string& part : parts) k = &zwin_internal::hive::AddSubkey(*k, part, nullptr);
      zwin_internal::hive::PutValue(*k, valueName, type, data.data(), data.size());
      return ERROR_SUCCESS;
    }));
  });
}

}  // namespace zwin::setup

namespace zwin::test {

// Zero lets writes through again.
void RefuseRegistryWrites(LONG error) { g_refuseWrites.store(error); }

}  // namespace zwin::test
