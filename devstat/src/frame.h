// The library frame: its two process-wide values (module handle, status
// language) and the argument checks and result rules every export shares.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// The library's own module handle, kept at process attach.
HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);

// Language of every status text: 0x0400 (the user default) until
// VokSetLocale chooses one; the last setter wins in every thread.
WORD StatusLanguage();
void SetStatusLanguage(WORD language);
constexpr WORD kDefaultStatusLanguage = 0x0400;

// The language identifier of a two-letter code (compared after upper-casing),
// or 0 when the table has no such code.
WORD LanguageForCode(const char* code);

// Low 16 bits 1 or 0x8000.
inline bool IsStatusKind(DWORD kind) {
  DWORD low = kind & 0xFFFF;
  return low == DEVSTAT_KIND_ENGINE || low == DEVSTAT_KIND_PERIPHERAL;
}
// Message family 1, or 2 for a negative 32-bit kind (never the 16-bit value).
inline int StatusFamily(DWORD kind) { return static_cast<LONG>(kind) < 0 ? 2 : 1; }
// Only the low byte of an interface-version argument counts.
inline bool VersionByteIs(DWORD argument, BYTE expected) { return (argument & 0xFF) == expected; }
// A record whose own size is at least 404 bytes.
inline bool PrnInfoExSizeOk(const PrnInfoEx* record) { return record && record->size >= PRNINFOEX_MIN_SIZE; }

// Hands a text built inside the library to the caller: *size becomes the
// length + 1; when the caller's earlier *size was smaller, or there is no
// buffer, 122 and nothing copied; else the text is copied and 0.
DWORD HandOutText(const char* text, char* buffer, DWORD* size);

// Sets the thread's last error and gives the BOOL result of an export.
inline BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace devstat
