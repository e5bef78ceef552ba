// The PJL reply tokenizer: a 14-state machine that cuts printer answers (and
// the library's own query text) into typed tokens. It reads the text in
// place, never past its terminating zero, and never changes it.
#pragma once

#include "zwin/kernel.h"

namespace devstat {

enum PjlTokenType : DWORD {
  kPjlPrefix = 1,         // "@PJL"
  kPjlCommand = 2,        // INFO, INQUIRE, ...
  kPjlLineEnd = 3,        // end of line, or a word where the line should end
  kPjlCategory = 4,       // CONFIG, OUTBINSTATUS, INTRAY1SIZE, ...
  kPjlCategoryColon = 5,  // a category word directly followed by ":"
  kPjlColonValue = 6,     // the value after a category and a colon
  kPjlEqualsValue = 7,    // the value after a category and "=" on the command line
  kPjlLineKey = 8,        // key at the start of an answer line (inner spaces kept)
  kPjlLineValue = 9,      // value after the key and "="
  kPjlListCount = 10,     // first word inside square brackets
  kPjlListWord = 11,      // further word inside square brackets
  kPjlIndentKey = 12,     // key of a TAB-indented line
  kPjlIndentValue = 13,   // value of a TAB-indented line
  kPjlFormFeed = 14,      // end of a reply block
  kPjlTab = 15,           // start of an indented line
  kPjlEnd = 255,          // end of the text
};

struct PjlScanner {
  const char* position;  // into an ANSI text with terminating zero
  DWORD state;           // 1-14
};

// Result of NextPjlToken besides 0: the text does not follow the grammar here.
constexpr DWORD kPjlSyntaxError = ERROR_INVALID_DATA;

void StartPjlScan(PjlScanner* scanner, const char* text);
// Reads one token into `buffer` (at most size - 1 characters and a zero) and
// its type into *type. 0, or 13 (the state is then back at 1, so the next
// call looks for the next "@PJL").
DWORD NextPjlToken(PjlScanner* scanner, char* buffer, DWORD size, DWORD* type);
// One lexical step; gives the token's type (`wordType` for a word).
DWORD ScanPjlWord(PjlScanner* scanner, char* buffer, DWORD size, DWORD wordType);
// Advances over spaces and carriage returns.
void SkipPjlBlanks(PjlScanner* scanner);

}  // namespace devstat
