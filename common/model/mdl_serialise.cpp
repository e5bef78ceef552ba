// The serialiser: the compile state written into one block, the model image
// before relocation (which is also the cache file). Order: header, rule area
// (Judge programs, Item, Action, Transact, AlertAction and Alert groups,
// Exclusive entries), descriptor area (per descriptor its values, its command
// pair, the descriptor), tail area (CommandString bytes, library names, the
// five programs, the two font lists). Every writer frees what it copied.
#include "model/mdl_serialise.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zwin/text.h"

namespace {

// Rounds up to a multiple of 8: Pad8(13) is 16, Pad8(16) stays 16 and Pad8(0) is 0. The size
// functions and Put both use it, so sizes and positions agree.
constexpr ULONGLONG Pad8(ULONGLONG n) { return (n + 7) & ~7ull; }

// Gives a narrow string's padded footprint, terminator included: "abc" needs 4 bytes, padded to 8.
// A missing string takes nothing.
ULONGLONG Str8Size(const char* s) { return s ? Pad8(std::strlen(s) + 1) : 0; }
// Wide strings take 2 bytes per unit plus a 2-byte terminator, so a 3-unit name needs 8 bytes.
ULONGLONG Str16Size(const WCHAR* s) { return s ? Pad8(2 * (zwin_wcslen(s) + 1)) : 0; }

// Shifts the offset left by 4 and sets the low bit, keeping 0 as no reference: offset 0x48 becomes
// 0x481. Judge and group references, and the links between entries of a group, use this form.
// Every other link holds a plain offset, Exclusive links included.
constexpr ULONGLONG Tagged(ULONGLONG offset) { return offset ? offset * 16 + 1 : 0; }

// Sizes of the rule entries of each group kind (MdlRuleKind 1..5).
constexpr UINT kRuleEntrySize[kMdlRuleGroupKinds] = {
    sizeof(ItemRuleEntry), sizeof(ActionEntry), sizeof(TransactEntry), sizeof(AlertActionEntry), sizeof(AlertEntry),
};

// Stores an offset in a reference field of a record under construction.
template <class Field>
void SetRef(Field* field, ULONGLONG offset) {
  // Reference fields must be 8 bytes wide; the offset is copied bytewise into the pointer-typed
  // field of the copy.
  static_assert(sizeof(Field) == 8);
  std::memcpy(field, &offset, 8);
}

// Returns the first CommandString of a number in declaration order.
const CommandStringEntry* FindCommandString(const MdlCompileState* state, ULONGLONG number) {
  for (const CommandStringEntry* cs = state->commandStrings; cs; cs = cs->next) {
    if (cs->number == number) return cs;
  }
  return nullptr;
}

// The first CommandString of a number is the one statements send; it is
// usable when it has bytes.
bool CommandStringUsable(const MdlCompileState* state, ULONGLONG number) {
  const CommandStringEntry* cs = FindCommandString(state, number);
  return cs && cs->bytes && cs->length;
}

// A kind-2 statement whose CommandString is missing, or a statement of no
// known kind, is dropped from the image. `usable` answers for a
// CommandString number.
template <class Usable>
bool StatementKept(const CommandStatement* s, Usable usable) {
  switch (s->kind) {
    case COMMAND_GROUP_TYPE:
    case COMMAND_FONT_TYPE:
      return true;
    case COMMAND_STRING_TYPE:
      // Before writing, a string statement's length field holds its CommandString number rather
      // than a byte length; WriteStatements swaps in the real length.
      return usable(reinterpret_cast<const CommandStringStatement*>(s)->length);
    case COMMAND_CONDITIONAL:
      // A conditional statement is kept only when it has a program.
      return reinterpret_cast<const CommandCondStatement*>(s)->program != nullptr;
    default:
      return false;
  }
}

bool HasWriter(WORD baseType);

// Paper and font-pair counts as written: a missing array counts as none.
LONG SlotPaperCount(const SlotOptionEntry* e) { return e->papers && e->paperCount > 0 ? e->paperCount : 0; }
// A pair is counted only when both name arrays exist and the count is positive. The font table
// writer uses the same count, so the size and the write agree.
LONG FontPairCount(const FontTableEntry* e) {
  return e->trueTypeNames && e->deviceNames && e->pairCount > 0 ? e->pairCount : 0;
}

// Must add up exactly what the matching value writer puts, because MdlSerializeImage requires the
// final position to equal the computed size.
ULONGLONG ValuesSize(WORD baseType, const void* values) {
  switch (baseType) {
    case MDL_TYPE_BOOLEAN: {
      const auto* b = static_cast<const BooleanValues*>(values);
      return sizeof(BooleanValues) + Str8Size(b->trueCommand) + Str8Size(b->falseCommand);
    }
    case MDL_TYPE_NUMERIC:
      return sizeof(NumericRange);
    case MDL_TYPE_STRING:
      return Pad8(sizeof(StringFormat));
    default:
      break;
  }
  ULONGLONG total = 0;
  for (const OptionEntry* e = static_cast<const OptionEntry*>(values); e; e = e->next) {
    // Each list entry costs its fixed record plus its command string.
    total += MdlValueEntrySize(baseType) + Str8Size(e->command);
    if (baseType == MDL_TYPE_PICK_PAGE) {
      for (const PageAreaEntry* a = reinterpret_cast<const PageOptionEntry*>(e)->areas; a; a = a->next)
        total += sizeof(PageAreaEntry);
    } else if (baseType == MDL_TYPE_PICK_SLOT) {
      // Papers take 2 bytes each, so 3 papers take 6 bytes, padded to 8.
      total += Pad8(2ull * SlotPaperCount(reinterpret_cast<const SlotOptionEntry*>(e)));
    } else if (baseType == MDL_TYPE_FONT_TABLE) {
      const auto* f = reinterpret_cast<const FontTableEntry*>(e);
      LONG n = FontPairCount(f);
      for (LONG i = 0; i < n; ++i) total += Str8Size(f->trueTypeNames[i]) + Str8Size(f->deviceNames[i]);
      // Two arrays of 8-byte offsets, one per name list: 2 pairs add 2 × 16 bytes besides the
      // names.
      total += 2 * Pad8(8ull * n);
    }
  }
  return total;
}

ULONGLONG StatementListSize(const MdlCompileState* state, const CommandStatement* s);

// A program costs its record plus both statement lists, each counted under the same keep-or-drop
// rule that WriteStatements applies.
ULONGLONG ProgramSize(const MdlCompileState* state, const CommandProgram* p) {
  if (!p) return 0;
  return sizeof(CommandProgram) + StatementListSize(state, p->thenList) + StatementListSize(state, p->elseList);
}

ULONGLONG StatementListSize(const MdlCompileState* state, const CommandStatement* s) {
  ULONGLONG total = 0;
  for (; s; s = s->next) {
    // Checks the state's CommandString list, while WriteStatements checks the map of written ones.
    // Both judge a number by its first CommandString, which must have bytes, so both drop the same
    // statements.
    if (!StatementKept(s, [state](ULONGLONG n) { return CommandStringUsable(state, n); })) continue;
    switch (s->kind) {
      case COMMAND_GROUP_TYPE: total += sizeof(CommandGroupStatement); break;
      case COMMAND_STRING_TYPE: total += sizeof(CommandStringStatement); break;
      case COMMAND_CONDITIONAL:
        total += sizeof(CommandCondStatement) +
                 ProgramSize(state, reinterpret_cast<const CommandCondStatement*>(s)->program);
        break;
      default: total += sizeof(CommandStatement); break;
    }
  }
  return total;
}

// Counts the pointer array, padded to 8, plus each non-null entry and its name. A null slot costs
// only its array cell.
ULONGLONG FontListSize(FontListEntry* const* list, DWORD count) {
  if (!list || count == 0) return 0;
  ULONGLONG total = Pad8(8ull * count);
  for (DWORD i = 0; i < count; ++i) {
    if (list[i]) total += sizeof(FontListEntry) + Str8Size(list[i]->name);
  }
  return total;
}

// ---------------------------------------------------------------------------
// The writer.

struct Serializer {
  // Start of the image block being filled.
  BYTE* base;
  // The size computed by MdlImageSize. A write that would pass it sets overflow instead.
  ULONGLONG size;
  // Next free offset, advanced by Put to multiples of 8.
  ULONGLONG pos;
  // Set by any Put that did not fit; the image is then rejected.
  bool overflow;
  MdlCompileState* state;
  ModelImageHeader header;  // the header under construction, references as offsets
  // Offsets by rule number: the first Judge or group with that number (0 for
  // an empty group).
  std::unordered_map<WORD, ULONGLONG> judges;
  // Indexed by kind - 1, like state->groups.
  std::unordered_map<WORD, ULONGLONG> groups[kMdlRuleGroupKinds];
  // The first Exclusive entry of each identifier.
  std::unordered_map<WORD, ULONGLONG> exclusives;
  // Value lists or records and command pairs already written: shared ones
  // are written once.
  std::unordered_map<const void*, ULONGLONG> values;
  // Keyed by the source pair pointer, so a pair shared by several descriptors is written once.
  std::unordered_map<const OptionCommandPair*, ULONGLONG> pairs;
  // CommandString number -> (offset, length) of the first one written.
  std::unordered_map<WORD, std::pair<ULONGLONG, ULONGLONG>> commandStrings;
};

// Copies bytes at the current position and moves it on to the next multiple
// of 8 (the block is zero-filled). The offset written at.
ULONGLONG Put(Serializer& s, const void* bytes, ULONGLONG length) {
  ULONGLONG at = s.pos;
  ULONGLONG next = Pad8(at + length);
  // The check next < at catches a wrapped 64-bit sum. In either case pos stays unchanged and 0 is
  // returned.
  if (next > s.size || next < at) {
    s.overflow = true;
    return 0;
  }
  if (length) std::memcpy(s.base + at, bytes, length);
  s.pos = next;
  return at;
}

// A string's offset (0 for none); the string is freed.
ULONGLONG PutString(Serializer& s, char* text) {
  if (!text) return 0;
  ULONGLONG at = Put(s, text, std::strlen(text) + 1);
  // The source string is freed even when Put overflowed.
  MdlFree(text);
  return at;
}

// The wide form of PutString: 2 bytes per unit plus the terminator, with the source freed the same
// way.
ULONGLONG PutWide(Serializer& s, WCHAR* text) {
  if (!text) return 0;
  ULONGLONG at = Put(s, text, 2 * (zwin_wcslen(text) + 1));
  MdlFree(text);
  return at;
}

// Turns a bare Judge number into its tagged offset. 0, a number above 0xFFFF, or a number with no
// written Judge gives 0. Judge 7 written at 0x120 becomes 0x1201.
ULONGLONG ResolveJudge(const Serializer& s, ULONG_PTR number) {
  if (number == 0 || number > 0xFFFF) return 0;
  auto it = s.judges.find(static_cast<WORD>(number));
  return it == s.judges.end() ? 0 : Tagged(it->second);
}

// Works like ResolveJudge, per group kind. Only groups already written are found, so a reference
// resolves only if its target kind was written before the referring one.
ULONGLONG ResolveGroup(const Serializer& s, UINT kind, ULONG_PTR number) {
  if (number == 0 || number > 0xFFFF) return 0;
  const auto& map = s.groups[kind - 1];
  auto it = map.find(static_cast<WORD>(number));
  return it == map.end() ? 0 : Tagged(it->second);
}

// Resolves the rule numbers of one entry of a group kind into tagged offsets.
void ResolveEntry(const Serializer& s, UINT kind, void* entry) {
  // Item, Transact, AlertAction and Alert entries refer to Judges or to the Action, Transact and
  // AlertAction kinds. WriteRules' loop writes each of those before the kind that refers to it.
  switch (kind) {
    case MDL_RULE_ITEM: {
      auto* e = static_cast<ItemRuleEntry*>(entry);
      e->hide.raw = ResolveJudge(s, e->hide.raw);
      e->disable.raw = ResolveJudge(s, e->disable.raw);
      e->lock.raw = ResolveJudge(s, e->lock.raw);
      break;
    }
    case MDL_RULE_TRANSACT: {
      auto* e = static_cast<TransactEntry*>(entry);
      e->condition.raw = ResolveJudge(s, e->condition.raw);
      e->actions.raw = ResolveGroup(s, MDL_RULE_ACTION, e->actions.raw);
      break;
    }
    case MDL_RULE_ALERT_ACTION: {
      auto* e = static_cast<AlertActionEntry*>(entry);
      e->transacts.raw = ResolveGroup(s, MDL_RULE_TRANSACT, e->transacts.raw);
      break;
    }
    case MDL_RULE_ALERT: {
      auto* e = static_cast<AlertEntry*>(entry);
      e->condition.raw = ResolveJudge(s, e->condition.raw);
      e->alertActions.raw = ResolveGroup(s, MDL_RULE_ALERT_ACTION, e->alertActions.raw);
      break;
    }
    default:
      break;  // Action entries hold no references
  }
}

// Writes the rule area, freeing each source as it is copied, and leaves the state's rule lists
// emptied.
void WriteRules(Serializer& s) {
  MdlCompileState* state = s.state;
  // 1. Judge programs, each padded to 8 so that the next record stays aligned.
  for (JudgeEntry* j = state->judges; j; j = j->next) {
    // A Judge without a program or without bytes is skipped, and references to its number resolve
    // to 0.
    if (!j->program || j->byteLength == 0) continue;
    ULONGLONG at = Put(s, j->program, j->byteLength);
    // try_emplace keeps the first Judge of a number.
    s.judges.try_emplace(j->number, at);
    // The program is freed here, so MdlRulesSize must be computed before this function runs.
    MdlFree(j->program);
    j->program = nullptr;
  }
  // 2. The groups, kind by kind, each one's entries back to back.
  for (UINT kind = MDL_RULE_ITEM; kind <= MDL_RULE_ALERT; ++kind) {
    UINT entrySize = kRuleEntrySize[kind - 1];
    for (RuleGroup* g = state->groups[kind - 1]; g; g = g->next) {
      ULONGLONG first = 0;
      void* entry = g->first;
      while (entry) {
        void* next = *static_cast<void**>(entry);
        // Each entry is copied into an aligned scratch buffer, so resolving and relinking never
        // touch the source entry.
        alignas(8) BYTE copy[48] = {};
        std::memcpy(copy, entry, entrySize);
        ResolveEntry(s, kind, copy);
        // The chain link in the entry's first 8 bytes becomes the tagged offset of the next entry.
        // That entry is put right after this one, which matches the position Put reaches when
        // entrySize is a multiple of 8.
        SetRef(reinterpret_cast<ULONGLONG*>(copy), next ? Tagged(s.pos + entrySize) : 0);
        ULONGLONG at = Put(s, copy, entrySize);
        // The first entry's offset stands for the whole group; a group without entries keeps 0.
        if (!first) first = at;
        MdlFree(entry);
        entry = next;
      }
      g->first = g->last = nullptr;
      // try_emplace keeps the first group of a number.
      s.groups[kind - 1].try_emplace(g->number, first);
    }
  }
  // 3. The Exclusive entries, back to back, in every case.
  ExclusiveEntry* e = state->exclusives;
  // The header points at the first Exclusive entry by plain offset, unlike the tagged rule
  // references.
  SetRef(&s.header.exclusives, e ? s.pos : 0);
  while (e) {
    ExclusiveEntry* next = e->next;
    ExclusiveEntry copy = *e;
    copy.hide.raw = ResolveJudge(s, e->hide.raw);
    copy.disable.raw = ResolveJudge(s, e->disable.raw);
    copy.lock.raw = ResolveJudge(s, e->lock.raw);
    copy.items.raw = ResolveGroup(s, MDL_RULE_ITEM, e->items.raw);
    copy.alerts.raw = ResolveGroup(s, MDL_RULE_ALERT, e->alerts.raw);
    copy.transacts.raw = ResolveGroup(s, MDL_RULE_TRANSACT, e->transacts.raw);
    copy.transacts2.raw = ResolveGroup(s, MDL_RULE_TRANSACT, e->transacts2.raw);
    // Each Exclusive entry links to the entry written next by plain offset.
    SetRef(&copy.next, next ? s.pos + sizeof(ExclusiveEntry) : 0);
    ULONGLONG at = Put(s, &copy, sizeof(copy));
    // Descriptors later take the first Exclusive entry of their identifier.
    s.exclusives.try_emplace(e->identifier, at);
    MdlFree(e);
    e = next;
  }
  state->exclusives = state->exclusiveTail = nullptr;
}

// ---------------------------------------------------------------------------
// Value writers. Lists go from their last entry to their first, so that each
// entry's next field is the offset of its successor, written just before it.
// Each gives the offset of the list's first entry or of the record.

typedef ULONGLONG (*ValueWriter)(Serializer& s, void* values);

// Collects the chain so it can be walked backwards.
std::vector<OptionEntry*> EntriesOf(void* values) {
  std::vector<OptionEntry*> entries;
  for (auto* e = static_cast<OptionEntry*>(values); e; e = e->next) entries.push_back(e);
  return entries;
}

// For pick-one and pick-many lists, each entry's command string is put right before the entry. The
// result is the offset of the first entry, which is written last.
ULONGLONG MdlSerializeListValues(Serializer& s, void* values) {
  ULONGLONG next = 0;
  std::vector<OptionEntry*> entries = EntriesOf(values);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    OptionEntry copy = **it;
    SetRef(&copy.command, PutString(s, (*it)->command));
    SetRef(&copy.next, next);
    next = Put(s, &copy, sizeof(copy));
    MdlFree(*it);
  }
  return next;
}

