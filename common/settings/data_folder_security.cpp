// The machine data folder: created hidden, owned by Administrators, open to
// everyone; the default folder's removal; the ini write that keeps the time.
#include "settings/data_folder_security.h"

#include <cstring>

#include "settings/data_folders.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

// Builds two absolute security descriptors and sets one part of either on paths. One descriptor
// has a DACL that grants Everyone the mask below, inherited by files and subfolders; the other
// only names BUILTIN\Administrators as owner. EntryApplySecurity is the only place that writes
// security: it opens the entry itself, skips links and files with several names, and sets the part
// through that handle, while the folder walk and PathApply feed it. DataFolderCreate makes the
// printer's machine data folder, hides it, and sets the owner before the DACL on the folder alone.
// Each Create pairs with its own Free, which finds the memory again through the descriptor, and
// the ini write saves the file's last-write time and puts it back after writing.
constexpr DWORD kEveryoneMask = 0x1F01FFu;  // every file right
// Buffer size in characters for every path built here; Join and DefaultDataFolderPath refuse
// anything that would not fit with its terminator.
constexpr DWORD kChars = 260;

// folder + "\" + name into out (kChars); false when it does not fit.
bool Join(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  size_t a = zwin_wcsnlen(folder, kChars), b = zwin_wcsnlen(name, kChars);
  // The sum must stay below kChars so the terminator fits. Example: folder "C:\_zelm" (8) and
  // "*.*" (3) need 12 characters and give "C:\_zelm\*.*".
  if (a + 1 + b >= kChars) return false;
  std::memcpy(out, folder, a * sizeof(WCHAR));
  out[a] = u'\\';
  std::memcpy(out + a + 1, name, b * sizeof(WCHAR));
  out[a + 1 + b] = 0;
  return true;
}

// True only for the "." and ".." entries a listing returns; names such as ".a" or "..x" are false.
bool IsDots(const WCHAR* name) { return name[0] == u'.' && (!name[1] || (name[1] == u'.' && !name[2])); }

}  // namespace

// Allocates the descriptor, the Everyone SID, a scratch entry and the ACL separately. On success
// only the descriptor and the ACL remain, and the ACL is reachable through the DACL pointer, which
// is how EveryoneFullControlSdFree finds it again.
PSECURITY_DESCRIPTOR EveryoneFullControlSdCreate() {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(MemAlloc(sizeof(SECURITY_DESCRIPTOR)));
  if (!sd) return nullptr;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    MemFree(sd);
    return nullptr;
  }
  DWORD sidLength = GetLengthSid(everyone);
  // An ACCESS_ALLOWED_ACE is a 4-byte header and a 4-byte mask followed by the SID, hence 8 plus
  // the SID length. For Everyone, with one sub-authority, the SID is 12 bytes, so the entry is 20
  // bytes, and the ACL buffer adds sizeof(ACL), 8, for 28.
  DWORD aceSize = 8 + sidLength;
  // The entry is made in a scratch buffer and added at the end of the empty list.
  auto* ace = static_cast<BYTE*>(MemAlloc(aceSize));
  auto* acl = static_cast<ACL*>(MemAlloc(aceSize + sizeof(ACL)));
  bool ok = ace && acl && InitializeAcl(acl, aceSize + sizeof(ACL), ACL_REVISION);
  if (ok) {
    // Header fields in order: type, flags (object and container inherit, so files and folders
    // created below receive the entry), then the full entry size.
    ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, static_cast<WORD>(aceSize)};
    std::memcpy(ace, &header, sizeof header);
    std::memcpy(ace + 4, &kEveryoneMask, 4);
    std::memcpy(ace + 8, everyone, sidLength);
    // AddAce copies the entry into the ACL, so the scratch buffer is released next. The DACL is
    // marked not defaulted, which EveryoneFullControlSdFree checks before freeing it.
    ok = AddAce(acl, ACL_REVISION, MAXDWORD, ace, aceSize) && SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
  }
  MemFree(ace);
  FreeSid(everyone);
  if (!ok) {
    MemFree(acl);
    MemFree(sd);
    return nullptr;
  }
  return sd;
}

void EveryoneFullControlSdFree(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor) return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // Frees the DACL only when it is present and not defaulted, as EveryoneFullControlSdCreate
  // leaves it; for a descriptor without a DACL only the descriptor itself is freed.
  if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present && !defaulted) MemFree(dacl);
  MemFree(descriptor);
}

// The Administrators SID has two sub-authorities, the built-in domain and the admins alias. The
// descriptor holds it by pointer until AdminOwnerSdFree releases it.
PSECURITY_DESCRIPTOR AdminOwnerSdCreate() {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(MemAlloc(sizeof(SECURITY_DESCRIPTOR)));
  if (!sd) return nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins) ||
      !SetSecurityDescriptorOwner(sd, admins, FALSE)) {
    FreeSid(admins);
    MemFree(sd);
    return nullptr;
  }
  return sd;
}

