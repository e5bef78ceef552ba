// The font ID lists of the model image as font-list records: the DeviceFonts
// and FontCartridge lists as DeviceFontEntry rows and the first FontTbl
// entry with pairs as FontSubstEntry rows. Each result is a new list
// (settings/font_lists.h) the caller releases.
#pragma once

#include "model/model_db.h"
#include "settings/font_lists.h"
#include "zwin/types.h"

// A new list, or null: no image (count untouched), no entries or no memory
// (count 0).
DeviceFontEntry* MdlGetDeviceFontList(SettingsContext* context, DWORD* count);
DeviceFontEntry* MdlGetFontCartridgeList(SettingsContext* context, DWORD* count);
// A new list, or null (count set only on success).
FontSubstEntry* MdlGetFontSubstList(SettingsContext* context, DWORD* count);
