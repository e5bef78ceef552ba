// Command values: item value and VALUE text of every value kind.
#include "exclusion/exc_values.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "services/memory.h"
#include "settings/binding_resolution.h"
#include "settings/item_access.h"
#include "zwin/codepage.h"

namespace {

constexpr WORD kItemDstResolutionW = 38;
constexpr ULONG_PTR kSpecialOutputDots = 2;  // values in dots at the output resolution
constexpr LONGLONG kDotsPerInch = 1200;

// Clamps to the 32-bit int range even though the result is 64-bit, so 3000000000 comes back as
// 2147483647 and every conversion below stays within LONG.
LONGLONG Saturate(__int128 v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<LONGLONG>(v);
}

// "as atol": blanks, a sign, digits up to the first other byte; out of range
// saturates instead of wrapping.
LONGLONG ReadNumber(const char* text) {
  // A null text reads as 0, as does a lone sign or a text with no leading digits.
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  __int128 v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // The magnitude is held at INT_MAX + 1, so a long run of digits cannot overflow the 128-bit
    // accumulator, "-2147483648" still reads exactly as INT_MIN, and "2147483648" saturates to
    // INT_MAX.
    if (v > static_cast<__int128>(INT_MAX) + 1) v = static_cast<__int128>(INT_MAX) + 1;
  }
  return Saturate(negative ? -v : v);
}

// Answers the bytes the text needs with its NUL and copies them only when space holds them all; a
// null or empty text answers 0, which callers take as no text.
int WriteText(const char* text, int space, char* buffer) {
  if (!text || !text[0]) return 0;
  size_t length = std::strlen(text);
  // Keeps length + 1 representable as int.
  if (length >= static_cast<size_t>(INT_MAX)) return 0;
  int need = static_cast<int>(length) + 1;
  if (buffer && space >= need) std::memcpy(buffer, text, static_cast<size_t>(need));
  return need;
}

int WriteNumber(LONGLONG value, int space, char* buffer) {
  // Twenty-four bytes hold any signed 64-bit decimal with its NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return WriteText(text, space, buffer);
}

// Only a Numeric descriptor with a values block has a range; without one the conversions below
// return their input unchanged.
const NumericRange* RangeOf(const ItemDescriptor* descriptor) {
  if (!descriptor || !descriptor->values || MdlBaseType(descriptor->type) != MDL_TYPE_NUMERIC) return nullptr;
  return static_cast<const NumericRange*>(descriptor->values);
}

bool OutputDots(SettingsContext* context, WORD item) {
  const ItemRecord* record = ItemFind(context, item);
  return record && record->specialCode == kSpecialOutputDots;
}

LONGLONG Resolution(SettingsContext* context) {
  // Narrowed through DWORD, so the resolution is zero-extended and never negative.
  return static_cast<LONGLONG>(static_cast<DWORD>(ItemGet(context, kItemDstResolutionW, nullptr)));
}

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

// Text units to item units: b / a, with 1200 / resolution for dots at the
// output resolution. A zero divisor means no conversion; a non-zero text
// never becomes 0.
LONGLONG ExcNumberTextToItem(SettingsContext* context, const ItemDescriptor* descriptor, LONGLONG text) {
  const NumericRange* range = RangeOf(descriptor);
  // Zero stays zero, so the rule that a non-zero text never becomes 0 does not turn 0 into 1.
  if (!range || text == 0) return text;
  // The quotient is text * fields[5] / fields[4], computed in 128 bits so the product cannot
  // overflow before saturation.
  __int128 a = range->fields[4];
  __int128 b = range->fields[5];
  __int128 numerator = static_cast<__int128>(text) * b;
  __int128 divisor = a;
  // Example: fields 1 and 1 at a resolution of 600 turn a text of 10 into 10 * 1200 / 600 = 20
  // item units.
  if (OutputDots(context, descriptor->item)) {
    numerator *= kDotsPerInch;
    divisor *= Resolution(context);
  }
  // A zero divisor also arises when the resolution item reads 0; the text then passes through
  // unchanged.
  if (divisor == 0) return text;
  LONGLONG item = Saturate(numerator / divisor);
  // Division truncates toward zero, so a small non-zero input can give 0; any such quotient
  // becomes 1, whatever the sign of the input.
  return item == 0 ? 1 : item;
}

