// Keyword handlers of the model description: the item blocks (OpenUI,
// options, Default, value statements, CloseUI), the library names, the font
// lists and the CommandStrings. Rules and CommandGroups have their own files.
#include <cstring>
#include <string>
#include <vector>

#include "model/mdl_compile.h"
#include "model/model_lookup.h"
#include "services/text_convert.h"

// Maps each keyword of the description to its handler. The row with a null name and a null handler
// ends the table, which is why the table has kMdlKeywordCount + 1 rows.
const MdlKeywordRow g_modelKeywordTable[kMdlKeywordCount + 1] = {
    {"FileVersion", MdlKeyFileVersion},
    {"OpenUI", MdlKeyOpenUI},
    {"CloseUI", MdlKeyCloseUI},
    {"NumericValue", MdlKeyNumericValue},
    {"StringValue", MdlKeyStringValue},
    {"PageValue", MdlKeyPageValue},
    {"PageMMValue", MdlKeyPageMMValue},
    {"SlotPaper", MdlKeySlotPaper},
    {"OptionCommand", MdlKeyOptionCommand},
    {"CommandGroup", MdlKeyCommandGroup},
    {"DeviceFonts", MdlKeyDeviceFonts},
    {"FontCartridge", MdlKeyFontCartridge},
    {"TTFS", MdlKeyTTFS},
    {"CommandString", MdlKeyCommandString},
    {"Judge", MdlKeyJudge},
    {"Item", MdlKeyItem},
    {"Action", MdlKeyAction},
    {"Transact", MdlKeyTransact},
    {"AlertAction", MdlKeyAlertAction},
    {"Alert", MdlKeyAlert},
    {"Exclusive", MdlKeyExclusive},
    {"UIResDLLName", MdlKeyUIResDLLName},
    {"ExcDepDLLName", MdlKeyExcDepDLLName},
    {nullptr, nullptr},
};

namespace {

// The terminating row's value 1 is what Vocabulary returns for a word not in the table, so an
// unknown type word is reported and compiles as PickOne. The same table also serves the modifier
// after '|', so "PickOne | TypeUnknown" gives 0x1 | 0x2000 = 0x2001.
const MdlNameRow kItemTypes[] = {
    {"PickOne", MDL_TYPE_PICK_ONE},     {"PickMany", MDL_TYPE_PICK_MANY}, {"Boolean", MDL_TYPE_BOOLEAN},
    {"Numeric", MDL_TYPE_NUMERIC},      {"String", MDL_TYPE_STRING},      {"PickPage", MDL_TYPE_PICK_PAGE},
    {"PickSlot", MDL_TYPE_PICK_SLOT},   {"FontTbl", MDL_TYPE_FONT_TABLE}, {"Identity", MDL_TYPE_IDENTITY},
    {"TypeUnknown", MDL_TYPE_UNKNOWN},  {nullptr, 1},
};

// An unknown charset word is reported and yields 1, the MultiByte value.
const MdlNameRow kCharsets[] = {
    {"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 0x10}, {nullptr, 1},
};

// An unknown display word is reported and yields 0, which sets no display flag.
const MdlNameRow kDisplayFlags[] = {
    {"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}, {nullptr, 0},
};

// Takes a base type with the flag bits stripped. Bits 0 and 1 catch PickOne (1), PickMany (2) and
// the 0x101, 0x201 and 0x401 types. Boolean 4, Numeric 8 and String 0x10 give false.
bool IsListType(WORD baseType) { return (baseType & 3) != 0; }
bool Empty(const MdlText& text) { return text.bytes[0] == 0; }
// A word ends at the terminating NUL, a blank or a line end; callers add their own stop bytes such
// as '|' or '}'.
bool IsWordEnd(BYTE c) { return c == 0 || MdlIsBlank(c) || MdlIsLineEnd(c); }

// Walks up to the null-name row. A null name matches no row, so it always gives false and
// Vocabulary reports it.
bool InTable(const MdlNameRow* rows, const char* name) {
  for (const MdlNameRow* row = rows; row->name; ++row) {
    if (name && std::strcmp(row->name, name) == 0) return true;
  }
  return false;
}

// Looks a word up in a vocabulary; an unknown word is reported and gives
// the table's value for any other word.
LONG Vocabulary(MdlCompileState* state, const MdlNameRow* rows, const char* word) {
  // The report comes before the lookup, so the unknown word is named (or "" for a null word) and
  // then the table's fallback value is used.
  if (!InTable(rows, word)) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word ? word : "");
  return MdlLookupName(rows, word);
}

// Every miss is reported with the name, so callers may simply return on null.
const SymbolRecord* FindSymbol(MdlCompileState* state, const char* name) {
  const SymbolRecord* symbol = SymbolFindByName(name);
  if (!symbol) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, name ? name : "");
  return symbol;
}

// The open block's base descriptor when it owns a value record of the wanted
// type; otherwise the statement does nothing and is reported.
ItemDescriptor* ValueTarget(MdlCompileState* state, WORD wantedType) {
  if (!state->openItemName) {
    MdlReport(state, MDL_DIAG_OUTSIDE_BLOCK, nullptr);
    return nullptr;
  }
  // Looks up by identifier, so it gets the first descriptor of that identifier in file order. That
  // is the block's base, even when the open block is a variant copy.
  ItemDescriptor* d = MdlFindOpenDescriptor(state->openIdentifier, state);
  // MdlBaseType strips the Identity and Unknown flags. An Identity item therefore passes with the
  // type it took from its source and is caught by the next check instead.
  if (!d || MdlBaseType(d->type) != wantedType) {
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "the block's type has no such record");
    return nullptr;
  }
  // On a base descriptor, a non-zero variant comes from MdlParseItemType, which stores an
  // Identity's shared identifier there.
  if (d->variant != 0) {
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "the values belong to the item this one shares");
    return nullptr;
  }
  return d;
}

