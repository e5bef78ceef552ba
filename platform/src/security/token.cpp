// Tokens, impersonation and access checks. A token stands for the machine
// profile's user as it was when the token was made.
#include <cstring>
#include <string>

#include "internal/handles.h"
#include "internal/security_check.h"
#include "internal/spooler_calls.h"
#include "registry/guard.h"
#include "security/descriptor.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/printui.h"

namespace zwin_internal::security {
namespace {

// Holds the user's SID and whether that user counts as an administrator; the admin flag decides
// membership of the Administrators alias in IdentityHasSid.
struct Identity {
  std::vector<BYTE> user;  // the user's SID
  bool admin = false;
};

struct Token {
  Identity identity;
  // impersonation and level are set only for tokens taken from a thread's impersonation; granted
  // is the access fixed when the handle was opened, which AccessCheck tests for TOKEN_QUERY.
  bool impersonation = false;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  ACCESS_MASK granted = 0;
};

// The handle table calls this on close, so each handle owns its Token.
void CloseToken(void* object) { delete static_cast<Token*>(object); }
const HandleKind kTokenKind = {"token", CloseToken, nullptr};

struct Impersonation {
  bool active = false;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  Identity identity;
};
// Per-thread state; the default, inactive value means the thread acts as the process's user.
thread_local Impersonation t_impersonation;

// A stable SID for a user name: one made-up machine domain, the relative id
// derived from the name without case.
std::vector<BYTE> UserSid(const std::u16string& userName) {
  // FNV-1a over the name with ASCII letters upper-cased, so "user" and "USER" give one SID; other
  // characters keep their case.
  DWORD hash = 2166136261u;
  for (char16_t c : userName) {
    char16_t u = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    hash = (hash ^ u) * 16777619u;
  }
  // The last sub-authority is 1000 plus the hash modulo 50000, so it lies in 1000..50999, and
  // distinct names may share it.
  return MakeSid(5, {SECURITY_NT_NON_UNIQUE, 3623811015u, 3361044348u, 30300820u, 1000u + hash % 50000u});
}

Identity ProcessIdentity() {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  return Identity{UserSid(profile.userName), profile.isAdmin};
}

Identity CurrentIdentity() {
  // An impersonation below SecurityIdentification does not change the identity, so the process's
  // user is used.
  if (t_impersonation.active && t_impersonation.level >= SecurityIdentification) return t_impersonation.identity;
  return ProcessIdentity();
}

bool IdentityHasSid(const Identity& id, const void* sid) {
  static const std::vector<BYTE> world = MakeSid(1, {SECURITY_WORLD_RID});
  static const std::vector<BYTE> local = MakeSid(2, {SECURITY_LOCAL_RID});
  static const std::vector<BYTE> interactive = MakeSid(5, {SECURITY_INTERACTIVE_RID});
  static const std::vector<BYTE> authenticated = MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID});
  static const std::vector<BYTE> users = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
  static const std::vector<BYTE> admins = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  // Membership covers the user's own SID, the fixed groups every identity belongs to, and
  // Administrators only when admin is set.
  if (SidEqual(sid, id.user.data())) return true;
  for (const std::vector<BYTE>* group : {&world, &local, &interactive, &authenticated, &users})
    if (SidEqual(sid, group->data())) return true;
  return id.admin && SidEqual(sid, admins.data());
}

