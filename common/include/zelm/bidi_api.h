// The bidirectional query library's interface ("zelmbidi64.dll", or
// "zelmbidi32.dll" on Windows 9x): its one export fills a table of query
// functions. Shared by the driver and the stand-in of the library.
#pragma once

#include <cstddef>

#include "zwin/types.h"

typedef BOOL (*BidiOpenFn)(const WCHAR* printerName, HANDLE* channel, DWORD* ok);
typedef BOOL (*BidiCloseFn)(HANDLE channel);
typedef BOOL (*BidiRequestFn)(HANDLE channel, HANDLE* request, DWORD mask, DWORD* unused);
typedef BOOL (*BidiRequest2Fn)(HANDLE channel, HANDLE* request, WORD group, DWORD one);
typedef BOOL (*BidiGetModelNameFn)(HANDLE channel, DWORD zero, WCHAR* buffer, DWORD chars);
// With a null buffer and size 0: the needed size in bytes. With a buffer: the
// number of entries of a list item, non-zero for other items; -1 on failure.
typedef LONG (*BidiGetItemFn)(HANDLE request, DWORD item, void* buffer, DWORD size, DWORD* needed);
typedef BOOL (*BidiGetSubItemFn)(HANDLE request, WORD group, DWORD sub, void* buffer, DWORD size, DWORD* needed);

struct BidiApiTable {
  DWORD size;     // sizeof(BidiApiTable)
  DWORD version;  // 2
  BidiOpenFn bidiOpen;
  BidiCloseFn bidiClose;
  BidiRequestFn bidiRequest;
  BidiRequest2Fn bidiRequest2;
  BidiGetModelNameFn bidiGetModelName;
  void* reserved;  // never called
  BidiGetItemFn bidiGetItem;
  BidiGetSubItemFn bidiGetSubItem;
};
static_assert(sizeof(BidiApiTable) == 72);
static_assert(offsetof(BidiApiTable, bidiOpen) == 8);
static_assert(offsetof(BidiApiTable, reserved) == 48);
static_assert(offsetof(BidiApiTable, bidiGetSubItem) == 64);

typedef BOOL (*QueltInitializeBidiApiV2WFn)(BidiApiTable* table);

// Item ids of BidiGetItem.
constexpr DWORD kBidiItemTrays = 1;
constexpr DWORD kBidiItemOptions = 2;
constexpr DWORD kBidiItemSystemVersion = 8;
constexpr DWORD kBidiItemMemory = 11;
constexpr DWORD kBidiItemTrayPapers = 20;
constexpr DWORD kBidiItemTrayMedia = 21;
constexpr DWORD kBidiItemTrayAttributes = 23;
constexpr DWORD kBidiItemCustomCount = 80;
constexpr DWORD kBidiItemCustomMedia = 81;
constexpr DWORD kBidiItemCustomNames = 82;
constexpr DWORD kBidiItemCustomCharsets = 83;
// Group 15 and its sub-items.
constexpr WORD kBidiGroupExtra = 15;
constexpr DWORD kBidiSubEmulationVersion = 2;
constexpr DWORD kBidiSubMemoryType = 0x102;
constexpr DWORD kBidiSubOther = 0x103;
