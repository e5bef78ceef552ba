// Display texts of item values for the settings summary and tooltips.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Radio buttons whose control id serves as a shown value: the string id of
// their text. A row with control id 0 ends the table.
struct RadioTextRow {
  WORD control;
  WORD stringId;
};
static_assert(sizeof(RadioTextRow) == 4);
constexpr int kRadioTextRowCount = 57;
extern const RadioTextRow g_radioTextRows[kRadioTextRowCount + 1];

// Writes the text a summary shows for the current value of the item named by
// the identifier, cut to the buffer of size characters. Returns the length of
// the text, 0 for a null buffer or a size of 0.
int ItemDisplayText(SettingsContext* context, WORD identifier, WCHAR* buffer, UINT size);
// The same with the model descriptor given (null: no descriptor).
int ItemDisplayTextWith(SettingsContext* context, const ItemDescriptor* descriptor, WORD identifier, WCHAR* buffer,
                        UINT size);
