// Security records: access rights, SIDs, ACLs, security descriptors, tokens,
// impersonation, AccessCheck and random bytes. The token's user is the
// machine profile's user; membership of BUILTIN\Administrators follows the
// profile's administrator flag.
#pragma once

#include "zwin/access.h"
#include "zwin/errors.h"
#include "zwin/types.h"

// ---- Access rights ----------------------------------------------------------

struct GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
};
typedef GENERIC_MAPPING* PGENERIC_MAPPING;
static_assert(sizeof(GENERIC_MAPPING) == 16);

// ---- SIDs -------------------------------------------------------------------

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;

// A SID: revision 1, a sub-authority count (at most 15), the 6-byte
// authority and the sub-authorities. Its length is 8 + 4 x count.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
typedef void* PSID;
static_assert(sizeof(SID) == 12);
static_assert(offsetof(SID, IdentifierAuthority) == 2 && offsetof(SID, SubAuthority) == 8);

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68

#define SECURITY_NULL_SID_AUTHORITY \
  {                                 \
    { 0, 0, 0, 0, 0, 0 }            \
  }
#define SECURITY_WORLD_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 1 }             \
  }
#define SECURITY_LOCAL_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 2 }             \
  }
#define SECURITY_CREATOR_SID_AUTHORITY \
  {                                    \
    { 0, 0, 0, 0, 0, 3 }               \
  }
#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }

#define SECURITY_NULL_RID 0x00000000u
#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_LOCAL_RID 0x00000000u
#define SECURITY_CREATOR_OWNER_RID 0x00000000u
#define SECURITY_INTERACTIVE_RID 0x00000004u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012u
#define SECURITY_NT_NON_UNIQUE 0x00000015u
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u
#define DOMAIN_ALIAS_RID_GUESTS 0x00000222u
#define DOMAIN_ALIAS_RID_POWER_USERS 0x00000223u

// ---- ACLs -------------------------------------------------------------------

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
typedef ACL* PACL;
static_assert(sizeof(ACL) == 8);
static_assert(offsetof(ACL, AclSize) == 2 && offsetof(ACL, AceCount) == 4);

struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
typedef ACE_HEADER* PACE_HEADER;
static_assert(sizeof(ACE_HEADER) == 4);

// The SID begins at SidStart; the entry is 8 + the SID's length bytes.
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
typedef ACCESS_ALLOWED_ACE* PACCESS_ALLOWED_ACE;
struct ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
typedef ACCESS_DENIED_ACE* PACCESS_DENIED_ACE;
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12 && offsetof(ACCESS_ALLOWED_ACE, SidStart) == 8);
static_assert(sizeof(ACCESS_DENIED_ACE) == 12 && offsetof(ACCESS_DENIED_ACE, Mask) == 4);

#define ACL_REVISION 2
#define ACL_REVISION_DS 4
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2
#define NO_PROPAGATE_INHERIT_ACE 0x4
#define INHERIT_ONLY_ACE 0x8
#define INHERITED_ACE 0x10
#define VALID_INHERIT_FLAGS 0x1F
#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

// ---- Security descriptors ---------------------------------------------------

typedef WORD SECURITY_DESCRIPTOR_CONTROL;
typedef WORD* PSECURITY_DESCRIPTOR_CONTROL;

// The absolute form, with pointers (40 bytes).
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
typedef void* PSECURITY_DESCRIPTOR;
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40);
static_assert(offsetof(SECURITY_DESCRIPTOR, Control) == 2 && offsetof(SECURITY_DESCRIPTOR, Owner) == 8);
static_assert(offsetof(SECURITY_DESCRIPTOR, Group) == 16 && offsetof(SECURITY_DESCRIPTOR, Sacl) == 24);
static_assert(offsetof(SECURITY_DESCRIPTOR, Dacl) == 32);

// The self-relative form: one block, offsets from its start (0: absent).
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);
static_assert(offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner) == 4 && offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl) == 16);

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_REVISION1 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH 40

#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_DACL_AUTO_INHERIT_REQ 0x0100
#define SE_SACL_AUTO_INHERIT_REQ 0x0200
#define SE_DACL_AUTO_INHERITED 0x0400
#define SE_SACL_AUTO_INHERITED 0x0800
#define SE_DACL_PROTECTED 0x1000
#define SE_SACL_PROTECTED 0x2000
#define SE_SELF_RELATIVE 0x8000

// ---- Tokens and access checks -------------------------------------------------

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3
};

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
typedef LUID* PLUID;
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  LUID_AND_ATTRIBUTES Privilege[1];
};
typedef PRIVILEGE_SET* PPRIVILEGE_SET;
static_assert(sizeof(LUID) == 8 && sizeof(LUID_AND_ATTRIBUTES) == 12);
static_assert(sizeof(PRIVILEGE_SET) == 20 && offsetof(PRIVILEGE_SET, Privilege) == 8);