// Each page entry's areas are written before it, also backwards, so its areas field points at the
// first area.
ULONGLONG MdlSerializePageValues(Serializer& s, void* values) {
  ULONGLONG next = 0;
  std::vector<OptionEntry*> entries = EntriesOf(values);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    auto* entry = reinterpret_cast<PageOptionEntry*>(*it);
    std::vector<PageAreaEntry*> areas;
    for (PageAreaEntry* a = entry->areas; a; a = a->next) areas.push_back(a);
    ULONGLONG nextArea = 0;
    for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
      PageAreaEntry area = **a;
      SetRef(&area.next, nextArea);
      nextArea = Put(s, &area, sizeof(area));
      MdlFree(*a);
    }
    PageOptionEntry copy = *entry;
    SetRef(&copy.areas, nextArea);
    SetRef(&copy.head.command, PutString(s, entry->head.command));
    SetRef(&copy.head.next, next);
    next = Put(s, &copy, sizeof(copy));
    MdlFree(entry);
  }
  return next;
}

ULONGLONG MdlSerializeSlotValues(Serializer& s, void* values) {
  ULONGLONG next = 0;
  std::vector<OptionEntry*> entries = EntriesOf(values);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    auto* entry = reinterpret_cast<SlotOptionEntry*>(*it);
    SlotOptionEntry copy = *entry;
    // The count is normalised first, so a missing paper array is written as no papers and matches
    // ValuesSize.
    copy.paperCount = SlotPaperCount(entry);
    SetRef(&copy.papers, copy.paperCount ? Put(s, entry->papers, 2ull * copy.paperCount) : 0);
    // The paper array is freed whether or not it was written.
    MdlFree(entry->papers);
    SetRef(&copy.head.command, PutString(s, entry->head.command));
    SetRef(&copy.head.next, next);
    next = Put(s, &copy, sizeof(copy));
    MdlFree(entry);
  }
  return next;
}

