// SIDs, ACLs and security descriptors.
#include "security/descriptor.h"

#include <cstring>

#include "internal/alloc.h"
#include "internal/security_check.h"
#include "registry/guard.h"

namespace zwin_internal::security {

// Checks only the revision and that the sub-authority count is at most SID_MAX_SUB_AUTHORITIES;
// the length this implies is not compared with any buffer.
bool SidValid(const void* sid) {
  if (!sid) return false;
  const SID* s = static_cast<const SID*>(sid);
  return s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Eight bytes of revision, count and 6-byte authority, then 4 per sub-authority; for example 2
// give 16. Callers check SidValid first.
DWORD SidLength(const void* sid) { return 8u + 4u * static_cast<const SID*>(sid)->SubAuthorityCount; }

// An invalid SID on either side compares unequal. Lengths are compared before the bytes, so memcmp
// never reads past the shorter SID.
bool SidEqual(const void* a, const void* b) {
  if (!SidValid(a) || !SidValid(b)) return false;
  DWORD n = SidLength(a);
  return n == SidLength(b) && std::memcmp(a, b, n) == 0;
}

// Checks the revision range, then walks AceCount entries from just past the header, each at least
// a header long and ending within AclSize. Only allowed and denied entries get their SID checked:
// header and mask take 8 bytes and the SID follows at offset 8. Other entry types are accepted on
// size alone.
bool AclValid(const ACL* acl) {
  if (!acl || acl->AclRevision < ACL_REVISION || acl->AclRevision > ACL_REVISION_DS) return false;
  if (acl->AclSize < sizeof(ACL)) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t pos = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (pos + sizeof(ACE_HEADER) > acl->AclSize) return false;
    ACE_HEADER h;
    std::memcpy(&h, base + pos, sizeof h);
    if (h.AceSize < sizeof(ACE_HEADER) || pos + h.AceSize > acl->AclSize) return false;
    if (h.AceType == ACCESS_ALLOWED_ACE_TYPE || h.AceType == ACCESS_DENIED_ACE_TYPE) {
      // 16 is the 8 bytes of header and mask plus a SID with no sub-authorities.
      if (h.AceSize < 8 + 8) return false;
      const void* sid = base + pos + 8;
      if (!SidValid(sid) || 8 + SidLength(sid) > h.AceSize) return false;
    }
    pos += h.AceSize;
  }
  return true;
}

// The control word at offset 2 decides the layout: a self-relative descriptor holds offsets from
// its start, with 0 meaning absent, and an absolute one holds pointers. The owner, the group and
// any ACL whose present bit is set are then validated. ACL pointers without that bit are dropped.
// view is written only on success.
bool ViewDescriptor(const void* descriptor, DescriptorView* view) {
  if (!descriptor) return false;
  const BYTE* base = static_cast<const BYTE*>(descriptor);
  if (base[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  DescriptorView v;
  std::memcpy(&v.control, base + 2, sizeof v.control);
  if (v.control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE r;
    std::memcpy(&r, base, sizeof r);
    auto at = [&](DWORD offset) -> const BYTE* { return offset ? base + offset : nullptr; };
    // Parts lie behind the header, on 4-byte boundaries, as MakeSelfRelativeSD puts them.
    for (DWORD offset : {r.Owner, r.Group, r.Sacl, r.Dacl})
      if (offset && (offset < sizeof r || (offset & 3))) return false;
    v.owner = reinterpret_cast<const SID*>(at(r.Owner));
    v.group = reinterpret_cast<const SID*>(at(r.Group));
    v.sacl = reinterpret_cast<const ACL*>(at(r.Sacl));
    v.dacl = reinterpret_cast<const ACL*>(at(r.Dacl));
  } else {
    SECURITY_DESCRIPTOR a;
    std::memcpy(&a, base, sizeof a);
    v.owner = static_cast<const SID*>(a.Owner);
    v.group = static_cast<const SID*>(a.Group);
    v.sacl = a.Sacl;
    v.dacl = a.Dacl;
  }
  if (v.owner && !SidValid(v.owner)) return false;
  if (v.group && !SidValid(v.group)) return false;
  // A present bit with a null ACL passes and stays null.
  if ((v.control & SE_DACL_PRESENT) && v.dacl && !AclValid(v.dacl)) return false;
  if ((v.control & SE_SACL_PRESENT) && v.sacl && !AclValid(v.sacl)) return false;
  if (!(v.control & SE_DACL_PRESENT)) v.dacl = nullptr;
  if (!(v.control & SE_SACL_PRESENT)) v.sacl = nullptr;
  *view = v;
  return true;
}

// For stored bytes of known size. Before ViewDescriptor follows any offset, checks that the header
// fits, that the form is self-relative, and that each SID and each present ACL lies inside size.
// Byte 1 of a SID is its sub-authority count and bytes 2 to 3 of an ACL are its AclSize. For
// example a SID at offset 20 with 2 sub-authorities needs 16 bytes, so size must be at least 36.
bool ViewStoredDescriptor(const void* data, size_t size, DescriptorView* view) {
  SECURITY_DESCRIPTOR_RELATIVE r;
  if (!data || size < sizeof r) return false;
  std::memcpy(&r, data, sizeof r);
  if (r.Revision != SECURITY_DESCRIPTOR_REVISION || !(r.Control & SE_SELF_RELATIVE)) return false;
  const BYTE* base = static_cast<const BYTE*>(data);
  auto sidFits = [&](DWORD offset) {
    if (!offset) return true;
    if (offset > size || size - offset < 8) return false;
    return base[offset + 1] <= SID_MAX_SUB_AUTHORITIES && 8u + 4u * base[offset + 1] <= size - offset;
  };
  auto aclFits = [&](DWORD offset, WORD present) {
    if (!offset || !(r.Control & present)) return true;
    if (offset > size || size - offset < sizeof(ACL)) return false;
    WORD aclSize;
    std::memcpy(&aclSize, base + offset + 2, sizeof aclSize);
    return aclSize <= size - offset;
  };
  if (!sidFits(r.Owner) || !sidFits(r.Group) || !aclFits(r.Sacl, SE_SACL_PRESENT) || !aclFits(r.Dacl, SE_DACL_PRESENT))
    return false;
  return ViewDescriptor(data, view);
}

// Appends the SACL, DACL, owner and group in that order after the 20-byte header, each padded to 4
// bytes so ViewDescriptor's alignment check holds. Absent parts get offset 0. The header is copied
// in last, once all offsets are known. For example a 28-byte DACL and a 12-byte owner give the
// DACL offset 20, the owner 48 and 60 bytes in all.
std::vector<BYTE> SelfRelative(const DescriptorView& view) {
  std::vector<BYTE> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE));
  SECURITY_DESCRIPTOR_RELATIVE r{};
  r.Revision = SECURITY_DESCRIPTOR_REVISION;
  r.Control = static_cast<WORD>(view.control | SE_SELF_RELATIVE);
  auto put = [&](const void* part, size_t bytes) -> DWORD {
    if (!part) return 0;
    DWORD offset = static_cast<DWORD>(out.size());
    const BYTE* p = static_cast<const BYTE*>(part);
    out.insert(out.end(), p, p + bytes);
    while (out.size() % 4) out.push_back(0);
    return offset;
  };
  r.Sacl = put(view.sacl, view.sacl ? view.sacl->AclSize : 0);
  r.Dacl = put(view.dacl, view.dacl ? view.dacl->AclSize : 0);
  r.Owner = put(view.owner, view.owner ? SidLength(view.owner) : 0);
  r.Group = put(view.group, view.group ? SidLength(view.group) : 0);
  std::memcpy(out.data(), &r, sizeof r);
  return out;
}

// Only the last byte of the 6-byte authority is set; the other five stay zero. Sub-authorities are
// copied in host byte order. For example two sub-authorities give 16 bytes with sid[1] = 2.
std::vector<BYTE> MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
  std::vector<BYTE> sid(8 + 4 * subAuthorities.size(), 0);
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subAuthorities.size());
  sid[7] = authority;
  size_t i = 0;
  for (DWORD sub : subAuthorities) std::memcpy(&sid[8 + 4 * i++], &sub, 4);
  return sid;
}

