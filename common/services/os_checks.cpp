// OS, terminal-server and administrator checks.
#include "services/os_checks.h"

#include <atomic>
#include <cstring>

#include "services/memory.h"
#include "services/names.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/security.h"
#include "zwin/text.h"

namespace {

// 0 unknown, 1 yes, 2 no. Plain process answers: every thread computes the
// same value, so a race only repeats the work.
std::atomic<LONG> g_windows2000{0};
// This uses the same states as g_windows2000; one slot serves both the handle and the
// driver-record checks, so whichever runs first fixes the answer.
std::atomic<LONG> g_terminalServer{0};

bool GetOsVersionEx(OSVERSIONINFOEXW* info) {
  std::memset(info, 0, sizeof(*info));
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info)) != FALSE;
}

int TerminalSuitePresent() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  info.wSuiteMask = VER_SUITE_TERMINAL;
  // VER_AND requires every bit of wSuiteMask, here only the terminal suite, to be set in the
  // system's suite mask.
  ULONGLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&info, VER_SUITENAME, condition) ? 1 : 0;
}

// Asks "zelmtsc.dll" of the printer's driver directory.
int AskTerminalServerLibrary(HANDLE printer, const DRIVER_INFO_3W* driverInfo, bool withInfo) {
  constexpr int kChars = 260;  // 520 bytes
  auto* path = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  // Without memory, the answer is no.
  if (!path) return 0;
  int answer = 0;
  WCHAR* dir = withInfo ? DriverDirGetByInfo(printer, path, driverInfo) : DriverDirGetByHandle(printer, path);
  static const WCHAR kLibrary[] = u"zelmtsc.dll";
  size_t length = dir ? zwin_wcslen(path) : 0;
  // The name is added only after a non-empty directory, and only when directory, name and NUL fit
  // in 260 characters; the name counts 12 with its NUL.
  if (length > 0 && length + sizeof(kLibrary) / sizeof(WCHAR) <= static_cast<size_t>(kChars)) {
    std::memcpy(path + length, kLibrary, sizeof(kLibrary));
    HMODULE library = LoadLibraryW(path);
    if (library) {
      FARPROC entry = GetProcAddress(library, "_IsTSE_WMICOM_ZELM_Printer_Driver");
      if (entry) {
        auto ask = reinterpret_cast<INT_PTR (*)()>(reinterpret_cast<void*>(entry));
        // Only a return of exactly 1 is yes; any other value or a missing export leaves 0.
        answer = ask() == 1 ? 1 : 0;
      }
      FreeLibrary(library);
    }
  }
  MemFree(path);
  return answer;
}

int TerminalServerCheck(HANDLE printer, const DRIVER_INFO_3W* driverInfo, bool withInfo) {
  // A failed ask of the library (no memory, directory or file) answers 0 without falling back to
  // the suite check.
  if (IsServerClassOs() && printer) return AskTerminalServerLibrary(printer, driverInfo, withInfo);
  return TerminalSuitePresent();
}

int CachedTerminalServerCheck(HANDLE printer, const DRIVER_INFO_3W* driverInfo, bool withInfo) {
  LONG cached = g_terminalServer.load();
  if (cached == 0) {
    // The answer is stored as 1 or 2 so that 0 keeps meaning not yet asked; later handles or
    // driver records are then ignored.
    cached = TerminalServerCheck(printer, driverInfo, withInfo) ? 1 : 2;
    g_terminalServer.store(cached);
  }
  return cached == 1 ? 1 : 0;
}

}  // namespace

BOOL GetOsVersion(OSVERSIONINFOW* info) {
  if (!info) return FALSE;
  // The record is zeroed and sized on each call, since GetVersionExW reads the size field to know
  // which record it fills.
  std::memset(info, 0, sizeof(*info));
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  return GetVersionExW(info);
}

int IsWindows2000OrLater() {
  LONG cached = g_windows2000.load();
  if (cached == 0) {
    OSVERSIONINFOW info;
    // A failed query is stored as 2 and is not retried until the caches are reset.
    cached = GetOsVersion(&info) && info.dwMajorVersion >= 5 ? 1 : 2;
    g_windows2000.store(cached);
  }
  return cached == 1 ? 1 : 0;
}

