// Security descriptors of files and folders: kept in the metadata store,
// inherited by new entries, never enforced.
#include <cstring>
#include <string>

#include "files/fileobj.h"
#include "files/paths.h"
#include "internal/filesec.h"
#include "internal/pathmeta.h"
#include "registry/guard.h"
#include "security/descriptor.h"

namespace zwin_internal {
namespace {

using security::DescriptorView;

// Built once on first use and kept for the whole process, so the default descriptor's owner
// pointer into it stays valid after StoredOrDefault returns.
const std::vector<BYTE>& AdminsSid() {
  static const std::vector<BYTE> sid =
      security::MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  return sid;
}

// Copies the bytes one for one into a string, the form in which path records are stored.
std::string Bytes(const std::vector<BYTE>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size()); }

// The stored descriptor of a path; without one, what an entry made outside
// the driver shows: owned by Administrators, a null DACL (everyone).
std::string StoredOrDefault(const std::string& host, bool follow) {
  std::string bytes;
  DescriptorView v;
  // A stored record counts only if it parses within its own size; a missing or damaged one falls
  // back to the default, so callers may view the result without checking it again.
  if (GetPathRecord(host, kSecurityRecordTag, &bytes, follow) &&
      security::ViewStoredDescriptor(bytes.data(), bytes.size(), &v))
    return bytes;
  DescriptorView d;
  // SE_DACL_PRESENT with no DACL pointer and no group gives the null-DACL default described above.
  d.control = SE_DACL_PRESENT;
  d.owner = reinterpret_cast<const SID*>(AdminsSid().data());
  return Bytes(security::SelfRelative(d));
}

// Replaces the parts named by info in the stored descriptor.
DWORD Merge(const std::string& host, bool follow, SECURITY_INFORMATION info, const void* descriptor) {
  DescriptorView given;
  // The caller's descriptor is checked before anything is read or written.
  if (!descriptor || !security::ViewDescriptor(descriptor, &given)) return ERROR_INVALID_SECURITY_DESCR;
  // Only owner, group and DACL are stored. A request naming none of them, such as
  // SACL_SECURITY_INFORMATION alone, fails with ERROR_INVALID_PARAMETER, while info 0 succeeds
  // without touching the record.
  if (!(info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION)))
    return info ? ERROR_INVALID_PARAMETER : 0;
  // A requested group may be absent and then clears the stored group, but a requested owner must
  // be present.
  if ((info & OWNER_SECURITY_INFORMATION) && !given.owner) return ERROR_INVALID_OWNER;
  std::string old = StoredOrDefault(host, follow);
  DescriptorView v;
  // The result needs no check, because StoredOrDefault returns only bytes that parse.
  security::ViewStoredDescriptor(old.data(), old.size(), &v);
  // The SACL and its control bits are never kept, and the self-relative bit is dropped because the
  // parts are rebuilt by SelfRelative below.
  v.sacl = nullptr;
  v.control &= static_cast<WORD>(~(SE_SACL_PRESENT | SE_SACL_DEFAULTED | SE_SACL_PROTECTED | SE_SELF_RELATIVE));
  if (info & OWNER_SECURITY_INFORMATION) {
    // These pointers lead into given and old, which both stay alive until SelfRelative copies them
    // at the end.
    v.owner = given.owner;
    v.control = static_cast<WORD>((v.control & ~SE_OWNER_DEFAULTED) | (given.control & SE_OWNER_DEFAULTED));
  }
  if (info & GROUP_SECURITY_INFORMATION) {
    v.group = given.group;
    v.control = static_cast<WORD>((v.control & ~SE_GROUP_DEFAULTED) | (given.control & SE_GROUP_DEFAULTED));
  }
  // The three DACL bits are taken from the caller as a set, together with the caller's DACL
  // pointer, so the stored DACL and its present bit are replaced as one.
  if (info & DACL_SECURITY_INFORMATION) {
    const WORD daclBits = SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_PROTECTED;
    v.control = static_cast<WORD>((v.control & ~daclBits) | (given.control & daclBits));
    v.dacl = given.dacl;
  }
  std::vector<BYTE> out = security::SelfRelative(v);
  std::string record = Bytes(out);
  // A failed write is reported as ERROR_ACCESS_DENIED.
  return SetPathRecord(host, kSecurityRecordTag, &record, follow) ? 0 : ERROR_ACCESS_DENIED;
}