// Each generic bit adds its mapped rights and is then removed. Example: GENERIC_READ|SYNCHRONIZE
// with kTokenMapping gives TOKEN_READ|SYNCHRONIZE.
ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING& m) {
  if (mask & GENERIC_READ) mask |= m.GenericRead;
  if (mask & GENERIC_WRITE) mask |= m.GenericWrite;
  if (mask & GENERIC_EXECUTE) mask |= m.GenericExecute;
  if (mask & GENERIC_ALL) mask |= m.GenericAll;
  return mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// The rights of desired the descriptor grants the identity. With
// MAXIMUM_ALLOWED in desired, every right it grants. Windows order: the
// entries are read in turn; a right denied before it is allowed stays denied.
ACCESS_MASK Evaluate(const DescriptorView& v, const Identity& id, ACCESS_MASK desired, const GENERIC_MAPPING& m) {
  bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
  desired &= ~MAXIMUM_ALLOWED;
  ACCESS_MASK everything = MapGeneric(GENERIC_ALL, m) | STANDARD_RIGHTS_ALL;
  // A null DACL grants everything: the desired rights, or with MAXIMUM_ALLOWED every right of the
  // mapping plus all standard rights.
  if (!v.dacl) return maximum ? everything | desired : desired;
  ACCESS_MASK granted = 0, denied = 0;
  // The owner's READ_CONTROL and WRITE_DAC are granted before any entry, and a deny entry only
  // adds rights not yet granted, so no later entry can take these away.
  if (v.owner && IdentityHasSid(id, v.owner)) granted |= READ_CONTROL | WRITE_DAC;
  const BYTE* base = reinterpret_cast<const BYTE*>(v.dacl);
  size_t pos = sizeof(ACL);
  for (WORD i = 0; i < v.dacl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + pos, sizeof h);
    const BYTE* ace = base + pos;
    pos += h.AceSize;
    // Inherit-only entries and any type other than plain allow and deny are skipped.
    if (h.AceFlags & INHERIT_ONLY_ACE) continue;
    if (h.AceType != ACCESS_ALLOWED_ACE_TYPE && h.AceType != ACCESS_DENIED_ACE_TYPE) continue;
    // In both ACE types the mask sits at offset 4 and the SID at offset 8, right after the 4-byte
    // header.
    if (!IdentityHasSid(id, ace + 8)) continue;
    ACCESS_MASK mask;
    std::memcpy(&mask, ace + 4, sizeof mask);
    mask = MapGeneric(mask, m);
    // Example: deny WRITE_DAC to Everyone, then allow GENERIC_ALL to Everyone, with desired
    // WRITE_DAC for a non-owner. The first entry sets denied, the check below returns 0, and the
    // allow entry is never read.
    if (h.AceType == ACCESS_ALLOWED_ACE_TYPE)
      granted |= mask & ~denied;
    else
      denied |= mask & ~granted;
    // Without MAXIMUM_ALLOWED the walk stops once every desired right is granted, or once any
    // desired right is denied.
    if (!maximum && (desired & ~granted) == 0) break;
    if (!maximum && (desired & denied)) return granted & desired;
  }
  // An empty DACL grants only the owner's rights.
  return maximum ? granted : granted & desired;
}

const GENERIC_MAPPING kMutexMapping = {STANDARD_RIGHTS_READ | 0x0001u, STANDARD_RIGHTS_WRITE,
                                       STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,
                                       STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0001u};
const GENERIC_MAPPING kTokenMapping = {TOKEN_READ, STANDARD_RIGHTS_WRITE | 0x00E0u,
                                       STANDARD_RIGHTS_EXECUTE | TOKEN_IMPERSONATE, TOKEN_ALL_ACCESS};

// Ownership of token passes to the handle; on failure the token is deleted here, so callers must
// not delete it again.
BOOL NewToken(Token* token, PHANDLE out) {
  HANDLE h = NewHandle(&kTokenKind, token);
  if (!h) {
    delete token;
    return FALSE;
  }
  *out = h;
  return TRUE;
}

bool TokenAccess(DWORD desired, ACCESS_MASK* granted) {
  // ACCESS_SYSTEM_SECURITY is refused before any other right is considered.
  if (desired & ACCESS_SYSTEM_SECURITY) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return false;
  }
  // A user owns the tokens of its own process and threads.
  *granted = (desired & MAXIMUM_ALLOWED) ? TOKEN_ALL_ACCESS : MapGeneric(desired, kTokenMapping);
  return true;
}

}  // namespace
}  // namespace zwin_internal::security

using namespace zwin_internal::security;

ZWINAPI BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!TokenHandle) {
      SetLastError(ERROR_NOACCESS);
      return FALSE;
    }
    if (ProcessHandle != ZWIN_CURRENT_PROCESS_HANDLE) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    auto* token = new Token();
    if (!TokenAccess(DesiredAccess, &token->granted)) {
      delete token;
      return FALSE;
    }
    token->identity = ProcessIdentity();
    return NewToken(token, TokenHandle);
  });
}