// The value entry named by the statement's second word.
OptionEntry* NamedEntry(MdlCompileState* state, ItemDescriptor* d, MdlStatement* statement) {
  // The second word must be a value name. Its symbol value, cut to 16 bits, is the option id
  // searched for in the descriptor's entry list.
  const SymbolRecord* symbol = FindSymbol(state, statement->word2.bytes);
  if (!symbol) return nullptr;
  OptionEntry* entry = MdlFindValueEntry(static_cast<WORD>(symbol->value), static_cast<OptionEntry*>(d->values));
  if (!entry) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "no option of that name in the block");
  return entry;
}

// Reads up to `count` numbers into `targets`; before each number after the
// first, reading stops when the previous one ended the value or stands right
// before the closing quotation mark. Returns the numbers read.
UINT ReadNumbers(MdlText* value, LONG* const* targets, UINT count) {
  // end is 0 before the first read, so the first number is always read. Example: for the value `10
  // 20"` with count 6, it reads 10, then 20, whose end is '"', and returns 2. The third and later
  // targets keep whatever they held.
  BYTE end = 0;
  for (UINT i = 0; i < count; ++i) {
    if (i > 0 && (end == 0 || end == '"')) return i;
    *targets[i] = MdlNextInt(value, &end);
  }
  return count;
}

// Index after the quoted string that starts at `i` ('%' takes the next
// byte), or of the terminating NUL.
UINT SkipQuoted(const BYTE* s, UINT i) {
  // Steps over the opening quote. Example: for `"a%"b" x` from index 0, the '%' makes the quote at
  // index 3 part of the text, and the result is 6, just after the closing quote.
  ++i;
  while (s[i] && s[i] != '"') {
    if (s[i] == '%' && s[i + 1]) ++i;
    ++i;
  }
  // An unterminated string stops at the NUL, so callers see the end of the text and do not run
  // past it.
  return s[i] ? i + 1 : i;
}

// Position of the next `wanted` byte from `from` outside quoted strings, or
// of the terminating NUL.
UINT ScanOutsideQuotes(const MdlText* text, UINT from, BYTE wanted) {
  // Quoted strings are jumped as a whole, so a '}' inside a command string never ends an entry.
  const auto* s = reinterpret_cast<const BYTE*>(text->bytes);
  UINT i = from;
  while (s[i] && s[i] != wanted) i = s[i] == '"' ? SkipQuoted(s, i) : i + 1;
  return i;
}

// Position of the next quotation mark from the cursor, or of the NUL.
UINT NextQuote(const MdlText* text) {
  // The cursor is `length`, the byte index reached so far. The result is an absolute index,
  // comparable with those of ScanOutsideQuotes; unlike that scan, it does not skip quoted text or
  // '%' escapes.
  const char* s = text->bytes + text->length;
  const char* q = std::strchr(s, '"');
  return text->length + static_cast<UINT>(q ? q - s : std::strlen(s));
}

// Number of '{' ... '}' groups inside the list whose '{' the cursor has
// passed, up to the '}' that closes the list.
UINT CountGroups(const MdlText* text) {
  // Starts at the cursor at depth 0. Example: `{"a" "b"} {"c" {x}} }` counts 2, because the inner
  // {x} is at depth 1 and the final '}' at depth 0 stops the scan. A NUL before the closing '}'
  // ends the count with the groups seen so far.
  const auto* s = reinterpret_cast<const BYTE*>(text->bytes);
  UINT i = text->length;
  UINT depth = 0;
  UINT count = 0;
  while (s[i]) {
    BYTE c = s[i];
    if (c == '"') {
      i = SkipQuoted(s, i);
      continue;
    }
    if (c == '{') {
      if (depth == 0) ++count;
      ++depth;
    } else if (c == '}') {
      if (depth == 0) break;
      --depth;
    }
    ++i;
  }
  return count;
}

// Moves the cursor past the list's '{': the token after the blanks ("IDList")
// may end on it, else it is searched for.
bool EnterIdList(MdlText* value) {
  // The first word read is discarded. Returns false when no word follows or no '{' is found.
  BYTE end = 0;
  char word[kMdlTokenMax];
  if (!MdlNextWord(value, word, &end)) return false;
  return MdlSkipPast(value, '{') != nullptr;
}