ULONGLONG MdlSerializeFontTableValues(Serializer& s, void* values) {
  ULONGLONG next = 0;
  std::vector<OptionEntry*> entries = EntriesOf(values);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    auto* entry = reinterpret_cast<FontTableEntry*>(*it);
    FontTableEntry copy = *entry;
    copy.pairCount = FontPairCount(entry);
    std::vector<ULONGLONG> trueType(copy.pairCount), device(copy.pairCount);
    for (LONG i = 0; i < copy.pairCount; ++i) {
      trueType[i] = PutString(s, entry->trueTypeNames[i]);
      device[i] = PutString(s, entry->deviceNames[i]);
    }
    // Names beyond the written count still belong to the entry and are freed here. With 3 pairs
    // and no device array, no pairs are written and all three TrueType names are freed.
    for (LONG i = copy.pairCount; i < entry->pairCount; ++i) {
      if (entry->trueTypeNames) MdlFree(entry->trueTypeNames[i]);
      if (entry->deviceNames) MdlFree(entry->deviceNames[i]);
    }
    // The two offset arrays come after the strings they point to.
    SetRef(&copy.trueTypeNames, copy.pairCount ? Put(s, trueType.data(), 8ull * copy.pairCount) : 0);
    SetRef(&copy.deviceNames, copy.pairCount ? Put(s, device.data(), 8ull * copy.pairCount) : 0);
    MdlFree(entry->trueTypeNames);
    MdlFree(entry->deviceNames);
    SetRef(&copy.head.command, PutString(s, entry->head.command));
    SetRef(&copy.head.next, next);
    next = Put(s, &copy, sizeof(copy));
    MdlFree(entry);
  }
  return next;
}

