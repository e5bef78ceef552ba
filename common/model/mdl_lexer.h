// Lexer of the model description: the data file and its reader, the
// statement reader, and the value routines with which keyword handlers take
// a statement's value apart.
//
// A statement is '*' keyword [word1 [word2]] ':' value, starting in the first
// column. The file is 8-bit text in the system ANSI code page; double-byte
// characters are respected where the statement reader scans values.
#pragma once

#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Character classes (a byte may be in several).

enum MdlCharClassBit : BYTE {
  MDL_CC_SEPARATOR = 0x01,
  MDL_CC_KEYWORD = 0x02,
  MDL_CC_WORD = 0x04,
  MDL_CC_BLANK = 0x08,
  MDL_CC_LINE_END = 0x10,
  MDL_CC_HEX_LETTER = 0x20,
  MDL_CC_DIGIT = 0x40,
};

extern const BYTE g_mdlCharClass[256];

inline bool MdlIs(BYTE c, BYTE classBits) { return (g_mdlCharClass[c] & classBits) != 0; }
inline bool MdlIsBlank(BYTE c) { return MdlIs(c, MDL_CC_BLANK); }
inline bool MdlIsLineEnd(BYTE c) { return MdlIs(c, MDL_CC_LINE_END); }
inline bool MdlIsDigit(BYTE c) { return MdlIs(c, MDL_CC_DIGIT); }
inline bool MdlIsHexDigit(BYTE c) { return MdlIs(c, MDL_CC_DIGIT | MDL_CC_HEX_LETTER); }

// ---------------------------------------------------------------------------
// Texts, statements, reader.

// A growable 8-bit text. `length` is the bytes held after a read and the
// read cursor of the value routines; the bytes are always NUL-terminated,
// and every value routine stops at the first NUL.
struct MdlText {
  UINT capacity;  // usable bytes; the block holds capacity + 1
  UINT length;
  char* bytes;
};

struct MdlStatement {
  MdlText keyword;
  MdlText word1;
  MdlText word2;
  MdlText value;
};

// Called for a line the statement reader skips that is neither blank nor a
// comment: an indented line or one that starts with a byte other than '*'
// (a continuation line, say). `bytes` holds the line without its line end.
typedef void (*MdlSkippedLineHook)(void* user, UINT line, const char* bytes, UINT length);

// A mapped file or a block of memory being read.
struct MdlReader {
  const void* view;     // the mapping to unmap, or null for memory
  const BYTE* cursor;   // next byte
  DWORD remaining;      // bytes not yet read
  UINT line;            // 1-based line of the next byte
  BYTE lastByte;        // the byte read last (lines end at CR, LF or CR LF)
  BOOL inStatement;     // a statement's '*' has been read and it is not complete
  UINT statementLine;   // line of the last statement's '*'
  BOOL midLine;         // the last read stopped inside a line (a bad statement)
  MdlSkippedLineHook skippedLine;  // null: skipped lines go unreported
  void* skippedLineUser;
};

constexpr UINT kMdlTextInitialCapacity = 1024;

// Results of MdlReadStatement.
enum MdlReadResult : int {
  MDL_READ_OK = 0,
  MDL_READ_END = 1,
  MDL_READ_BAD = 3,
  MDL_READ_NO_MEMORY = 4,
};

// A new copy of the printer driver's data-file path (DRIVER_INFO_2
// pDataFile), or null; free it with GlobalFree.
WCHAR* GetDriverDataFilePath(HANDLE printer);
// 1 with the whole file mapped read-only (the view stays mapped; unmap it
// with UnmapViewOfFile), else 0. An empty file cannot be mapped.
int MapFileReadOnly(const WCHAR* path, const void** view, const BYTE** cursor, DWORD* size);

MdlReader* MdlReaderOpen(const WCHAR* path);
// A reader over bytes the caller keeps alive until the reader is closed.
MdlReader* MdlReaderOpenMemory(const void* bytes, DWORD size);
void MdlReaderClose(MdlReader* reader);
// 0 and the next byte, or 1 when no byte remains (*byte unchanged).
int MdlReadByte(MdlReader* reader, BYTE* byte);

MdlStatement* MdlStatementCreate();
void MdlStatementFree(MdlStatement* statement);
int MdlReadStatement(MdlStatement* statement, MdlReader* reader);