// Frees the previous string before storing the new one, which may be null.
void ReplaceString(char** slot, char* text) {
  MdlFree(*slot);
  *slot = text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines.

ItemDescriptor* MdlFindOpenDescriptor(WORD identifier, MdlCompileState* state) {
  // Descriptors are appended in file order, and a variant copy is made only when an earlier
  // descriptor with its identifier exists. So the first match here is never a variant copy.
  for (ItemDescriptor* d = state->header->descriptors; d; d = d->next) {
    if (d->identifier == identifier) return d;
  }
  return nullptr;
}

// Needs both words to match; variant 0 finds the first base block of the identifier.
ItemDescriptor* MdlFindCompiledDescriptor(WORD identifier, WORD variant, MdlCompileState* state) {
  for (ItemDescriptor* d = state->header->descriptors; d; d = d->next) {
    if (d->identifier == identifier && d->variant == variant) return d;
  }
  return nullptr;
}

// Compares the low 16 bits, the shown value that option ids hold.
OptionEntry* MdlFindValueEntry(WORD optionId, OptionEntry* first) {
  for (OptionEntry* e = first; e; e = e->next) {
    if (static_cast<WORD>(e->optionId) == optionId) return e;
  }
  return nullptr;
}

// On a repeated option id, the new entry and its command are freed and 0 is returned, so the
// caller must not touch the entry afterwards. Otherwise the entry is linked at the tail, keeping
// statement order, and 1 is returned.
int MdlAppendValueEntry(OptionEntry** first, OptionEntry* entry) {
  OptionEntry** link = first;
  while (*link) {
    if ((*link)->optionId == entry->optionId) {
      MdlFree(entry->command);
      MdlFree(entry);
      return 0;
    }
    link = &(*link)->next;
  }
  *link = entry;
  return 1;
}

// Expects a base type. PickSlot uses the PageOptionEntry size because SlotOptionEntry is also 40
// bytes. Every other type, PickOne and PickMany among them, gets the bare 24-byte head.
UINT MdlValueEntrySize(WORD type) {
  switch (type) {
    case MDL_TYPE_PICK_PAGE:
    case MDL_TYPE_PICK_SLOT:
      return sizeof(PageOptionEntry);
    case MDL_TYPE_FONT_TABLE:
      return sizeof(FontTableEntry);
    default:
      return sizeof(OptionEntry);
  }
}

WORD MdlParseItemType(MdlCompileState* state, MdlText* value, ItemDescriptor* descriptor) {
  const auto* v = reinterpret_cast<const BYTE*>(value->bytes);
  UINT n = 0;
  while (!IsWordEnd(v[n]) && v[n] != '|') ++n;
  char word[kMdlTypeWordMax + 1] = {};
  if (n <= kMdlTypeWordMax) std::memcpy(word, v, n);
  WORD type = static_cast<WORD>(Vocabulary(state, kItemTypes, n <= kMdlTypeWordMax ? word : nullptr));
  UINT i = n;
  // Nothing follows the type word. A bare Identity lacks its item and is reported, though the
  // Identity type is still returned.
  if (v[i] == 0) {
    if (type == MDL_TYPE_IDENTITY) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "Identity names no item");
    return type;
  }
  // The Identity form is "Identity *Name". The identifier of Name goes into descriptor->variant,
  // from which OpenUI copies type, default and values.
  if (type == MDL_TYPE_IDENTITY) {
    while (MdlIsBlank(v[i])) ++i;
    if (v[i] != '*') {
      MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "Identity names no item");
      return type;
    }
    ++i;
    UINT start = i;
    while (!IsWordEnd(v[i])) ++i;
    std::string name(reinterpret_cast<const char*>(v + start), i - start);
    const IdentifierRecord* id = IdentifierFindByName(name.c_str());
    if (id) {
      descriptor->variant = id->identifier;
    } else {
      MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, name.c_str());
    }
    return type;
  }
  while (v[i] && v[i] != '|') ++i;
  // Without a '|' there is no modifier, and any other text after the type word is ignored.
  if (!v[i]) return type;
  ++i;
  while (MdlIsBlank(v[i])) ++i;
  UINT start = i;
  while (!IsWordEnd(v[i])) ++i;
  std::string modifier(reinterpret_cast<const char*>(v + start), i - start);
  bool fits = modifier.size() <= kMdlTypeWordMax;
  // The modifier is ORed onto the type, so "String | TypeUnknown" gives 0x2010. An over-long
  // modifier is looked up as null and ORs in the fallback 1.
  return static_cast<WORD>(type | Vocabulary(state, kItemTypes, fits ? modifier.c_str() : nullptr));
}

// ---------------------------------------------------------------------------
// FileVersion and the library names.

int MdlKeyFileVersion(MdlCompileState* state, MdlStatement* statement) {
  // Zeroing first means any part of the field the conversion does not write reads as NUL. The
  // conversion is limited to 15 characters of the 16-character field.
  std::memset(state->header->fileVersion, 0, sizeof(state->header->fileVersion));
  AnsiToWide(state->header->fileVersion, statement->value.bytes, kMdlFileVersionChars - 1);
  return 1;
}

namespace {

int SetLibraryName(MdlStatement* statement, WCHAR** slot) {
  // A later statement of the same keyword replaces the earlier name. When MdlTakeQuotedWide gives
  // null, the slot is left null.
  WCHAR* name = MdlTakeQuotedWide(&statement->value, nullptr);
  MdlFree(*slot);
  *slot = name;
  return 1;
}

}  // namespace

int MdlKeyUIResDLLName(MdlCompileState* state, MdlStatement* statement) {
  return SetLibraryName(statement, &state->header->uiResDllName);
}

int MdlKeyExcDepDLLName(MdlCompileState* state, MdlStatement* statement) {
  return SetLibraryName(statement, &state->header->excDepDllName);
}

// ---------------------------------------------------------------------------
// OpenUI and CloseUI.

