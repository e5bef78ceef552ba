// The model description compiler: reads the printer driver's data file (a
// text of '*' statements), hands every statement to its keyword handler and
// leaves the result in a compile state whose records have their image layout
// (mdl_image.h). Serialisation into the image frees the compile state.
//
// The name lists of labelled rules are process-wide: one compilation at a
// time per process (the caller holds MdlLocalLockEnter of mdl_cache.h).
#pragma once

#include "model/mdl_image.h"
#include "model/mdl_lexer.h"

// ---------------------------------------------------------------------------
// Compile-state records that are not part of the image.

// A numbered command byte string; the image keeps only its bytes.
struct CommandStringEntry {
  CommandStringEntry* next;
  WORD number;
  DWORD length;  // bytes, NUL included
  char* bytes;
};

// A numbered condition.
struct JudgeEntry {
  JudgeEntry* next;
  WORD number;
  DWORD byteLength;  // cells up to and including the end cell, in bytes
  CondCell* program;
};

// A numbered group of rule entries of one kind. Every rule entry starts with
// its 8-byte next reference, which holds a pointer while compiling.
struct RuleGroup {
  RuleGroup* next;
  WORD number;
  void* first;
  void* last;
};

// Kinds of rule groups, also the indexes of the name lists (Judge is 0).
enum MdlRuleKind : UINT {
  MDL_RULE_JUDGE = 0,
  MDL_RULE_ITEM = 1,
  MDL_RULE_ACTION = 2,
  MDL_RULE_TRANSACT = 3,
  MDL_RULE_ALERT_ACTION = 4,
  MDL_RULE_ALERT = 5,
};
constexpr UINT kMdlRuleGroupKinds = 5;  // Item .. Alert: state->groups[kind - 1]
constexpr UINT kMdlNameListCount = 6;

// ---------------------------------------------------------------------------
// Diagnostics: every statement that is skipped or does nothing is reported
// with the line it starts on. Reporting never changes what is compiled.

enum MdlDiagnosticCode : UINT {
  MDL_DIAG_BAD_STATEMENT = 1,    // the statement's syntax is refused by the reader
  MDL_DIAG_INCOMPLETE = 2,       // the data ends inside a statement
  MDL_DIAG_UNKNOWN_KEYWORD = 3,  // no handler has the keyword
  MDL_DIAG_REFUSED = 4,          // the handler refused the statement
  MDL_DIAG_NAME_NOT_FOUND = 5,   // a name is neither in the model database nor labelled earlier
  MDL_DIAG_RECORD_DROPPED = 6,   // a record is dropped (duplicate option, incomplete row, ...)
  MDL_DIAG_OUTSIDE_BLOCK = 7,    // a block statement outside an OpenUI block
  MDL_DIAG_WRONG_BLOCK = 8,      // a value statement in a block without that kind of record
  MDL_DIAG_NO_EFFECT = 9,        // the statement changes nothing
  MDL_DIAG_TUPLE_SPLIT = 10,     // an inner '}' closes an incomplete tuple
  MDL_DIAG_SKIPPED_LINE = 11,    // a line that starts no statement and is not blank or a comment
};

struct MdlDiagnostic {
  UINT line;            // 1-based line of the statement's '*'
  UINT code;            // MdlDiagnosticCode
  const char* keyword;  // the statement's keyword ("" when none was read)
  const char* detail;   // what was skipped, or a name that was not found
};

typedef void (*MdlDiagnosticHook)(void* user, const MdlDiagnostic* diagnostic);

// Sets the hook that the next compilations report to (null: none); returns
// the previous hook. Process-wide, like the name lists.
MdlDiagnosticHook MdlSetDiagnosticHook(MdlDiagnosticHook hook, void* user);
// The hook set now and, when `user` is not null, its user pointer: what a
// caller saves before MdlSetDiagnosticHook and hands back to it afterwards.
MdlDiagnosticHook MdlGetDiagnosticHook(void** user);

// ---------------------------------------------------------------------------
// The compile state.