// Inverse of ExcNumberTextToItem: item * fields[4] / fields[5], times resolution / 1200 for output
// dots; 20 at 600 dpi gives back 20 * 600 / 1200 = 10.
LONGLONG ExcNumberItemToText(SettingsContext* context, const ItemDescriptor* descriptor, LONGLONG item) {
  const NumericRange* range = RangeOf(descriptor);
  if (!range || item == 0) return item;
  __int128 a = range->fields[4];
  __int128 b = range->fields[5];
  __int128 numerator = static_cast<__int128>(item) * a;
  __int128 divisor = b;
  if (OutputDots(context, descriptor->item)) {
    numerator *= Resolution(context);
    divisor *= kDotsPerInch;
  }
  if (divisor == 0) return item;
  LONGLONG text = Saturate(numerator / divisor);
  return text == 0 ? 1 : text;
}

LONGLONG ExcReadNumberText(const char* text) { return ReadNumber(text); }

bool ExcIsListDescriptor(const ItemDescriptor* descriptor) {
  if (!descriptor) return false;
  WORD base = MdlBaseType(descriptor->type);
  // Only the low byte of the base type is compared with PICK_ONE, while PICK_MANY must match the
  // whole base type.
  return (base & 0xFF) == MDL_TYPE_PICK_ONE || base == MDL_TYPE_PICK_MANY;
}

// Walks the whole descriptor chain of the model image and stops early only at a matching variant
// that has command strings; a missing context or image, or an item number of 0 or less, answers
// null.
const ItemDescriptor* ExcFindDescriptor(SettingsContext* context, int item, int subId) {
  if (!context || !context->modelImage || item <= 0) return nullptr;
  const ItemDescriptor* first = nullptr;
  const ItemDescriptor* chosen = nullptr;
  for (const ItemDescriptor* d = context->modelImage->header.descriptors; d; d = d->next) {
    if (d->item != item) continue;
    if (!first) first = d;
    if (d->variant != subId) continue;
    chosen = d;
    if (d->commands) break;
  }
  return chosen ? chosen : first;
}

ULONGLONG ExcValueFromText(SettingsContext* context, const ItemDescriptor* descriptor, ULONGLONG kind,
                           const char* text) {
  // A null text answers 0 for every kind.
  if (!text) return 0;
  switch (kind) {
    case PJLKIND_NAMED:
      if (!descriptor) return 0;
      // The list check sits in the loop condition, so a non-list descriptor answers 0 without its
      // values being read as OptionEntry; the first entry whose command matches wins.
      for (const auto* e = static_cast<const OptionEntry*>(descriptor->values); e && ExcIsListDescriptor(descriptor);
           e = e->next) {
        if (e->command && std::strcmp(e->command, text) == 0) return e->optionId;
      }
      return 0;
    case PJLKIND_BOOLEAN: {
      if (!descriptor || !descriptor->values || MdlBaseType(descriptor->type) != MDL_TYPE_BOOLEAN) return 0;
      const auto* b = static_cast<const BooleanValues*>(descriptor->values);
      // Any text other than the true command, including the false command, reads as 0.
      return b->trueCommand && std::strcmp(b->trueCommand, text) == 0 ? 1 : 0;
    }
    case PJLKIND_NUMBER:
      // The converted number is cut to 32 bits and stored zero-extended, so -5 becomes
      // 0x00000000FFFFFFFB; ExcValueToText undoes this.
      return static_cast<ULONGLONG>(static_cast<DWORD>(
          static_cast<LONG>(ExcNumberTextToItem(context, descriptor, ReadNumber(text)))));
    case PJLKIND_TEXT:
      // The answer is the caller's pointer itself, usable only as long as that text lives.
      return reinterpret_cast<ULONGLONG>(text);
    default:
      return 0;
  }
}

namespace {

// The item's text in the code page, in a new block (MemFree), or null.
char* ItemTextAnsi(SettingsContext* context, WORD item) {
  ItemRecord* record = ItemFind(context, item);
  if (!record || !ItemIsText(record)) return nullptr;
  constexpr UINT kChars = 1025;
  // Room for 1025 wide characters; the first WideCharToMultiByte call sizes the block and the
  // second fills it.
  auto* wide = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!wide) return nullptr;
  char* ansi = nullptr;
  if (ItemGetString(context, record, wide, kChars) && wide[0]) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) ansi = static_cast<char*>(MemAlloc(static_cast<SIZE_T>(bytes)));
    // A failing second conversion frees the block, so the caller gets either a complete text or
    // null, never a partial one.
    if (ansi && WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, bytes, nullptr, nullptr) <= 0) {
      MemFree(ansi);
      ansi = nullptr;
    }
  }
  MemFree(wide);
  return ansi;
}

}  // namespace

