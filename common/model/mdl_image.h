// Records of the model image: the compiled model description. The compiler
// builds every record in memory with exactly the layout it has in the image
// and in its cache file; only the references differ. A plain reference is a
// pointer while compiling, an offset from the image start in a stored image
// and a pointer again after relocation. A rule reference (`MdlRef`) holds a
// rule number while compiling, a tagged offset (offset * 16 + 1) in a stored
// image and a pointer after relocation. All integers are little-endian.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Item types (`ItemDescriptor::type`). Bit 0 marks the list types; behaviour
// is chosen on the type without the two flag bits.

enum MdlItemType : WORD {
  MDL_TYPE_PICK_ONE = 0x1,
  MDL_TYPE_PICK_MANY = 0x2,
  MDL_TYPE_BOOLEAN = 0x4,
  MDL_TYPE_NUMERIC = 0x8,
  MDL_TYPE_STRING = 0x10,
  MDL_TYPE_PICK_PAGE = 0x101,
  MDL_TYPE_PICK_SLOT = 0x201,
  MDL_TYPE_FONT_TABLE = 0x401,
  MDL_TYPE_IDENTITY = 0x1000,  // shares type, values and default of another item
  MDL_TYPE_UNKNOWN = 0x2000,   // the item counts as not defined by the model
};

constexpr WORD kMdlTypeFlags = MDL_TYPE_IDENTITY | MDL_TYPE_UNKNOWN;
constexpr WORD MdlBaseType(WORD type) { return static_cast<WORD>(type & ~kMdlTypeFlags); }

// CommandGroup events, in the order of their vocabulary.
enum MdlEvent : UINT {
  MDL_EVENT_JOB_START = 1,
  MDL_EVENT_JOB_END = 2,
  MDL_EVENT_PAGE_START = 3,
  MDL_EVENT_PAGE_END = 4,
  MDL_EVENT_DOC_RESET = 5,
};

// ---------------------------------------------------------------------------
// Rule reference: see the file comment.

template <class T>
union MdlRef {
  ULONG_PTR raw;
  T* ptr;
};
static_assert(sizeof(MdlRef<void>) == 8);

// ---------------------------------------------------------------------------
// Conditions: postfix programs of 4-byte cells ending with {3, 10}.

enum CondCellKind : WORD {
  COND_CELL_ITEM = 1,      // the value of item number operand
  COND_CELL_CONST = 2,     // the constant operand
  COND_CELL_OPERATOR = 3,  // operator operand (CondOperator)
};

enum CondOperator : WORD {
  COND_OP_NONE = 0,
  COND_OP_EQ = 1,
  COND_OP_NE = 2,
  COND_OP_AND = 3,
  COND_OP_OR = 4,
  COND_OP_NOT = 5,
  COND_OP_GT = 6,
  COND_OP_LT = 7,
  COND_OP_GE = 8,
  COND_OP_LE = 9,
  COND_OP_END = 10,
};

struct CondCell {
  WORD kind;
  WORD operand;
};
static_assert(sizeof(CondCell) == 4);
static_assert(offsetof(CondCell, operand) == 2);

// A condition program is a run of cells; it has no header of its own.
typedef CondCell CondProgram;

// ---------------------------------------------------------------------------
// Descriptors and their values.

struct OptionCommandPair {
  char* first;
  char* second;
};
static_assert(sizeof(OptionCommandPair) == 16);

struct ExclusiveEntry;

struct ItemDescriptor {
  ItemDescriptor* next;
  OptionCommandPair* commands;
  ExclusiveEntry* exclusive;  // first Exclusive entry with this identifier; set when serialised
  void* values;               // value list or value record, by type
  WORD identifier;
  WORD variant;               // variant number; Identity: the identifier it shares; else 0
  WORD item;
  WORD type;
  WORD defaultValue;          // list types: index of the default entry
  BYTE zero[6];
};
static_assert(sizeof(ItemDescriptor) == 48);
static_assert(offsetof(ItemDescriptor, commands) == 8);
static_assert(offsetof(ItemDescriptor, exclusive) == 16);
static_assert(offsetof(ItemDescriptor, values) == 24);
static_assert(offsetof(ItemDescriptor, identifier) == 32);
static_assert(offsetof(ItemDescriptor, variant) == 34);
static_assert(offsetof(ItemDescriptor, item) == 36);
static_assert(offsetof(ItemDescriptor, type) == 38);
static_assert(offsetof(ItemDescriptor, defaultValue) == 40);

// Entry of a PickOne or PickMany list, and the head of every other list entry.
struct OptionEntry {
  OptionEntry* next;
  ULONGLONG optionId;  // 16-bit shown value, zero-extended
  char* command;
};
static_assert(sizeof(OptionEntry) == 24);
static_assert(offsetof(OptionEntry, optionId) == 8);
static_assert(offsetof(OptionEntry, command) == 16);

