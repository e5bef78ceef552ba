// The job text: the model's CommandGroup programs turned into PJL text. Each
// program is walked twice, once to count and once to fill a buffer of the
// counted size; nothing is cached between the walks.
#pragma once

#include "model/mdl_image.h"
#include "model/model_db.h"
#include "zelm/escape_strings.h"
#include "zwin/types.h"

// Where a walk writes. Without a buffer it only counts; with one it never
// writes past limit, and a walk that would is marked overflowed.
struct GrTextWriter {
  BYTE* buffer;
  DWORD position;
  DWORD limit;
  int overflow;
};

// The localised-text rows of escape 122 (zelm/escape_strings.h), one table
// per process. The job text reads only key and string id; the text itself is
// loaded into a buffer of the walk, never into the shared row.
constexpr int kEscapeTextRows = 3;
// Three rows and the end row (key 0).
extern EscapeStringRow EscapeTextTable[kEscapeTextRows + 1];

// A program: with a buffer and a non-zero length, fills it (0, or -1 on
// error or when the text would not fit); otherwise counts (-1 error, 1 text,
// 0 empty). outLength, when given, gets the byte count (no NUL).
int GrRunCommandGroup(SettingsContext* context, const CommandProgram* program, DWORD length, BYTE* buffer,
                      DWORD* outLength);
int GrJobStartText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength);
int GrPageStartText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength);
int GrPageEndText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength);

// One statement chain: the result of the last statement, or -1.
int GrRunStatements(SettingsContext* context, const CommandStatement* first, GrTextWriter* out);
// One kind-1 statement: 0, or -1 when the item or its descriptor is missing
// or a String item has no text.
int GrFormatCommand(SettingsContext* context, const CommandGroupStatement* statement, GrTextWriter* out);
// The special formatting of an item; non-zero when it handled the item.
int GrFormatSpecial(SettingsContext* context, const ItemRecord* record, ULONGLONG value,
                    const ItemDescriptor* descriptor, GrTextWriter* out);
// "@PJL SET " name " = " value " \r\n"; nothing when either is null.
void GrSetCommandLine(const char* name, const char* value, GrTextWriter* out);

// Appends bytes as they are (the model's own texts).
void GrTextAppend(GrTextWriter* out, const void* bytes, DWORD count);
// Appends a value that comes from outside the model (documents, printer
// data, paths, names): every control byte becomes a blank and every double
// quote an apostrophe, so it can neither end the PJL line nor its quotes.
// The length does not change.
void GrTextAppendValue(GrTextWriter* out, const void* bytes, DWORD count);
// The byte as it may appear inside a PJL value.
inline BYTE GrPjlValueByte(BYTE b) { return b < 0x20 || b == 0x7F ? ' ' : b == '"' ? '\'' : b; }

// Printer data "LogFileName" of the context's printer into buffer (size
// bytes): 1 read, 0 for no buffer, size 0 or a failed read.
int GrReadLogFileName(WCHAR* buffer, DWORD size, SettingsContext* context);
// 1 when the model defines the item, its descriptor is found and the option
// is not hidden.
int GrIsOptionOffered(SettingsContext* context, WORD item, WORD option);