// Appends a byte; 0 when the text cannot grow.
int MdlTextAppend(MdlText* text, BYTE byte);
void MdlTextClear(MdlText* text);

// ---------------------------------------------------------------------------
// Value routines. Each reads an MdlText from its cursor (`length`) and moves
// the cursor; the terminator is the byte at which a routine stopped. None
// moves the cursor past the text's terminating NUL.

char* MdlNextToken(MdlText* text, BYTE* terminator);
// The run MdlNextToken would give, copied into `word` (kMdlTokenMax bytes;
// a longer run is cut) without changing the text; a terminating '{', '}' or
// quotation mark stays for the caller to read, any other terminator is
// passed. Null at the end of the text.
char* MdlNextWord(MdlText* text, char* word, BYTE* terminator);
// Skips blanks and line ends; the byte at the cursor (NUL at the end).
BYTE MdlSkipSpace(MdlText* text);
inline BYTE MdlPeek(const MdlText* text) { return static_cast<BYTE>(text->bytes[text->length]); }
LONG MdlNextInt(MdlText* text, BYTE* terminator);
// Optional '-' and decimal digits; *used counts the bytes taken (0 when no
// digit follows). Digits accumulate clamped to 32 bits.
LONG MdlParseSignedInt(const char* string, UINT* used);
// Blanks, an optional sign and decimal digits, clamped to 32 bits; 0 for
// null or no digits.
LONG MdlAtoi(const char* string);
// Decodes the first quoted string in place ('%' literal, '<hex>', line ends
// dropped). *length counts the NUL (0 for an empty string); *used runs to the
// byte after the closing quote, which is *terminator. Always 1.
int MdlDecodeQuoted(char* string, UINT* length, UINT* used, BYTE* terminator);
// A new copy of the next quoted string (8-bit, or UTF-16 from the ANSI code
// page), or null for an empty one (the cursor then stays).
char* MdlTakeQuotedBytes(MdlText* text, BYTE* terminator);
char* MdlTakeQuotedBytesEx(MdlText* text, BYTE* terminator, UINT* length);
WCHAR* MdlTakeQuotedWide(MdlText* text, BYTE* terminator);
// Moves the cursor past the next occurrence of the byte: a pointer to it, or
// null with the cursor at the end.
char* MdlSkipPast(MdlText* text, BYTE byte);
int MdlHexDigitValue(BYTE byte);

// Expression tokens. Every byte taken is overwritten with a blank; the
// value's terminating NUL is given as kind 0 and never taken.
enum MdlTokenKind : int {
  MDL_TOKEN_TOO_LONG = -1,  // longer than the buffer: the statement is refused
  MDL_TOKEN_OTHER = 0,
  MDL_TOKEN_NAME = 1,
  MDL_TOKEN_NUMBER = 2,
  MDL_TOKEN_OPERATOR = 3,
  MDL_TOKEN_BRACKET = 4,
};
constexpr UINT kMdlTokenMax = 128;  // buffer bytes, NUL included
int MdlScanExprToken(MdlText* text, char* token /* kMdlTokenMax bytes */);

// Rule labels and references.
LONG MdlLabelNumber(const char* string);
const char* MdlLabelName(const char* string);
enum MdlRefKindValue : DWORD {
  MDL_REF_NULL = 0,
  MDL_REF_JUDGE = 1,
  MDL_REF_ITEM = 2,
  MDL_REF_ACTION = 3,
  MDL_REF_TRANSACT = 4,
  MDL_REF_ALERT = 5,
  MDL_REF_ALERT_ACTION = 6,
  MDL_REF_NAME = 7,
};
// Kind in the high 16 bits, number in the low 16 bits.
DWORD MdlRefKind(const char* string);

// Word tables: rows {word, value}, ended by a row with a null word whose
// value is given for any other word.
struct MdlNameRow {
  const char* name;
  LONG value;
};
LONG MdlLookupName(const MdlNameRow* rows, const char* name);
LONG MdlBoolValue(const char* name);

// 1 when every byte is a digit / an ASCII letter or digit (an empty string
// gives 1), else 0.
int StrIsDigits(const char* string);
int StrIsAlnum(const char* string);
