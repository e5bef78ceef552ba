// Property-sheet pages and the common property-sheet UI's callback: the
// handle of a page a plug-in built and the function through which a driver
// hands it to the sheet. The sheets themselves come with the property-sheet
// stand-in, which takes this header over.
#pragma once

#include "zwin/types.h"

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

// Functions of the common property-sheet UI's callback.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0

// The callback: the sheet's handle, the function, two arguments; the
// function's result (for CPSFUNC_ADD_HPROPSHEETPAGE a handle of the added
// page, 0 on failure).
typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);