namespace {

SECURITY_DESCRIPTOR* Absolute(PSECURITY_DESCRIPTOR sd, bool* selfRelative) {
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  *selfRelative = a && (a->Control & SE_SELF_RELATIVE);
  return a;
}

// Checks the descriptor a Set function changes; sets the last error.
SECURITY_DESCRIPTOR* Writable(PSECURITY_DESCRIPTOR sd) {
  bool selfRelative = false;
  SECURITY_DESCRIPTOR* a = Absolute(sd, &selfRelative);
  if (!a) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (a->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_REVISION);
    return nullptr;
  }
  if (selfRelative) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return a;
}

// Finds the end of the used entries and needs 8 + SID length bytes free before AclSize. It writes
// the header (type, flags 0, size), the mask at offset 4 and the SID at offset 8. The ACL revision
// is raised to the entry's if higher and never lowered. For example a 2-sub-authority SID makes a
// 24-byte entry; after one such entry the used part ends at 32, so AclSize must be at least 56.
BOOL AppendAce(PACL pAcl, DWORD revision, BYTE type, DWORD mask, PSID pSid) {
  if (!pAcl || !AclValid(pAcl)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (revision < ACL_REVISION || revision > ACL_REVISION_DS) {
    SetLastError(ERROR_INVALID_REVISION);
    return FALSE;
  }
  if (!SidValid(pSid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  BYTE* base = reinterpret_cast<BYTE*>(pAcl);
  size_t end = sizeof(ACL);
  // Entry sizes are trusted here because AclValid has just walked the same entries.
  for (WORD i = 0; i < pAcl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + end, sizeof h);
    end += h.AceSize;
  }
  DWORD sidLength = SidLength(pSid);
  size_t aceSize = 8 + sidLength;
  if (end + aceSize > pAcl->AclSize) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  ACE_HEADER h{type, 0, static_cast<WORD>(aceSize)};
  std::memcpy(base + end, &h, sizeof h);
  std::memcpy(base + end + 4, &mask, 4);
  std::memcpy(base + end + 8, pSid, sidLength);
  ++pAcl->AceCount;
  if (revision > pAcl->AclRevision) pAcl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

}  // namespace
}  // namespace zwin_internal::security

using namespace zwin_internal::security;

// At most 8 sub-authorities; only the first nSubAuthorityCount of the eight values are copied. The
// SID comes from zwin_internal::Allocate, which FreeSid pairs with.
ZWINAPI BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                      DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                      DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                      DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t bytes = 8 + 4u * nSubAuthorityCount;
  // sizeof(SID) already holds one sub-authority, so a count of 0 still gets a SID-sized block.
  BYTE* sid = static_cast<BYTE*>(zwin_internal::Allocate(bytes < sizeof(SID) ? sizeof(SID) : bytes));
  if (!sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  sid[0] = SID_REVISION;
  sid[1] = nSubAuthorityCount;
  std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
  std::memcpy(sid + 8, subs, 4u * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

ZWINAPI PVOID FreeSid(PSID pSid) {
  zwin_internal::Free(pSid);
  return nullptr;
}

// An invalid SID gives 0.
ZWINAPI DWORD GetLengthSid(PSID pSid) { return SidValid(pSid) ? SidLength(pSid) : 0; }

ZWINAPI BOOL IsValidSid(PSID pSid) { return SidValid(pSid) ? TRUE : FALSE; }

ZWINAPI BOOL EqualSid(PSID pSid1, PSID pSid2) {
  // The last error is set to success first, so a FALSE for unequal or invalid SIDs carries no
  // error code.
  SetLastError(ERROR_SUCCESS);
  return SidEqual(pSid1, pSid2) ? TRUE : FALSE;
}

ZWINAPI BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  // AclSize is a WORD, so a length above 0xFFFF could not be stored; a length below the 8-byte
  // header is a short buffer.
  if (!pAcl || dwAclRevision < ACL_REVISION || dwAclRevision > ACL_REVISION_DS || nAclLength > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nAclLength < sizeof(ACL)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only the header is written; the rest of the buffer is left as the caller had it.
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  pAcl->Sbz1 = 0;
  pAcl->AclSize = static_cast<WORD>(nAclLength);
  pAcl->AceCount = 0;
  pAcl->Sbz2 = 0;
  return TRUE;
}

ZWINAPI BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AppendAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid);
}

ZWINAPI BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AppendAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AccessMask, pSid);
}