// Both command strings are put before the record.
ULONGLONG MdlSerializeBooleanValues(Serializer& s, void* values) {
  auto* b = static_cast<BooleanValues*>(values);
  BooleanValues copy = *b;
  SetRef(&copy.trueCommand, PutString(s, b->trueCommand));
  SetRef(&copy.falseCommand, PutString(s, b->falseCommand));
  MdlFree(b);
  return Put(s, &copy, sizeof(copy));
}

// Numeric and string records hold no references and are copied as they are.
ULONGLONG MdlSerializeNumericValues(Serializer& s, void* values) {
  ULONGLONG at = Put(s, values, sizeof(NumericRange));
  MdlFree(values);
  return at;
}

ULONGLONG MdlSerializeStringValues(Serializer& s, void* values) {
  ULONGLONG at = Put(s, values, sizeof(StringFormat));
  MdlFree(values);
  return at;
}

struct ValueWriterRow {
  WORD type;  // without the flag bits; 0 ends the table
  ValueWriter writer;
};

// Maps a base type to its writer. Types not listed keep no values in the image, and
// MdlDescriptorsSize counts values only for the listed types.
const ValueWriterRow MdlValueWriterTable[] = {
    {MDL_TYPE_PICK_ONE, MdlSerializeListValues},      {MDL_TYPE_PICK_MANY, MdlSerializeListValues},
    {MDL_TYPE_BOOLEAN, MdlSerializeBooleanValues},    {MDL_TYPE_NUMERIC, MdlSerializeNumericValues},
    {MDL_TYPE_STRING, MdlSerializeStringValues},      {MDL_TYPE_PICK_PAGE, MdlSerializePageValues},
    {MDL_TYPE_PICK_SLOT, MdlSerializeSlotValues},     {MDL_TYPE_FONT_TABLE, MdlSerializeFontTableValues},
    {0, nullptr},
};