int ExcValueToText(SettingsContext* context, const ItemDescriptor* descriptor, ULONGLONG value, ULONGLONG kind,
                   int space, char* buffer) {
  switch (kind) {
    case PJLKIND_NAMED:
      if (!descriptor || !ExcIsListDescriptor(descriptor)) return 0;
      for (const auto* e = static_cast<const OptionEntry*>(descriptor->values); e; e = e->next) {
        // Only the low 16 bits of the option id and of the value are compared.
        if (static_cast<WORD>(e->optionId) == static_cast<WORD>(value)) return WriteText(e->command, space, buffer);
      }
      return 0;
    case PJLKIND_BOOLEAN: {
      if (!descriptor || !descriptor->values || MdlBaseType(descriptor->type) != MDL_TYPE_BOOLEAN) return 0;
      const auto* b = static_cast<const BooleanValues*>(descriptor->values);
      return WriteText(value ? b->trueCommand : b->falseCommand, space, buffer);
    }
    case PJLKIND_NUMBER: {
      // A descriptor without a numeric range still writes "0" (2 bytes) rather than answering no
      // text.
      if (!RangeOf(descriptor)) return WriteNumber(0, space, buffer);
      // Reverses the packing of ExcValueFromText: the low 32 bits are sign-extended, so 0xFFFFFFFB
      // reads as -5.
      LONGLONG item = static_cast<LONG>(static_cast<DWORD>(value));
      return WriteNumber(ExcNumberItemToText(context, descriptor, item), space, buffer);
    }
    case PJLKIND_TEXT: {
      if (!descriptor) return 0;
      // For text the value argument is not used; the item's current text is read from the context.
      char* text = ItemTextAnsi(context, descriptor->item);
      if (!text) return 0;
      int need = 0;
      size_t length = std::strlen(text);
      // A text with a line break would split its line and start another
      // command: such a value has no text.
      if (length > 0 && length < static_cast<size_t>(INT_MAX - 3) && !HasLineBreak(text)) {
        // Two quotes plus the NUL: a text AB needs 5 bytes, written as "AB" with its NUL.
        need = static_cast<int>(length) + 3;
        if (buffer && space >= need) {
          buffer[0] = '"';
          std::memcpy(buffer + 1, text, length);
          buffer[length + 1] = '"';
          buffer[length + 2] = 0;
        }
      }
      MemFree(text);
      return need;
    }
    default:
      return 0;
  }
}

// Unlike ExcValueFromText, this works only from the command row's own value list and numeric spec,
// with no descriptor or context.
LONGLONG ExcPlainValueFromText(const PjlCommandDef* row, const char* text) {
  if (!row || !text) return 0;
  if (row->kind == PJLKIND_NAMED || row->kind == PJLKIND_BOOLEAN) {
    const PjlValueList* list = PjlCommandValues(row);
    for (ULONGLONG i = 0; list && list->rows && i < list->count; ++i) {
      // The first row whose name matches gives its raw value; no match answers 0.
      if (list->rows[i].name && std::strcmp(list->rows[i].name, text) == 0) return list->rows[i].raw;
    }
    return 0;
  }
  if (row->kind != PJLKIND_NUMBER) return 0;
  LONGLONG number = ReadNumber(text);
  const PjlNumericSpec* spec = PjlCommandSpec(row);
  if (!spec || spec->textFactor == 0) return number;
  // number * itemFactor / textFactor, saturated: with itemFactor 10 and textFactor 1, "3" becomes
  // 30; a zero textFactor leaves the number as read.
  return Saturate(static_cast<__int128>(number) * spec->itemFactor / spec->textFactor);
}

int ExcPlainValueToText(const PjlCommandDef* row, LONGLONG value, int space, char* buffer,
                        const ExclusionHandle* handle) {
  if (!row) return 0;
  if (row->kind == PJLKIND_NAMED || row->kind == PJLKIND_BOOLEAN) {
    // The value is matched through ExcMatchCommandValue with the handle; when nothing matches, the
    // answer is no text.
    const PjlCommandValue* chosen = ExcMatchCommandValue(handle, row, value, nullptr);
    return chosen ? WriteText(chosen->name, space, buffer) : 0;
  }
  if (row->kind != PJLKIND_NUMBER) return 0;
  if (handle) {
    // Every row condition on a slot from 1 to 723 that the handle holds must equal that slot's
    // value, or the number has no text; slots the handle lacks do not block it.
    for (const PjlCondition* e = row->extra; e; e = e->next) {
      if (e->item >= 1 && e->item < kExcSlotCount && ExcSlotPresent(handle, e->item) &&
          ExcSlotValue(handle, e->item) != e->value)
        return 0;
    }
  }
  const PjlNumericSpec* spec = PjlCommandSpec(row);
  LONGLONG text = value;
  // Inverse of the plain reading: 30 * 1 / 10 gives back 3; a zero itemFactor writes the value
  // unchanged.
  if (spec && spec->itemFactor != 0) text = Saturate(static_cast<__int128>(value) * spec->textFactor / spec->itemFactor);
  return WriteNumber(text, space, buffer);
}