ZWINAPI BOOL IsValidAcl(PACL pAcl) { return AclValid(pAcl) ? TRUE : FALSE; }

namespace {

// Byte offset of entry index (the end for AceCount), walking a valid ACL.
size_t AceOffset(const ACL* acl, DWORD index) {
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t pos = sizeof(ACL);
  for (DWORD i = 0; i < index && i < acl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + pos, sizeof h);
    pos += h.AceSize;
  }
  return pos;
}

}  // namespace

// The list must be whole entries, each at least a header long and ending inside nAceListLength; a
// trailing fragment or a bad size is an invalid parameter. Entry contents are not checked further.
// The list is inserted before entry dwStartingAceIndex, and any index past the end appends. Later
// entries move up to make room.
ZWINAPI BOOL AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList, DWORD nAceListLength) {
  if (!pAcl || !AclValid(pAcl)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (dwAceRevision < ACL_REVISION || dwAceRevision > ACL_REVISION_DS || !pAceList) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The list must be whole entries.
  const BYTE* list = static_cast<const BYTE*>(pAceList);
  size_t pos = 0;
  WORD count = 0;
  while (pos < nAceListLength) {
    // Leaving the loop early leaves pos short of the length, which the check below refuses.
    if (nAceListLength - pos < sizeof(ACE_HEADER)) break;
    ACE_HEADER h;
    std::memcpy(&h, list + pos, sizeof h);
    if (h.AceSize < sizeof(ACE_HEADER) || h.AceSize > nAceListLength - pos) break;
    pos += h.AceSize;
    ++count;
  }
  if (pos != nAceListLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t end = AceOffset(pAcl, pAcl->AceCount);
  // The new count must still fit the WORD AceCount.
  if (end + nAceListLength > pAcl->AclSize || pAcl->AceCount + count > 0xFFFF) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  // For example with 3 entries, an index of 7 becomes 3 and the list is appended.
  DWORD index = dwStartingAceIndex > pAcl->AceCount ? pAcl->AceCount : dwStartingAceIndex;
  size_t at = AceOffset(pAcl, index);
  BYTE* base = reinterpret_cast<BYTE*>(pAcl);
  // memmove, since the moved entries overlap their new place.
  std::memmove(base + at + nAceListLength, base + at, end - at);
  std::memcpy(base + at, list, nAceListLength);
  pAcl->AceCount = static_cast<WORD>(pAcl->AceCount + count);
  if (dwAceRevision > pAcl->AclRevision) pAcl->AclRevision = static_cast<BYTE>(dwAceRevision);
  return TRUE;
}

ZWINAPI BOOL GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce) {
  if (!pAcl || !pAce || !AclValid(pAcl) || dwAceIndex >= pAcl->AceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pAce = reinterpret_cast<BYTE*>(pAcl) + AceOffset(pAcl, dwAceIndex);
  return TRUE;
}

ZWINAPI BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_REVISION);
    return FALSE;
  }
  // Only the absolute SECURITY_DESCRIPTOR size is cleared: control 0 and every pointer null.
  std::memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