ValueWriter WriterOf(WORD baseType) {
  for (const ValueWriterRow* row = MdlValueWriterTable; row->type; ++row) {
    if (row->type == baseType) return row->writer;
  }
  return nullptr;
}

bool HasWriter(WORD baseType) { return WriterOf(baseType) != nullptr; }

// ---------------------------------------------------------------------------
// Descriptors.

ULONGLONG WritePair(Serializer& s, OptionCommandPair* pair) {
  if (!pair) return 0;
  auto it = s.pairs.find(pair);
  if (it != s.pairs.end()) return it->second;
  OptionCommandPair copy = {};
  SetRef(&copy.first, PutString(s, pair->first));
  SetRef(&copy.second, PutString(s, pair->second));
  // Both strings are put before the pair record.
  ULONGLONG at = Put(s, &copy, sizeof(copy));
  s.pairs.emplace(pair, at);
  MdlFree(pair);
  return at;
}

// Writes the descriptors last to first, so each one's next field holds the offset written just
// before it; the header's list starts at the one written last. MdlArrangeVariants has moved the
// variants to the front, so the base descriptors go into the image first and their values are in
// s.values before any variant looks them up.
void WriteDescriptors(Serializer& s) {
  ModelImageHeader* compiled = s.state->header;
  std::vector<ItemDescriptor*> list;
  for (ItemDescriptor* d = compiled->descriptors; d; d = d->next) list.push_back(d);
  ULONGLONG previous = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ItemDescriptor* d = *it;
    ItemDescriptor copy = *d;
    WORD base = MdlBaseType(d->type);
    ULONGLONG values = 0;
    // Only the owner, with variant 0, writes the values.
    if (d->variant == 0) {
      // The owner writes its values; a type without a writer keeps none.
      if (d->values) {
        if (ValueWriter writer = WriterOf(base)) {
          values = writer(s, d->values);
          s.values.emplace(d->values, values);
        } else {
          MdlFreeValues(base, d->values);
        }
      }
    } else if (d->values) {
      // A variant or Identity item refers to the values of the item it
      // shares, written before it (owners stand behind every variant).
      auto found = s.values.find(d->values);
      // If the owner's values were never written, the variant is left with no values.
      values = found == s.values.end() ? 0 : found->second;
    }
    SetRef(&copy.values, values);
    SetRef(&copy.commands, WritePair(s, d->commands));
    // The Exclusive offset stays plain, like the header's.
    auto excl = s.exclusives.find(d->identifier);
    SetRef(&copy.exclusive, excl == s.exclusives.end() ? 0 : excl->second);
    SetRef(&copy.next, previous);
    ULONGLONG at = Put(s, &copy, sizeof(copy));
    previous = at;
    // A negative slot index means the item has no header slot.
    int slot = MdlSlotIndex(d->item);
    if (slot >= 0) {
      // Variants and Identity items come after every base here: they fill
      // only a slot that no base descriptor of the item holds.
      bool shared = d->variant != 0;
      if (!shared || !s.header.slots[slot]) SetRef(&s.header.slots[slot], at);
    }
    MdlFree(d);
  }
  SetRef(&s.header.descriptors, previous);
  // The compiled list is gone; its nodes were freed one by one above.
  compiled->descriptors = nullptr;
  s.state->descriptorTail = nullptr;
}

