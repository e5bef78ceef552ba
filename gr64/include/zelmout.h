// The output side of the graphics library as outside libraries see it: the
// output library's exports and the output filters' packed interface.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// Output library ("zelmspl"), bound by name when used.
typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE printer, DWORD jobId);
typedef void (*PFN_DrvSplHandle)(HANDLE output);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written);

// The chain handed to the first filter: the filters' install paths, the
// output library's full path, then a null entry; count includes the null
// entry. ANSI strings.
struct GrFilterChainStrings {
  DWORD count;
  char** entries;
};
static_assert(sizeof(GrFilterChainStrings) == 16);

typedef BOOL (*PFN_FilterOpen)(HANDLE* handle, const GrFilterChainStrings* chain);
typedef void (*PFN_FilterHandle)(HANDLE handle);
typedef void (*PFN_FilterStartDoc)(HANDLE handle, HANDLE printer, DWORD jobId);
typedef BOOL (*PFN_FilterEndPage)(HANDLE handle);
typedef BOOL (*PFN_FilterWrite)(HANDLE handle, LPVOID bytes, DWORD count, LPDWORD written);

// The record IZELMGetInterface hands out; the plug-in owns it. Pointers are
// not aligned: read and write them with memcpy.
#pragma pack(push, 1)
struct GrFilterInterface {
  DWORD head;
  BYTE open[8];       // PFN_FilterOpen
  BYTE close[8];      // PFN_FilterHandle
  BYTE startDoc[8];   // PFN_FilterStartDoc
  BYTE endDoc[8];     // PFN_FilterHandle
  BYTE startPage[8];  // PFN_FilterHandle
  BYTE endPage[8];    // PFN_FilterEndPage
  BYTE write[8];      // PFN_FilterWrite
};
#pragma pack(pop)
static_assert(sizeof(GrFilterInterface) == 60);
static_assert(offsetof(GrFilterInterface, open) == 4 && offsetof(GrFilterInterface, close) == 12);
static_assert(offsetof(GrFilterInterface, startDoc) == 20 && offsetof(GrFilterInterface, endDoc) == 28);
static_assert(offsetof(GrFilterInterface, startPage) == 36 && offsetof(GrFilterInterface, endPage) == 44);
static_assert(offsetof(GrFilterInterface, write) == 52);

#define GR_FILTER_INTERFACE_VERSION 0x100
typedef BOOL (*PFN_IZELMGetInterface)(DWORD version, GrFilterInterface** filter);
typedef void (*PFN_IZELMDisposeInterface)(GrFilterInterface* filter);