ZWINAPI BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    (void)OpenAsSelf;  // the process and the thread's user are one account here
    if (!TokenHandle) {
      SetLastError(ERROR_NOACCESS);
      return FALSE;
    }
    if (ThreadHandle != ZWIN_CURRENT_THREAD_HANDLE) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Only an impersonating thread has a token, and one impersonating at anonymous level cannot
    // open it.
    if (!t_impersonation.active) {
      SetLastError(ERROR_NO_TOKEN);
      return FALSE;
    }
    if (t_impersonation.level == SecurityAnonymous) {
      SetLastError(ERROR_CANT_OPEN_ANONYMOUS);
      return FALSE;
    }
    auto* token = new Token();
    if (!TokenAccess(DesiredAccess, &token->granted)) {
      delete token;
      return FALSE;
    }
    token->identity = t_impersonation.identity;
    token->impersonation = true;
    token->level = t_impersonation.level;
    return NewToken(token, TokenHandle);
  });
}

ZWINAPI BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation) {
      SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
      return FALSE;
    }
    // Only the level changes; the identity is still the process's user.
    t_impersonation.active = true;
    t_impersonation.level = ImpersonationLevel;
    t_impersonation.identity = ProcessIdentity();
    return TRUE;
  });
}

ZWINAPI BOOL RevertToSelf(void) {
  // Resetting to the default ends any impersonation, and the call succeeds even when there was
  // none.
  t_impersonation = Impersonation{};
  return TRUE;
}

ZWINAPI void MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping) {
  if (AccessMask && GenericMapping) *AccessMask = MapGeneric(*AccessMask, *GenericMapping);
}

ZWINAPI BOOL AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                         PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet, LPDWORD PrivilegeSetLength,
                         LPDWORD GrantedAccess, LPBOOL AccessStatus) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!GenericMapping || !PrivilegeSetLength || !GrantedAccess || !AccessStatus) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    zwin_internal::HandleUse use(ClientToken, &kTokenKind);
    Token* token = use.as<Token>();
    if (!token) return FALSE;  // ERROR_INVALID_HANDLE set
    // Only impersonation tokens at SecurityIdentification or above, opened with TOKEN_QUERY, may
    // be used for the check.
    if (!token->impersonation) {
      SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
      return FALSE;
    }
    if (token->level < SecurityIdentification) {
      SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
      return FALSE;
    }
    if (!(token->granted & TOKEN_QUERY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    DescriptorView v;
    // Both owner and group are required here, beyond what ViewDescriptor checks.
    if (!ViewDescriptor(pSecurityDescriptor, &v) || !v.owner || !v.group) {
      SetLastError(ERROR_INVALID_SECURITY_DESCR);
      return FALSE;
    }
    // Generic rights must already be mapped by the caller, for example through MapGenericMask.
    if (DesiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL)) {
      SetLastError(ERROR_GENERIC_NOT_MAPPED);
      return FALSE;
    }
    // Only the header size is required; the set is returned empty because no privileges are used.
    if (!PrivilegeSet || *PrivilegeSetLength < sizeof(PRIVILEGE_SET)) {
      *PrivilegeSetLength = sizeof(PRIVILEGE_SET);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    PrivilegeSet->PrivilegeCount = 0;
    PrivilegeSet->Control = 0;
    ACCESS_MASK granted = Evaluate(v, token->identity, DesiredAccess, *GenericMapping);
    bool maximum = (DesiredAccess & MAXIMUM_ALLOWED) != 0;
    ACCESS_MASK wanted = DesiredAccess & ~MAXIMUM_ALLOWED;
    // Without MAXIMUM_ALLOWED, a non-empty request must be fully granted, so a request of 0 is
    // denied. With it, at least one right must be granted along with every other requested right.
    bool ok = maximum ? (granted != 0 && (wanted & ~granted) == 0) : (wanted != 0 && (wanted & ~granted) == 0);
    if (ok) {
      *GrantedAccess = maximum ? granted : wanted;
      *AccessStatus = TRUE;
    } else {
      *GrantedAccess = 0;
      *AccessStatus = FALSE;
      SetLastError(ERROR_ACCESS_DENIED);
    }
    // TRUE means the check ran; the outcome is in AccessStatus, and a denial also sets
    // ERROR_ACCESS_DENIED.
    return TRUE;
  });
}