// ---------------------------------------------------------------------------
// Tail.

ULONGLONG WriteProgram(Serializer& s, CommandProgram* program);

// Writes a statement list from its last statement to its first; the offset
// of the first one kept (0 when none is).
ULONGLONG WriteStatements(Serializer& s, CommandStatement* first) {
  std::vector<CommandStatement*> list;
  for (CommandStatement* st = first; st; st = st->next) list.push_back(st);
  ULONGLONG next = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    CommandStatement* st = *it;
    // Whether a statement is kept is judged against the CommandStrings written in WriteTail's
    // first step, using their recorded byte length.
    auto usable = [&s](ULONGLONG n) {
      auto found = s.commandStrings.find(static_cast<WORD>(n));
      return n <= 0xFFFF && found != s.commandStrings.end() && found->second.second != 0;
    };
    // A dropped statement is freed together with its program or string.
    if (!StatementKept(st, usable)) {
      if (st->kind == COMMAND_CONDITIONAL) MdlFreeProgram(reinterpret_cast<CommandCondStatement*>(st)->program);
      if (st->kind == COMMAND_STRING_TYPE) MdlFree(reinterpret_cast<CommandStringStatement*>(st)->string);
      MdlFree(st);
      continue;
    }
    switch (st->kind) {
      case COMMAND_GROUP_TYPE: {
        CommandGroupStatement copy = *reinterpret_cast<CommandGroupStatement*>(st);
        SetRef(&copy.head.next, next);
        next = Put(s, &copy, sizeof(copy));
        break;
      }
      case COMMAND_STRING_TYPE: {
        auto* cs = reinterpret_cast<CommandStringStatement*>(st);
        // at cannot throw here, because StatementKept has just required the number to be in the
        // map.
        const auto& found = s.commandStrings.at(static_cast<WORD>(cs->length));
        CommandStringStatement copy = *cs;
        // The field changes from CommandString number to byte count, and the statement's own
        // string gives way to the shared bytes.
        copy.length = found.second;
        SetRef(&copy.string, found.first);
        SetRef(&copy.head.next, next);
        MdlFree(cs->string);
        next = Put(s, &copy, sizeof(copy));
        break;
      }
      case COMMAND_CONDITIONAL: {
        auto* cond = reinterpret_cast<CommandCondStatement*>(st);
        CommandCondStatement copy = *cond;
        // The nested program is written before its statement, so its lists lie earlier in the
        // image.
        SetRef(&copy.program, WriteProgram(s, cond->program));
        SetRef(&copy.head.next, next);
        next = Put(s, &copy, sizeof(copy));
        break;
      }
      default: {
        CommandStatement copy = *st;
        SetRef(&copy.next, next);
        next = Put(s, &copy, sizeof(copy));
        break;
      }
    }
    MdlFree(st);
  }
  return next;
}