int MdlKeyOpenUI(MdlCompileState* state, MdlStatement* statement) {
  // Blocks do not nest. The handlers here return 0 only when a statement is refused, as here, and
  // 1 when it was handled or only reported.
  if (state->openItemName) {
    MdlReport(state, MDL_DIAG_REFUSED, "a block is already open");
    return 0;
  }
  const char* first = statement->word1.bytes;
  if (first[0] != '*') {
    MdlReport(state, MDL_DIAG_REFUSED, "the item name must begin with '*'");
    return 0;
  }
  // The identifier is looked up without its leading '*'.
  const IdentifierRecord* id = IdentifierFindByName(first + 1);
  if (!id) {
    MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, first + 1);
    return 0;
  }
  // A variant number of 0 is no variant: a copy with variant word 0 would
  // count as the owner of its base's values.
  WORD variant = 0;
  // Parsed as a signed number and cut to 16 bits, so "-1" becomes 0xFFFF.
  if (!Empty(statement->word2)) variant = static_cast<WORD>(MdlParseSignedInt(statement->word2.bytes, nullptr));
  // The block name is kept until CloseUI frees it. On failure both allocations are released
  // together, so nothing gets linked.
  char* name = MdlDupString(first + 1);
  auto* d = static_cast<ItemDescriptor*>(MdlAlloc(sizeof(ItemDescriptor)));
  if (!name || !d) {
    MdlFree(name);
    MdlFree(d);
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return 0;
  }
  // Only a variant looks for a base: the first descriptor opened with the same identifier.
  ItemDescriptor* base = variant ? MdlFindOpenDescriptor(id->identifier, state) : nullptr;
  if (base) {
    *d = *base;
    d->next = nullptr;
    d->exclusive = nullptr;
    d->variant = variant;
  } else {
    // With its variant dropped, the block compiles as a base with its own type word.
    if (variant) MdlReport(state, MDL_DIAG_NO_EFFECT, "variant number without an earlier base; dropped");
    d->identifier = id->identifier;
    d->item = id->item;
    // May store an Identity's shared identifier in d->variant, which is tested next.
    d->type = MdlParseItemType(state, &statement->value, d);
    if (d->variant) {
      // The source must have been opened earlier, and its default was already turned into an index
      // at its CloseUI. This block's openDefaultSet stays FALSE, so CloseUI does not convert that
      // index a second time.
      if (const ItemDescriptor* source = MdlFindOpenDescriptor(d->variant, state)) {
        d->type = static_cast<WORD>(d->type | source->type);
        d->defaultValue = source->defaultValue;
        d->values = source->values;
      }
    }
    // Only descriptors built in this branch may take a slot; variants never do, so a slot lookup
    // by item finds the base.
    int slot = MdlSlotIndex(d->item);
    // An Identity of an item already described binds another keyword to it:
    // the item keeps the descriptor that holds its commands and rules.
    bool sharesDescribed = (d->type & MDL_TYPE_IDENTITY) && slot >= 0 && state->header->slots[slot];
    // A later base block of the same item replaces the slot's entry. An Identity gives way to an
    // item that is already described.
    if (slot >= 0 && !sharesDescribed) state->header->slots[slot] = d;
  }
  // Appending at the tail keeps file order, which MdlFindOpenDescriptor relies on to find the base
  // first.
  if (state->descriptorTail) {
    state->descriptorTail->next = d;
  } else {
    state->header->descriptors = d;
  }
  state->descriptorTail = d;
  // These fields stay set until CloseUI. openDescriptor is this block's own descriptor, while
  // openIdentifier leads value and option statements to the base.
  state->openItemName = name;
  state->openIdentifier = d->identifier;
  state->openVariant = d->variant;
  state->openDescriptor = d;
  state->openDefaultSet = FALSE;
  return 1;
}

int MdlKeyCloseUI(MdlCompileState* state, MdlStatement*) {
  // A stray CloseUI is reported but not refused.
  if (!state->openItemName) {
    MdlReport(state, MDL_DIAG_OUTSIDE_BLOCK, nullptr);
    return 1;
  }
  // Only a default that this block's Default statement set holds an option
  // id; an inherited one is already an index.
  ItemDescriptor* d = state->openDescriptor;
  // `type & 1` takes PickOne and the PickPage, PickSlot and FontTbl types, but not PickMany (2).
  // Example: options with ids 5, 9 and 12, and a Default naming the value 9, leave defaultValue 1.
  if (d && (d->type & 1) && state->openDefaultSet) {
    WORD index = 0;
    const OptionEntry* e = static_cast<const OptionEntry*>(d->values);
    while (e && static_cast<WORD>(e->optionId) != d->defaultValue) {
      e = e->next;
      ++index;
    }
    // An id that is not in the list is reported, and the default falls back to index 0.
    if (!e) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "the Default names no option of the block");
    d->defaultValue = e ? index : 0;
  }
  // All open-block state is reset, keywordHint included, so later statements see no open item.
  MdlFree(state->openItemName);
  state->openItemName = nullptr;
  state->openIdentifier = 0;
  state->openVariant = 0;
  state->openDescriptor = nullptr;
  state->openDefaultSet = FALSE;
  state->keywordHint = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Options and defaults of the open block.

namespace {

// Adds one list entry; false when the list statement should stop.
bool AddListEntry(MdlCompileState* state, ItemDescriptor* d, const char* name, MdlText* value, bool withCommand,
                  bool* added) {
  *added = false;
  // An unknown name stops the surrounding list. A duplicate, by contrast, is reported and the list
  // goes on.
  const SymbolRecord* symbol = FindSymbol(state, name);
  if (!symbol) return false;
  // Sized by the base type, so a PickPage, PickSlot or FontTbl entry has room for the fields after
  // the shared head.
  auto* entry = static_cast<OptionEntry*>(MdlAlloc(MdlValueEntrySize(MdlBaseType(d->type))));
  if (!entry) {
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return false;
  }
  entry->optionId = static_cast<WORD>(symbol->value);
  // The command is the next quoted string at the cursor.
  if (withCommand) entry->command = MdlTakeQuotedBytes(value, nullptr);
  // For list types, d->values is the head of the entry list.
  if (MdlAppendValueEntry(reinterpret_cast<OptionEntry**>(&d->values), entry)) {
    *added = true;
  } else {
    MdlReport(state, MDL_DIAG_RECORD_DROPPED, name);
  }
  return true;
}

// Entries are either bare names or {Name "command"}, and only a braced entry can carry a command.
void ParseIdList(MdlCompileState* state, ItemDescriptor* d, MdlText* value) {
  if (!EnterIdList(value)) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no ID list");
    return;
  }
  bool added = false;
  char word[kMdlTokenMax];
  for (;;) {
    BYTE c = MdlSkipSpace(value);
    // The list ends at its closing '}' or at the end of the value.
    if (c == 0 || c == '}') return;
    BYTE end = 0;
    if (c == '{') {
      // Steps past the entry's '{' before its name is read.
      ++value->length;
      char* name = MdlNextWord(value, word, &end);
      if (!name || !*name) {
        MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "");
        return;
      }
      // The command must stand inside this entry's braces.
      bool withCommand = NextQuote(value) < ScanOutsideQuotes(value, value->length, '}');
      if (!AddListEntry(state, d, name, value, withCommand, &added)) return;
      // A braced entry must close right after its name and command; otherwise the rest of the list
      // is abandoned.
      if (MdlSkipSpace(value) != '}') {
        MdlReport(state, MDL_DIAG_NO_EFFECT, "entry without its '}' ends the list");
        return;
      }
      ++value->length;
    } else {
      char* name = MdlNextWord(value, word, &end);
      if (!name || !*name) {
        MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "");
        return;
      }
      if (!AddListEntry(state, d, name, value, false, &added)) return;
    }
  }
}

}  // namespace

