// Base types of the Windows stand-in, with Windows widths: 32-bit DWORD/LONG,
// 16-bit WCHAR, pointer-sized handles and message parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zwin/api.h"

// Fixes the Windows scalar, pointer and handle types to their Windows widths and lays out the
// records with Windows' 64-bit field offsets, which the static_asserts at the end check at compile
// time. WCHAR is char16_t, so it is 2 bytes whatever the platform's wchar_t is. Handles are
// distinct pointer types made by ZWIN_DECLARE_HANDLE, so one kind cannot pass for another without
// a cast. The word and byte macros pack and unpack values that ride inside WPARAM, LPARAM and
// DWORD.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Being char16_t and not wchar_t, a WCHAR pointer does not convert to wchar_t*, so the C library's
// wide functions cannot take WCHAR text.
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef uint64_t DWORDLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef float FLOAT;
typedef BYTE BOOLEAN;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef LONG HRESULT;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef UCHAR* PUCHAR;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef ULONG* PULONG;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef INT* PINT;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* PWCHAR;
typedef CHAR* PCHAR;
typedef SIZE_T* PSIZE_T;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;

// Each handle kind gets its own struct type, so HWND and HDC are different pointer types; the int
// member only gives the struct a body.
#define ZWIN_DECLARE_HANDLE(name) \
  struct name##__ {               \
    int unused;                   \
  };                              \
  typedef struct name##__* name

ZWIN_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
ZWIN_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
ZWIN_DECLARE_HANDLE(HWND);
ZWIN_DECLARE_HANDLE(HDC);
ZWIN_DECLARE_HANDLE(HMENU);
ZWIN_DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
ZWIN_DECLARE_HANDLE(HBRUSH);
ZWIN_DECLARE_HANDLE(HPEN);
ZWIN_DECLARE_HANDLE(HFONT);
ZWIN_DECLARE_HANDLE(HRSRC);
ZWIN_DECLARE_HANDLE(HGDIOBJ_);
// HGDIOBJ is void* rather than a declared handle, so HPEN, HBRUSH and HFONT all convert to it
// implicitly.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef int (*FARPROC)();

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// Minus one as a pointer has all bits set, so it differs from a null handle; callers must compare
// with this value, not test for null.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// The cast through DWORD_PTR lets these take pointers and signed values: LOWORD(0x12345678) is
// 0x5678, HIWORD is 0x1234, and HIWORD ignores bits above 31.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// MAKELONG(0x5678, 0x1234) is 0x12345678; the low argument is masked to 16 bits first, so its sign
// bits cannot spill into the high word.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// MAKELANGID(0x09, 0x01) is 0x0409; PRIMARYLANGID keeps the low 10 bits and SUBLANGID the top 6.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
// An integer resource id rides in a pointer whose bits above 15 are zero, which IS_INTRESOURCE
// tests; the WORD cast makes id 0x10000 become 0.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* PRECT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* PPOINT;
typedef POINT* LPPOINT;

struct POINTL {
  LONG x;
  LONG y;
};
typedef POINTL* PPOINTL;

struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* PSIZE;
typedef SIZE* LPSIZE;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* PFILETIME;
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* PSECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

static_assert(sizeof(RECT) == 16);
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(SIZE) == 8);
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(SYSTEMTIME) == 16);
// 4 bytes of padding after nLength put the pointer at offset 8, and 4 more after bInheritHandle
// keep 8-byte alignment: 24 in all.
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);
static_assert(offsetof(SECURITY_ATTRIBUTES, lpSecurityDescriptor) == 8);
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(WCHAR) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4);
// The handle size check holds the build to 8-byte pointers.
static_assert(sizeof(LPARAM) == sizeof(void*) && sizeof(HANDLE) == 8);