struct PageAreaEntry {
  PageAreaEntry* next;
  WORD resolution;           // shown value of the resolution item
  WORD orientation;          // shown value of the orientation item
  WORD conditionIdentifier;  // 0: no condition
  WORD conditionValue;
  LONG left;                 // dots at that resolution
  LONG top;
  LONG printableWidth;
  LONG printableLength;
  LONG paperWidth;           // 0 when not given
  LONG paperLength;
};
static_assert(sizeof(PageAreaEntry) == 40);
static_assert(offsetof(PageAreaEntry, resolution) == 8);
static_assert(offsetof(PageAreaEntry, orientation) == 10);
static_assert(offsetof(PageAreaEntry, conditionIdentifier) == 12);
static_assert(offsetof(PageAreaEntry, conditionValue) == 14);
static_assert(offsetof(PageAreaEntry, left) == 16);
static_assert(offsetof(PageAreaEntry, printableLength) == 28);
static_assert(offsetof(PageAreaEntry, paperWidth) == 32);
static_assert(offsetof(PageAreaEntry, paperLength) == 36);

struct PageOptionEntry {
  OptionEntry head;
  LONG paperWidth;   // 0.1 mm
  LONG paperLength;  // 0.1 mm
  PageAreaEntry* areas;
};
static_assert(sizeof(PageOptionEntry) == 40);
static_assert(offsetof(PageOptionEntry, paperWidth) == 24);
static_assert(offsetof(PageOptionEntry, paperLength) == 28);
static_assert(offsetof(PageOptionEntry, areas) == 32);

struct SlotOptionEntry {
  OptionEntry head;
  LONG paperCount;
  DWORD zero;
  WORD* papers;  // paperCount option ids
};
static_assert(sizeof(SlotOptionEntry) == 40);
static_assert(offsetof(SlotOptionEntry, paperCount) == 24);
static_assert(offsetof(SlotOptionEntry, papers) == 32);

struct FontTableEntry {
  OptionEntry head;
  LONG pairCount;
  DWORD zero;
  char** trueTypeNames;  // pairCount strings
  char** deviceNames;    // pairCount strings
};
static_assert(sizeof(FontTableEntry) == 48);
static_assert(offsetof(FontTableEntry, pairCount) == 24);
static_assert(offsetof(FontTableEntry, trueTypeNames) == 32);
static_assert(offsetof(FontTableEntry, deviceNames) == 40);

struct BooleanValues {
  LONGLONG defaultValue;  // 1 True, 0 False
  char* trueCommand;
  char* falseCommand;
};
static_assert(sizeof(BooleanValues) == 24);
static_assert(offsetof(BooleanValues, trueCommand) == 8);
static_assert(offsetof(BooleanValues, falseCommand) == 16);

struct NumericRange {
  // The number before the quotes, then the first, fifth, sixth, seventh and
  // eighth number inside them.
  SHORT fields[6];
  LONG defaultValue;
  LONG minimum;
  LONG maximum;
};
static_assert(sizeof(NumericRange) == 24);
static_assert(offsetof(NumericRange, defaultValue) == 12);
static_assert(offsetof(NumericRange, minimum) == 16);
static_assert(offsetof(NumericRange, maximum) == 20);

struct StringFormat {
  SHORT defaultValue;  // a value-name value
  SHORT maxLength;
  WORD charset;
  WORD display;
};
static_assert(sizeof(StringFormat) == 8);
static_assert(offsetof(StringFormat, maxLength) == 2);
static_assert(offsetof(StringFormat, charset) == 4);
static_assert(offsetof(StringFormat, display) == 6);

// ---------------------------------------------------------------------------
// Rule records.

struct ItemRuleEntry {
  MdlRef<ItemRuleEntry> next;
  MdlRef<CondCell> hide;
  MdlRef<CondCell> disable;
  MdlRef<CondCell> lock;
  WORD optionId;  // 0: the item as a whole
  BYTE zero[6];
};
static_assert(sizeof(ItemRuleEntry) == 40);
static_assert(offsetof(ItemRuleEntry, hide) == 8);
static_assert(offsetof(ItemRuleEntry, disable) == 16);
static_assert(offsetof(ItemRuleEntry, lock) == 24);
static_assert(offsetof(ItemRuleEntry, optionId) == 32);

enum ActionTargetKind : WORD {
  ACTION_TARGET_ITEM = 0,
  ACTION_TARGET_PAGE = 1,
};

struct ActionEntry {
  MdlRef<ActionEntry> next;
  WORD target;      // item number or page id
  WORD targetKind;  // ActionTargetKind
  DWORD zero;
  LONG value;
  DWORD zero2;
};
static_assert(sizeof(ActionEntry) == 24);
static_assert(offsetof(ActionEntry, target) == 8);
static_assert(offsetof(ActionEntry, targetKind) == 10);
static_assert(offsetof(ActionEntry, value) == 16);