// The entries of a folder's DACL that a new file or folder inherits.
std::vector<BYTE> InheritedAcl(const ACL* parent, bool isDir) {
  std::vector<BYTE> aces;
  WORD count = 0;
  const BYTE* base = reinterpret_cast<const BYTE*>(parent);
  size_t pos = sizeof(ACL);
  // Entries are walked by each header's AceSize, starting right after the ACL header.
  for (WORD i = 0; i < parent->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + pos, sizeof h);
    const BYTE* ace = base + pos;
    pos += h.AceSize;
    BYTE flags = h.AceFlags;
    BYTE out;
    // A file takes only object-inherit entries, and its copy keeps no inheritance flags.
    if (!isDir) {
      if (!(flags & OBJECT_INHERIT_ACE)) continue;
      out = 0;
    } else if (flags & CONTAINER_INHERIT_ACE) {
      // For a folder, container-inherit entries apply to the folder itself.
      // NO_PROPAGATE_INHERIT_ACE stops them here; otherwise OI and CI are kept and
      // INHERIT_ONLY_ACE is cleared. Example: OI|CI|IO on the parent becomes OI|CI, which applies
      // to the new folder and passes further down.
      out = (flags & NO_PROPAGATE_INHERIT_ACE) ? 0 : static_cast<BYTE>(flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
    } else if ((flags & OBJECT_INHERIT_ACE) && !(flags & NO_PROPAGATE_INHERIT_ACE)) {
      out = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;  // passes on to files, applies not to the folder
    } else {
      continue;
    }
    size_t at = aces.size();
    aces.insert(aces.end(), ace, ace + h.AceSize);
    // Byte 1 of an ACE header is AceFlags, so the copy gets the computed flags plus INHERITED_ACE.
    aces[at + 1] = static_cast<BYTE>(out | INHERITED_ACE);
    ++count;
  }
  // With nothing inheritable, an empty vector tells the caller to store no record.
  if (!count) return {};
  std::vector<BYTE> acl(sizeof(ACL) + aces.size());
  // AclSize covers the header and all copied entries.
  ACL head{ACL_REVISION, 0, static_cast<WORD>(acl.size()), count, 0};
  std::memcpy(acl.data(), &head, sizeof head);
  std::memcpy(acl.data() + sizeof head, aces.data(), aces.size());
  return acl;
}

}  // namespace

bool NewEntrySecurity(const std::string& parentHost, bool isDir, const SECURITY_ATTRIBUTES* attributes,
                      std::string* record, DWORD* error) {
  // An empty record on a true return means no descriptor is stored for the entry.
  record->clear();
  // Kept for the whole call because v.owner may point into it until SelfRelative copies the bytes.
  std::vector<BYTE> user = security::CurrentUserSid();
  // A descriptor given by the caller replaces inheritance from the parent entirely.
  if (attributes && attributes->lpSecurityDescriptor) {
    DescriptorView v;
    if (!security::ViewDescriptor(attributes->lpSecurityDescriptor, &v)) {
      *error = ERROR_INVALID_SECURITY_DESCR;
      return false;
    }
    // As in Merge, the SACL is never stored.
    v.sacl = nullptr;
    v.control &= static_cast<WORD>(~(SE_SACL_PRESENT | SE_SACL_DEFAULTED | SE_SACL_PROTECTED | SE_SELF_RELATIVE));
    if (!v.owner) v.owner = reinterpret_cast<const SID*>(user.data());
    *record = Bytes(security::SelfRelative(v));
    return true;
  }
  std::string parent;
  DescriptorView pv;
  // A parent without a record, with a damaged one, or with a null DACL leaves nothing to inherit,
  // and the call still succeeds.
  if (!GetPathRecord(parentHost, kSecurityRecordTag, &parent) ||
      !security::ViewStoredDescriptor(parent.data(), parent.size(), &pv) || !pv.dacl)
    return true;
  std::vector<BYTE> acl = InheritedAcl(pv.dacl, isDir);
  if (acl.empty()) return true;
  DescriptorView v;
  // The inherited descriptor has the caller as owner, no group, and only the inherited entries.
  v.control = SE_DACL_PRESENT;
  v.owner = reinterpret_cast<const SID*>(user.data());
  v.dacl = reinterpret_cast<const ACL*>(acl.data());
  *record = Bytes(security::SelfRelative(v));
  return true;
}

}  // namespace zwin_internal

