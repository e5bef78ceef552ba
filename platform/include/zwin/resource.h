// Resources carried by modules: lookup by type, name and language, and
// string tables.
#pragma once

#include "zwin/errors.h"
#include "zwin/types.h"

#ifdef __cplusplus
namespace zwin {
// An integer resource id that serves both the W and the A functions, so
// RT_STRING works with FindResourceW and FindResourceA alike.
struct IntResource {
  ULONG_PTR id;
  operator LPCWSTR() const { return reinterpret_cast<LPCWSTR>(id); }
  operator LPCSTR() const { return reinterpret_cast<LPCSTR>(id); }
  operator LPWSTR() const { return reinterpret_cast<LPWSTR>(id); }
  operator LPSTR() const { return reinterpret_cast<LPSTR>(id); }
};
}  // namespace zwin
#define ZWIN_RT(n) (zwin::IntResource{(ULONG_PTR)(n)})
#define MAKEINTRESOURCE(i) ZWIN_RT((WORD)(i))
#endif

#define RT_CURSOR ZWIN_RT(1)
#define RT_BITMAP ZWIN_RT(2)
#define RT_ICON ZWIN_RT(3)
#define RT_MENU ZWIN_RT(4)
#define RT_DIALOG ZWIN_RT(5)
#define RT_STRING ZWIN_RT(6)
#define RT_FONTDIR ZWIN_RT(7)
#define RT_FONT ZWIN_RT(8)
#define RT_ACCELERATOR ZWIN_RT(9)
#define RT_RCDATA ZWIN_RT(10)
#define RT_MESSAGETABLE ZWIN_RT(11)
#define RT_GROUP_CURSOR ZWIN_RT(12)
#define RT_GROUP_ICON ZWIN_RT(14)
#define RT_VERSION ZWIN_RT(16)
#define RT_MANIFEST ZWIN_RT(24)

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef LANG_USER_DEFAULT
#define LANG_USER_DEFAULT 0x0400
#endif
#ifndef LANG_SYSTEM_DEFAULT
#define LANG_SYSTEM_DEFAULT 0x0800
#endif

// The language order of FindResourceW/A and LoadStringW/A: neutral, the
// user's language (machine profile), its primary language, English, then
// the first language the module has. FindResourceExW/A take one language
// exactly; LANG_NEUTRAL there means the order above and LANG_USER_DEFAULT or
// LANG_SYSTEM_DEFAULT the user's language.
ZWINAPI HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
ZWINAPI HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
ZWINAPI HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
ZWINAPI HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
// The data stays valid while the module stays loaded; it is read-only.
ZWINAPI HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
ZWINAPI LPVOID LockResource(HGLOBAL hResData);
ZWINAPI DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
ZWINAPI BOOL FreeResource(HGLOBAL hResData);

// String tables: id n is entry n % 16 of block n / 16 + 1. A missing string
// answers 0 and leaves the buffer untouched; an empty one writes an empty
// text. cchBufferMax 0 (W only): *(LPCWSTR*)lpBuffer receives a read-only
// pointer to the text (not terminated) and the answer is its length.
ZWINAPI int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
ZWINAPI int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