void AdminOwnerSdFree(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor) return;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // The owner is freed with FreeSid because AdminOwnerSdCreate got it from
  // AllocateAndInitializeSid and set it as not defaulted.
  if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner && !defaulted) FreeSid(owner);
  MemFree(descriptor);
}

bool EntryApplySecurity(const WCHAR* path, PSECURITY_DESCRIPTOR descriptor, int part) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it names, and
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all; the share flags let the open
  // succeed while others have the entry open.
  HANDLE h = CreateFileW(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // A file with more than one name has a single descriptor shared by all of its names, so setting
  // it through this name would change the others too; folders are not held to the link count.
  bool plain = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks <= 1);
  // The answer reports only whether the entry passed these checks; the result of
  // SetKernelObjectSecurity is not looked at.
  if (plain)
    SetKernelObjectSecurity(h, part == kSecurityOwner ? OWNER_SECURITY_INFORMATION : DACL_SECURITY_INFORMATION,
                            descriptor);
  CloseHandle(h);
  return plain;
}

bool PathIsLink(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  // A path whose attributes cannot be read counts as a link, so callers skip a missing or
  // unreadable path.
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// With flags 0, only the files directly in the folder are set. kApplySubfolders also sets each
// listed subfolder, and kApplyRecurse walks into it with the same flags. Recursing without
// kApplySubfolders therefore sets files further down but leaves the subfolders themselves as they
// are.
void FolderEntriesApplySecurity(const WCHAR* folder, PSECURITY_DESCRIPTOR descriptor, DWORD flags, int part) {
  if (!folder || PathIsLink(folder)) return;
  auto* pattern = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* entry = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  auto* data = static_cast<WIN32_FIND_DATAW*>(MemAlloc(sizeof(WIN32_FIND_DATAW)));
  HANDLE find = INVALID_HANDLE_VALUE;
  // If any allocation or the pattern join fails, nothing is listed and the frees below still run.
  if (pattern && entry && data && Join(pattern, folder, u"*.*")) find = FindFirstFileW(pattern, data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // An entry whose full path would not fit in kChars is skipped, not truncated.
      if (IsDots(data->cFileName) || !Join(entry, folder, data->cFileName)) continue;
      if (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // a link: neither set nor entered
      if (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (flags & kApplySubfolders) EntryApplySecurity(entry, descriptor, part);
        if (flags & kApplyRecurse) FolderEntriesApplySecurity(entry, descriptor, flags, part);
      } else {
        EntryApplySecurity(entry, descriptor, part);
      }
    } while (FindNextFileW(find, data));
    FindClose(find);
  }
  MemFree(data);
  MemFree(entry);
  MemFree(pattern);
}

// Builds the descriptor for the chosen part, applies it, and frees it with the matching Free. The
// answer is 1 whenever the descriptor was built, even when the path is null or was skipped as a
// link, so it says nothing about what was set.
static int PathApply(const WCHAR* path, DWORD flags, int part) {
  PSECURITY_DESCRIPTOR sd = part == kSecurityOwner ? AdminOwnerSdCreate() : EveryoneFullControlSdCreate();
  if (!sd) return 0;
  // A path that is a link is left alone, and so is what lies behind it.
  if (path && EntryApplySecurity(path, sd, part) && !(flags & kApplyPathOnly))
    FolderEntriesApplySecurity(path, sd, flags, part);
  if (part == kSecurityOwner)
    AdminOwnerSdFree(sd);
  else
    EveryoneFullControlSdFree(sd);
  return 1;
}

int PathApplyAdminOwner(const WCHAR* path, DWORD flags) { return PathApply(path, flags, kSecurityOwner); }

int PathApplyEveryoneDacl(const WCHAR* path, DWORD flags) { return PathApply(path, flags, kSecurityDacl); }

int DataFolderCreate(HANDLE printer) {
  auto* folder = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!folder) return 0;
  int result = 0;
  // Looked up by printer handle, so the connection test and the folder value come from the handle
  // alone.
  const int length = MachineDataFolderGetByHandle(folder, kChars, printer);
  if (length > 0 && PathRunsThroughLink(folder)) {
    // A folder every user may write, reached through a link, would carry
    // the settings files wherever the link points: refused, left alone.
    MemFree(folder);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (length > 0) {
    // ERROR_ALREADY_EXISTS also covers a file of that name, which the attribute check below turns
    // into failure with ERROR_DIRECTORY.
    result = CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    DWORD attributes = GetFileAttributesW(folder);
    if (result && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
      result = 0;
      SetLastError(ERROR_DIRECTORY);
    }
    // Also after a failed creation (the calls then fail on the missing folder);
    // a folder that is a link, or a file in its place, is not touched.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
      // SetFileAttributesW replaces all attributes, so the folder keeps only the hidden bit. The
      // owner is then set before the DACL, each on the folder alone; its entries are left to
      // DataFolderSecureContents.
      SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
      PathApplyAdminOwner(folder, kApplyPathOnly);
      PathApplyEveryoneDacl(folder, kApplyPathOnly);
    }
  }
  MemFree(folder);
  return result;
}