#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
#define TOKEN_QUERY 0x0008u
#define TOKEN_QUERY_SOURCE 0x0010u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ADJUST_GROUPS 0x0040u
#define TOKEN_ADJUST_DEFAULT 0x0080u
#define TOKEN_ADJUST_SESSIONID 0x0100u
#define TOKEN_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x01FFu)
#define TOKEN_READ (STANDARD_RIGHTS_READ | TOKEN_QUERY)

// The pseudo-handles of the current process and thread that the token
// functions accept (the values GetCurrentProcess and GetCurrentThread give).
#define ZWIN_CURRENT_PROCESS_HANDLE ((HANDLE)(LONG_PTR)-1)
#define ZWIN_CURRENT_THREAD_HANDLE ((HANDLE)(LONG_PTR)-2)

// Token handles are closed with CloseHandle.
ZWINAPI BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// Fails with ERROR_NO_TOKEN while the thread does not impersonate.
ZWINAPI BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
ZWINAPI BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel);
ZWINAPI BOOL RevertToSelf(void);

ZWINAPI BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                      DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                      DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                      DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
// Answers null when freed.
ZWINAPI PVOID FreeSid(PSID pSid);
ZWINAPI DWORD GetLengthSid(PSID pSid);
ZWINAPI BOOL IsValidSid(PSID pSid);
ZWINAPI BOOL EqualSid(PSID pSid1, PSID pSid2);

ZWINAPI BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
ZWINAPI BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
ZWINAPI BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
ZWINAPI BOOL IsValidAcl(PACL pAcl);
// Inserts the entries of pAceList (nAceListLength bytes) before entry
// dwStartingAceIndex (MAXDWORD: at the end).
ZWINAPI BOOL AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList, DWORD nAceListLength);
ZWINAPI BOOL GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce);

ZWINAPI BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
ZWINAPI BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                       BOOL bDaclDefaulted);
// Sets the inheritance bits of the control (SE_DACL_PROTECTED and the like);
// other bits are refused with ERROR_INVALID_PARAMETER.
ZWINAPI BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                          SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                          SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet);
ZWINAPI BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                                       LPBOOL lpbDaclDefaulted);
ZWINAPI BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted);
ZWINAPI BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner,
                                        LPBOOL lpbOwnerDefaulted);
ZWINAPI BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted);
ZWINAPI BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor);
ZWINAPI DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor);
ZWINAPI BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength);

ZWINAPI void MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping);
// The token must be an impersonation token (ERROR_NO_IMPERSONATION_TOKEN)
// opened with TOKEN_QUERY; the descriptor needs an owner and a group; the
// desired access must hold no generic rights (ERROR_GENERIC_NOT_MAPPED).
ZWINAPI BOOL AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                         PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet, LPDWORD PrivilegeSetLength,
                         LPDWORD GrantedAccess, LPBOOL AccessStatus);

// ---- Security of files and folders ---------------------------------------------

typedef DWORD SECURITY_INFORMATION;
typedef DWORD* PSECURITY_INFORMATION;
#define OWNER_SECURITY_INFORMATION 0x00000001u
#define GROUP_SECURITY_INFORMATION 0x00000002u
#define DACL_SECURITY_INFORMATION 0x00000004u
#define SACL_SECURITY_INFORMATION 0x00000008u

// A file's descriptor is kept in the machine root's metadata store and never
// enforced. By path the calls follow links; SetKernelObjectSecurity sets
// what its handle was opened on (the link itself with
// FILE_FLAG_OPEN_REPARSE_POINT).
ZWINAPI BOOL SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor);
// Two-call: a self-relative descriptor of the parts asked for, or
// ERROR_INSUFFICIENT_BUFFER with *lpnLengthNeeded.
ZWINAPI BOOL GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength, LPDWORD lpnLengthNeeded);
ZWINAPI BOOL SetKernelObjectSecurity(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                     PSECURITY_DESCRIPTOR SecurityDescriptor);

// ---- Random bytes --------------------------------------------------------------

typedef LONG NTSTATUS;
typedef PVOID BCRYPT_ALG_HANDLE;
#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#define BCRYPT_RNG_USE_ENTROPY_IN_BUFFER 0x00000001u
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002u

// Fills the buffer with random bytes from the host's random source. Only
// the system-preferred generator is known: a null algorithm with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG (else STATUS_INVALID_HANDLE); a null
// buffer with a length, or other flags, STATUS_INVALID_PARAMETER; a host
// source that fails, STATUS_UNSUCCESSFUL. BCRYPT_RNG_USE_ENTROPY_IN_BUFFER
// is accepted and ignored, as on Windows 8 and later.
ZWINAPI NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer, ULONG dwFlags);
