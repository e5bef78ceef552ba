// Functions the status and capability handlers share: the descriptor that
// governs an item for the API, the per-object colour items, the driver ini's
// optional API behaviours, installed TrueType faces, absolute paths, saving
// the work items, the model's check of one value and the stored action word.
#pragma once

#include "api/api_types.h"

// The descriptor of the item's page control when its page is a document or
// user-quality page that the model shows; else the item's own descriptor.
const ItemDescriptor* DrvItemDescriptor(WORD item, SettingsContext* context);
// The item that receives a colour setting under the current adjustment mode.
WORD DrvObjectItem(SettingsContext* context, WORD item);
// The object item (0 text, 1 line, 2 image) of the item's first row in the
// object item table; the walk ends at the first row without an item. The
// item itself without a row or for another object.
WORD ObjectItemLookup(SettingsContext* context, WORD item, int object);
// 1 when [ZELMAPI] ZELMAPIFunc1 of the driver ini has any bit of the mask.
int DrvApiFunc1Mask(SettingsContext* context, DWORD mask);
// 1 when a TrueType family of exactly that name (system code page) is
// installed; 0 also without a screen device context.
int IsTrueTypeFontInstalled(SettingsContext* context, const char* faceName);
// 1 for "X:\..." and "\\...", 0 otherwise and for no text.
int IsAbsolutePath(const WCHAR* path);
// Stores the work-area items (area 3, mode 2) for the context's printer.
int DrvSaveWorkItems(SettingsContext* context);
// 0 not allowed, 1 allowed, 4 option hidden, 5 option disabled.
int MdlCheckItemValueByItem(const ItemRecord* record, WORD item, ULONGLONG value, SettingsContext* context);
// Statuses 68-71: the margin switch, when there is one, must be described
// and not disabled. 1 passes.
int DrvMarginPrecondition(SettingsContext* context);
// Stores the 16-bit word that holds every action bit under "zdmAction",
// from a copy of the item's row (the row itself never changes). 1 written.
int DrvWriteActionItem(SettingsContext* context, WORD item);
