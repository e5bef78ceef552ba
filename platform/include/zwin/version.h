// File version information: the version resource of a module, read from
// the file without loading it.
#pragma once

#include "zwin/errors.h"
#include "zwin/types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VS_VERSION_INFO 1

#define VS_FF_DEBUG 0x00000001u
#define VS_FF_PRERELEASE 0x00000002u
#define VS_FF_PATCHED 0x00000004u
#define VS_FF_PRIVATEBUILD 0x00000008u
#define VS_FF_INFOINFERRED 0x00000010u
#define VS_FF_SPECIALBUILD 0x00000020u

#define VOS_UNKNOWN 0x00000000u
#define VOS_NT 0x00040000u
#define VOS__WINDOWS32 0x00000004u
#define VOS_NT_WINDOWS32 0x00040004u

#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u
#define VFT_FONT 0x00000004u
#define VFT_STATIC_LIB 0x00000007u

#define VFT2_UNKNOWN 0x00000000u
#define VFT2_DRV_PRINTER 0x00000001u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileFlagsMask) == 24);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileDateLS) == 48);

// Size of the block GetFileVersionInfoW needs (larger than the resource: it
// leaves room for the ANSI texts of VerQueryValueA). *lpdwHandle is set to 0.
// The file is found as LoadLibraryW finds a module. Failures: 0 with
// ERROR_FILE_NOT_FOUND (2), ERROR_RESOURCE_DATA_NOT_FOUND (1812, no resources
// or not a module), ERROR_RESOURCE_TYPE_NOT_FOUND (1813, no version resource).
ZWINAPI DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
ZWINAPI DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version block into lpData; a smaller dwLen cuts it, and the cut
// block still answers VerQueryValue for what it holds.
ZWINAPI BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
ZWINAPI BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\" gives the VS_FIXEDFILEINFO (52 bytes), "\\VarFileInfo\\Translation" the
// language/code-page pairs (length in bytes), "\\StringFileInfo\\040904B0\\Name"
// a text (length in characters, terminator included). Names compare without
// case. Failure: FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND (1813) for a
// missing name, ERROR_INVALID_PARAMETER for a null or malformed argument.
ZWINAPI BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
ZWINAPI BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