int MdlHandleOption(MdlCompileState* state, MdlStatement* statement) {
  // Uses the base descriptor found by identifier, so options written in a variant's block go into
  // the base's list or Boolean record.
  ItemDescriptor* d = MdlFindOpenDescriptor(state->openIdentifier, state);
  if (!d) return 1;
  WORD type = MdlBaseType(d->type);
  bool list = IsListType(type);
  // An Identity's list or Boolean values belong to its source, so they are refused here. Other
  // types fall through to the checks below.
  if (d->variant != 0 && (list || type == MDL_TYPE_BOOLEAN)) {
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "the values belong to the item this one shares");
    return 1;
  }
  MdlText* value = &statement->value;
  const char* word = statement->word1.bytes;
  // With no option word, the value is taken as an ID list.
  if (!word[0]) {
    if (list) {
      ParseIdList(state, d, value);
    } else {
      MdlReport(state, MDL_DIAG_WRONG_BLOCK, "an ID list needs a list type");
    }
    return 1;
  }
  if (list) {
    bool added = false;
    // A single option: word1 names the option, and a non-empty value supplies its command.
    AddListEntry(state, d, word, value, !Empty(*value), &added);
  } else if (type == MDL_TYPE_BOOLEAN) {
    // The Boolean record is created by the first True or False statement and reused after that.
    auto* b = static_cast<BooleanValues*>(d->values);
    if (!b) {
      b = static_cast<BooleanValues*>(MdlAlloc(sizeof(BooleanValues)));
      if (!b) {
        MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
        return 1;
      }
      d->values = b;
    }
    bool isTrue = std::strcmp(word, "True") == 0;
    // Any word other than True or False is reported and handled as False.
    if (!isTrue && std::strcmp(word, "False") != 0) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word);
    // An empty value leaves the existing command of that side in place.
    if (!Empty(*value)) ReplaceString(isTrue ? &b->trueCommand : &b->falseCommand, MdlTakeQuotedBytes(value, nullptr));
  } else {
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "options need a list or Boolean type");
  }
  return 1;
}

int MdlHandleDefault(MdlCompileState* state, MdlStatement* statement) {
  // Unlike option statements, Default acts on the open block's own descriptor, so a variant block
  // sets its own default.
  ItemDescriptor* d = state->openDescriptor;
  if (!d) return 1;
  char* word = statement->value.bytes;
  // Cuts the value in place at the first blank, so only its first word is used.
  for (char* p = word; *p; ++p) {
    if (MdlIsBlank(static_cast<BYTE>(*p))) {
      *p = 0;
      break;
    }
  }
  WORD type = MdlBaseType(d->type);
  // List types with bit 0 store the option id here, and CloseUI turns it into an index because
  // openDefaultSet is set. PickMany lacks bit 0 and is refused below as having no default.
  if (d->type & 1) {
    if (const SymbolRecord* symbol = FindSymbol(state, word)) {
      d->defaultValue = static_cast<WORD>(symbol->value);
      state->openDefaultSet = TRUE;
    }
    return 1;
  }
  // Numeric defaults come from NumericValue instead.
  if (type != MDL_TYPE_BOOLEAN && type != MDL_TYPE_STRING) {
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "the block's type has no default");
    return 1;
  }
  if (d->variant != 0) {
    // The default lives in the value record, which belongs to the item this
    // one shares.
    MdlReport(state, MDL_DIAG_WRONG_BLOCK, "the values belong to the item this one shares");
    return 1;
  }
  if (type == MDL_TYPE_BOOLEAN) {
    bool isTrue = std::strcmp(word, "True") == 0;
    // An unknown word is reported and stored as 0, False.
    if (!isTrue && std::strcmp(word, "False") != 0) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word);
    auto* b = static_cast<BooleanValues*>(d->values);
    // The record is created when absent. If that allocation fails, the statement has no effect.
    if (!b) b = static_cast<BooleanValues*>(d->values = MdlAlloc(sizeof(BooleanValues)));
    if (b) b->defaultValue = isTrue ? 1 : 0;
    return 1;
  }
  // A String default is a value name, and its symbol value is cut to SHORT.
  const SymbolRecord* symbol = FindSymbol(state, word);
  if (!symbol) return 1;
  auto* f = static_cast<StringFormat*>(d->values);
  if (!f) f = static_cast<StringFormat*>(d->values = MdlAlloc(sizeof(StringFormat)));
  if (f) f->defaultValue = static_cast<SHORT>(symbol->value);
  return 1;
}

// ---------------------------------------------------------------------------
// Value statements of the open block.

