// Statement reader and value routines of the model description.
#include "model/mdl_lexer.h"

#include <atomic>
#include <cstring>

#include "model/mdl_compile.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

// ---------------------------------------------------------------------------
// Character classes, built from the class member lists.

namespace {

// Each list names the members of one class bit; a byte may belong to several classes, and a byte
// in no list gets 0 in every bit.
constexpr char kSeparators[] = "\t\n\r \"#$%&'()*,./:;<=>?{|}";
constexpr char kKeywordChars[] =
    "/0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz";
constexpr char kWordChars[] =
    "\"!#$%&'()*+,-.0123456789;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr char kBlanks[] = "\t ";
constexpr char kLineEnds[] = "\n\r";
constexpr char kHexLetters[] = "ABCDEFabcdef";
constexpr char kDigits[] = "0123456789";

struct CharClassTable {
  BYTE bits[256];
};

// Ors `bit` into the entry of every listed byte, so a byte collects the bits of all the lists it
// appears in; this runs at compile time.
constexpr void AddMembers(CharClassTable& table, const char* members, BYTE bit) {
  for (const char* p = members; *p; ++p) table.bits[static_cast<BYTE>(*p)] |= bit;
}

constexpr CharClassTable BuildCharClasses() {
  CharClassTable table{};
  AddMembers(table, kSeparators, MDL_CC_SEPARATOR);
  AddMembers(table, kKeywordChars, MDL_CC_KEYWORD);
  AddMembers(table, kWordChars, MDL_CC_WORD);
  AddMembers(table, kBlanks, MDL_CC_BLANK);
  AddMembers(table, kLineEnds, MDL_CC_LINE_END);
  AddMembers(table, kHexLetters, MDL_CC_HEX_LETTER);
  AddMembers(table, kDigits, MDL_CC_DIGIT);
  return table;
}

// Built at compile time, so the exported table below needs no start-up code.
constexpr CharClassTable kCharClasses = BuildCharClasses();

// The word class is every printable ASCII byte but SPACE, '/' and ':'.
constexpr bool WordClassIsPrintableAscii() {
  for (int c = 0; c < 256; ++c) {
    bool expected = c > 0x20 && c < 0x7F && c != '/' && c != ':';
    if (((kCharClasses.bits[c] & MDL_CC_WORD) != 0) != expected) return false;
  }
  return true;
}
// Every one of the 256 byte values is checked, so an edit to kWordChars that breaks the stated
// rule fails to compile.
static_assert(WordClassIsPrintableAscii());

}  // namespace

// The macro copies the constexpr table eight entries per row; 32 rows give all 256 entries,
// indexed by the byte taken as unsigned.
const BYTE g_mdlCharClass[256] = {
#define MDL_ROW(i)                                                                          \
  kCharClasses.bits[i], kCharClasses.bits[i + 1], kCharClasses.bits[i + 2], kCharClasses.bits[i + 3], \
      kCharClasses.bits[i + 4], kCharClasses.bits[i + 5], kCharClasses.bits[i + 6], kCharClasses.bits[i + 7]
    MDL_ROW(0),   MDL_ROW(8),   MDL_ROW(16),  MDL_ROW(24),  MDL_ROW(32),  MDL_ROW(40),  MDL_ROW(48),
    MDL_ROW(56),  MDL_ROW(64),  MDL_ROW(72),  MDL_ROW(80),  MDL_ROW(88),  MDL_ROW(96),  MDL_ROW(104),
    MDL_ROW(112), MDL_ROW(120), MDL_ROW(128), MDL_ROW(136), MDL_ROW(144), MDL_ROW(152), MDL_ROW(160),
    MDL_ROW(168), MDL_ROW(176), MDL_ROW(184), MDL_ROW(192), MDL_ROW(200), MDL_ROW(208), MDL_ROW(216),
    MDL_ROW(224), MDL_ROW(232), MDL_ROW(240), MDL_ROW(248),
#undef MDL_ROW
};

// ---------------------------------------------------------------------------
// Memory.

namespace {

// Blocks handed out by MdlAlloc and not yet given back through MdlFree; MdlLiveBlocks reads it.
std::atomic<LONG> g_liveBlocks{0};
// MdlFree calls on which GlobalFree failed.
std::atomic<LONG> g_badFrees{0};

}  // namespace

void* MdlAlloc(SIZE_T bytes) {
  // A request for zero bytes gets null without any call. GPTR gives fixed memory filled with
  // zeros, and later code relies on that for fields it never sets.
  void* block = bytes ? GlobalAlloc(GPTR, bytes) : nullptr;
  if (block) ++g_liveBlocks;
  return block;
}