// With bDaclPresent false, the present and defaulted bits and the pointer are cleared. Otherwise
// the present bit is set, a null pDacl is stored as a null DACL, and the ACL is not copied, so it
// must outlive the descriptor.
ZWINAPI BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                       BOOL bDaclDefaulted) {
  SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
  if (!sd) return FALSE;
  if (!bDaclPresent) {
    sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    sd->Dacl = nullptr;
    return TRUE;
  }
  sd->Control |= SE_DACL_PRESENT;
  sd->Dacl = pDacl;
  if (bDaclDefaulted)
    sd->Control |= SE_DACL_DEFAULTED;
  else
    sd->Control &= static_cast<WORD>(~SE_DACL_DEFAULTED);
  return TRUE;
}

ZWINAPI BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                          SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                          SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet) {
  // Only the inherit and protected bits may be named, and every bit to set must also be among
  // those of interest. For example interest SE_DACL_PROTECTED with nothing to set clears that bit.
  constexpr WORD kSettable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                             SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd || (ControlBitsOfInterest & ~kSettable) || (ControlBitsToSet & ~ControlBitsOfInterest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_REVISION);
    return FALSE;
  }
  // The control word sits at the same place in both forms.
  sd->Control = static_cast<WORD>((sd->Control & ~ControlBitsOfInterest) | ControlBitsToSet);
  return TRUE;
}