int MdlKeyNumericValue(MdlCompileState* state, MdlStatement* statement) {
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_NUMERIC);
  if (!d) return 1;
  auto* r = static_cast<NumericRange*>(d->values);
  if (!r) r = static_cast<NumericRange*>(d->values = MdlAlloc(sizeof(NumericRange)));
  if (!r) return 1;
  // Clears the record each time, so a repeated NumericValue replaces every field rather than
  // merging.
  std::memset(r, 0, sizeof(*r));
  MdlText* value = &statement->value;
  bool quote = false;
  // The form is an optional number, then quoted numbers. Example: `3 "1 50 0 100"` gives fields[0]
  // 3, fields[1] 1, default 50, minimum 0 and maximum 100, and fields 2 to 5 stay zero.
  if (MdlSkipSpace(value) != '"') {
    BYTE end = 0;
    r->fields[0] = static_cast<SHORT>(MdlAtoi(MdlNextToken(value, &end)));
    // A leading token that ends on the quote already leaves the cursor inside the quotes, so no
    // search for '"' is made.
    quote = end == '"';
  }
  if (!quote && !MdlSkipPast(value, '"')) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no quoted numbers");
    return 1;
  }
  // Inside the quotes: the second field, default, minimum, maximum, then the
  // third to sixth fields.
  LONG n[8] = {};
  // Positions 0 and 4 to 7 are read into n so they can be cut to SHORT afterwards; any that are
  // not read stay 0.
  LONG* const targets[] = {&n[0], &r->defaultValue, &r->minimum, &r->maximum, &n[4], &n[5], &n[6], &n[7]};
  ReadNumbers(value, targets, 8);
  r->fields[1] = static_cast<SHORT>(n[0]);
  for (UINT i = 0; i < 4; ++i) r->fields[2 + i] = static_cast<SHORT>(n[4 + i]);
  return 1;
}

int MdlKeyStringValue(MdlCompileState* state, MdlStatement* statement) {
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_STRING);
  if (!d) return 1;
  auto* f = static_cast<StringFormat*>(d->values);
  if (!f) f = static_cast<StringFormat*>(d->values = MdlAlloc(sizeof(StringFormat)));
  if (!f) return 1;
  // The default is kept, since Default may set it before or after this statement. The other fields
  // are cleared, so a repeated statement replaces them.
  f->maxLength = 0;
  f->charset = 0;
  f->display = 0;
  MdlText* value = &statement->value;
  BYTE end = 0;
  // The form is "maxLength charset | display", and reading stops wherever the value ends.
  f->maxLength = static_cast<SHORT>(MdlNextInt(value, &end));
  if (end == 0) return 1;
  char* charset = MdlNextToken(value, &end);
  f->charset = static_cast<WORD>(Vocabulary(state, kCharsets, charset));
  if (end == 0) return 1;
  // If the charset token stopped on '|' and no further '|' is found, the display word is not read
  // and this is reported. With no '|' at all, the display stays 0 without a report.
  bool directBar = end == '|';
  if (MdlSkipPast(value, '|')) {
    f->display = static_cast<WORD>(Vocabulary(state, kDisplayFlags, MdlNextToken(value, &end)));
  } else if (directBar) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "display word not read: '|' needs a blank before it");
  }
  return 1;
}

int MdlKeyPageMMValue(MdlCompileState* state, MdlStatement* statement) {
  // Sets the paper size, in 0.1 mm, of the PickPage option named by the second word.
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_PICK_PAGE);
  if (!d) return 1;
  auto* entry = reinterpret_cast<PageOptionEntry*>(NamedEntry(state, d, statement));
  if (!entry) return 1;
  MdlText* value = &statement->value;
  if (!MdlSkipPast(value, '"')) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no quoted size");
    return 1;
  }
  LONG* const targets[] = {&entry->paperWidth, &entry->paperLength};
  // A missing second number leaves paperLength as it was.
  ReadNumbers(value, targets, 2);
  return 1;
}

int MdlKeyPageValue(MdlCompileState* state, MdlStatement* statement) {
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_PICK_PAGE);
  if (!d) return 1;
  // All three parts must be present before the option is looked up.
  if (Empty(statement->word1) || Empty(statement->word2) || Empty(statement->value)) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "PageValue needs two words and a value");
    return 1;
  }
  auto* entry = reinterpret_cast<PageOptionEntry*>(NamedEntry(state, d, statement));
  if (!entry) return 1;
  MdlText* value = &statement->value;
  BYTE end = 0;
  // Resolution: a value name or a decimal number.
  char a[kMdlTokenMax];
  MdlNextWord(value, a, &end);
  LONG resolution = 0;
  // A value name takes precedence over a number. A word that is neither a name nor a number, or
  // the number 0, drops the row.
  if (const SymbolRecord* symbol = SymbolFindByName(a)) {
    resolution = symbol->value;
  } else if ((resolution = MdlAtoi(a)) == 0) {
    MdlReport(state, MDL_DIAG_RECORD_DROPPED, a);
    return 1;
  }
  // Orientation: a value name.
  char b[kMdlTokenMax];
  MdlNextWord(value, b, &end);
  // The orientation must be a known value name.
  const SymbolRecord* orientation = *b ? FindSymbol(state, b) : nullptr;
  if (!orientation) {
    MdlReport(state, MDL_DIAG_RECORD_DROPPED, "no orientation");
    return 1;
  }
  auto* area = static_cast<PageAreaEntry*>(MdlAlloc(sizeof(PageAreaEntry)));
  if (!area) return 1;
  area->resolution = static_cast<WORD>(resolution);
  area->orientation = static_cast<WORD>(orientation->value);
  // Optional condition: an identifier and a value.
  if (MdlSkipSpace(value) != '"') {
    char name[kMdlTokenMax];
    char c[kMdlTokenMax] = {};
    MdlNextWord(value, name, &end);
    const IdentifierRecord* id = *name ? IdentifierFindByName(name) : nullptr;
    if (id) MdlNextWord(value, c, &end);
    // An unknown identifier or a missing value frees the area, so no row is added.
    if (!id || !*c) {
      MdlReport(state, MDL_DIAG_RECORD_DROPPED, *name ? name : "no condition");
      MdlFree(area);
      return 1;
    }
    area->conditionIdentifier = id->identifier;
    // The value is a value name, or else True or False through MdlBoolValue. Other words are
    // reported but still stored as MdlBoolValue gives them.
    if (const SymbolRecord* symbol = SymbolFindByName(c)) {
      area->conditionValue = static_cast<WORD>(symbol->value);
    } else {
      if (std::strcmp(c, "True") != 0 && std::strcmp(c, "False") != 0) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, c);
      area->conditionValue = static_cast<WORD>(MdlBoolValue(c));
    }
  }
  if (MdlSkipPast(value, '"')) {
    LONG* const targets[] = {&area->left,           &area->top,        &area->printableWidth,
                             &area->printableLength, &area->paperWidth, &area->paperLength};
    ReadNumbers(value, targets, 6);
  } else {
    // The row is still appended even though no numbers were read.
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no quoted area; the row is empty");
  }
  // Rows are appended at the tail, in statement order.
  PageAreaEntry** link = &entry->areas;
  while (*link) link = &(*link)->next;
  *link = area;
  return 1;
}