void MdlFree(void* block) {
  if (!block) return;
  // GlobalFree returns null on success and the handle on failure, so a nonzero result counts as a
  // bad free and leaves the live count as it was.
  if (GlobalFree(block)) {
    ++g_badFrees;
  } else {
    --g_liveBlocks;
  }
}

LONG MdlLiveBlocks() { return g_liveBlocks.load(); }
LONG MdlBadFrees() { return g_badFrees.load(); }

char* MdlDupString(const char* text) {
  if (!text) return nullptr;
  // The count includes the terminating NUL, so the copy is a complete string; null input or a
  // failed allocation gives null.
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MdlAlloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// ---------------------------------------------------------------------------
// Texts.

namespace {

int TextInit(MdlText* text) {
  // One byte beyond capacity is allocated for the NUL, so capacity counts text bytes only; on
  // failure bytes stays null and 0 is returned.
  text->capacity = kMdlTextInitialCapacity;
  text->length = 0;
  text->bytes = static_cast<char*>(MdlAlloc(text->capacity + 1));
  return text->bytes != nullptr;
}

}  // namespace

void MdlTextClear(MdlText* text) {
  text->length = 0;
  if (text->bytes) text->bytes[0] = 0;
}

namespace {

// Room for `more` bytes after the text's length; 0 when the text cannot grow.
int TextReserve(MdlText* text, UINT more) {
  // Enough room already: nothing is copied.
  if (text->capacity - text->length >= more) return 1;
  UINT capacity = text->capacity;
  while (capacity - text->length < more) {
    // Grows in steps of the initial capacity, faster for long values.
    UINT step = capacity < kMdlTextInitialCapacity ? kMdlTextInitialCapacity : capacity;
    // Growth stops before capacity passes 0x7FFFFFFF. Once capacity is at least the initial
    // capacity, the step equals it, so with capacity 256, length 250 and 600 more bytes the
    // capacity goes 256, 512, 1024.
    if (capacity > 0x7FFFFFFFu - step) return 0;
    capacity += step;
  }
  char* bytes = static_cast<char*>(MdlAlloc(static_cast<SIZE_T>(capacity) + 1));
  if (!bytes) return 0;
  // Only length bytes are copied; the caller writes the NUL after its new bytes. The old block is
  // freed only after the copy.
  if (text->bytes) std::memcpy(bytes, text->bytes, text->length);
  MdlFree(text->bytes);
  text->bytes = bytes;
  text->capacity = capacity;
  return 1;
}

// Appends a run of bytes with one copy; 0 when the text cannot grow.
int TextAppendRun(MdlText* text, const BYTE* run, UINT count) {
  if (!TextReserve(text, count)) return 0;
  std::memcpy(text->bytes + text->length, run, count);
  text->length += count;
  // Keeps the text NUL-terminated; when length equals capacity, the extra allocated byte holds the
  // NUL.
  text->bytes[text->length] = 0;
  return 1;
}

}  // namespace

namespace {

inline int TextAppend(MdlText* text, BYTE byte) {
  // A full text goes through the run path, which grows it. Otherwise both the byte and the NUL
  // fit, because the block has capacity + 1 bytes.
  if (text->length >= text->capacity) return TextAppendRun(text, &byte, 1);
  text->bytes[text->length++] = static_cast<char>(byte);
  text->bytes[text->length] = 0;
  return 1;
}

}  // namespace

int MdlTextAppend(MdlText* text, BYTE byte) { return TextAppend(text, byte); }

MdlStatement* MdlStatementCreate() {
  // The block comes zeroed from MdlAlloc. If one TextInit fails, the texts not yet reached still
  // have null bytes, so MdlStatementFree can free all four.
  auto* statement = static_cast<MdlStatement*>(MdlAlloc(sizeof(MdlStatement)));
  if (!statement) return nullptr;
  if (!TextInit(&statement->keyword) || !TextInit(&statement->word1) || !TextInit(&statement->word2) ||
      !TextInit(&statement->value)) {
    MdlStatementFree(statement);
    return nullptr;
  }
  return statement;
}

void MdlStatementFree(MdlStatement* statement) {
  if (!statement) return;
  // MdlFree ignores null, so texts that were never set up are passed as they are.
  MdlFree(statement->keyword.bytes);
  MdlFree(statement->word1.bytes);
  MdlFree(statement->word2.bytes);
  MdlFree(statement->value.bytes);
  MdlFree(statement);
}

// ---------------------------------------------------------------------------
// Reader.

MdlReader* MdlReaderOpenMemory(const void* bytes, DWORD size) {
  // The zeroed block leaves lastByte, midLine, inStatement and skippedLine at zero. The bytes are
  // not copied, so they must outlive the reader.
  auto* reader = static_cast<MdlReader*>(MdlAlloc(sizeof(MdlReader)));
  if (!reader) return nullptr;
  reader->view = nullptr;
  reader->cursor = static_cast<const BYTE*>(bytes);
  // A null buffer reads as empty, whatever size says.
  reader->remaining = bytes ? size : 0;
  reader->line = 1;
  return reader;
}

MdlReader* MdlReaderOpen(const WCHAR* path) {
  const void* view = nullptr;
  const BYTE* cursor = nullptr;
  DWORD size = 0;
  // MapFileReadOnly yields the mapped view, which is kept for unmapping, and the cursor and size
  // the reader walks.
  if (!MapFileReadOnly(path, &view, &cursor, &size)) return nullptr;
  MdlReader* reader = MdlReaderOpenMemory(cursor, size);
  if (!reader) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  reader->view = view;
  return reader;
}

void MdlReaderClose(MdlReader* reader) {
  if (!reader) return;
  // Only readers from MdlReaderOpen hold a view; memory readers leave the caller's buffer alone.
  if (reader->view) UnmapViewOfFile(reader->view);
  MdlFree(reader);
}

namespace {

// The statement reader takes bytes straight from the view: one byte at a
// time where a byte decides something, whole runs where none does.
inline int ReadByte(MdlReader* reader, BYTE* byte) {
  // Returns 1 at the end and leaves *byte unchanged; otherwise returns 0 with the byte. The line
  // count rises for an LF, and for a CR once the byte after it is known not to be LF; in "a\r\nb"
  // only the LF counts.
  if (reader->remaining == 0) return 1;
  BYTE b = *reader->cursor++;
  --reader->remaining;
  // A line ends at LF, at CR, and at CR LF once.
  if (reader->lastByte == '\r' && b != '\n') ++reader->line;
  if (b == '\n') ++reader->line;
  reader->lastByte = b;
  *byte = b;
  return 0;
}

// Bytes at the cursor, up to the end, whose class the table marks.
inline DWORD RunLength(const MdlReader* reader, const BYTE* classes, BYTE classBits) {
  // Stops at the end of the data or at the first byte with none of classBits; the reader itself is
  // not moved.
  const BYTE* p = reader->cursor;
  const BYTE* end = p + reader->remaining;
  while (p != end && (classes[*p] & classBits)) ++p;
  return static_cast<DWORD>(p - reader->cursor);
}

// Passes `count` (at least 1) bytes at the cursor that hold no line end, as
// that many ReadByte calls would.
inline void Pass(MdlReader* reader, DWORD count) {
  // A CR read last ends its line now, since the first passed byte is not an LF. count must be at
  // least 1 so that cursor[-1] is a passed byte.
  if (reader->lastByte == '\r') ++reader->line;
  reader->cursor += count;
  reader->remaining -= count;
  reader->lastByte = reader->cursor[-1];
}

}  // namespace

int MdlReadByte(MdlReader* reader, BYTE* byte) { return ReadByte(reader, byte); }

// ---------------------------------------------------------------------------
// Statements.

namespace {

// Classes of the statement reader's runs.
enum ReadClassBit : BYTE {
  // Every byte but CR and LF; SkipLine runs to the line end with it.
  READ_NOT_LINE_END = 0x01,
  // A value byte that decides nothing: not a quotation mark, bracket, '%' or
  // line end, and not possibly the lead byte of a double-byte character.
  READ_VALUE_PLAIN = 0x02,
};

constexpr CharClassTable BuildReadClasses() {
  CharClassTable table{};
  for (int c = 0; c < 256; ++c) {
    bool lineEnd = c == '\r' || c == '\n';
    // Bytes from 0x80 up are kept out of plain runs so that ReadValue can test each one for a
    // double-byte lead byte.
    bool decides = c == '"' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%' || c >= 0x80;
    if (!lineEnd) table.bits[c] |= READ_NOT_LINE_END;
    if (!lineEnd && !decides) table.bits[c] |= READ_VALUE_PLAIN;
  }
  return table;
}

constexpr CharClassTable kReadClasses = BuildReadClasses();

// Reads up to and including the next line-end byte.
int SkipLine(MdlReader* reader) {
  // The line-end byte is taken by ReadByte, so a CR LF pair leaves its LF for the next read.
  DWORD n = RunLength(reader, kReadClasses.bits, READ_NOT_LINE_END);
  if (n) Pass(reader, n);
  BYTE b = 0;
  // MDL_READ_END when the data ends before any line end.
  return ReadByte(reader, &b) ? MDL_READ_END : MDL_READ_OK;
}

UINT CurrentLine(const MdlReader* reader) {
  // A CR read last ends its line only once the next byte is known.
  return reader->lastByte == '\r' ? reader->line + 1 : reader->line;
}

// The run helpers below take *b as the byte read last, the one right before
// the cursor, so a run is copied straight from the view.

// Collects a maximal run of the class (which holds no line end) starting at
// *b; *b becomes the byte after the run.
int ReadRun(MdlText* text, MdlReader* reader, BYTE* b, BYTE classBits) {
  // When *b is not in the class, nothing is read and *b is kept.
  if (!MdlIs(*b, classBits)) return MDL_READ_OK;
  DWORD n = RunLength(reader, g_mdlCharClass, classBits);
  // Copies the already-read *b and the n bytes after it. For keyword text "Ab:" with b = 'A', n is
  // 1: "Ab" is appended, 'b' is passed and ':' is read into *b.
  if (!TextAppendRun(text, reader->cursor - 1, n + 1)) return MDL_READ_NO_MEMORY;
  if (n) Pass(reader, n);
  return ReadByte(reader, b) ? MDL_READ_END : MDL_READ_OK;
}

int SkipBlanks(MdlReader* reader, BYTE* b) {
  // Same shape as ReadRun, but nothing is kept; *b ends on the first byte that is not blank.
  if (!MdlIsBlank(*b)) return MDL_READ_OK;
  DWORD n = RunLength(reader, g_mdlCharClass, MDL_CC_BLANK);
  if (n) Pass(reader, n);
  return ReadByte(reader, b) ? MDL_READ_END : MDL_READ_OK;
}

// Collects bytes from b up to a line end that lies outside quotes, parentheses and braces; that
// line end is read but not stored, so a value may span lines while quoted or bracketed. Quotes may
// not hold brackets, parentheses may not hold braces, and a closing bracket with nothing open is
// MDL_READ_BAD. When the data ends mid-value, the bytes stored so far stay and MDL_READ_END is
// returned.
int ReadValue(MdlText* value, MdlReader* reader, BYTE b) {
  bool quoted = false;
  UINT parens = 0;
  UINT braces = 0;
  for (;;) {
    // Plain bytes are copied in one run, starting with b, as in ReadRun.
    if (kReadClasses.bits[b] & READ_VALUE_PLAIN) {
      DWORD n = RunLength(reader, kReadClasses.bits, READ_VALUE_PLAIN);
      if (!TextAppendRun(value, reader->cursor - 1, n + 1)) return MDL_READ_NO_MEMORY;
      if (n) Pass(reader, n);
      if (ReadByte(reader, &b)) return MDL_READ_END;
      continue;
    }
    // IsDBCSLeadByte tests against the ANSI code page. A lead byte and the byte after it are
    // stored together, so a trail byte equal to a quote or bracket does not change the nesting.
    if (b >= 0x80 && IsDBCSLeadByte(b)) {
      // A double-byte character: its trail byte is not examined.
      if (!TextAppend(value, b)) return MDL_READ_NO_MEMORY;
      if (ReadByte(reader, &b)) return MDL_READ_END;
      if (!TextAppend(value, b)) return MDL_READ_NO_MEMORY;
      if (ReadByte(reader, &b)) return MDL_READ_END;
      continue;
    }
    switch (b) {
      case '"':
        // Quotation marks are stored with the value; only the state flips.
        quoted = !quoted;
        break;
      case '(':
        if (quoted) return MDL_READ_BAD;
        ++parens;
        break;
      case ')':
        if (quoted || parens == 0) return MDL_READ_BAD;
        --parens;
        break;
      case '{':
        if (quoted || parens > 0) return MDL_READ_BAD;
        ++braces;
        break;
      case '}':
        if (quoted || parens > 0 || braces == 0) return MDL_READ_BAD;
        --braces;
        break;
      case '%':
        // Inside quotes, '%' and the byte after it are stored as a pair without being examined, so
        // %" stores both bytes and leaves the string open. A line end after '%' is MDL_READ_BAD.
        // Outside quotes, '%' is an ordinary byte.
        if (quoted) {
          if (!TextAppend(value, b)) return MDL_READ_NO_MEMORY;
          if (ReadByte(reader, &b)) return MDL_READ_END;
          if (MdlIsLineEnd(b)) return MDL_READ_BAD;
          if (!TextAppend(value, b)) return MDL_READ_NO_MEMORY;
          if (ReadByte(reader, &b)) return MDL_READ_END;
          continue;
        }
        break;
      default:
        // A line end inside quotes or brackets is stored with the value.
        if (MdlIsLineEnd(b) && !quoted && parens == 0 && braces == 0) return MDL_READ_OK;
        break;
    }
    if (!TextAppend(value, b)) return MDL_READ_NO_MEMORY;
    if (ReadByte(reader, &b)) return MDL_READ_END;
  }
}

// Reads what follows the statement's '*': a keyword, up to two words separated by blanks, ':',
// optional blanks, then the value. A keyword followed directly by a line end is a complete
// statement with empty words and value.
int ReadStatementBody(MdlStatement* statement, MdlReader* reader, BYTE b) {
  // Keyword.
  if (!MdlIs(b, MDL_CC_KEYWORD)) return MDL_READ_BAD;
  int rc = ReadRun(&statement->keyword, reader, &b, MDL_CC_KEYWORD);
  if (rc != MDL_READ_OK) return rc;
  if (MdlIsLineEnd(b)) return MDL_READ_OK;
  // Up to two words, then ':'.
  if ((rc = SkipBlanks(reader, &b)) != MDL_READ_OK) return rc;
  // Words end at blanks or ':', since the word class holds neither SPACE nor ':'. A third word is
  // rejected by the colon check below.
  MdlText* words[2] = {&statement->word1, &statement->word2};
  for (MdlText* word : words) {
    if (b == ':') break;
    if (!MdlIs(b, MDL_CC_WORD)) return MDL_READ_BAD;
    if ((rc = ReadRun(word, reader, &b, MDL_CC_WORD)) != MDL_READ_OK) return rc;
    if ((rc = SkipBlanks(reader, &b)) != MDL_READ_OK) return rc;
  }
  if (b != ':') return MDL_READ_BAD;
  // Value.
  if (ReadByte(reader, &b)) return MDL_READ_END;
  if ((rc = SkipBlanks(reader, &b)) != MDL_READ_OK) return rc;
  return ReadValue(&statement->value, reader, b);
}

}  // namespace

namespace {

// A skipped line that loses nothing: blank (blanks and control bytes only),
// or a comment ('#', '%' or "*%" after any blanks).
bool IsBlankOrComment(const BYTE* bytes, UINT length) {
  // Every byte up to ' ', control bytes included, counts as blank.
  UINT i = 0;
  while (i < length && bytes[i] <= ' ') ++i;
  if (i == length) return true;
  if (bytes[i] == '#' || bytes[i] == '%') return true;
  // A lone '*' at the end of the line is not a comment.
  return bytes[i] == '*' && i + 1 < length && bytes[i + 1] == '%';
}

}  // namespace

int MdlReadStatement(MdlStatement* statement, MdlReader* reader) {
  // The texts are cleared, not freed, so their buffers are reused from statement to statement.
  MdlTextClear(&statement->keyword);
  MdlTextClear(&statement->word1);
  MdlTextClear(&statement->word2);
  MdlTextClear(&statement->value);
  // Set only while a '*' line is being read. It stays TRUE when the data ends inside a statement,
  // so the caller can tell a cut-off statement from a clean end.
  reader->inStatement = FALSE;
  BYTE b = 0;
  for (;;) {
    // Taken before the first byte is read, so a pending CR from the previous line is counted.
    UINT line = CurrentLine(reader);
    // The rest of a line after a bad statement was reported with it.
    bool lineStart = !reader->midLine;
    reader->midLine = FALSE;
    // Start of the line, kept for the report of a skipped line.
    const BYTE* lineBytes = reader->cursor;
    if (ReadByte(reader, &b)) return MDL_READ_END;
    if (b == '*') {
      reader->statementLine = line;
      reader->inStatement = TRUE;
      if (ReadByte(reader, &b)) return MDL_READ_END;
      // Any byte but '%' after '*' starts a statement body, with b holding that byte.
      if (b != '%') break;
      reader->inStatement = FALSE;  // a "*%" comment line
      if (SkipLine(reader) != MDL_READ_OK) return MDL_READ_END;
      continue;
    }
    // An empty line. For CR LF, the LF arrives here as its own empty line.
    if (MdlIsLineEnd(b)) continue;
    // Not a statement: the line is skipped, but one that is not blank or a
    // comment (a wrapped value, say) loses text, so it is made known.
    int rc = SkipLine(reader);
    if (lineStart && reader->skippedLine) {
      // The line end read by SkipLine is left out of the reported length; at the end of the data
      // there is none to leave out. For "abc\n" the length is 3.
      UINT length = static_cast<UINT>(reader->cursor - lineBytes) - (rc == MDL_READ_OK ? 1 : 0);
      if (!IsBlankOrComment(lineBytes, length)) {
        reader->skippedLine(reader->skippedLineUser, line, reinterpret_cast<const char*>(lineBytes), length);
      }
    }
    if (rc != MDL_READ_OK) return MDL_READ_END;
  }
  int rc = ReadStatementBody(statement, reader, b);
  // After MDL_READ_END the flag tells whether a statement was cut off; any other result means the
  // statement is finished.
  if (rc != MDL_READ_END) reader->inStatement = FALSE;
  // A bad statement that stopped before its line end leaves the rest of that line, which the next
  // call skips without reporting it again.
  reader->midLine = rc == MDL_READ_BAD && !MdlIsLineEnd(reader->lastByte);
  return rc;
}

// ---------------------------------------------------------------------------
// Value routines.

namespace {

// The value routines use length as a read position into the text, not as its size. They stop on
// the text's NUL, so At returns 0 at the end.
BYTE At(const MdlText* text) { return static_cast<BYTE>(text->bytes[text->length]); }

// Steps over blanks and line ends, never past the NUL.
void SkipSpace(MdlText* text) {
  while (At(text) && (MdlIsBlank(At(text)) || MdlIsLineEnd(At(text)))) ++text->length;
}

}  // namespace

// Returns a pointer into the text's own buffer. The separator that ends the token is overwritten
// with NUL and passed, and terminator reports it; a leading '*' is skipped. " *Foo:bar" returns
// "Foo" with terminator ':' and leaves the position on 'b'. At the end the position stays on the
// NUL.
char* MdlNextToken(MdlText* text, BYTE* terminator) {
  SkipSpace(text);
  if (At(text) == 0) {
    if (terminator) *terminator = 0;
    return nullptr;
  }
  if (At(text) == '*') ++text->length;
  char* token = text->bytes + text->length;
  while (At(text) && !MdlIs(At(text), MDL_CC_SEPARATOR)) ++text->length;
  BYTE end = At(text);
  if (terminator) *terminator = end;
  if (end) {
    text->bytes[text->length] = 0;
    ++text->length;
  }
  return token;
}

// Like MdlNextToken, but copies into word, which needs kMdlTokenMax bytes. Longer runs are cut to
// kMdlTokenMax - 1 bytes while the whole run is still passed, and the text's bytes are not
// changed.
char* MdlNextWord(MdlText* text, char* word, BYTE* terminator) {
  word[0] = 0;
  SkipSpace(text);
  if (At(text) == 0) {
    if (terminator) *terminator = 0;
    return nullptr;
  }
  if (At(text) == '*') ++text->length;
  const auto* start = reinterpret_cast<const BYTE*>(text->bytes + text->length);
  const BYTE* p = start;
  while (*p && !MdlIs(*p, MDL_CC_SEPARATOR)) ++p;
  UINT run = static_cast<UINT>(p - start);
  UINT n = run < kMdlTokenMax - 1 ? run : kMdlTokenMax - 1;
  std::memcpy(word, start, n);
  word[n] = 0;
  text->length += run;
  BYTE end = At(text);
  if (terminator) *terminator = end;
  // '{', '}' and '"' are not passed, so the caller finds them at the position next; any other
  // separator is passed.
  if (end && end != '{' && end != '}' && end != '"') ++text->length;
  return word;
}

// Returns the next byte that is not a blank or line end without passing it, or 0 at the end.
BYTE MdlSkipSpace(MdlText* text) {
  SkipSpace(text);
  return At(text);
}

LONG MdlAtoi(const char* string) {
  if (!string) return 0;
  while (MdlIsBlank(static_cast<BYTE>(*string))) ++string;
  if (*string == '+') ++string;
  return MdlParseSignedInt(string, nullptr);
}

LONG MdlParseSignedInt(const char* string, UINT* used) {
  UINT i = 0;
  bool negative = false;
  // Only one leading '-' is taken; blanks and '+' are not accepted here.
  if (string[0] == '-') {
    negative = true;
    i = 1;
  }
  // No digit after the optional sign gives 0 with used = 0, so "-" alone passes nothing.
  if (!MdlIsDigit(static_cast<BYTE>(string[i]))) {
    if (used) *used = 0;
    return 0;
  }
  ULONGLONG value = 0;
  while (MdlIsDigit(static_cast<BYTE>(string[i]))) {
    value = value * 10 + static_cast<ULONGLONG>(string[i] - '0');
    // Clamping keeps the 64-bit sum from wrapping on long digit runs.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
    ++i;
  }
  if (used) *used = i;
  DWORD bits = static_cast<DWORD>(value);
  // Negation works on the 32-bit pattern: "-5" gives 0u - 5 = 0xFFFFFFFB, which reads back as -5.
  return static_cast<LONG>(negative ? 0u - bits : bits);
}

LONG MdlNextInt(MdlText* text, BYTE* terminator) {
  SkipSpace(text);
  if (At(text) == 0) {
    if (terminator) *terminator = 0;
    return 0;
  }
  UINT used = 0;
  // Nothing is passed when no number is there. The terminator is the byte after the digits, left
  // unread.
  LONG value = MdlParseSignedInt(text->bytes + text->length, &used);
  text->length += used;
  if (terminator) *terminator = At(text);
  return value;
}

int MdlHexDigitValue(BYTE byte) {
  // Expects a byte that is a hex digit; the last case maps 'A'..'F' to 10..15 because 'A' is 65.
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return byte - 55;
}

// Decodes in place the quoted string that starts at the first '"' in string. Line ends are
// dropped, '%' makes the next byte literal, and between '<' and '>' each pair of hex digits
// becomes one byte. Output is written from string[0], over any bytes before the opening quote, and
// never passes the read position. length counts the NUL and is 0 for an empty result; used is the
// offset past the closing quote.
int MdlDecodeQuoted(char* string, UINT* length, UINT* used, BYTE* terminator) {
  auto* s = reinterpret_cast<BYTE*>(string);
  UINT in = 0;
  while (s[in] && s[in] != '"') ++in;
  if (s[in] == '"') ++in;
  UINT out = 0;
  bool hex = false;
  while (s[in] && s[in] != '"') {
    BYTE c = s[in];
    if (hex) {
      if (c == '>') {
        hex = false;
        ++in;
      } else if (MdlIsHexDigit(c) && MdlIsHexDigit(s[in + 1])) {
        s[out++] = static_cast<BYTE>(MdlHexDigitValue(c) * 16 + MdlHexDigitValue(s[in + 1]));
        in += 2;
      } else {
        // The byte is skipped with no output.
        ++in;  // a blank, or a hex digit standing alone
      }
      continue;
    }
    if (MdlIsLineEnd(c)) {
      ++in;
    } else if (c == '%') {
      if (!s[in + 1]) {  // '%' right before the end takes nothing
        ++in;
        break;
      }
      // "ab%"c" yields ab"c, with length 5.
      s[out++] = s[in + 1];
      in += 2;
    } else if (c == '<') {
      hex = true;
      ++in;
    } else {
      s[out++] = c;
      ++in;
    }
  }
  // Without a closing quote, in stays on the NUL, so used stops there.
  if (s[in] == '"') ++in;
  s[out] = 0;
  if (length) *length = out ? out + 1 : 0;
  if (used) *used = in;
  if (terminator) *terminator = s[in];
  // Always 1; callers tell an empty result by length.
  return 1;
}

// The decoded bytes and their NUL are copied into a new MdlAlloc block that the caller frees with
// MdlFree. The decode rewrites the text's buffer in either case. An empty result or a failed
// allocation returns null and leaves the position where it was.
char* MdlTakeQuotedBytesEx(MdlText* text, BYTE* terminator, UINT* length) {
  UINT len = 0;
  UINT used = 0;
  BYTE end = 0;
  char* start = text->bytes + text->length;
  MdlDecodeQuoted(start, &len, &used, &end);
  if (terminator) *terminator = end;
  if (length) *length = len;
  if (len == 0) return nullptr;
  char* copy = static_cast<char*>(MdlAlloc(len));
  if (!copy) return nullptr;
  std::memcpy(copy, start, len);
  text->length += used;
  return copy;
}

char* MdlTakeQuotedBytes(MdlText* text, BYTE* terminator) { return MdlTakeQuotedBytesEx(text, terminator, nullptr); }

WCHAR* MdlTakeQuotedWide(MdlText* text, BYTE* terminator) {
  UINT len = 0;
  UINT used = 0;
  BYTE end = 0;
  char* start = text->bytes + text->length;
  MdlDecodeQuoted(start, &len, &used, &end);
  if (terminator) *terminator = end;
  if (len == 0) return nullptr;
  // One WCHAR per decoded byte, the NUL included.
  auto* wide = static_cast<WCHAR*>(MdlAlloc(static_cast<SIZE_T>(len) * sizeof(WCHAR)));
  if (!wide) return nullptr;
  AnsiToWide(wide, start, static_cast<int>(len));
  text->length += used;
  return wide;
}

// On success the position is past byte and the returned pointer points at it in the buffer. When
// byte is absent, the position ends on the NUL and null is returned.
char* MdlSkipPast(MdlText* text, BYTE byte) {
  while (At(text) && At(text) != byte) ++text->length;
  if (!At(text)) return nullptr;
  char* found = text->bytes + text->length;
  ++text->length;
  return found;
}

// Scans one expression token into token, which needs kMdlTokenMax bytes, and overwrites the
// token's bytes in the text with spaces. Digits followed by keyword bytes form one name, such as
// "12ab". A run of =!&|>< forms one operator, such as "&&" or ">=". A token of kMdlTokenMax bytes
// or more gives MDL_TOKEN_TOO_LONG and moves nothing.
int MdlScanExprToken(MdlText* text, char* token) {
  token[0] = 0;
  SkipSpace(text);
  auto* s = reinterpret_cast<BYTE*>(text->bytes);
  UINT start = text->length;
  BYTE c = s[start];
  if (c == 0) return MDL_TOKEN_OTHER;  // the end: given, never taken
  UINT end = start;
  int kind;
  if (MdlIsDigit(c)) {
    while (MdlIsDigit(s[end])) ++end;
    if (MdlIs(s[end], MDL_CC_KEYWORD)) {
      while (MdlIs(s[end], MDL_CC_KEYWORD)) ++end;
      kind = MDL_TOKEN_NAME;
    } else {
      kind = MDL_TOKEN_NUMBER;
    }
  } else if (MdlIs(c, MDL_CC_KEYWORD)) {
    while (MdlIs(s[end], MDL_CC_KEYWORD)) ++end;
    kind = MDL_TOKEN_NAME;
  } else if (c == '(' || c == ')' || c == '{' || c == '}') {
    end = start + 1;
    kind = MDL_TOKEN_BRACKET;
  } else if (std::strchr("=!&|><", c)) {
    while (s[end] && std::strchr("=!&|><", s[end])) ++end;
    kind = MDL_TOKEN_OPERATOR;
  } else {
    end = start + 1;
    kind = MDL_TOKEN_OTHER;
  }
  UINT n = end - start;
  if (n >= kMdlTokenMax) return MDL_TOKEN_TOO_LONG;
  std::memcpy(token, s + start, n);
  token[n] = 0;
  std::memset(s + start, ' ', n);
  text->length = end;
  return kind;
}

LONG MdlLabelNumber(const char* string) {
  ULONGLONG value = 0;
  bool negative = false;
  // Scans to a blank, '=' or the end. A '-' anywhere makes the value negative, and bytes other
  // than digits are passed over: "Item12=x" gives 12 and "Judge-3" gives -3.
  for (const char* p = string; *p && !MdlIsBlank(static_cast<BYTE>(*p)) && *p != '='; ++p) {
    if (*p == '-') {
      negative = true;
    } else if (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<ULONGLONG>(*p - '0');
      if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
    }
  }
  DWORD bits = static_cast<DWORD>(value);
  return static_cast<LONG>(negative ? 0u - bits : bits);
}

const char* MdlLabelName(const char* string) {
  const char* eq = std::strchr(string, '=');
  return eq ? eq + 1 : nullptr;
}

DWORD MdlRefKind(const char* string) {
  // Prefixes are matched in this order, so "AlertAction" has to come before "Alert" to be found.
  static const MdlNameRow kPrefixes[] = {
      {"Judge", MDL_REF_JUDGE},         {"Item", MDL_REF_ITEM},   {"Action", MDL_REF_ACTION},
      {"Transact", MDL_REF_TRANSACT},   {"AlertAction", MDL_REF_ALERT_ACTION},
      {"Alert", MDL_REF_ALERT},         {"NULL", MDL_REF_NULL},
  };
  for (const MdlNameRow& row : kPrefixes) {
    if (std::strncmp(string, row.name, std::strlen(row.name)) == 0) {
      if (row.value == MDL_REF_NULL) return 0;
      // The kind goes in the high 16 bits and the low 16 bits of the label number below it, so
      // "Item12" gives MDL_REF_ITEM << 16 | 12.
      return (static_cast<DWORD>(row.value) << 16) | (static_cast<DWORD>(MdlLabelNumber(string)) & 0xFFFFu);
    }
  }
  // A string with no known prefix is a plain name with number 0.
  return static_cast<DWORD>(MDL_REF_NAME) << 16;
}

// rows ends with a row whose name is null. Its value is returned when name is null or matches no
// row, so the end row sets the default.
LONG MdlLookupName(const MdlNameRow* rows, const char* name) {
  const MdlNameRow* row = rows;
  for (; row->name; ++row) {
    if (name && std::strcmp(row->name, name) == 0) return row->value;
  }
  return row->value;
}

LONG MdlBoolValue(const char* name) {
  // Matching is case-sensitive; anything other than "True" gives 0.
  static const MdlNameRow kBool[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};
  return MdlLookupName(kBool, name);
}

// An empty string gives 1.
int StrIsDigits(const char* string) {
  for (const char* p = string; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
  }
  return 1;
}

// Only ASCII letters and digits pass; an empty string gives 1.
int StrIsAlnum(const char* string) {
  for (const char* p = string; *p; ++p) {
    char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  }
  return 1;
}
