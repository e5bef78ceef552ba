// Client of the maker's property-page plug-in (kind "KestoUI"): loads the
// plug-in the printer has attached, asks it for one page for the printer
// sheet and hands that page to the common property-sheet UI.
#pragma once

#include "model/model_db.h"
#include "zwin/propsheet.h"
#include "zwin/types.h"

constexpr DWORD kTbuiInterfaceVersion = 0x100;

// The page request (40 bytes).
struct TbuiPageInfo {
  DWORD size;             // 40
  DWORD unused;
  const WCHAR* printerName;
  DWORD mayChange;        // 0 for a read-only sheet
  DWORD colour;           // item 234 zdmMachineTypeColor
  DWORD authenticationMode;  // item 10354
  WORD variant[3];        // the driver-variant row's three values
  WORD constant17;
  WORD constant1;
  WORD unused2;
};
static_assert(sizeof(TbuiPageInfo) == 40);
static_assert(offsetof(TbuiPageInfo, printerName) == 8);
static_assert(offsetof(TbuiPageInfo, mayChange) == 16);
static_assert(offsetof(TbuiPageInfo, authenticationMode) == 24);
static_assert(offsetof(TbuiPageInfo, variant) == 28);
static_assert(offsetof(TbuiPageInfo, constant17) == 34);
static_assert(offsetof(TbuiPageInfo, unused2) == 38);

struct TbuiOps {
  void* reserved;
  void (*create)(void** instance);
  void (*destroy)(void* instance);
  DWORD (*createPage)(const TbuiPageInfo* info, HPROPSHEETPAGE* page, void* instance);
};
static_assert(sizeof(TbuiOps) == 32);
typedef DWORD (*TbuiGetInterfaceFn)(DWORD version, const TbuiOps** ops);
typedef void (*TbuiDisposeInterfaceFn)(const TbuiOps* ops);

// 1 when the plug-in's page was added to the sheet, else 0 (and everything
// released again).
int KestoUiCreatePage(SettingsContext* context);
// Destroys the instance, disposes of the interface and frees the library.
void KestoUiRelease(SettingsContext* context);