struct TransactEntry {
  MdlRef<TransactEntry> next;
  MdlRef<CondCell> condition;
  MdlRef<ActionEntry> actions;
};
static_assert(sizeof(TransactEntry) == 24);
static_assert(offsetof(TransactEntry, condition) == 8);
static_assert(offsetof(TransactEntry, actions) == 16);

struct AlertActionEntry {
  MdlRef<AlertActionEntry> next;
  WORD answer;  // identifier of the answer button
  WORD zero;
  DWORD zero2;
  MdlRef<TransactEntry> transacts;
  WORD pageId;
  WORD controlId;
  DWORD zero3;
};
static_assert(sizeof(AlertActionEntry) == 32);
static_assert(offsetof(AlertActionEntry, answer) == 8);
static_assert(offsetof(AlertActionEntry, transacts) == 16);
static_assert(offsetof(AlertActionEntry, pageId) == 24);
static_assert(offsetof(AlertActionEntry, controlId) == 26);

struct AlertEntry {
  MdlRef<AlertEntry> next;
  MdlRef<CondCell> condition;
  WORD messageId;
  WORD icon;     // 0xFFFF: not given
  WORD buttons;  // 0xFFFF: not given
  WORD timing;   // 0xFFFF: not given
  MdlRef<AlertActionEntry> alertActions;
};
static_assert(sizeof(AlertEntry) == 32);
static_assert(offsetof(AlertEntry, condition) == 8);
static_assert(offsetof(AlertEntry, messageId) == 16);
static_assert(offsetof(AlertEntry, icon) == 18);
static_assert(offsetof(AlertEntry, buttons) == 20);
static_assert(offsetof(AlertEntry, timing) == 22);
static_assert(offsetof(AlertEntry, alertActions) == 24);

struct ExclusiveEntry {
  ExclusiveEntry* next;  // in an image: non-zero when the next 72 bytes hold another entry
  MdlRef<CondCell> hide;
  MdlRef<CondCell> disable;
  MdlRef<ItemRuleEntry> items;
  MdlRef<AlertEntry> alerts;
  MdlRef<TransactEntry> transacts;
  MdlRef<TransactEntry> transacts2;
  MdlRef<CondCell> lock;
  WORD identifier;
  BYTE zero[6];
};
static_assert(sizeof(ExclusiveEntry) == 72);
static_assert(offsetof(ExclusiveEntry, hide) == 8);
static_assert(offsetof(ExclusiveEntry, disable) == 16);
static_assert(offsetof(ExclusiveEntry, items) == 24);
static_assert(offsetof(ExclusiveEntry, alerts) == 32);
static_assert(offsetof(ExclusiveEntry, transacts) == 40);
static_assert(offsetof(ExclusiveEntry, transacts2) == 48);
static_assert(offsetof(ExclusiveEntry, lock) == 56);
static_assert(offsetof(ExclusiveEntry, identifier) == 64);

// ---------------------------------------------------------------------------
// CommandGroup programs of the job text.

struct CommandStatement;

struct CommandProgram {
  MdlRef<CondCell> condition;  // 0: always
  CommandStatement* thenList;
  CommandStatement* elseList;
};
static_assert(sizeof(CommandProgram) == 24);
static_assert(offsetof(CommandProgram, thenList) == 8);
static_assert(offsetof(CommandProgram, elseList) == 16);

enum CommandStatementKind : ULONGLONG {
  COMMAND_GROUP_TYPE = 1,   // send the command of an item
  COMMAND_STRING_TYPE = 2,  // send a CommandString
  COMMAND_CONDITIONAL = 3,  // a nested program
  COMMAND_FONT_TYPE = 4,    // the device-font list
};

// Head of every statement; a kind-4 statement is the head alone.
struct CommandStatement {
  CommandStatement* next;
  ULONGLONG kind;
};
static_assert(sizeof(CommandStatement) == 16);

struct CommandGroupStatement {
  CommandStatement head;
  WORD identifier;  // the item whose command is sent
  SHORT variant;
  DWORD zero;
};
static_assert(sizeof(CommandGroupStatement) == 24);
static_assert(offsetof(CommandGroupStatement, identifier) == 16);
static_assert(offsetof(CommandGroupStatement, variant) == 18);

struct CommandStringStatement {
  CommandStatement head;
  ULONGLONG length;  // NUL included; while compiling: the CommandString number
  char* string;    // null while compiling
};
static_assert(sizeof(CommandStringStatement) == 32);
static_assert(offsetof(CommandStringStatement, length) == 16);
static_assert(offsetof(CommandStringStatement, string) == 24);