int DataFolderSecureContents(HANDLE printer) {
  auto* folder = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!folder) return 0;
  int result = 0;
  if (MachineDataFolderGetByHandle(folder, kChars, printer) > 0) {
    // Owner first, then DACL, both with flags 0: the folder itself and the files directly in it,
    // not its subfolders.
    PathApplyAdminOwner(folder, 0);
    result = PathApplyEveryoneDacl(folder, 0);
  }
  MemFree(folder);
  return result;
}

int DefaultDataFolderPath(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  WCHAR system[kChars];
  // Only the first three characters of the system directory, its drive root such as "C:\", are
  // kept. Example: "C:\Windows\system32" gives "C:\_zelm" of length 8, which needs a size of at
  // least 9, since kNameChars already counts the terminator.
  UINT length = SystemDirGet(system, kChars);
  static const WCHAR kName[] = u"_zelm";
  constexpr DWORD kNameChars = sizeof(kName) / sizeof(WCHAR);  // with the terminator
  // GetSystemDirectoryW answers the size it needs when the buffer is too small, so a length of
  // kChars or more means no usable directory.
  if (length < 3 || length >= kChars || 3 + kNameChars > size) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, system, 3 * sizeof(WCHAR));
  std::memcpy(buffer + 3, kName, sizeof kName);
  return static_cast<int>(3 + kNameChars - 1);
}

int FolderDeleteTree(const WCHAR* folder) {
  // The spooler empties a folder every user may write: nothing on the way
  // may be a link, and each entry is held and deleted through its handle.
  if (!folder || PathRunsThroughLink(folder)) return 0;
  // The answer is FolderTreeEmpty's; the folder itself stays in place.
  return FolderTreeEmpty(folder, 0);
}

int DefaultDataFolderRemove() {
  WCHAR folder[kChars];
  if (!DefaultDataFolderPath(folder, kChars)) return 0;
  if (!FolderDeleteTree(folder)) return 0;
  // RemoveDirectoryW only removes an empty folder, so anything FolderDeleteTree left behind makes
  // this 0.
  return RemoveDirectoryW(folder) ? 1 : 0;
}

int IniWriteKeepFileTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath,
                         int mode) {
  // Mode 1 writes only when the last-write time could be read; a mode other than 0 or 1 writes
  // nothing and answers 0.
  FILETIME written{};
  bool timeRead = false;
  SettingsFileHold hold;
  // When the file cannot be held for writing, nothing is written here and the answer comes from
  // SettingsWriteAnswer.
  if (!SettingsFileHoldForWrite(iniPath, &hold)) return SettingsWriteAnswer(FALSE) ? 1 : 0;
  if (hold.file) {
    // Held: the time is read and set back through the held file's handle,
    // which made the file when it was missing, as the probing open does.
    hold.keep = 1;
    timeRead = GetFileTime(hold.file, nullptr, nullptr, &written) != FALSE;
    int result = 0;
    if (mode == 0 || (mode == 1 && timeRead)) result = IniWriteString(section, key, value, iniPath) ? 1 : 0;
    // The write's last error is saved across SetFileTime and restored, so the caller sees the
    // error of the write, not of the time reset.
    const DWORD error = GetLastError();
    if (timeRead) SetFileTime(hold.file, nullptr, nullptr, &written);
    SetLastError(error);
    return result;
  }
  // The probing open uses OPEN_ALWAYS, so a missing file is created before its time is read; the
  // handle shares only reading and is closed before the ini write opens the file.
  HANDLE h = CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    timeRead = GetFileTime(h, nullptr, nullptr, &written) != FALSE;
    CloseHandle(h);
  } else if (mode == 1) {
    return 0;
  }
  int result = 0;
  if (mode == 0 || (mode == 1 && timeRead)) result = IniWriteString(section, key, value, iniPath) ? 1 : 0;
  const DWORD error = GetLastError();
  if (timeRead) {
    // The file is opened again after the write to put the saved last-write time back; if this open
    // fails, the new time stays.
    h = CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, nullptr, nullptr, &written);
      CloseHandle(h);
    }
  }
  SetLastError(error);
  return result;
}
