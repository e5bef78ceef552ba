// Rules every status handler follows when it reads or writes a value record:
// numbers go in through ItemSetNumber, a text field counts only when it ends
// inside its width and fits the item (then ItemSetString), the record version
// a handler works on, and get-side copies that never write past a field.
// Never hand a record address to the raw ItemSet: it copies the item's size,
// not the field's.
#pragma once

#include <cstddef>

#include "api/api_types.h"

// The 32-bit number at offset.
LONG StatusRecordLong(const void* record, size_t offset);
void StatusRecordPutLong(void* record, size_t offset, LONG value);

// The version a handler works on for a record of this status: 0 reads 1, a
// version above the row's reads the row's. A status without versions answers
// 1; a negative version -1.
int StatusWorkVersion(int id, int version);
// The record size of that version (the version row's size), 0 when the
// status has no version rows.
DWORD StatusVersionSize(int id, int version);

// The length of the text at offset when it ends inside width bytes, else -1.
int StatusTextLength(const void* record, size_t offset, size_t width);
// 1 when the field at offset ends inside its width and its text fits the
// text item (terminator included), else 0. Checks only, changes nothing.
int StatusTextFits(SettingsContext* context, WORD item, const void* record, size_t offset, size_t width);
// Stores the field's text (ANSI, system code page) in the text item through
// ItemSetString. -1, nothing changed, for a field without terminator inside
// its width, a text the item cannot hold whole, or an item that holds no text.
int StatusSetTextItem(SettingsContext* context, WORD item, const void* record, size_t offset, size_t width);
// A number from a record into an item through ItemSetNumber: 1, else -1.
int StatusSetNumberItem(SettingsContext* context, WORD item, LONG value);

// Zero-fills a field.
void StatusClearField(void* record, size_t offset, size_t width);
// Copies the item's text (ANSI, system code page) into the field only when it
// has minChars to width - 1 bytes, terminated; else the field is left as it
// is. 1 copied, 0 not.
int StatusPutItemText(SettingsContext* context, WORD item, void* record, size_t offset, size_t width, size_t minChars);