int IsVistaOrLater() {
  OSVERSIONINFOW info;
  return GetOsVersion(&info) && info.dwMajorVersion >= 6 ? 1 : 0;
}

int IsWin9xPlatform() {
  OSVERSIONINFOW info;
  return GetOsVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

int IsWindows2000PreSp4() {
  OSVERSIONINFOEXW info;
  return GetOsVersionEx(&info) && info.dwMajorVersion == 5 && info.dwMinorVersion == 0 && info.wServicePackMajor < 4
             ? 1
             : 0;
}

int IsWindows2000Sp4() {
  OSVERSIONINFOEXW info;
  return GetOsVersionEx(&info) && info.dwMajorVersion == 5 && info.dwMinorVersion == 0 && info.wServicePackMajor == 4
             ? 1
             : 0;
}

int IsServerClassOs() {
  OSVERSIONINFOEXW info;
  if (!GetOsVersionEx(&info)) return 0;
  // Every version 6 or later counts, workstation editions included; version 5 needs minor 2 or
  // more and a non-workstation product type.
  if (info.dwMajorVersion >= 6) return 1;
  return info.dwMajorVersion == 5 && info.dwMinorVersion >= 2 && info.wProductType != VER_NT_WORKSTATION ? 1 : 0;
}

int IsTerminalServer(HANDLE printer) { return TerminalServerCheck(printer, nullptr, false); }

int IsTerminalServerForDriver(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
  return TerminalServerCheck(printer, driverInfo, true);
}

int IsTerminalServerCached(HANDLE printer) { return CachedTerminalServerCheck(printer, nullptr, false); }

int IsTerminalServerForDriverCached(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
  return CachedTerminalServerCheck(printer, driverInfo, true);
}

int IsUserAdmin() {
  // With impersonation, the thread has a token of its own; without it, opening the thread token
  // fails with ERROR_NO_TOKEN and the process token is used.
  BOOL impersonated = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  PSID admins = nullptr;
  void* descriptor = nullptr;
  PACL acl = nullptr;
  BOOL status = FALSE;
  int answer = 0;
  do {
    if (!OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token)) {
      token = nullptr;
      // Any other failure ends the check with 0.
      if (GetLastError() != ERROR_NO_TOKEN) break;
      if (!OpenProcessToken(ZWIN_CURRENT_PROCESS_HANDLE, TOKEN_QUERY, &token)) {
        token = nullptr;
        break;
      }
    }
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins)) {
      admins = nullptr;
      break;
    }
    // The descriptor is owned by, grouped as and grants access only to the administrators' SID, so
    // AccessCheck asks whether the token holds that group.
    descriptor = MemAlloc(SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!descriptor || !InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) break;
    DWORD aclSize = GetLengthSid(admins) + 16;
    acl = static_cast<PACL>(MemAlloc(aclSize));
    if (!acl || !InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, 3, admins))
      break;
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorGroup(descriptor, admins, FALSE) ||
        !SetSecurityDescriptorOwner(descriptor, admins, FALSE) || !IsValidSecurityDescriptor(descriptor))
      break;
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    alignas(8) BYTE privileges[20] = {};
    DWORD privilegeLength = sizeof(privileges);
    DWORD granted = 0;
    if (!AccessCheck(descriptor, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegeLength,
                     &granted, &status))
      break;
    // status is the check's verdict, apart from whether AccessCheck itself ran; only a granted
    // check gives 1.
    answer = status ? 1 : 0;
  } while (false);
  // Released on every path, in this order.
  MemFree(acl);
  MemFree(descriptor);
  // admins and token are set back to null on failure, so only what was obtained is freed or
  // closed.
  if (admins) FreeSid(admins);
  if (token) CloseHandle(token);
  // The impersonation is reverted only when it started, so the thread leaves with the context it
  // came in with.
  if (impersonated) RevertToSelf();
  return answer;
}

void OsChecksResetCaches() {
  // At 0, the next call queries the system again.
  g_windows2000.store(0);
  g_terminalServer.store(0);
}