// Writes the then and else lists, then the program record. The condition is a Judge number
// resolved to a tagged offset, which is known because WriteRules runs before the tail.
ULONGLONG WriteProgram(Serializer& s, CommandProgram* program) {
  if (!program) return 0;
  CommandProgram copy = {};
  SetRef(&copy.thenList, WriteStatements(s, program->thenList));
  SetRef(&copy.elseList, WriteStatements(s, program->elseList));
  copy.condition.raw = ResolveJudge(s, program->condition.raw);
  MdlFree(program);
  return Put(s, &copy, sizeof(copy));
}

ULONGLONG WriteFontList(Serializer& s, FontListEntry** list, DWORD count) {
  if (!list) return 0;
  std::vector<ULONGLONG> elements(count);
  for (DWORD i = 0; i < count; ++i) {
    FontListEntry* entry = list[i];
    // A null slot keeps offset 0 in the array.
    if (!entry) continue;
    FontListEntry copy = *entry;
    SetRef(&copy.name, PutString(s, entry->name));
    elements[i] = Put(s, &copy, sizeof(copy));
    MdlFree(entry);
  }
  // The array of offsets comes after the entries it points to.
  ULONGLONG at = count ? Put(s, elements.data(), 8ull * count) : 0;
  MdlFree(list);
  return at;
}

