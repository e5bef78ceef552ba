// The link checks of privileged settings-file writes.
#include "services/privileged_write.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "services/entry_open.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/security.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kChars = 1024;
// Names of random bits only meet a name already there by chance; a few
// attempts cover that.
constexpr int kNameAttempts = 16;
thread_local int t_privilegedDepth = 0;
thread_local SettingsFileHold* t_holds = nullptr;
thread_local int t_userSteps = 0;
thread_local PrivilegedWriteScope* t_scopes = nullptr;
// The settings-ini lock waits of the thread's outermost privileged step.
thread_local ULONGLONG t_lockWaited = 0;
thread_local int t_lockWaitedOut = 0;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsLinkOrShared(const BY_HANDLE_FILE_INFORMATION& info) {
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1;
}

// Fills *info for the entry itself (never what a link names); false when it
// is not there or cannot be opened.
bool EntryInfo(const WCHAR* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != FALSE;
  CloseHandle(h);
  return ok;
}

constexpr int kRandomDigits = 16;

// kRandomDigits hex digits of random bits from the platform, so a name made
// with them cannot be foreseen and taken first by another user; false with
// the last error when the platform has none to give.
bool RandomDigits(WCHAR* out) {
  UCHAR bytes[kRandomDigits / 2];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (int i = 0; i < kRandomDigits / 2; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 15];
  }
  out[kRandomDigits] = 0;
  return true;
}

}  // namespace