// When the DACL is absent, *pDacl and *lpbDaclDefaulted are left as the caller had them.
ZWINAPI BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                                       LPBOOL lpbDaclDefaulted) {
  DescriptorView v;
  if (!lpbDaclPresent || !pDacl || !lpbDaclDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ViewDescriptor(pSecurityDescriptor, &v)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *lpbDaclPresent = (v.control & SE_DACL_PRESENT) ? TRUE : FALSE;
  if (*lpbDaclPresent) {
    *pDacl = const_cast<ACL*>(v.dacl);
    *lpbDaclDefaulted = (v.control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  }
  return TRUE;
}

ZWINAPI BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted) {
  SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
  if (!sd) return FALSE;
  // The SID pointer is stored as given, so the SID must stay alive while the descriptor is used.
  sd->Owner = pOwner;
  if (bOwnerDefaulted)
    sd->Control |= SE_OWNER_DEFAULTED;
  else
    sd->Control &= static_cast<WORD>(~SE_OWNER_DEFAULTED);
  return TRUE;
}

ZWINAPI BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner,
                                        LPBOOL lpbOwnerDefaulted) {
  DescriptorView v;
  if (!pOwner || !lpbOwnerDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ViewDescriptor(pSecurityDescriptor, &v)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *pOwner = const_cast<SID*>(v.owner);
  *lpbOwnerDefaulted = (v.control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

ZWINAPI BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted) {
  SECURITY_DESCRIPTOR* sd = Writable(pSecurityDescriptor);
  if (!sd) return FALSE;
  // Stored as given, like the owner.
  sd->Group = pGroup;
  if (bGroupDefaulted)
    sd->Control |= SE_GROUP_DEFAULTED;
  else
    sd->Control &= static_cast<WORD>(~SE_GROUP_DEFAULTED);
  return TRUE;
}

ZWINAPI BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  DescriptorView v;
  if (ViewDescriptor(pSecurityDescriptor, &v)) return TRUE;
  SetLastError(ERROR_INVALID_SECURITY_DESCR);
  return FALSE;
}

ZWINAPI DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  return zwin_internal::GuardFailure([&]() -> DWORD {
    DescriptorView v;
    if (!ViewDescriptor(pSecurityDescriptor, &v)) return 0;
    // The length is found by building the self-relative form; an invalid descriptor gives 0.
    return static_cast<DWORD>(SelfRelative(v).size());
  });
}

ZWINAPI BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    DescriptorView v;
    if (!lpdwBufferLength) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!ViewDescriptor(pAbsoluteSecurityDescriptor, &v)) {
      SetLastError(ERROR_INVALID_SECURITY_DESCR);
      return FALSE;
    }
    // A self-relative input is refused even though ViewDescriptor can read it.
    if (v.control & SE_SELF_RELATIVE) {
      SetLastError(ERROR_BAD_DESCRIPTOR_FORMAT);
      return FALSE;
    }
    std::vector<BYTE> bytes = SelfRelative(v);
    // With a null or short buffer, the needed size goes back through lpdwBufferLength together
    // with ERROR_INSUFFICIENT_BUFFER.
    if (!pSelfRelativeSecurityDescriptor || *lpdwBufferLength < bytes.size()) {
      *lpdwBufferLength = static_cast<DWORD>(bytes.size());
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(pSelfRelativeSecurityDescriptor, bytes.data(), bytes.size());
    *lpdwBufferLength = static_cast<DWORD>(bytes.size());
    return TRUE;
  });
}

// Copies a descriptor of either form into a new self-relative block from zwin_internal::Allocate,
// to be freed with ZwinFreeDescriptor; bytes, when given, receives the size.
void* ZwinCopyDescriptor(const void* securityDescriptor, DWORD* bytes) {
  return zwin_internal::GuardFailure([&]() -> void* {
    DescriptorView v;
    if (!ViewDescriptor(securityDescriptor, &v)) {
      SetLastError(ERROR_INVALID_SECURITY_DESCR);
      return nullptr;
    }
    std::vector<BYTE> rel = SelfRelative(v);
    void* copy = zwin_internal::Allocate(rel.size());
    if (!copy) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(copy, rel.data(), rel.size());
    if (bytes) *bytes = static_cast<DWORD>(rel.size());
    return copy;
  });
}

void ZwinFreeDescriptor(void* copy) { zwin_internal::Free(copy); }