void WriteTail(Serializer& s) {
  MdlCompileState* state = s.state;
  ModelImageHeader* compiled = state->header;
  // 1. Every CommandString's bytes; statements take the first of a number
  // (one without bytes leaves its number unusable).
  for (CommandStringEntry* cs = state->commandStrings; cs; cs = cs->next) {
    ULONGLONG at = 0;
    ULONGLONG length = 0;
    if (cs->bytes && cs->length) {
      at = Put(s, cs->bytes, cs->length);
      length = cs->length;
    }
    s.commandStrings.try_emplace(cs->number, at, length);
    MdlFree(cs->bytes);
    cs->bytes = nullptr;
  }
  // 2. The library names.
  SetRef(&s.header.uiResDllName, PutWide(s, compiled->uiResDllName));
  SetRef(&s.header.excDepDllName, PutWide(s, compiled->excDepDllName));
  compiled->uiResDllName = compiled->excDepDllName = nullptr;
  // 3. The programs.
  CommandProgram** programs[] = {&compiled->jobStart, &compiled->jobEnd, &compiled->docReset, &compiled->pageStart,
                                 &compiled->pageEnd};
  CommandProgram** targets[] = {&s.header.jobStart, &s.header.jobEnd, &s.header.docReset, &s.header.pageStart,
                                &s.header.pageEnd};
  // Each of the five header programs is written, and its source pointer is cleared.
  for (size_t i = 0; i < 5; ++i) {
    SetRef(targets[i], WriteProgram(s, *programs[i]));
    *programs[i] = nullptr;
  }
  // 4. The font lists; an empty one is no list.
  DWORD deviceCount = compiled->deviceFonts ? compiled->deviceFontCount : 0;
  DWORD cartridgeCount = compiled->fontCartridges ? compiled->fontCartridgeCount : 0;
  SetRef(&s.header.deviceFonts, WriteFontList(s, compiled->deviceFonts, deviceCount));
  SetRef(&s.header.fontCartridges, WriteFontList(s, compiled->fontCartridges, cartridgeCount));
  s.header.deviceFontCount = deviceCount;
  s.header.fontCartridgeCount = cartridgeCount;
  compiled->deviceFonts = compiled->fontCartridges = nullptr;
  compiled->deviceFontCount = compiled->fontCartridgeCount = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes.

ULONGLONG MdlRulesSize(const MdlCompileState* state) {
  // Must match WriteRules byte for byte. It has to run before writing, because WriteRules frees
  // the lists it measures.
  if (!state) return 0;
  ULONGLONG total = 0;
  for (const JudgeEntry* j = state->judges; j; j = j->next) {
    if (j->program) total += Pad8(j->byteLength);
  }
  for (UINT kind = MDL_RULE_ITEM; kind <= MDL_RULE_ALERT; ++kind) {
    for (const RuleGroup* g = state->groups[kind - 1]; g; g = g->next) {
      // Walks each group's chain through the first pointer-sized word of each entry.
      for (const void* e = g->first; e; e = *static_cast<void* const*>(e)) total += kRuleEntrySize[kind - 1];
    }
  }
  for (const ExclusiveEntry* e = state->exclusives; e; e = e->next) total += sizeof(ExclusiveEntry);
  return total;
}

ULONGLONG MdlDescriptorsSize(const MdlCompileState* state) {
  if (!state || !state->header) return 0;
  ULONGLONG total = 0;
  std::unordered_set<const OptionCommandPair*> pairs;
  for (const ItemDescriptor* d = state->header->descriptors; d; d = d->next) {
    total += sizeof(ItemDescriptor);
    // Counts each distinct pair once, just as WritePair writes it once.
    if (d->commands && pairs.insert(d->commands).second)
      total += sizeof(OptionCommandPair) + Str8Size(d->commands->first) + Str8Size(d->commands->second);
    WORD base = MdlBaseType(d->type);
    // Counts values only for owners whose type has a writer, as WriteDescriptors does.
    if (d->variant == 0 && d->values && HasWriter(base)) total += ValuesSize(base, d->values);
  }
  return total;
}

ULONGLONG MdlTailSize(const MdlCompileState* state) {
  if (!state || !state->header) return 0;
  const ModelImageHeader* h = state->header;
  ULONGLONG total = 0;
  for (const CommandStringEntry* cs = state->commandStrings; cs; cs = cs->next) {
    // Only CommandStrings with bytes take space, and WriteTail writes every one of them, not only
    // the first of a number.
    if (cs->bytes && cs->length) total += Pad8(cs->length);
  }
  total += Str16Size(h->uiResDllName) + Str16Size(h->excDepDllName);
  for (const CommandProgram* p : {h->jobStart, h->jobEnd, h->docReset, h->pageStart, h->pageEnd})
    total += ProgramSize(state, p);
  total += FontListSize(h->deviceFonts, h->deviceFonts ? h->deviceFontCount : 0);
  total += FontListSize(h->fontCartridges, h->fontCartridges ? h->fontCartridgeCount : 0);
  return total;
}

DWORD MdlImageSize(const MdlCompileState* state) {
  if (!state || !state->header) return 0;
  // The header comes first, taking kMdlHeaderSize bytes, followed by the three areas in the order
  // they are written.
  ULONGLONG total = kMdlHeaderSize + MdlRulesSize(state) + MdlDescriptorsSize(state) + MdlTailSize(state);
  // A total that does not fit in a DWORD gives 0, which MdlImageFromState treats as failure.
  return total > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(total);
}

// ---------------------------------------------------------------------------
// Serialisation.

void MdlArrangeVariants(MdlCompileState* state) {
  if (!state || !state->header) return;
  ItemDescriptor** link = &state->header->descriptors;
  ItemDescriptor* head = *link;
  ItemDescriptor* previous = nullptr;
  ItemDescriptor* d = head;
  // Each variant found after the first base descriptor is unlinked and pushed to the front;
  // variants that lead the list stay where they are. B1 V1 B2 V2 becomes V2 V1 B1 B2, which
  // WriteDescriptors then writes as B2, B1, V1, V2.
  while (d) {
    ItemDescriptor* next = d->next;
    if (d->variant != 0 && previous) {
      previous->next = next;
      d->next = state->header->descriptors;
      state->header->descriptors = d;
    } else {
      previous = d;
    }
    d = next;
  }
  // The list's tail may have moved to the front.
  state->descriptorTail = previous;
}

// Takes ownership of state and frees it on every path except a null state. Returns 1 only when the
// writers filled exactly size bytes without overflow.
int MdlSerializeImage(ModelImage* image, DWORD size, MdlCompileState* state) {
  if (!state) return 0;
  if (!image || !state->header || size < kMdlHeaderSize) {
    MdlCompileStateFree(state);
    return 0;
  }
  // The variants must move to the front before writing, because WriteDescriptors relies on owners
  // being written first.
  MdlArrangeVariants(state);
  auto* s = new (std::nothrow) Serializer();
  if (!s) {
    MdlCompileStateFree(state);
    return 0;
  }
  s->base = reinterpret_cast<BYTE*>(image);
  s->size = size;
  // Writing starts after the header. The header is built in s->header and copied to offset 0 at
  // the end, once every offset is known.
  s->pos = kMdlHeaderSize;
  s->state = state;
  std::memcpy(s->header.fileVersion, state->header->fileVersion, sizeof(s->header.fileVersion));
  // totalSize comes from the caller's image header, so the caller must set it first, as
  // MdlImageFromState does.
  s->header.totalSize = image->header.totalSize;
  // The order is rules, then descriptors, then tail, because descriptors need the Exclusive
  // offsets and programs need the Judge offsets, both recorded in WriteRules.
  WriteRules(*s);
  WriteDescriptors(*s);
  WriteTail(*s);
  std::memcpy(s->base, &s->header, sizeof(ModelImageHeader));
  // A size mismatch in either direction fails the image, so every size function must agree with
  // its writer.
  bool exact = !s->overflow && s->pos == size;
  delete s;
  MdlCompileStateFree(state);
  return exact ? 1 : 0;
}

ModelImage* MdlImageFromState(MdlCompileState* state) {
  if (!state) return nullptr;
  // The size is taken before serialising, because the writers free the state it is computed from.
  DWORD size = MdlImageSize(state);
  auto* image = size ? static_cast<ModelImage*>(MdlAlloc(size)) : nullptr;
  if (!image) {
    // The state is freed on failure too, so the caller must not use it after this call.
    MdlCompileStateFree(state);
    return nullptr;
  }
  image->header.totalSize = size;
  // MdlSerializeImage has already freed state, whatever its result.
  if (!MdlSerializeImage(image, size, state)) {
    MdlFree(image);
    return nullptr;
  }
  return image;
}