struct CommandCondStatement {
  CommandStatement head;
  CommandProgram* program;
};
static_assert(sizeof(CommandCondStatement) == 24);
static_assert(offsetof(CommandCondStatement, program) == 16);

// ---------------------------------------------------------------------------
// DeviceFonts and FontCartridge lists: arrays of entry pointers.

struct FontListEntry {
  LONG number;
  DWORD zero;
  char* name;
};
static_assert(sizeof(FontListEntry) == 16);
static_assert(offsetof(FontListEntry, name) == 8);

// ---------------------------------------------------------------------------
// The header.

constexpr UINT kMdlSlotCount = 1977;
constexpr UINT kMdlFileVersionChars = 16;  // 14 characters and a NUL fit

struct ModelImageHeader {
  WCHAR fileVersion[kMdlFileVersionChars];
  DWORD totalSize;  // bytes of the image; equals the cache file's size
  DWORD zero;
  ItemDescriptor* descriptors;  // list head in file order
  ItemDescriptor* slots[kMdlSlotCount];
  WCHAR* uiResDllName;
  WCHAR* excDepDllName;
  CommandProgram* jobStart;
  CommandProgram* jobEnd;
  CommandProgram* docReset;
  CommandProgram* pageStart;
  CommandProgram* pageEnd;
  FontListEntry** deviceFonts;
  FontListEntry** fontCartridges;
  ExclusiveEntry* exclusives;  // set when serialised
  DWORD deviceFontCount;
  DWORD fontCartridgeCount;
};
static_assert(sizeof(ModelImageHeader) == 15952);
static_assert(offsetof(ModelImageHeader, totalSize) == 32);
static_assert(offsetof(ModelImageHeader, descriptors) == 40);
static_assert(offsetof(ModelImageHeader, slots) == 48);
static_assert(offsetof(ModelImageHeader, uiResDllName) == 15864);
static_assert(offsetof(ModelImageHeader, excDepDllName) == 15872);
static_assert(offsetof(ModelImageHeader, jobStart) == 15880);
static_assert(offsetof(ModelImageHeader, jobEnd) == 15888);
static_assert(offsetof(ModelImageHeader, docReset) == 15896);
static_assert(offsetof(ModelImageHeader, pageStart) == 15904);
static_assert(offsetof(ModelImageHeader, pageEnd) == 15912);
static_assert(offsetof(ModelImageHeader, deviceFonts) == 15920);
static_assert(offsetof(ModelImageHeader, fontCartridges) == 15928);
static_assert(offsetof(ModelImageHeader, exclusives) == 15936);
static_assert(offsetof(ModelImageHeader, deviceFontCount) == 15944);
static_assert(offsetof(ModelImageHeader, fontCartridgeCount) == 15948);

// The image: the header, then the records it references.
struct ModelImage {
  ModelImageHeader header;
};
static_assert(sizeof(ModelImage) == 15952);

// Slot of an item number in three runs: 1-696, 10001-10434, 697-1543; -1 for
// any other number (those are found by walking the descriptor list).
constexpr int MdlSlotIndex(UINT item) {
  if (item >= 1 && item <= 696) return static_cast<int>(item - 1);
  if (item >= 10001 && item <= 10434) return static_cast<int>(696 + item - 10001);
  if (item >= 697 && item <= 1543) return static_cast<int>(1130 + item - 697);
  return -1;
}
static_assert(MdlSlotIndex(1) == 0 && MdlSlotIndex(696) == 695);
static_assert(MdlSlotIndex(10001) == 696 && MdlSlotIndex(10434) == 1129);
static_assert(MdlSlotIndex(697) == 1130 && MdlSlotIndex(1543) == 1976);
static_assert(MdlSlotIndex(0) == -1 && MdlSlotIndex(1544) == -1 && MdlSlotIndex(10435) == -1);

// The program of a CommandGroup event in a header, or null for another event.
inline CommandProgram** MdlEventProgram(ModelImageHeader* header, UINT event) {
  switch (event) {
    case MDL_EVENT_JOB_START: return &header->jobStart;
    case MDL_EVENT_JOB_END: return &header->jobEnd;
    case MDL_EVENT_PAGE_START: return &header->pageStart;
    case MDL_EVENT_PAGE_END: return &header->pageEnd;
    case MDL_EVENT_DOC_RESET: return &header->docReset;
    default: return nullptr;
  }
}

// Lookups over an image that is not attached to a context (also the header
// under construction while compiling): the descriptor of an item by slot or
// list walk (null for item 0 and undescribed items), and its model default
// (list types: the option id at the default index, 0 when the list is
// shorter; Boolean, Numeric, String: the record's default; else 0).
const ItemDescriptor* MdlImageFindDescriptor(WORD item, const ModelImage* image);
LONG MdlImageGetDefaultValue(WORD item, const ModelImage* image);