bool ZwinDescriptorGrantsMapped(const void* securityDescriptor, ACCESS_MASK desired, const GENERIC_MAPPING* mapping) {
  return zwin_internal::GuardFailure([&]() -> bool {
    // No descriptor grants everything, while an invalid descriptor or a missing mapping grants
    // nothing.
    if (!securityDescriptor) return true;
    DescriptorView v;
    if (!ViewDescriptor(securityDescriptor, &v) || !mapping) return false;
    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    // Generic rights in the request are mapped before evaluation, whereas AccessCheck refuses
    // them.
    ACCESS_MASK wanted = MapGeneric(desired & ~MAXIMUM_ALLOWED, *mapping);
    // Evaluated for the calling thread's identity, so an impersonation at Identification level or
    // above counts.
    ACCESS_MASK granted = Evaluate(v, CurrentIdentity(), wanted | (maximum ? MAXIMUM_ALLOWED : 0), *mapping);
    if ((wanted & ~granted) != 0) return false;
    return !maximum || granted != 0;
  });
}

bool ZwinDescriptorGrants(const void* securityDescriptor, ACCESS_MASK desired) {
  // Generic rights in desired are mapped as they are for a mutex.
  return ZwinDescriptorGrantsMapped(securityDescriptor, desired, &kMutexMapping);
}

namespace zwin_internal::security {

std::vector<BYTE> CurrentUserSid() { return CurrentIdentity().user; }

}  // namespace zwin_internal::security

// ---- The spooler's identity switches ----------------------------------------------

namespace {

// Tokens RevertToPrinterSelf handed out on this thread and not yet put back
// (plain storage: no destructor runs at thread exit).
constexpr int kPrinterSelfSlots = 16;
// Zero-initialized per thread; a null slot is free.
thread_local HANDLE t_printerSelf[kPrinterSelfSlots];

}  // namespace

ZWINAPI HANDLE RevertToPrinterSelf(void) {
  return zwin_internal::GuardFailure([&]() -> HANDLE {
    zwin_internal::RecordSpoolerCall("RevertToPrinterSelf");
    int slot = 0;
    while (slot < kPrinterSelfSlots && t_printerSelf[slot]) ++slot;
    if (slot == kPrinterSelfSlots) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto* token = new Token();
    token->granted = TOKEN_ALL_ACCESS;
    // The token records any current impersonation so ImpersonatePrinterClient can restore it; the
    // thread then acts as its process's user.
    if (t_impersonation.active) {
      token->identity = t_impersonation.identity;
      token->impersonation = true;
      token->level = t_impersonation.level;
    } else {
      token->identity = ProcessIdentity();
    }
    HANDLE h = nullptr;
    if (!NewToken(token, &h)) return nullptr;
    t_printerSelf[slot] = h;
    t_impersonation = Impersonation{};
    return h;
  });
}

ZWINAPI BOOL ImpersonatePrinterClient(HANDLE hToken) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    zwin_internal::RecordSpoolerCall("ImpersonatePrinterClient");
    int slot = 0;
    while (slot < kPrinterSelfSlots && (!hToken || t_printerSelf[slot] != hToken)) ++slot;
    if (slot == kPrinterSelfSlots) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    t_printerSelf[slot] = nullptr;
    Impersonation restored;
    {
      zwin_internal::HandleUse use(hToken, &kTokenKind);
      Token* token = use.as<Token>();
      // A token without impersonation leaves restored inactive, so the thread stays its process's
      // user.
      if (token && token->impersonation) {
        restored.active = true;
        restored.level = token->level;
        restored.identity = token->identity;
      }
    }
    t_impersonation = restored;
    // Closing frees the Token, so hToken must not be used after this call.
    CloseHandle(hToken);
    return TRUE;
  });
}