struct MdlCompileState {
  ModelImageHeader* header;     // zero-filled at creation
  char* openItemName;           // item keyword of the open OpenUI block, or null
  WORD openIdentifier;
  WORD openVariant;
  LONG keywordHint;             // 1 + row of the last keyword found, 0 when none
  // Rule lists in file order.
  CommandStringEntry* commandStrings;
  JudgeEntry* judges;
  RuleGroup* groups[kMdlRuleGroupKinds];
  ExclusiveEntry* exclusives;
  // Tails of the lists above and of the header's descriptor list.
  CommandStringEntry* commandStringTail;
  JudgeEntry* judgeTail;
  RuleGroup* groupTails[kMdlRuleGroupKinds];
  ExclusiveEntry* exclusiveTail;
  ItemDescriptor* descriptorTail;
  // The open block's own descriptor, and whether a Default statement of
  // this block set its default.
  ItemDescriptor* openDescriptor;
  BOOL openDefaultSet;
  // Diagnostics.
  MdlDiagnosticHook hook;
  void* hookUser;
  UINT line;                    // line of the statement being compiled
  const char* keyword;          // keyword of the statement being compiled
  UINT diagnosticCount;         // diagnostics reported so far
};

MdlCompileState* MdlCompileStateCreate();
void MdlCompileStateFree(MdlCompileState* state);

// Reports a diagnostic for the statement being compiled.
void MdlReport(MdlCompileState* state, UINT code, const char* detail);

// 0 when a handler accepted the statement, 3 otherwise.
int MdlDispatchLine(MdlCompileState* state, MdlStatement* statement);

// Compiles a data file; null when the file cannot be read or memory runs out.
MdlCompileState* MdlCompileDataFile(const WCHAR* path);
// The same over a reader (which stays open); used for text held in memory.
MdlCompileState* MdlCompileReader(MdlReader* reader);

// Reads the value of the first FileVersion statement into the buffer (at most
// 14 characters and a NUL); leaves the buffer alone when there is none or the
// file cannot be read. Always 1.
int MdlReadFileVersion(const WCHAR* path, WCHAR* buffer /* 16 characters */);

// ---------------------------------------------------------------------------
// Process-wide name lists of labelled rules (MdlRuleKind order).

void MdlNamesBegin();
void MdlNamesEnd();
// An empty or null name is not added; 0 when memory ran out.
int MdlNameAdd(const char* name, LONG number, UINT list);
// Number of the first entry with that name, as 16 bits; 0 when none.
WORD MdlNameFind(const char* name, UINT list);

// ---------------------------------------------------------------------------
// Keyword handlers and their shared routines.

typedef int (*MdlKeywordHandler)(MdlCompileState* state, MdlStatement* statement);

struct MdlKeywordRow {
  const char* keyword;  // null ends the table
  MdlKeywordHandler handler;
};

constexpr int kMdlKeywordCount = 23;
extern const MdlKeywordRow g_modelKeywordTable[kMdlKeywordCount + 1];

// Option definition (keyword = the open item name) and Default statement
// (keyword = "Default" + the open item name) of the open block.
int MdlHandleOption(MdlCompileState* state, MdlStatement* statement);
int MdlHandleDefault(MdlCompileState* state, MdlStatement* statement);

// The first descriptor with the identifier (the base, not a variant).
ItemDescriptor* MdlFindOpenDescriptor(WORD identifier, MdlCompileState* state);
// The first descriptor with both the identifier and the variant word.
ItemDescriptor* MdlFindCompiledDescriptor(WORD identifier, WORD variant, MdlCompileState* state);
// The first entry of a value list with the option id, or null.
OptionEntry* MdlFindValueEntry(WORD optionId, OptionEntry* first);
// Appends the entry unless an entry with its option id is in the list; then
// the new entry (a fresh one: its command and itself) is freed and 0 returned.
int MdlAppendValueEntry(OptionEntry** first, OptionEntry* entry);
// Bytes of a value entry of a list type: 40 PickPage and PickSlot, 48
// FontTbl, 24 the other list types.
UINT MdlValueEntrySize(WORD type);
// The type value of an OpenUI value; may set the descriptor's shared-item
// identifier (Identity). Unknown words are reported when a state is given.
WORD MdlParseItemType(MdlCompileState* state, MdlText* value, ItemDescriptor* descriptor);