using zwin_internal::security::DescriptorView;

namespace {

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

DWORD ResolveExisting(LPCWSTR name, std::string* host) {
  zwin_files::WinPath w;
  zwin_files::HostPath h;
  if (DWORD e = zwin_files::ResolvePath(name, 0, &w, &h)) return e;
  // A path that resolves but does not exist fails with ERROR_FILE_NOT_FOUND.
  if (!h.exists) return ERROR_FILE_NOT_FOUND;
  *host = h.host;
  return 0;
}

}  // namespace

ZWINAPI BOOL SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    std::string host;
    if (DWORD e = ResolveExisting(lpFileName, &host)) return Fail(e);
    // A path name always passes true for follow; the handle form below passes false when the file
    // object is on a link.
    if (DWORD e = zwin_internal::Merge(host, true, SecurityInformation, pSecurityDescriptor)) return Fail(e);
    SetLastError(0);
    return TRUE;
  });
}

ZWINAPI BOOL GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength, LPDWORD lpnLengthNeeded) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!lpnLengthNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::string host;
    if (DWORD e = ResolveExisting(lpFileName, &host)) return Fail(e);
    // Parts that were not requested are left out, so a request naming only the SACL yields a
    // descriptor with no parts.
    std::string stored = zwin_internal::StoredOrDefault(host, true);
    DescriptorView v, out;
    zwin_internal::security::ViewStoredDescriptor(stored.data(), stored.size(), &v);
    if (RequestedInformation & OWNER_SECURITY_INFORMATION) {
      out.owner = v.owner;
      out.control |= static_cast<WORD>(v.control & SE_OWNER_DEFAULTED);
    }
    if (RequestedInformation & GROUP_SECURITY_INFORMATION) {
      out.group = v.group;
      out.control |= static_cast<WORD>(v.control & SE_GROUP_DEFAULTED);
    }
    if (RequestedInformation & DACL_SECURITY_INFORMATION) {
      out.dacl = v.dacl;
      out.control |= static_cast<WORD>(v.control & (SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_PROTECTED));
    }
    std::vector<BYTE> bytes = zwin_internal::security::SelfRelative(out);
    *lpnLengthNeeded = static_cast<DWORD>(bytes.size());
    if (!pSecurityDescriptor || nLength < bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pSecurityDescriptor, bytes.data(), bytes.size());
    SetLastError(0);
    return TRUE;
  });
}

ZWINAPI BOOL SetKernelObjectSecurity(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                     PSECURITY_DESCRIPTOR SecurityDescriptor) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    zwin_internal::HandleUse use(Handle, &zwin_files::kFileKind);
    auto* f = use.as<zwin_files::FileObject>();
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (DWORD e = zwin_internal::Merge(f->host, !f->onLink, SecurityInformation, SecurityDescriptor)) return Fail(e);
    SetLastError(0);
    return TRUE;
  });
}