int NameBesideMake(const WCHAR* path, WCHAR* out, DWORD chars) {
  if (!path || !out || chars == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  out[0] = 0;
  const size_t length = zwin_wcsnlen(path, chars);
  if (length + 1 + kRandomDigits + 1 >= chars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  WCHAR digits[kRandomDigits + 1];
  if (!RandomDigits(digits)) return 0;
  zwin_snwprintf(out, chars, u"%s.%s~", path, digits);
  return 1;
}

void PrivilegedWritesBegin() {
  if (t_privilegedDepth++ == 0) {
    t_lockWaited = 0;
    t_lockWaitedOut = 0;
  }
}

void PrivilegedWritesEnd() {
  if (t_privilegedDepth > 0) --t_privilegedDepth;
}

int PrivilegedWritesOn() { return t_privilegedDepth > 0 ? 1 : 0; }

DWORD PrivilegedLockWaitBound(DWORD bound) {
  if (t_privilegedDepth == 0 || bound == INFINITE) return bound;
  if (t_lockWaitedOut || t_lockWaited >= bound) return 0;
  return static_cast<DWORD>(bound - t_lockWaited);
}

void PrivilegedLockWaited(ULONGLONG milliseconds, int timedOut) {
  if (t_privilegedDepth == 0) return;
  t_lockWaited += milliseconds;
  if (timedOut) t_lockWaitedOut = 1;
}

BOOL SettingsWriteAnswer(BOOL ok) {
  if (ok) return ok;
  DWORD error = GetLastError();
  if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;  // a failure never answers as success
  // A settings folder that is not there (a user's, before the user first
  // works with the printer) holds no settings to lose: the step goes on.
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
    SetLastError(error);
    return ok;
  }
  for (PrivilegedWriteScope* scope = t_scopes; scope; scope = scope->outer) {
    if (scope->failure == ERROR_SUCCESS) scope->failure = error;
    if (error == ERROR_DISK_FULL) ++scope->outOfRoom;
  }
  SetLastError(error);
  return ok;
}

PrivilegedWriteScope::PrivilegedWriteScope() : outer(t_scopes) {
  t_scopes = this;
  PrivilegedWritesBegin();
}

PrivilegedWriteScope::~PrivilegedWriteScope() {
  PrivilegedWritesEnd();
  if (t_scopes == this) t_scopes = outer;
}

BOOL PrivilegedWriteScope::Answer(BOOL result) const {
  if (failure == ERROR_SUCCESS) return result;
  SetLastError(outOfRoom ? ERROR_DISK_FULL : failure);
  return FALSE;
}

int PathRunsThroughLink(const WCHAR* path) {
  if (!PathHasDrive(path)) return 0;
  size_t length = zwin_wcsnlen(path, kChars);
  if (length >= kChars) return 1;  // too long to check: taken as a link
  WCHAR part[kChars];
  for (size_t i = 3; i <= length; ++i) {
    if (i < length && path[i] != u'\\' && path[i] != u'/') continue;
    if (i > 0 && (path[i - 1] == u'\\' || path[i - 1] == u'/')) continue;  // doubled separator
    for (size_t k = 0; k < i; ++k) part[k] = path[k];
    part[i] = 0;
    DWORD attributes = GetFileAttributesW(part);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // the rest is not there yet
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
  }
  return 0;
}

int SettingsFileReadyForWrite(const WCHAR* path) {
  if (!PathHasDrive(path)) return 1;
  size_t length = zwin_wcsnlen(path, kChars);
  if (length >= kChars) return 0;
  // The folders on the way: a link among them carries the write elsewhere.
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') slash = p;
  if (slash && slash - path > 2) {
    WCHAR folder[kChars];
    size_t n = static_cast<size_t>(slash - path);
    for (size_t k = 0; k < n; ++k) folder[k] = path[k];
    folder[n] = 0;
    if (PathRunsThroughLink(folder)) return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!EntryInfo(path, &info)) return 1;  // not there: the write makes a new file
  if (!IsLinkOrShared(info)) return 1;
  // A link or a second name of some other file: the name goes (as a link, so
  // what it names stays whole) and a new empty file takes its place.
  BOOL removed = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
  if (!removed) return 0;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;  // someone placed a name again meanwhile
  CloseHandle(h);
  return 1;
}

namespace {

bool HeldOnThread(const WCHAR* path) {
  for (const SettingsFileHold* h = t_holds; h; h = h->outer)
    if (h->path && lstrcmpiW(h->path, path) == 0) return true;
  return false;
}

// Opens each folder on the way below the drive root, without following a
// link and without delete sharing, and keeps it open in the hold; 0 with the
// last error when one is missing, a link or cannot be held.
int HoldFolders(const WCHAR* path, size_t length, SettingsFileHold* hold) {
  size_t last = 0;
  for (size_t i = 0; i < length; ++i)
    if (IsSeparator(path[i])) last = i;
  WCHAR part[kChars];
  for (size_t i = 3; i <= last; ++i) {
    if (!IsSeparator(path[i]) || IsSeparator(path[i - 1])) continue;
    for (size_t k = 0; k < i; ++k) part[k] = path[k];
    part[i] = 0;
    if (hold->folderCount == kHeldFolders) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    HANDLE h = CreateFileW(part, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    hold->folders[hold->folderCount++] = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  return 1;
}

// Opens the file itself without delete sharing: a plain file with one name
// is kept; a link or a second name goes (as such) and a new empty file takes
// its place, as does a missing file.
int HoldFile(const WCHAR* path, SettingsFileHold* hold) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    HANDLE h = CreateFileW(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool known = GetFileInformationByHandle(h, &info) != FALSE;
      if (known && !IsLinkOrShared(info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        hold->file = h;
        return 1;
      }
      CloseHandle(h);
      if (!known || !IsLinkOrShared(info)) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder of its own at the file's name
        return 0;
      }
      const BOOL removed =
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
      if (!removed) return 0;
      continue;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
    // A new name never follows a link someone placed there meanwhile.
    h = CreateFileW(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      hold->file = h;
      hold->created = 1;
      return 1;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_SHARING_VIOLATION);  // the name kept changing
  return 0;
}

// Copies what `from` holds through the handle `to`; the source's last-write
// time into *written.
bool CopyBytes(HANDLE from, HANDLE to, FILETIME* written) {
  static constexpr DWORD kChunk = 65536;
  auto* buffer = static_cast<BYTE*>(MemAlloc(kChunk));
  if (!buffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  bool ok = GetFileTime(from, nullptr, nullptr, written) != FALSE;
  for (DWORD got = 0; ok;) {
    ok = ReadFile(from, buffer, kChunk, &got, nullptr) != FALSE;
    if (!ok || got == 0) break;
    DWORD put = 0;
    ok = WriteFile(to, buffer, got, &put, nullptr) && put == got;
  }
  MemFree(buffer);
  return ok;
}

bool MoveEnd(HANDLE file, LONGLONG at) {
  LARGE_INTEGER to{};
  to.QuadPart = at;
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool WriteAt0(HANDLE file, const BYTE* bytes, DWORD size) {
  LARGE_INTEGER start{};
  DWORD put = 0;
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
         (size == 0 || (WriteFile(file, bytes, size, &put, nullptr) && put == size));
}

// Copies what `from` holds (`size` bytes) over the file `to` in place, so the
// held file stays the one its name names. The room for the longer of the two
// is taken first, so a disk without it refuses before a byte changes; a
// write that fails anyway puts the old bytes back. The last error tells why.
bool CopyOver(HANDLE from, HANDLE to, LONGLONG size, FILETIME* written) {
  LARGE_INTEGER old{};
  if (!GetFileSizeEx(to, &old)) return false;
  // Settings files are small: the old bytes are kept whole to put back.
  if (old.QuadPart > (64 << 20)) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  const auto oldSize = static_cast<DWORD>(old.QuadPart);
  auto* before = static_cast<BYTE*>(MemAlloc(oldSize ? oldSize : 1));
  if (!before) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  DWORD got = 0;
  bool ok = WriteAt0(to, nullptr, 0) && ReadFile(to, before, oldSize, &got, nullptr) && got == oldSize;
  if (ok && size > old.QuadPart) ok = MoveEnd(to, size);
  if (!ok) {
    MemFree(before);
    return false;
  }
  ok = WriteAt0(to, nullptr, 0) && CopyBytes(from, to, written);
  LARGE_INTEGER end{};
  // The source may have changed since its size was read: the copy ends
  // where its last byte went.
  if (ok) ok = SetFilePointerEx(to, LARGE_INTEGER{}, &end, FILE_CURRENT) && MoveEnd(to, end.QuadPart);
  if (!ok) {
    const DWORD error = GetLastError();
    WriteAt0(to, before, oldSize);
    MoveEnd(to, old.QuadPart);
    SetLastError(error);
  }
  MemFree(before);
  return ok;
}

}  // namespace

int SettingsFileHoldForWrite(const WCHAR* path, SettingsFileHold* hold) {
  if (!hold) return 0;
  if (t_privilegedDepth <= 0) return UserStepFileReadyForWrite(path);
  if (!PathHasDrive(path) || HeldOnThread(path)) return 1;
  const size_t length = zwin_wcsnlen(path, kChars);
  if (length >= kChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  // The folders on the way as the platform reads the name: "." and ".."
  // and doubled separators taken out first.
  WCHAR full[kChars];
  const DWORD fullLength = GetFullPathNameW(path, kChars, full, nullptr);
  if (fullLength == 0 || fullLength >= kChars) {
    if (fullLength >= kChars) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  if (!HoldFolders(full, fullLength, hold) || !HoldFile(full, hold)) {
    SettingsFileRelease(hold);
    return 0;
  }
  hold->path = path;
  hold->outer = t_holds;
  t_holds = hold;
  return 1;
}

void SettingsFileRelease(SettingsFileHold* hold) {
  if (!hold) return;
  const DWORD error = GetLastError();
  if (hold->file && hold->file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size{};
    if (hold->created && !hold->keep && GetFileSizeEx(hold->file, &size) && size.QuadPart == 0) {
      FILE_DISPOSITION_INFO gone{1};
      SetFileInformationByHandle(hold->file, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(hold->file);
  }
  for (int i = hold->folderCount; i-- > 0;) CloseHandle(hold->folders[i]);
  if (t_holds == hold) t_holds = hold->outer;
  hold->file = nullptr;
  hold->folderCount = 0;
  hold->created = 0;
  hold->keep = 0;
  hold->path = nullptr;
  hold->outer = nullptr;
  SetLastError(error);
}

BOOL SettingsFileWriteSection(const WCHAR* section, const WCHAR* text, const WCHAR* path) {
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(path, &hold)) return SettingsWriteAnswer(FALSE);
  return SettingsWriteAnswer(WritePrivateProfileSectionW(section, text, path));
}

BOOL SettingsFileWriteKey(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* path) {
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(path, &hold)) return SettingsWriteAnswer(FALSE);
  return SettingsWriteAnswer(WritePrivateProfileStringW(section, key, value, path));
}

int SettingsFileRemoveIf(const WCHAR* path, int (*remove)(const WCHAR* path, LONGLONG size, void* context),
                         void* context) {
  if (!path || !remove) return 0;
  SettingsFileHold folders;
  if (t_privilegedDepth > 0 && PathHasDrive(path)) {
    const size_t length = zwin_wcsnlen(path, kChars);
    if (length >= kChars || !HoldFolders(path, length, &folders)) return 0;
  }
  HANDLE h = CreateFileW(path, GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  int gone = GetFileInformationByHandle(h, &info) && !IsLinkOrShared(info) &&
             !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileSizeEx(h, &size) &&
             remove(path, size.QuadPart, context);
  if (gone) {
    FILE_DISPOSITION_INFO disposition{1};
    gone = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) ? 1 : 0;
  }
  CloseHandle(h);
  return gone;
}

BOOL SettingsFileCopy(const WCHAR* from, const WCHAR* to, BOOL failIfExists) {
  if (t_privilegedDepth <= 0 || !PathHasDrive(to) || HeldOnThread(to)) {
    if (CopyFileW(from, to, failIfExists)) return TRUE;
    // A missing source, or a target kept as asked, is no failed write.
    const DWORD error = GetLastError();
    const bool noWrite = (failIfExists && error == ERROR_FILE_EXISTS) || GetFileAttributesW(from) == INVALID_FILE_ATTRIBUTES;
    SetLastError(error);
    return noWrite ? FALSE : SettingsWriteAnswer(FALSE);
  }
  HANDLE source = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  BY_HANDLE_FILE_INFORMATION sourceInfo{};
  BOOL ok = GetFileInformationByHandle(source, &sourceInfo);
  SettingsFileHold hold;
  if (ok) ok = SettingsFileHoldForWrite(to, &hold);
  bool kept = false;  // a target there already, kept as asked
  if (ok && failIfExists && !hold.created) {
    SetLastError(ERROR_FILE_EXISTS);
    ok = FALSE;
    kept = true;
  }
  if (ok && (GetFileAttributesW(to) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))) {
    SetLastError(ERROR_ACCESS_DENIED);
    ok = FALSE;
  }
  // The name is held: this open reaches the held file (checked by its index).
  HANDLE target = ok ? CreateFileW(to, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr)
                     : INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION held{}, opened{};
  if (target != INVALID_HANDLE_VALUE &&
      (!GetFileInformationByHandle(hold.file, &held) || !GetFileInformationByHandle(target, &opened) ||
       held.nFileIndexLow != opened.nFileIndexLow || held.nFileIndexHigh != opened.nFileIndexHigh)) {
    CloseHandle(target);
    target = INVALID_HANDLE_VALUE;
    SetLastError(ERROR_ACCESS_DENIED);
  }
  ok = target != INVALID_HANDLE_VALUE;
  FILETIME written{};
  const LONGLONG size = (static_cast<LONGLONG>(sourceInfo.nFileSizeHigh) << 32) | sourceInfo.nFileSizeLow;
  if (ok) ok = CopyOver(source, target, size, &written) && SetFileTime(target, nullptr, nullptr, &written);
  const DWORD error = GetLastError();
  if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
  CloseHandle(source);
  SetLastError(error);
  if (!ok) return kept ? FALSE : SettingsWriteAnswer(FALSE);
  hold.keep = 1;
  const DWORD attributes = sourceInfo.dwFileAttributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                                           FILE_ATTRIBUTE_NORMAL);
  return SettingsWriteAnswer(SetFileAttributesW(to, attributes | FILE_ATTRIBUTE_ARCHIVE));
}

int SettingsFileReplaceWithCopy(const WCHAR* from, const WCHAR* to) {
  if (!from || !to || !PathHasDrive(to)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t length = zwin_wcsnlen(to, kChars);
  if (length >= kChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  SettingsFileHold folders;
  if (!HoldFolders(to, length, &folders)) return SettingsWriteAnswer(FALSE) ? 1 : 0;
  HANDLE source = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return 0;
  WCHAR temp[kChars];
  HANDLE copy = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kNameAttempts && copy == INVALID_HANDLE_VALUE; ++attempt) {
    if (!NameBesideMake(to, temp, kChars)) break;
    // A new name, never one someone placed there; held until it is renamed.
    copy = CreateFileW(temp, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (copy == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (copy == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(source);
    SetLastError(error);
    return SettingsWriteAnswer(FALSE) ? 1 : 0;
  }
  FILETIME written{};
  bool ok = CopyBytes(source, copy, &written) && SetFileTime(copy, nullptr, nullptr, &written);
  CloseHandle(source);
  if (ok) {
    // A read-only target is made writable while held, so the rename may replace it.
    SettingsFileHold target;
    const int wasPrivileged = t_privilegedDepth;
    if (!wasPrivileged) PrivilegedWritesBegin();
    if (SettingsFileHoldForWrite(to, &target)) {
      const DWORD attributes = GetFileAttributesW(to);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    SettingsFileRelease(&target);
    if (!wasPrivileged) PrivilegedWritesEnd();
    const size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (length + 1) * sizeof(WCHAR);
    auto* rename = static_cast<FILE_RENAME_INFO*>(MemAlloc(bytes));
    ok = rename != nullptr;
    if (ok) {
      rename->u.Flags = 0;
      rename->u.ReplaceIfExists = 1;
      rename->RootDirectory = nullptr;
      rename->FileNameLength = static_cast<DWORD>(length * sizeof(WCHAR));
      for (size_t i = 0; i < length; ++i) rename->FileName[i] = to[i];
      ok = SetFileInformationByHandle(copy, FileRenameInfo, rename, static_cast<DWORD>(bytes)) != FALSE;
      MemFree(rename);
    }
  }
  const DWORD error = GetLastError();
  if (!ok) {
    FILE_DISPOSITION_INFO gone{1};
    SetFileInformationByHandle(copy, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(copy);
  SetLastError(error);
  return SettingsWriteAnswer(ok) ? 1 : 0;
}

HANDLE SettingsFileOpenForRead(const WCHAR* path, DWORD share) {
  if (!path) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) || IsLinkOrShared(info) || PathRunsThroughLink(path)) {
    CloseHandle(h);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

int PrivilegedWritesSuspend() {
  const int depth = t_privilegedDepth;
  t_privilegedDepth = 0;
  ++t_userSteps;
  return depth;
}

void PrivilegedWritesResume(int depth) {
  t_privilegedDepth = depth > 0 ? depth : 0;
  if (t_userSteps > 0) --t_userSteps;
}

int UserStepFileReadyForWrite(const WCHAR* path) {
  if (t_userSteps == 0 || !PathHasDrive(path)) return 1;
  // The folders on the way are the user's (a moved profile is a link); the
  // settings file itself is still never written through a link or a second
  // name: the name goes and a new file of the user's takes its place.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!EntryInfo(path, &info) || !IsLinkOrShared(info)) return 1;
  BOOL removed = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
  if (!removed) return 0;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

namespace {

// Full control for SYSTEM and the administrators, inherited by what the
// folder holds and protected from what its parent would hand down.
bool BuiltInOnlyDescriptor(SECURITY_DESCRIPTOR* sd, BYTE* aclBuffer, DWORD aclBytes) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sids[2] = {};
  bool ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sids[0]) &&
            AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                     &sids[1]) &&
            InitializeAcl(reinterpret_cast<ACL*>(aclBuffer), aclBytes, ACL_REVISION);
  for (PSID sid : sids) {
    if (!ok) break;
    BYTE ace[8 + 68] = {};
    const DWORD sidBytes = GetLengthSid(sid);
    const DWORD aceBytes = 8 + sidBytes;
    ok = aceBytes <= sizeof ace;
    if (!ok) break;
    const ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                            static_cast<WORD>(aceBytes)};
    const DWORD mask = 0x1F01FFu;  // every file right
    std::memcpy(ace, &header, sizeof header);
    std::memcpy(ace + 4, &mask, 4);
    std::memcpy(ace + 8, sid, sidBytes);
    ok = AddAce(reinterpret_cast<ACL*>(aclBuffer), ACL_REVISION, MAXDWORD, ace, aceBytes) != FALSE;
  }
  for (PSID sid : sids)
    if (sid) FreeSid(sid);
  return ok && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(sd, TRUE, reinterpret_cast<ACL*>(aclBuffer), FALSE) &&
         SetSecurityDescriptorControl(sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// Held: opened without delete sharing, so no other process can rename,
// remove or replace the entry until the handle closes.
constexpr DWORD kHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr int kTreeDepth = 128;

bool Join(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  const size_t a = zwin_wcsnlen(folder, kChars), b = zwin_wcsnlen(name, kChars);
  if (a + 1 + b >= kChars) return false;
  zwin_snwprintf(out, kChars, u"%s\\%s", folder, name);
  return true;
}

bool IsDots(const WCHAR* name) { return name[0] == u'.' && (!name[1] || (name[1] == u'.' && !name[2])); }

bool HeldFolderEmpty(const WCHAR* folder, DWORD flags, int depth);

// A read-only file cannot be opened for deletion: held without that right
// and checked to be a plain file with one name (a second name's attributes
// are those of a file elsewhere), it loses the attribute first.
void ClearReadOnly(const WCHAR* path) {
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE h = EntryOpenAsIs(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kHeldShare, &info);
  if (h == INVALID_HANDLE_VALUE) return;
  if (!IsLinkOrShared(info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    const DWORD kept = info.dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(path, kept ? kept : FILE_ATTRIBUTE_NORMAL);
  }
  CloseHandle(h);
}

// Deletes the entry at path, never what a link there names: the entry is
// opened as it is and what it is is read through that handle. A file or a
// link goes through its handle (a link as the link); a plain folder is held
// while it is emptied, then removed.
void EntryDelete(const WCHAR* path, DWORD flags, int depth) {
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE h = EntryOpenAsIs(path, DELETE | FILE_READ_ATTRIBUTES, kHeldShare, &info);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && (flags & kTreeClearReadOnly)) {
    ClearReadOnly(path);
    h = EntryOpenAsIs(path, DELETE | FILE_READ_ATTRIBUTES, kHeldShare, &info);
  }
  if (h == INVALID_HANDLE_VALUE) return;
  if (EntryIsPlainFolder(info)) {
    // Held, it stays the folder checked while it is listed and emptied.
    if (depth < kTreeDepth) HeldFolderEmpty(path, flags, depth + 1);
    CloseHandle(h);
    // Only an empty folder goes; a link put at the name meanwhile goes as a
    // link, never entered.
    RemoveDirectoryW(path);
    return;
  }
  FILE_DISPOSITION_INFO gone{1};
  SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(h);
}

// Deletes what the folder at path holds; the caller holds the folder. false
// when it cannot be listed.
bool HeldFolderEmpty(const WCHAR* folder, DWORD flags, int depth) {
  auto* pattern = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* entry = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* data = static_cast<WIN32_FIND_DATAW*>(MemAlloc(sizeof(WIN32_FIND_DATAW)));
  HANDLE find = INVALID_HANDLE_VALUE;
  if (pattern && entry && data && Join(pattern, folder, u"*")) find = FindFirstFileW(pattern, data);
  const bool listed = find != INVALID_HANDLE_VALUE;
  if (listed) {
    do {
      if (!IsDots(data->cFileName) && Join(entry, folder, data->cFileName)) EntryDelete(entry, flags, depth);
    } while (FindNextFileW(find, data));
    FindClose(find);
  }
  MemFree(data);
  MemFree(entry);
  MemFree(pattern);
  return listed;
}

}  // namespace

int FolderTreeEmpty(const WCHAR* folder, DWORD flags) {
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE h = EntryOpenAsIs(folder, FILE_READ_ATTRIBUTES, kHeldShare, &info);
  if (h == INVALID_HANDLE_VALUE) return 0;
  if (!EntryIsPlainFolder(info)) {
    CloseHandle(h);
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  const bool listed = HeldFolderEmpty(folder, flags, 0);
  CloseHandle(h);
  return listed ? 1 : 0;
}

int PrivateFolderCreate(PrivateFolder* folder) {
  if (!folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  folder->handle = nullptr;
  folder->path[0] = 0;
  SECURITY_DESCRIPTOR sd{};
  alignas(DWORD) BYTE acl[256];
  if (!BuiltInOnlyDescriptor(&sd, acl, sizeof acl)) return 0;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &sd, FALSE};
  WCHAR temp[260];
  const DWORD length = GetTempPathW(260, temp);
  if (length == 0 || length > 200) {
    if (length) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    WCHAR digits[kRandomDigits + 1];
    if (!RandomDigits(digits)) return 0;
    zwin_snwprintf(folder->path, 260, u"%szelm%s", temp, digits);
    if (CreateDirectoryW(folder->path, &attributes)) break;
    folder->path[0] = 0;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  }
  if (!folder->path[0]) return 0;
  // Held without delete sharing: the folder made here stays the one written into.
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE h = EntryOpenAsIs(folder->path, FILE_LIST_DIRECTORY, kHeldShare, &info);
  if (h == INVALID_HANDLE_VALUE || !EntryIsPlainFolder(info)) {
    const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_ACCESS_DENIED;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // What was made goes again: an empty folder, or a link put in its place
    // (as a link).
    RemoveDirectoryW(folder->path);
    folder->path[0] = 0;
    SetLastError(error);
    return 0;
  }
  folder->handle = h;
  return 1;
}

void PrivateFolderRelease(PrivateFolder* folder) {
  if (!folder || !folder->handle) return;
  const DWORD error = GetLastError();
  FolderTreeEmpty(folder->path, kTreeClearReadOnly);
  CloseHandle(folder->handle);
  folder->handle = nullptr;
  RemoveDirectoryW(folder->path);
  folder->path[0] = 0;
  SetLastError(error);
}