int MdlKeySlotPaper(MdlCompileState* state, MdlStatement* statement) {
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_PICK_SLOT);
  if (!d) return 1;
  auto* entry = reinterpret_cast<SlotOptionEntry*>(NamedEntry(state, d, statement));
  if (!entry) return 1;
  MdlText* value = &statement->value;
  // The form is {Name Name ...}, a list of paper value names.
  if (!MdlSkipPast(value, '{')) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no paper list");
    return 1;
  }
  std::vector<WORD> papers;
  const auto* s = reinterpret_cast<const BYTE*>(value->bytes);
  UINT i = value->length;
  for (;;) {
    while (MdlIsBlank(s[i]) || MdlIsLineEnd(s[i])) ++i;
    if (s[i] == 0 || s[i] == '}') break;
    UINT start = i;
    while (!IsWordEnd(s[i]) && s[i] != '}') ++i;
    std::string name(reinterpret_cast<const char*>(s + start), i - start);
    const SymbolRecord* symbol = FindSymbol(state, name.c_str());
    // The `}` test in the scan loop above ends a name there as well, so "{A4}" works without a
    // blank before the brace.
    if (!symbol) return 1;  // one unknown name leaves the list as it was
    papers.push_back(static_cast<WORD>(symbol->value));
  }
  // Leaves the cursor on the closing '}' or on the NUL.
  value->length = i;
  WORD* array = nullptr;
  // An empty list stores a null array and a count of 0.
  if (!papers.empty()) {
    array = static_cast<WORD*>(MdlAlloc(papers.size() * sizeof(WORD)));
    if (!array) return 1;
    std::memcpy(array, papers.data(), papers.size() * sizeof(WORD));
  }
  // The old array is replaced only after every name has resolved.
  MdlFree(entry->papers);
  entry->papers = array;
  entry->paperCount = static_cast<LONG>(papers.size());
  return 1;
}

int MdlKeyTTFS(MdlCompileState* state, MdlStatement* statement) {
  ItemDescriptor* d = ValueTarget(state, MDL_TYPE_FONT_TABLE);
  if (!d) return 1;
  auto* entry = reinterpret_cast<FontTableEntry*>(NamedEntry(state, d, statement));
  if (!entry) return 1;
  MdlText* value = &statement->value;
  if (!EnterIdList(value)) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no ID list");
    return 1;
  }
  // The groups are counted first so both arrays are sized once. Each group is {"TrueType name"
  // "device name"}.
  UINT count = CountGroups(value);
  char** trueType = count ? static_cast<char**>(MdlAlloc(count * sizeof(char*))) : nullptr;
  char** device = count ? static_cast<char**>(MdlAlloc(count * sizeof(char*))) : nullptr;
  if (count && (!trueType || !device)) {
    MdlFree(trueType);
    MdlFree(device);
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return 1;
  }
  UINT filled = 0;
  // Stops at the first group that is not well formed. Example: `IDList { {"A" "B"} {"C"} }` counts
  // 2, fills 1 from the first group, frees "C" and reports.
  while (filled < count) {
    if (MdlSkipSpace(value) != '{') break;
    ++value->length;
    UINT pairEnd = ScanOutsideQuotes(value, value->length, '}');
    // A group without its closing '}' ends the reading.
    if (!value->bytes[pairEnd]) break;
    char* first = nullptr;
    char* second = nullptr;
    // Both strings must begin before the group's '}', so a quote that belongs to the next group is
    // never taken.
    if (NextQuote(value) < pairEnd) first = MdlTakeQuotedBytes(value, nullptr);
    if (first && NextQuote(value) < pairEnd) second = MdlTakeQuotedBytes(value, nullptr);
    if (!first || !second) {
      MdlFree(first);
      break;
    }
    trueType[filled] = first;
    device[filled] = second;
    ++filled;
    // Skips past the group's '}', whatever else the group held.
    value->length = pairEnd + 1;
  }
  if (filled < count) MdlReport(state, MDL_DIAG_RECORD_DROPPED, "incomplete font pair ends the list");
  // The old pairs are freed only after the new ones are read; the entry then holds however many
  // new pairs were filled.
  for (LONG i = 0; i < entry->pairCount; ++i) {
    MdlFree(entry->trueTypeNames[i]);
    MdlFree(entry->deviceNames[i]);
  }
  MdlFree(entry->trueTypeNames);
  MdlFree(entry->deviceNames);
  // With no pair read, the arrays are released and the entry is left empty. Otherwise the arrays
  // keep their counted size, and pairCount tells how many slots hold strings.
  if (filled == 0) {
    MdlFree(trueType);
    MdlFree(device);
    trueType = device = nullptr;
  }
  entry->trueTypeNames = trueType;
  entry->deviceNames = device;
  entry->pairCount = static_cast<LONG>(filled);
  return 1;
}

