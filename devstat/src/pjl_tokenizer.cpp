/*
 * Implements the PJL tokenizer as a state machine. Each NextPjlToken call runs one state, scans
 * one token with ScanPjlWord or FindPrefix, and picks the next state from the token and the
 * character after it. State 1 searches for "@PJL". States 2 to 6 read the command line: command,
 * category, an optional colon or equals value, then the line end. States 7 to 14 read answer
 * lines: key, "=" value, a bracket list, and TAB-indented key/value lines, up to a form feed. A
 * syntax error sends the scanner back to state 1, so the next call resynchronises at the next
 * "@PJL".
 */
#include "pjl_tokenizer.h"

#include <cstring>

namespace devstat {

namespace {

constexpr char kEsc = '\x1B';

// A tab is not a word end, so a tab inside a word stays in the token.
bool EndsWord(char c, DWORD wordType) {
  switch (c) {
    case '\0': case '\r': case '\n': case '=': case ':': case '[': case ']':
    case '\f':  // a form feed ends the answer block, never part of a word
      return true;
    case ' ':
      return wordType != kPjlLineKey;  // answer-line keys keep inner spaces (IN TRAYS)
    default:
      return false;
  }
}

// Copies a token cut to size - 1 characters, without trailing spaces.
void CopyToken(const char* begin, size_t length, char* buffer, DWORD size) {
  if (!buffer || size == 0) return;
  // The token is cut to size - 1 characters, and trailing spaces are trimmed after the cut: a
  // 10-character word into a 5-byte buffer keeps its first 4 characters.
  size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, begin, n);
  while (n > 0 && buffer[n - 1] == ' ') --n;
  buffer[n] = '\0';
}

// Skips the character at the position and the blanks after it.
void SkipMark(PjlScanner* scanner) {
  ++scanner->position;
  SkipPjlBlanks(scanner);
}

// State 1: looks for the next "@PJL", never reading past the terminator.
DWORD FindPrefix(PjlScanner* scanner, char* buffer, DWORD size, DWORD* next) {
  const char* p = scanner->position;
  for (; *p; ++p) {
    // The && chain stops at the first character that differs, the terminator included, so no byte
    // past the zero is read.
    if (p[0] == '@' && p[1] == 'P' && p[2] == 'J' && p[3] == 'L') {
      scanner->position = p + 4;
      CopyToken(p, 4, buffer, size);
      SkipPjlBlanks(scanner);
      *next = 2;
      return kPjlPrefix;
    }
  }
  scanner->position = p;
  // At the end of the text the buffer gets the empty token and the scanner stays on the
  // terminator.
  CopyToken(p, 0, buffer, size);
  *next = 1;
  return kPjlEnd;
}

}  // namespace

void StartPjlScan(PjlScanner* scanner, const char* text) {
  // A null text scans as the empty text, whose first token is the end.
  scanner->position = text ? text : "";
  scanner->state = 1;
}

void SkipPjlBlanks(PjlScanner* scanner) {
  while (*scanner->position == ' ' || *scanner->position == '\r') ++scanner->position;
}

DWORD ScanPjlWord(PjlScanner* scanner, char* buffer, DWORD size, DWORD wordType) {
  const char* p = scanner->position;
  const char* begin = p;
  size_t length = 0;
  DWORD type = wordType;
  // A quoted word keeps the caller's word type and may hold any character but a quote, including
  // "=", ":" and brackets.
  switch (*p) {
    case '\0':
      type = kPjlEnd;  // the position stays on the terminator
      break;
    case '\n':
    case '\t':
    case '\f':
      type = *p == '\n' ? kPjlLineEnd : *p == '\t' ? kPjlTab : kPjlFormFeed;
      length = 1;
      scanner->position = p + 1;
      break;
    case '"': {
      begin = p + 1;
      const char* q = begin;
      while (*q && *q != '"') ++q;
      length = static_cast<size_t>(q - begin);
      scanner->position = *q ? q + 1 : q;  // an unterminated quote runs to the end
      break;
    }
    default: {
      const char* q = p;
      while (!EndsWord(*q, wordType)) ++q;
      length = static_cast<size_t>(q - p);
      scanner->position = q;
      break;
    }
  }
  CopyToken(begin, length, buffer, size);
  SkipPjlBlanks(scanner);
  return type;
}

