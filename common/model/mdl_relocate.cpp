// Relocating a model image. The image may come from a cache file that anyone
// could have written, so relocation first walks every reference the way the
// relocator and the lookups will and refuses the image unless
// - every reference lies inside the image, past the header, at its record's
//   alignment, with the whole record inside the image;
// - no two records overlap, no plain-offset record is reached twice (a
//   command pair shared by a base and its variants, a shared value list and
//   the tagged rule records excepted), and no list loops;
// - tagged references are offset * 16 + 1;
// - every condition program passes MdlCheckJudge and ends inside the image;
// - every string, FileVersion included, ends inside its field.
// Only then is each collected reference field turned into a pointer, exactly
// once. A refused image is left untouched.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "model/mdl_serialise.h"

namespace {

enum Mark : BYTE {
  MARK_FREE = 0,
  MARK_HEADER,
  MARK_DESCRIPTOR,
  MARK_PAIR,
  MARK_STRING,
  MARK_WIDE,
  MARK_ENTRY,
  MARK_AREA,
  MARK_PAPERS,
  MARK_NAMES,
  MARK_BOOLEAN,
  MARK_NUMERIC,
  MARK_FORMAT,
  MARK_EXCLUSIVE,
  MARK_COND,
  MARK_ITEM,
  MARK_ACTION,
  MARK_TRANSACT,
  MARK_ALERT_ACTION,
  MARK_ALERT,
  MARK_PROGRAM,
  MARK_STATEMENT,
  MARK_COMMAND_STRING,
  MARK_FONT_ARRAY,
  MARK_FONT_ENTRY,
  MARK_INSIDE = 0xFF,  // a byte of a record that starts before it
};

enum ClaimResult { CLAIM_BAD, CLAIM_NEW, CLAIM_SEEN };

struct Walk {
  BYTE* base;
  ULONGLONG size;
  std::vector<BYTE> marks;   // one per byte of the image
  std::vector<DWORD> plain;  // fields holding a plain offset to relocate
  std::vector<DWORD> tagged; // fields holding a tagged offset to relocate
  std::unordered_map<ULONGLONG, ULONGLONG> commandStrings;  // offset -> length
  std::unordered_map<ULONGLONG, WORD> ownedValues;          // offset -> base type
  std::vector<std::pair<ULONGLONG, WORD>> sharedValues;
};

template <class T>
T Read(const Walk& w, ULONGLONG offset) {
  T value;
  std::memcpy(&value, w.base + offset, sizeof(T));
  return value;
}

// Takes the bytes of one record. CLAIM_SEEN when a record of the same mark
// already starts there (whether that may be is the caller's business).
ClaimResult Claim(Walk& w, ULONGLONG offset, ULONGLONG bytes, ULONGLONG align, Mark mark) {
  if (offset < kMdlHeaderSize || offset >= w.size || offset % align != 0 || bytes == 0 || bytes > w.size - offset)
    return CLAIM_BAD;
  if (w.marks[offset] == mark) return CLAIM_SEEN;
  for (ULONGLONG i = offset; i < offset + bytes; ++i) {
    if (w.marks[i] != MARK_FREE) return CLAIM_BAD;
  }
  w.marks[offset] = mark;
  if (bytes > 1) std::memset(&w.marks[offset + 1], MARK_INSIDE, bytes - 1);
  return CLAIM_NEW;
}

bool ClaimNew(Walk& w, ULONGLONG offset, ULONGLONG bytes, ULONGLONG align, Mark mark) {
  return Claim(w, offset, bytes, align, mark) == CLAIM_NEW;
}

// Reads the plain reference in a field of a claimed record and keeps the
// field for relocation when it is not 0.
bool PlainRef(Walk& w, ULONGLONG field, ULONGLONG* target) {
  ULONGLONG value = Read<ULONGLONG>(w, field);
  *target = value;
  if (value == 0) return true;
  if (value < kMdlHeaderSize || value >= w.size) return false;
  w.plain.push_back(static_cast<DWORD>(field));
  return true;
}

// The same for a tagged reference; *target is the offset it names.
bool TaggedRef(Walk& w, ULONGLONG field, ULONGLONG* target) {
  ULONGLONG value = Read<ULONGLONG>(w, field);
  *target = 0;
  if (value == 0) return true;
  if ((value & 15) != 1 || (value >> 4) < kMdlHeaderSize || (value >> 4) >= w.size) return false;
  *target = value >> 4;
  w.tagged.push_back(static_cast<DWORD>(field));
  return true;
}

bool String8(Walk& w, ULONGLONG offset) {
  if (offset < kMdlHeaderSize || offset >= w.size) return false;
  const void* end = std::memchr(w.base + offset, 0, w.size - offset);
  if (!end) return false;
  ULONGLONG length = static_cast<const BYTE*>(end) - (w.base + offset);
  return ClaimNew(w, offset, length + 1, 1, MARK_STRING);
}

// An 8-bit string field of a claimed record; `required` refuses 0.
bool StringField(Walk& w, ULONGLONG field, bool required) {
  ULONGLONG offset = 0;
  if (!PlainRef(w, field, &offset)) return false;
  if (!offset) return !required;
  return String8(w, offset);
}

bool WideField(Walk& w, ULONGLONG field) {
  ULONGLONG offset = 0;
  if (!PlainRef(w, field, &offset)) return false;
  if (!offset) return true;
  if (offset < kMdlHeaderSize || offset % 2 != 0) return false;
  ULONGLONG i = offset;
  while (i + 2 <= w.size && Read<WCHAR>(w, i) != 0) i += 2;
  if (i + 2 > w.size) return false;
  return ClaimNew(w, offset, i + 2 - offset, 2, MARK_WIDE);
}

// ---------------------------------------------------------------------------
// Rule records.

bool Condition(Walk& w, ULONGLONG field) {
  ULONGLONG offset = 0;
  if (!TaggedRef(w, field, &offset)) return false;
  if (!offset) return true;
  if (offset < kMdlHeaderSize || offset % 4 != 0) return false;
  if (w.marks[offset] == MARK_COND) return true;  // a Judge shared by several rules
  ULONGLONG cells = (w.size - offset) / sizeof(CondCell);
  const auto* program = reinterpret_cast<const CondCell*>(w.base + offset);
  if (cells > 0xFFFFFFFFull || !MdlCheckJudge(program, static_cast<UINT>(cells))) return false;
  ULONGLONG length = 0;
  while (!(program[length].kind == COND_CELL_OPERATOR && program[length].operand == COND_OP_END)) ++length;
  return ClaimNew(w, offset, (length + 1) * sizeof(CondCell), 4, MARK_COND);
}

struct RuleKindInfo {
  ULONGLONG size;
  Mark mark;
};

const RuleKindInfo kRuleKinds[] = {
    {0, MARK_FREE},
    {sizeof(ItemRuleEntry), MARK_ITEM},
    {sizeof(ActionEntry), MARK_ACTION},
    {sizeof(TransactEntry), MARK_TRANSACT},
    {sizeof(AlertActionEntry), MARK_ALERT_ACTION},
    {sizeof(AlertEntry), MARK_ALERT},
};

bool Group(Walk& w, UINT kind, ULONGLONG field);

bool RuleEntryFields(Walk& w, UINT kind, ULONGLONG e) {
  switch (kind) {
    case MDL_RULE_ITEM:
      return Condition(w, e + offsetof(ItemRuleEntry, hide)) && Condition(w, e + offsetof(ItemRuleEntry, disable)) &&
             Condition(w, e + offsetof(ItemRuleEntry, lock));
    case MDL_RULE_TRANSACT:
      return Condition(w, e + offsetof(TransactEntry, condition)) &&
             Group(w, MDL_RULE_ACTION, e + offsetof(TransactEntry, actions));
    case MDL_RULE_ALERT_ACTION:
      return Group(w, MDL_RULE_TRANSACT, e + offsetof(AlertActionEntry, transacts));
    case MDL_RULE_ALERT:
      return Condition(w, e + offsetof(AlertEntry, condition)) &&
             Group(w, MDL_RULE_ALERT_ACTION, e + offsetof(AlertEntry, alertActions));
    default:
      return true;
  }
}

// A group reached through a tagged field. Groups may be shared and may join
// another group's chain; a chain that comes back to itself is refused. Each
// kind only reaches kinds below it, so no other chain of the same kind is
// half-walked meanwhile.
bool Group(Walk& w, UINT kind, ULONGLONG field) {
  ULONGLONG offset = 0;
  if (!TaggedRef(w, field, &offset)) return false;
  std::vector<ULONGLONG> chain;
  while (offset) {
    ClaimResult r = Claim(w, offset, kRuleKinds[kind].size, 8, kRuleKinds[kind].mark);
    if (r == CLAIM_BAD) return false;
    if (r == CLAIM_SEEN) {
      for (ULONGLONG c : chain) {
        if (c == offset) return false;
      }
      return true;
    }
    chain.push_back(offset);
    if (!RuleEntryFields(w, kind, offset)) return false;
    if (!TaggedRef(w, offset, &offset)) return false;
  }
  return true;
}

// Relocates the rule records reachable from the Exclusive entries. The
// entries stand back to back; their next fields only say whether another
// follows and are not relocated.
bool MdlRelocateRules(Walk& w) {
  ULONGLONG e = 0;
  if (!PlainRef(w, offsetof(ModelImageHeader, exclusives), &e)) return false;
  while (e) {
    if (!ClaimNew(w, e, sizeof(ExclusiveEntry), 8, MARK_EXCLUSIVE)) return false;
    if (!Condition(w, e + offsetof(ExclusiveEntry, hide)) || !Condition(w, e + offsetof(ExclusiveEntry, disable)) ||
        !Group(w, MDL_RULE_ITEM, e + offsetof(ExclusiveEntry, items)) ||
        !Group(w, MDL_RULE_ALERT, e + offsetof(ExclusiveEntry, alerts)) ||
        !Group(w, MDL_RULE_TRANSACT, e + offsetof(ExclusiveEntry, transacts)) ||
        !Group(w, MDL_RULE_TRANSACT, e + offsetof(ExclusiveEntry, transacts2)) ||
        !Condition(w, e + offsetof(ExclusiveEntry, lock)))
      return false;
    ULONGLONG next = Read<ULONGLONG>(w, e);
    if (next == 0) break;
    if (next != e + sizeof(ExclusiveEntry)) return false;
    e = next;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Value relocators.

typedef bool (*ValueRelocator)(Walk& w, ULONGLONG values, WORD type);

bool MdlRelocateListValues(Walk& w, ULONGLONG values, WORD type) {
  ULONGLONG size = MdlValueEntrySize(MdlBaseType(type));
  for (ULONGLONG e = values; e;) {
    if (!ClaimNew(w, e, size, 8, MARK_ENTRY)) return false;
    if (!StringField(w, e + offsetof(OptionEntry, command), false)) return false;
    if (!PlainRef(w, e + offsetof(OptionEntry, next), &e)) return false;
  }
  return true;
}

bool MdlRelocateBooleanValues(Walk& w, ULONGLONG values, WORD) {
  return ClaimNew(w, values, sizeof(BooleanValues), 8, MARK_BOOLEAN) &&
         StringField(w, values + offsetof(BooleanValues, trueCommand), false) &&
         StringField(w, values + offsetof(BooleanValues, falseCommand), false);
}

// The relocators of the second table walk the entries the list relocator
// has already taken.
bool MdlRelocatePageValues(Walk& w, ULONGLONG values, WORD) {
  for (ULONGLONG e = values; e; e = Read<ULONGLONG>(w, e)) {
    ULONGLONG area = 0;
    if (!PlainRef(w, e + offsetof(PageOptionEntry, areas), &area)) return false;
    while (area) {
      if (!ClaimNew(w, area, sizeof(PageAreaEntry), 8, MARK_AREA)) return false;
      if (!PlainRef(w, area + offsetof(PageAreaEntry, next), &area)) return false;
    }
  }
  return true;
}

bool MdlRelocateSlotValues(Walk& w, ULONGLONG values, WORD) {
  for (ULONGLONG e = values; e; e = Read<ULONGLONG>(w, e)) {
    LONG count = Read<LONG>(w, e + offsetof(SlotOptionEntry, paperCount));
    ULONGLONG papers = 0;
    if (count < 0 || !PlainRef(w, e + offsetof(SlotOptionEntry, papers), &papers)) return false;
    if (count == 0 ? papers != 0 : !ClaimNew(w, papers, 2ull * count, 2, MARK_PAPERS)) return false;
  }
  return true;
}

bool NameArray(Walk& w, ULONGLONG field, LONG count) {
  ULONGLONG names = 0;
  if (!PlainRef(w, field, &names)) return false;
  if (count == 0) return names == 0;
  if (!ClaimNew(w, names, 8ull * count, 8, MARK_NAMES)) return false;
  for (LONG i = 0; i < count; ++i) {
    if (!StringField(w, names + 8ull * i, true)) return false;
  }
  return true;
}

bool MdlRelocateFontTableValues(Walk& w, ULONGLONG values, WORD) {
  for (ULONGLONG e = values; e; e = Read<ULONGLONG>(w, e)) {
    LONG count = Read<LONG>(w, e + offsetof(FontTableEntry, pairCount));
    if (count < 0 || !NameArray(w, e + offsetof(FontTableEntry, trueTypeNames), count) ||
        !NameArray(w, e + offsetof(FontTableEntry, deviceNames), count))
      return false;
  }
  return true;
}

struct ValueRelocRow {
  WORD key;  // 0 ends the table
  ValueRelocator relocator;
};

// First table: keyed by the type's low byte; second: by the type without the
// flag bits. Both are consulted, so PickPage, PickSlot and FontTbl get the
// list relocation and their own.
const ValueRelocRow MdlValueRelocTable[] = {
    {MDL_TYPE_PICK_ONE, MdlRelocateListValues},
    {MDL_TYPE_PICK_MANY, MdlRelocateListValues},
    {MDL_TYPE_BOOLEAN, MdlRelocateBooleanValues},
    {0, nullptr},
};
const ValueRelocRow MdlValueRelocTable2[] = {
    {MDL_TYPE_PICK_PAGE, MdlRelocatePageValues},
    {MDL_TYPE_PICK_SLOT, MdlRelocateSlotValues},
    {MDL_TYPE_FONT_TABLE, MdlRelocateFontTableValues},
    {0, nullptr},
};

// Types the serialiser writes values for; any other type has none.
bool TypeHasValues(WORD base) {
  switch (base) {
    case MDL_TYPE_PICK_ONE:
    case MDL_TYPE_PICK_MANY:
    case MDL_TYPE_BOOLEAN:
    case MDL_TYPE_NUMERIC:
    case MDL_TYPE_STRING:
    case MDL_TYPE_PICK_PAGE:
    case MDL_TYPE_PICK_SLOT:
    case MDL_TYPE_FONT_TABLE:
      return true;
    default:
      return false;
  }
}

bool OwnedValues(Walk& w, ULONGLONG values, WORD type) {
  WORD base = MdlBaseType(type);
  if (base == MDL_TYPE_NUMERIC && !ClaimNew(w, values, sizeof(NumericRange), 8, MARK_NUMERIC)) return false;
  if (base == MDL_TYPE_STRING && !ClaimNew(w, values, sizeof(StringFormat), 8, MARK_FORMAT)) return false;
  for (const ValueRelocRow* row = MdlValueRelocTable; row->key; ++row) {
    if (row->key == (type & 0xFF) && !row->relocator(w, values, type)) return false;
  }
  for (const ValueRelocRow* row = MdlValueRelocTable2; row->key; ++row) {
    if (row->key == base && !row->relocator(w, values, type)) return false;
  }
  w.ownedValues.emplace(values, base);
  return true;
}

// ---------------------------------------------------------------------------
// Descriptors.

bool MdlRelocateDescriptors(Walk& w) {
  std::vector<ULONGLONG> descriptors;
  ULONGLONG d = 0;
  if (!PlainRef(w, offsetof(ModelImageHeader, descriptors), &d)) return false;
  while (d) {
    if (!ClaimNew(w, d, sizeof(ItemDescriptor), 8, MARK_DESCRIPTOR)) return false;
    descriptors.push_back(d);
    if (!PlainRef(w, d + offsetof(ItemDescriptor, next), &d)) return false;
  }
  for (ULONGLONG desc : descriptors) {
    ULONGLONG pair = 0;
    if (!PlainRef(w, desc + offsetof(ItemDescriptor, commands), &pair)) return false;
    if (pair) {
      ClaimResult r = Claim(w, pair, sizeof(OptionCommandPair), 8, MARK_PAIR);
      if (r == CLAIM_BAD) return false;
      if (r == CLAIM_NEW && (!StringField(w, pair + offsetof(OptionCommandPair, first), false) ||
                             !StringField(w, pair + offsetof(OptionCommandPair, second), false)))
        return false;
    }
    ULONGLONG exclusive = 0;
    if (!PlainRef(w, desc + offsetof(ItemDescriptor, exclusive), &exclusive)) return false;
    if (exclusive && w.marks[exclusive] != MARK_EXCLUSIVE) return false;
    ULONGLONG values = 0;
    if (!PlainRef(w, desc + offsetof(ItemDescriptor, values), &values)) return false;
    if (!values) continue;
    WORD type = Read<WORD>(w, desc + offsetof(ItemDescriptor, type));
    if (!TypeHasValues(MdlBaseType(type))) return false;
    if (Read<WORD>(w, desc + offsetof(ItemDescriptor, variant)) == 0) {
      if (!OwnedValues(w, values, type)) return false;
    } else {
      w.sharedValues.emplace_back(values, MdlBaseType(type));
    }
  }
  // A variant or Identity item refers to the values of an owner of its type.
  for (const auto& shared : w.sharedValues) {
    auto owner = w.ownedValues.find(shared.first);
    if (owner == w.ownedValues.end() || owner->second != shared.second) return false;
  }
  for (UINT slot = 0; slot < kMdlSlotCount; ++slot) {
    ULONGLONG target = 0;
    if (!PlainRef(w, offsetof(ModelImageHeader, slots) + 8ull * slot, &target)) return false;
    if (!target) continue;
    if (w.marks[target] != MARK_DESCRIPTOR) return false;
    if (MdlSlotIndex(Read<WORD>(w, target + offsetof(ItemDescriptor, item))) != static_cast<int>(slot)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tail.

bool CommandString(Walk& w, ULONGLONG offset, ULONGLONG length) {
  if (length == 0 || length > w.size) return false;
  ClaimResult r = Claim(w, offset, length, 1, MARK_COMMAND_STRING);
  if (r == CLAIM_BAD) return false;
  if (r == CLAIM_SEEN) {
    auto known = w.commandStrings.find(offset);
    return known != w.commandStrings.end() && known->second == length;
  }
  if (w.base[offset + length - 1] != 0) return false;
  w.commandStrings.emplace(offset, length);
  return true;
}

bool Program(Walk& w, ULONGLONG program, UINT depth);

bool Statements(Walk& w, ULONGLONG s, UINT depth) {
  while (s) {
    if (s < kMdlHeaderSize || s % 8 != 0 || s >= w.size || w.size - s < sizeof(CommandStatement)) return false;
    ULONGLONG kind = Read<ULONGLONG>(w, s + offsetof(CommandStatement, kind));
    ULONGLONG size = kind == COMMAND_GROUP_TYPE    ? sizeof(CommandGroupStatement)
                     : kind == COMMAND_STRING_TYPE ? sizeof(CommandStringStatement)
                     : kind == COMMAND_CONDITIONAL ? sizeof(CommandCondStatement)
                     : kind == COMMAND_FONT_TYPE   ? sizeof(CommandStatement)
                                                   : 0;
    if (!size || !ClaimNew(w, s, size, 8, MARK_STATEMENT)) return false;
    ULONGLONG next = 0;
    if (!PlainRef(w, s + offsetof(CommandStatement, next), &next)) return false;
    if (kind == COMMAND_STRING_TYPE) {
      ULONGLONG string = 0;
      if (!PlainRef(w, s + offsetof(CommandStringStatement, string), &string) || !string ||
          !CommandString(w, string, Read<ULONGLONG>(w, s + offsetof(CommandStringStatement, length))))
        return false;
    } else if (kind == COMMAND_CONDITIONAL) {
      ULONGLONG nested = 0;
      if (!PlainRef(w, s + offsetof(CommandCondStatement, program), &nested) || !nested ||
          !Program(w, nested, depth + 1))
        return false;
    }
    s = next;
  }
  return true;
}

bool Program(Walk& w, ULONGLONG program, UINT depth) {
  if (depth > kMdlCommandMaxNesting + 1) return false;
  if (!ClaimNew(w, program, sizeof(CommandProgram), 8, MARK_PROGRAM)) return false;
  ULONGLONG thenList = 0;
  ULONGLONG elseList = 0;
  return Condition(w, program + offsetof(CommandProgram, condition)) &&
         PlainRef(w, program + offsetof(CommandProgram, thenList), &thenList) && Statements(w, thenList, depth) &&
         PlainRef(w, program + offsetof(CommandProgram, elseList), &elseList) && Statements(w, elseList, depth);
}

bool FontList(Walk& w, ULONGLONG arrayField, ULONGLONG countField) {
  DWORD count = Read<DWORD>(w, countField);
  ULONGLONG array = 0;
  if (!PlainRef(w, arrayField, &array)) return false;
  if (count == 0) return array == 0;
  if (!ClaimNew(w, array, 8ull * count, 8, MARK_FONT_ARRAY)) return false;
  for (DWORD i = 0; i < count; ++i) {
    ULONGLONG entry = 0;
    if (!PlainRef(w, array + 8ull * i, &entry) || !entry) return false;
    if (!ClaimNew(w, entry, sizeof(FontListEntry), 8, MARK_FONT_ENTRY)) return false;
    if (!StringField(w, entry + offsetof(FontListEntry, name), true)) return false;
  }
  return true;
}

bool MdlRelocateTail(Walk& w) {
  if (!WideField(w, offsetof(ModelImageHeader, uiResDllName)) ||
      !WideField(w, offsetof(ModelImageHeader, excDepDllName)))
    return false;
  for (ULONGLONG field = offsetof(ModelImageHeader, jobStart); field <= offsetof(ModelImageHeader, pageEnd);
       field += 8) {
    ULONGLONG program = 0;
    if (!PlainRef(w, field, &program)) return false;
    if (program && !Program(w, program, 0)) return false;
  }
  return FontList(w, offsetof(ModelImageHeader, deviceFonts), offsetof(ModelImageHeader, deviceFontCount)) &&
         FontList(w, offsetof(ModelImageHeader, fontCartridges), offsetof(ModelImageHeader, fontCartridgeCount));
}

}  // namespace

int MdlRelocateImage(ModelImage* image) {
  if (!image) return 0;
  ModelImageHeader& header = image->header;
  if (header.totalSize < kMdlHeaderSize) return 0;
  bool terminated = false;
  for (WCHAR c : header.fileVersion) terminated = terminated || c == 0;
  if (!terminated) return 0;
  Walk w;
  w.base = reinterpret_cast<BYTE*>(image);
  w.size = header.totalSize;
  w.marks.assign(w.size, MARK_FREE);
  std::memset(w.marks.data(), MARK_INSIDE, kMdlHeaderSize);
  w.marks[0] = MARK_HEADER;
  // The Exclusive entries first: descriptors point to them.
  if (!MdlRelocateRules(w) || !MdlRelocateDescriptors(w) || !MdlRelocateTail(w)) return 0;
  const auto address = reinterpret_cast<ULONG_PTR>(image);
  for (DWORD field : w.plain) {
    ULONGLONG value = address + Read<ULONGLONG>(w, field);
    std::memcpy(w.base + field, &value, 8);
  }
  for (DWORD field : w.tagged) {
    ULONGLONG value = address + (Read<ULONGLONG>(w, field) >> 4);
    std::memcpy(w.base + field, &value, 8);
  }
  return 1;
}