int MdlKeyOptionCommand(MdlCompileState* state, MdlStatement* statement) {
  // Uses the open block's own descriptor, so a variant or Identity block gets its own pair.
  ItemDescriptor* d = state->openItemName ? state->openDescriptor : nullptr;
  if (!d) {
    MdlReport(state, MDL_DIAG_OUTSIDE_BLOCK, nullptr);
    return 1;
  }
  MdlText* value = &statement->value;
  if (!MdlSkipPast(value, '{')) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no '{'");
    return 1;
  }
  auto* pair = static_cast<OptionCommandPair*>(MdlAlloc(sizeof(OptionCommandPair)));
  if (!pair) return 1;
  BYTE end = 0;
  // The form is {"first" "second"}. The second string is read only when the first did not end the
  // value.
  pair->first = MdlTakeQuotedBytes(value, &end);
  if (end != 0) pair->second = MdlTakeQuotedBytes(value, &end);
  OptionCommandPair* old = d->commands;
  // The new pair is stored before the scan, so this descriptor no longer counts as a user of the
  // old one.
  d->commands = pair;
  if (old) {
    // A variant or an Identity item may share the pair with its base.
    bool shared = false;
    // A variant copy takes its base's commands pointer in OpenUI, so the old pair is freed only
    // when no descriptor in the list still points to it.
    for (const ItemDescriptor* other = state->header->descriptors; other; other = other->next) {
      if (other->commands == old) shared = true;
    }
    if (!shared) {
      MdlFree(old->first);
      MdlFree(old->second);
      MdlFree(old);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Font lists.

FontListEntry** MdlParseFontList(MdlCompileState* state, MdlText* value, UINT* count) {
  *count = 0;
  // Entries are {"name" number}. When nothing is read, the count stays 0 and null is returned.
  if (!EnterIdList(value)) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no ID list");
    return nullptr;
  }
  UINT counted = CountGroups(value);
  if (counted == 0) return nullptr;
  auto** list = static_cast<FontListEntry**>(MdlAlloc(counted * sizeof(FontListEntry*)));
  if (!list) {
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return nullptr;
  }
  UINT filled = 0;
  while (filled < counted) {
    if (MdlSkipSpace(value) != '{') break;
    ++value->length;
    UINT entryEnd = ScanOutsideQuotes(value, value->length, '}');
    if (!value->bytes[entryEnd]) break;
    // The name must start inside the entry's braces.
    if (NextQuote(value) >= entryEnd) break;
    BYTE end = 0;
    char* name = MdlTakeQuotedBytes(value, &end);
    if (!name) break;
    auto* entry = static_cast<FontListEntry*>(MdlAlloc(sizeof(FontListEntry)));
    if (!entry) {
      MdlFree(name);
      break;
    }
    entry->name = name;
    // The number is read only when the name did not end the value.
    if (end != 0) entry->number = MdlNextInt(value, &end);
    list[filled++] = entry;
    // Skips past the entry's '}'.
    value->length = entryEnd + 1;
  }
  if (filled < counted) MdlReport(state, MDL_DIAG_RECORD_DROPPED, "incomplete font entry ends the list");
  if (filled == 0) {
    MdlFree(list);
    return nullptr;
  }
  *count = filled;
  return list;
}

namespace {

// The new list is parsed first, then the old list is freed with its old count. A failed parse
// leaves the slot null with a count of 0, replacing any earlier list.
int SetFontList(MdlCompileState* state, MdlStatement* statement, FontListEntry*** slot, DWORD* slotCount) {
  UINT count = 0;
  FontListEntry** list = MdlParseFontList(state, &statement->value, &count);
  MdlFreeFontList(*slot, *slotCount);
  *slot = list;
  *slotCount = count;
  return 1;
}

}  // namespace

int MdlKeyDeviceFonts(MdlCompileState* state, MdlStatement* statement) {
  return SetFontList(state, statement, &state->header->deviceFonts, &state->header->deviceFontCount);
}

int MdlKeyFontCartridge(MdlCompileState* state, MdlStatement* statement) {
  return SetFontList(state, statement, &state->header->fontCartridges, &state->header->fontCartridgeCount);
}

// ---------------------------------------------------------------------------
// CommandString.

int MdlKeyCommandString(MdlCompileState* state, MdlStatement* statement) {
  // word1 is a label that gives the number, cut to 16 bits, so the string is numbered by its label
  // and not by its position.
  WORD number = static_cast<WORD>(MdlLabelNumber(statement->word1.bytes));
  UINT length = 0;
  char* bytes = MdlTakeQuotedBytesEx(&statement->value, nullptr, &length);
  // A statement with no bytes is refused, and the handler returns 0.
  if (!bytes) {
    MdlReport(state, MDL_DIAG_REFUSED, "empty CommandString");
    return 0;
  }
  auto* entry = static_cast<CommandStringEntry*>(MdlAlloc(sizeof(CommandStringEntry)));
  if (!entry) {
    MdlFree(bytes);
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return 0;
  }
  entry->number = number;
  entry->length = length;
  entry->bytes = bytes;
  // Appended at the tail, so the list keeps statement order.
  if (state->commandStringTail) {
    state->commandStringTail->next = entry;
  } else {
    state->commandStrings = entry;
  }
  state->commandStringTail = entry;
  return 1;
}