namespace {

// At most 64 writes are remembered for the check; writes beyond that still happen but are not
// verified.
constexpr int kTrialPairs = 64;

struct TrialPairs {
  WORD items[kTrialPairs];
  LONG values[kTrialPairs];
  int count;
};

void WriteRemembered(SettingsContext* context, TrialPairs* pairs, WORD item, LONG value) {
  // Slots outside 1..722, including the handle-only PUNCHHOLE and BOOKLET slots, are neither
  // written nor checked.
  if (item < 1 || item > kExcLastContextSlot) return;
  ItemSet(context, item, static_cast<ULONGLONG>(static_cast<DWORD>(value)));
  if (pairs->count < kTrialPairs) {
    pairs->items[pairs->count] = item;
    pairs->values[pairs->count++] = value;
  }
}

// Writes the value with its lists, lets the constraints run, and answers
// whether everything written still holds.
int TrialSet(SettingsContext* context, const PjlCommandDef* row, const PjlCommandValue* value) {
  ExcTrialKeep keep;
  // If the context cannot be saved, nothing is written and the value counts as not offered.
  if (ExcTrialSave(context, &keep) != 0) return 0;
  TrialPairs pairs = {};
  // With PJLVAL_OFF the row's own item is left alone and only the condition lists are written.
  if (!(value->flags & PJLVAL_OFF))
    WriteRemembered(context, &pairs, static_cast<WORD>(row->item), static_cast<LONG>(value->raw));
  for (const PjlCondition* e = row->extra; e; e = e->next) WriteRemembered(context, &pairs, e->item, e->value);
  for (const PjlCondition* e = value->extra; e; e = e->next) WriteRemembered(context, &pairs, e->item, e->value);
  // After the constraint pass, each remembered pair must read back unchanged; a constraint that
  // moved any written item makes the value not offered.
  ApplyConstraintPass(context);
  int offered = 1;
  for (int i = 0; i < pairs.count && offered; ++i) {
    if (static_cast<LONG>(static_cast<DWORD>(ItemGet(context, pairs.items[i], nullptr))) != pairs.values[i])
      offered = 0;
  }
  // Restored on every path past the save, so a trial never leaves its writes in the context.
  ExcTrialRestore(context, &keep);
  return offered;
}

}  // namespace

int ExcIsValueOffered(SettingsContext* context, const PjlCommandDef* row, const PjlCommandValue* value) {
  if (!context || !row || !value) return 0;
  // Trial rows are decided by TrialSet alone; the NEVER and SECOND flags and the offer chain are
  // not consulted for them.
  if (row->flags & PJLROW_TRIAL) return TrialSet(context, row, value);
  if (value->flags & PJLVAL_NEVER) return 0;
  // A SECOND value with no offer chain is never offered; any other value is decided by its offer
  // chain.
  if ((value->flags & PJLVAL_SECOND) && !value->offer) return 0;
  return CondChainHolds(context, value->offer);
}

// Listed and model rows answer what the constraints leave of the value; other rows clamp it into
// their numeric spec.
LONGLONG ExcEnabledLimit(SettingsContext* context, const PjlCommandDef* row, LONGLONG value) {
  if (!row) return value;
  if (row->flags & (PJLROW_LISTED | PJLROW_MODEL)) {
    WORD item = static_cast<WORD>(row->item);
    // Without a context, or for an item outside the context slots, the value stands.
    if (!context || row->item < 1 || row->item > kExcLastContextSlot) return value;
    ExcTrialKeep keep;
    // Without the copy nothing is written: the value stands.
    if (ExcTrialSave(context, &keep) != 0) return value;
    ULONGLONG raw = static_cast<ULONGLONG>(static_cast<DWORD>(static_cast<LONG>(value)));
    bool model = (row->flags & PJLROW_MODEL) != 0;
    // PJLROW_MODEL takes precedence when both flags are set, using the UI accessors for both the
    // write and the read-back.
    if (model) {
      ItemSetUi(context, item, raw);
    } else {
      ItemSet(context, item, raw);
    }
    ApplyConstraintPass(context);
    ULONGLONG read = model ? ItemGetUi(context, item, nullptr) : ItemGet(context, item, nullptr);
    ExcTrialRestore(context, &keep);
    // The read-back is sign-extended from its low 32 bits, matching the zero-extended write above.
    return static_cast<LONG>(static_cast<DWORD>(read));
  }
  const PjlNumericSpec* spec = PjlCommandSpec(row);
  if (!spec) return value;
  // The maximum is applied first, so when minimum exceeds maximum the minimum wins: minimum 10,
  // maximum 5 and value 7 gives 10.
  if (value > spec->maximum) value = spec->maximum;
  if (value < spec->minimum) value = spec->minimum;
  return value;
}
