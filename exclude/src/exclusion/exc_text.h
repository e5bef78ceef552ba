// PJL SET command text: the line parser and writer, the growable text
// buffer, command lookup, the command list of a handle and the two
// comparisons that make a change list and a new command base.
#pragma once

#include "exclusion/exclusion_handle.h"
#include "settings/allowed_values.h"

// NAME and VALUE buffers: a longer word makes its line malformed.
constexpr int kExcWordChars = 272;

// Growth step of TextBuffer; a full buffer grows by at least the step and at
// least doubles, so long texts are built in linear time.
constexpr int kTextBufferStep = 4096;

struct TextBuffer {
  int capacity;
  int length;  // bytes of text, NUL pieces included
  char* data;  // NUL-terminated behind length
};

// 0, or -1 without memory (the buffer is then empty with no data).
int TextBufferInit(TextBuffer* buffer);
void TextBufferFree(TextBuffer* buffer);
// Appends length bytes (the NUL piece "\0" with length 1 counts); -1 when
// the buffer cannot grow (the piece is dropped).
int TextBufferAppend(TextBuffer* buffer, const char* piece, int length);
int TextBufferAppendText(TextBuffer* buffer, const char* text);
// Cuts the text back to length (never lengthens).
void TextBufferCut(TextBuffer* buffer, int length);

// Bytes the line used (leading blanks and CR LF included), 0 at the end of
// the text or for a null argument, -1 for a malformed line. name and value
// hold kExcWordChars bytes.
int ExcParseSetLine(const char* text, char* name, char* value);
// "@PJL SET " NAME " = " VALUE " \r\n"; -1 without memory.
int ExcAppendSetLine(TextBuffer* buffer, const char* name, const char* value);
// The value of the first line of that NAME into value (kExcWordChars bytes,
// empty when none); 1 when a line matched.
int ExcFindLineValue(const char* text, const char* name, char* value);

// Usage masks of the lookups.
constexpr ULONGLONG kExcUseCommand = 1;
constexpr ULONGLONG kExcUsePrinterOption = 2;
constexpr ULONGLONG kExcUseBase = 3;
constexpr ULONGLONG kExcUsePrinterValue = 4;

const PjlCommandDef* ExcFindCommand(ExclusionHandle* handle, const char* name, ULONGLONG usage);
const PjlCommandDef* ExcFindCommandById(ExclusionHandle* handle, int item, ULONGLONG usage);
// The value row chosen for an item value (handle null: extra lists are not
// compared); *index (when given) gets its index, 0 when none is chosen.
const PjlCommandValue* ExcMatchCommandValue(const ExclusionHandle* handle, const PjlCommandDef* row, LONGLONG value,
                                            int* index);
// The full command list of the handle, its NUL counted; -1 for a handle
// without slots.
int ExcBuildCommandList(TextBuffer* buffer, ExclusionHandle* handle);
// 0 when the issued line was FORCEFEED, else 1.
int ExcForceFeedLine(TextBuffer* buffer, ExclusionHandle* handle, const char* issued, int append);
int ExcDiffCommandLists(TextBuffer* buffer, const char* base, const char* list, const char* issued);
int ExcMergeChange(TextBuffer* buffer, ExclusionHandle* handle, const char* base, const char* list,
                   const char* issued);

// FORCEFEED's three VALUE texts (index 0..2), and the one the binding edge
// offers now (null when that index does not hold).
const char* ExcForceFeedValueText(int index);
const char* ExcForceFeedValueForEdge(ExclusionHandle* handle, int index);