DWORD NextPjlToken(PjlScanner* scanner, char* buffer, DWORD size, DWORD* type) {
  const char* start = scanner->position;
  const DWORD state = scanner->state;
  DWORD next = 1;
  DWORD result = ERROR_SUCCESS;
  DWORD t = kPjlEnd;
  switch (state) {
    case 1:
      t = FindPrefix(scanner, buffer, size, &next);
      break;
    case 2:
      t = ScanPjlWord(scanner, buffer, size, kPjlCommand);
      // A command directly followed by a line end ends the block; otherwise a category follows.
      next = t == kPjlLineEnd ? 1 : 3;
      break;
    case 3:
      t = ScanPjlWord(scanner, buffer, size, kPjlCategory);
      if (t == kPjlLineEnd) {
        next = 1;
      } else if (t == kPjlCategory && *scanner->position == ':') {
        SkipMark(scanner);
        t = kPjlCategoryColon;
        next = 4;
      } else if (t == kPjlCategory && *scanner->position == '=') {
        SkipMark(scanner);
        next = 5;
      } else {
        next = 6;
      }
      break;
    case 4:
      t = ScanPjlWord(scanner, buffer, size, kPjlColonValue);
      if (t == kPjlColonValue) {
        next = 3;
      } else {
        result = kPjlSyntaxError;
      }
      break;
    case 5:
      t = ScanPjlWord(scanner, buffer, size, kPjlEqualsValue);
      next = t == kPjlLineEnd ? 1 : 6;
      break;
    case 6:
      t = ScanPjlWord(scanner, buffer, size, kPjlLineEnd);
      if (t != kPjlLineEnd) {
        result = kPjlSyntaxError;
      } else {
        char c = *scanner->position;
        // After the command line, a new "@PJL" or an escape starts over at state 1, and anything
        // else is the first answer line. For example, "@PJL INFO CONFIG\r\nIN TRAYS [1
        // ENUMERATED]\r\n" goes through states 1, 2, 3, 6, 7, 9, 10 and 11.
        next = (c == '@' || c == kEsc) ? 1 : 7;
      }
      break;
    case 7:
      t = ScanPjlWord(scanner, buffer, size, kPjlLineKey);
      if (t != kPjlLineKey) {
        result = kPjlSyntaxError;
      } else if (*scanner->position == '\n') {
        next = 11;
      } else if (*scanner->position == '[') {
        // The bracket is stepped over without skipping blanks; state 9 then reads the first list
        // word, which ends at a space.
        ++scanner->position;
        next = 9;
      } else if (*scanner->position == '=') {
        ++scanner->position;
        next = 8;
      } else {
        result = kPjlSyntaxError;
      }
      break;
    case 8:
      t = ScanPjlWord(scanner, buffer, size, kPjlLineValue);
      if (t != kPjlLineValue) {
        result = kPjlSyntaxError;
      } else if (*scanner->position == '[') {
        ++scanner->position;
        next = 9;
      } else {
        next = 11;
      }
      break;
    case 9:
      t = ScanPjlWord(scanner, buffer, size, kPjlListCount);
      if (t == kPjlListCount) {
        next = 10;
      } else {
        result = kPjlSyntaxError;
      }
      break;
    case 10:
      t = ScanPjlWord(scanner, buffer, size, kPjlListWord);
      if (t != kPjlListWord) {
        result = kPjlSyntaxError;
      } else if (*scanner->position == ']') {
        // The closing bracket and the blanks after it are skipped, so "\r\n" after "]" leaves the
        // scanner on the "\n" for state 11.
        SkipMark(scanner);
        next = 11;
      } else {
        next = 10;
      }
      break;
    case 11:
      t = ScanPjlWord(scanner, buffer, size, kPjlLineEnd);
      if (t != kPjlLineEnd) {
        result = kPjlSyntaxError;
      } else {
        char c = *scanner->position;
        // Escape is not tested here, unlike after the command line. A tab or a form feed leads to
        // state 12, which tells the two apart.
        next = c == '@' ? 1 : (c == '\t' || c == '\f') ? 12 : 7;
      }
      break;
    case 12:
      t = ScanPjlWord(scanner, buffer, size, kPjlTab);
      if (t == kPjlFormFeed) {
        next = 1;
      } else if (t == kPjlTab) {
        next = 13;
      } else {
        result = kPjlSyntaxError;
      }
      break;
    case 13:
      t = ScanPjlWord(scanner, buffer, size, kPjlIndentKey);
      if (t != kPjlIndentKey) {
        result = kPjlSyntaxError;
      } else if (*scanner->position == '=') {
        SkipMark(scanner);
        next = 14;
      } else {
        // A key with no "=" goes straight to its line end when one follows; otherwise state 14
        // must read a value that ends the line.
        next = *scanner->position == '\n' ? 11 : 14;
      }
      break;
    case 14:
      t = ScanPjlWord(scanner, buffer, size, kPjlIndentValue);
      if (t == kPjlIndentValue && *scanner->position == '\n') {
        next = 11;
      } else {
        result = kPjlSyntaxError;
      }
      break;
    default:  // a scanner not started by StartPjlScan
      result = kPjlSyntaxError;
      CopyToken(start, 0, buffer, size);
      break;
  }
  // The text ended inside a line.
  if (t == kPjlEnd && next != 1) result = kPjlSyntaxError;
  // A step that neither moves nor changes state would repeat forever (a
  // bracket list holding "=", ":" or "["): the line is malformed.
  if (result == ERROR_SUCCESS && state != 1 && next == state && scanner->position == start) {
    result = kPjlSyntaxError;
  }
  scanner->state = result == ERROR_SUCCESS ? next : 1;
  if (type) *type = t;
  return result;
}

}  // namespace devstat