// Frees a value list or record of the given type (without the flag bits).
void MdlFreeValues(WORD type, void* values);
void MdlFreeProgram(CommandProgram* program);
void MdlFreeFontList(FontListEntry** list, UINT count);

// Judges. A new program (GlobalAlloc) with its cell count (end cell
// included), or null when the expression does not compile.
CondCell* MdlCompileJudge(MdlCompileState* state, MdlText* value, UINT* cellCount);
// 1 when the program is well formed: walked by cell count, never past it.
int MdlCheckJudge(const CondCell* program, UINT cellCount);

// Bounds.
constexpr UINT kMdlJudgeMaxNesting = 64;     // '(' levels of a Judge expression
constexpr UINT kMdlJudgeMaxCells = 16384;    // cells of one Judge program
constexpr UINT kMdlJudgeMaxDepth = 128;      // operands pending on the evaluator stack (exclusive)
constexpr UINT kMdlCommandMaxNesting = 64;   // nested Command blocks and ElseIf links of a CommandGroup
constexpr UINT kMdlTypeWordMax = 15;         // bytes of an item-type word

// CommandGroup block parser: a new program, or null when both its lists are
// empty or the block is refused (*refused set to 1).
CommandProgram* MdlCmdBlock(MdlCompileState* state, MdlText* value, BOOL allowElse, UINT depth, int* refused);

// DeviceFonts and FontCartridge value: an array of entries, or null.
FontListEntry** MdlParseFontList(MdlCompileState* state, MdlText* value, UINT* count);

// Keyword handlers (table rows 1-23).
int MdlKeyFileVersion(MdlCompileState* state, MdlStatement* statement);
int MdlKeyOpenUI(MdlCompileState* state, MdlStatement* statement);
int MdlKeyCloseUI(MdlCompileState* state, MdlStatement* statement);
int MdlKeyNumericValue(MdlCompileState* state, MdlStatement* statement);
int MdlKeyStringValue(MdlCompileState* state, MdlStatement* statement);
int MdlKeyPageValue(MdlCompileState* state, MdlStatement* statement);
int MdlKeyPageMMValue(MdlCompileState* state, MdlStatement* statement);
int MdlKeySlotPaper(MdlCompileState* state, MdlStatement* statement);
int MdlKeyOptionCommand(MdlCompileState* state, MdlStatement* statement);
int MdlKeyCommandGroup(MdlCompileState* state, MdlStatement* statement);
int MdlKeyDeviceFonts(MdlCompileState* state, MdlStatement* statement);
int MdlKeyFontCartridge(MdlCompileState* state, MdlStatement* statement);
int MdlKeyTTFS(MdlCompileState* state, MdlStatement* statement);
int MdlKeyCommandString(MdlCompileState* state, MdlStatement* statement);
int MdlKeyJudge(MdlCompileState* state, MdlStatement* statement);
int MdlKeyItem(MdlCompileState* state, MdlStatement* statement);
int MdlKeyAction(MdlCompileState* state, MdlStatement* statement);
int MdlKeyTransact(MdlCompileState* state, MdlStatement* statement);
int MdlKeyAlertAction(MdlCompileState* state, MdlStatement* statement);
int MdlKeyAlert(MdlCompileState* state, MdlStatement* statement);
int MdlKeyExclusive(MdlCompileState* state, MdlStatement* statement);
int MdlKeyUIResDLLName(MdlCompileState* state, MdlStatement* statement);
int MdlKeyExcDepDLLName(MdlCompileState* state, MdlStatement* statement);

// Memory of the compiler: zero-filled global-heap blocks; MdlFree takes null.
void* MdlAlloc(SIZE_T bytes);
void MdlFree(void* block);
// Blocks of MdlAlloc not yet freed, and MdlFree calls on blocks that were not
// live (a second free); tests check both around a compilation.
LONG MdlLiveBlocks();
LONG MdlBadFrees();
// A new copy of an 8-bit string, or null.
char* MdlDupString(const char* text);
