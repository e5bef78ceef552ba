// Capability value and name lists: allowed values of an item's PJL command,
// offered options of its descriptor, and names matched to either.
#include "lists/cap_lists.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "services/memory.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"

// Each row pairs a radio control id with a string id. DrvCapOfferedValueNames, in mode 0, scans
// the rows up to the {0, 0} row and takes the first row whose control equals a value-map entry's
// shown id. The closing row must therefore stay last, and a control listed twice resolves to its
// earlier row.
constinit const DrvRadioStringRow DrvRadioStringTable[kDrvRadioStringRowCount + 1] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},
    {2447, 1018},  {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},
    {2857, 1144},  {2122, 60401}, {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},
    {2565, 60405}, {2883, 13014}, {2131, 60407}, {2132, 60405}, {2026, 13479}, {2027, 13480},
    {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468}, {3087, 13469}, {3088, 13470},
    {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471}, {2674, 13473},
    {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376},
    {3217, 13644}, {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649},
    {3224, 13650}, {3226, 13651}, {3228, 13652},
    {0, 0},
};

namespace {

// The item whose allowed values DrvCapAllowedValues reshapes, dropping zeros and collapsing a
// single tray.
constexpr WORD kItemOutputTray = 53;
constexpr UINT kStringUnknown = 204;
// Size in WCHARs of the buffer that the unknown-value name is loaded into.
constexpr int kUnknownChars = 1025;

// The option list of a PickOne item with at least one entry, or null.
const OptionEntry* PickOneOptions(SettingsContext* context, WORD item, int* count) {
  // Null is returned when the descriptor is missing, the item is not PickOne, or it has no values.
  // The count is written only once the type check passes, so callers start it at 0.
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  if (!d || MdlGetItemType(item, context) != MDL_TYPE_PICK_ONE) return nullptr;
  *count = MdlGetValueCount(item, context);
  if (*count <= 0) return nullptr;
  return static_cast<const OptionEntry*>(MdlGetValueList(item, context, nullptr));
}

bool Skipped(const ItemDescriptor* d, WORD option, WORD flags, SettingsContext* context) {
  // With bit 0 clear, nothing is skipped and the condition evaluator is not consulted. With the
  // bit set, an option is skipped if it is hidden; it is checked for being disabled only when it
  // is not hidden.
  if (!(flags & 1)) return false;
  return CondIsOptionHidden(d, option, context) || CondIsOptionDisabled(d, option, context);
}

}  // namespace

int DrvNameToSlot(const WCHAR* name, char* slot, int width) {
  // A null slot or a non-positive width yields 0 without converting anything.
  if (!slot || width <= 0) return 0;
  // A null name is treated as empty. The sizing call with no output buffer returns 0 when the text
  // cannot be converted, so the slot is left untouched on failure.
  if (WideCharToMultiByte(CP_ACP, 0, name ? name : u"", -1, nullptr, 0, nullptr, nullptr) <= 0) return 0;
  WideToAnsi(slot, name ? name : u"", width);
  return 1;
}

// Counting comes first: a call with zero capacity and no buffer gives the count. A negative answer
// becomes -1 and a count of 0 returns 0. The id parameter is unused.
int DrvCapAllowedValues(SettingsContext* context, int, int* out, WORD item) {
  int count = 0;
  const int asked = ItemGetAllowedValues(context, item, 0, nullptr, &count);
  if (asked < 0) return -1;
  if (count <= 0) return 0;
  if (item != kItemOutputTray) {
    // Without a buffer, only the count is returned, and this path does no second fetch.
    if (!out) return count;
    const int fetched = ItemGetAllowedValues(context, item, count, reinterpret_cast<LONG*>(out), &count);
    // The count returned is the one written by the second fetch, which may differ from the first.
    return fetched < 0 ? -1 : count;
  }
  // The output trays lead with 0 and list each real tray once; a single
  // real tray answers the leading 0 alone.
  auto* values = static_cast<LONG*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(LONG)));
  if (!values) return -1;
  int fetched = count;
  // The second fetch must report exactly the first count. Any change in between fails the call
  // instead of building a partial tray list.
  if (ItemGetAllowedValues(context, item, count, values, &fetched) < 0 || fetched != count) {
    MemFree(values);
    return -1;
  }
  int total = 1;
  for (int i = 0; i < count; ++i)
    if (values[i] != 0) ++total;
  if (total <= 2) total = 1;
  // Without a buffer, the same total is returned, so a caller can size its buffer from the
  // counting call.
  if (out) {
    out[0] = 0;
    if (total > 1) {
      int n = 1;
      for (int i = 0; i < count; ++i)
        if (values[i] != 0) out[n++] = static_cast<int>(values[i]);
    }
  }
  MemFree(values);
  return total;
}

// The walker is called twice: first with no buffer to count, then into a WORD block of that size,
// and each WORD is widened into out. A count of 0, or no out, returns the count without allocating
// anything.
int DrvCapWordListToInts(SettingsContext* context, int, int* out, WORD key, DrvWordWalker walker) {
  const int count = walker(context, nullptr, key);
  if (count < 0) return -1;
  if (!out || count == 0) return count;
  auto* words = static_cast<WORD*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(WORD)));
  if (!words) return -1;
  const int written = walker(context, words, key);
  if (written >= 0) {
    // A second answer above the first would read past the block.
    const int n = written < count ? written : count;
    for (int i = 0; i < n; ++i) out[i] = words[i];
  }
  MemFree(words);
  // The result is the smaller of the two walker answers. It is -1 when the walker fails on either
  // call or when the block cannot be allocated.
  return written < 0 ? -1 : (written < count ? written : count);
}

// Names are fixed slots: slot i starts at i*width, in WCHARs from the walker and in bytes in out.
// A non-positive width fails at once.
int DrvCapWideNamesToAnsi(SettingsContext* context, int, char* out, int width, WORD key, DrvWideNameWalker walker) {
  if (width <= 0) return -1;
  const int count = walker(context, nullptr, width, key);
  if (count < 0) return -1;
  if (!out || count == 0) return count;
  const SIZE_T chars = static_cast<SIZE_T>(count) * static_cast<SIZE_T>(width);
  auto* wide = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
  if (!wide) return -1;
  // Zeroing first makes any slot the walker leaves untouched convert as an empty name.
  memset(wide, 0, chars * sizeof(WCHAR));
  int written = walker(context, wide, width, key);
  if (written > count) written = count;
  for (int i = 0; written >= 0 && i < written; ++i) {
    WCHAR* slot = wide + static_cast<SIZE_T>(i) * static_cast<SIZE_T>(width);
    // Forcing the last WCHAR to 0 keeps each conversion from running into the next slot.
    slot[width - 1] = 0;
    // One failed conversion sets the result to -1, which also ends the loop. Slots converted
    // before it keep their text.
    if (!DrvNameToSlot(slot, out + static_cast<SIZE_T>(i) * static_cast<SIZE_T>(width), width)) written = -1;
  }
  MemFree(wide);
  return written;
}

int DrvCapAllowedValueNames(SettingsContext* context, int id, char* out, WORD item, int width,
                            DrvWordWalker valueWalker, DrvWideNameWalker nameWalker) {
  // An item with no allowed values is reported as -1, not 0. Without a buffer, the count is
  // returned and no walker is called.
  const int count = DrvCapAllowedValues(context, id, nullptr, item);
  if (count == 0) return -1;
  if (!out || count < 0) return count;
  // This allocation, like those at 140 and 141, is checked only in the condition at 143.
  auto* allowed = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(int)));
  const int d = DrvCapWordListToInts(context, id, nullptr, item, valueWalker);
  const int e = DrvCapWideNamesToAnsi(context, id, nullptr, width, item, nameWalker);
  int* walkerValues = d > 0 ? static_cast<int*>(MemAlloc(static_cast<SIZE_T>(d) * sizeof(int))) : nullptr;
  char* names = e > 0 ? static_cast<char*>(MemAlloc(static_cast<SIZE_T>(e) * static_cast<SIZE_T>(width))) : nullptr;
  int result = -1;
  // Each refetch must agree with the counting pass. The value walker and the name walker must also
  // report the same number, because walker value k is named by slot k of the name list. Any
  // mismatch leaves the result at -1.
  if (allowed && walkerValues && names && d == e && DrvCapAllowedValues(context, id, allowed, item) == count &&
      DrvCapWordListToInts(context, id, walkerValues, item, valueWalker) == d &&
      DrvCapWideNamesToAnsi(context, id, names, width, item, nameWalker) == e) {
    result = count;
    for (int i = 0; i < count && result != -1; ++i) {
      char* slot = out + static_cast<SIZE_T>(i) * static_cast<SIZE_T>(width);
      int match = -1;
      // The first matching walker value wins, so a value listed twice takes its earlier name.
      for (int k = 0; k < d && match < 0; ++k)
        if (walkerValues[k] == allowed[i]) match = k;
      if (match >= 0) {
        memcpy(slot, names + static_cast<SIZE_T>(match) * static_cast<SIZE_T>(width), static_cast<size_t>(width));
        continue;
      }
      // An allowed value with no walker match gets the string kStringUnknown, loaded into a buffer
      // allocated for that slot alone.
      auto* unknown = static_cast<WCHAR*>(MemAlloc(kUnknownChars * sizeof(WCHAR)));
      if (!unknown) {
        result = -1;
        break;
      }
      // Clearing the buffer before the load means a failed load gives an empty name rather than
      // stale memory.
      unknown[0] = 0;
      DrvLoadString(context, kStringUnknown, unknown, kUnknownChars, TRUE);
      if (!DrvNameToSlot(unknown, slot, width)) result = -1;
      MemFree(unknown);
    }
  }
  MemFree(allowed);
  MemFree(walkerValues);
  MemFree(names);
  return result;
}

// Up to count linked options are walked, and each is mapped to its symbol's secondValue. An option
// with no symbol, or with tied at 0, fails the whole call. This check runs before the skip test,
// so it applies even to options that would be skipped. When nothing is written, including when
// every option is skipped, the result is -1.
int DrvItemOptionApiValues(SettingsContext* context, WORD* out, WORD item, WORD flags) {
  int count = 0;
  const OptionEntry* e = PickOneOptions(context, item, &count);
  if (!e) return -1;
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  int written = 0;
  for (int i = 0; e && i < count; ++i, e = e->next) {
    const WORD option = static_cast<WORD>(e->optionId);
    const SymbolRecord* symbol = SymbolFindByValue(item, option);
    if (!symbol || symbol->tied == 0) return -1;
    if (Skipped(d, option, flags, context)) continue;
    if (out) out[written] = static_cast<WORD>(symbol->secondValue);
    ++written;
  }
  return written > 0 ? written : -1;
}

int DrvItemOptionApiValuesAll(SettingsContext* context, WORD* out, WORD item) {
  // Flags 0 skips nothing; the wrapper has the DrvWordWalker shape that DrvCapAllowedValueNames
  // takes.
  return DrvItemOptionApiValues(context, out, item, 0);
}

// Each option id is used directly as a string id. Names go to slot written*width, so skipped
// options leave no gaps.
int DrvItemOptionNames(SettingsContext* context, WCHAR* out, int width, WORD item, WORD flags) {
  int count = 0;
  const OptionEntry* e = PickOneOptions(context, item, &count);
  if (!e || width <= 0) return -1;
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  int written = 0;
  for (int i = 0; e && i < count; ++i, e = e->next) {
    const WORD option = static_cast<WORD>(e->optionId);
    if (Skipped(d, option, flags, context)) continue;
    if (out) {
      WCHAR* slot = out + static_cast<SIZE_T>(written) * static_cast<SIZE_T>(width);
      // The slot is emptied first, so a failed string load leaves an empty name.
      slot[0] = 0;
      DrvLoadString(context, option, slot, width, TRUE);
    }
    ++written;
  }
  return written > 0 ? written : -1;
}

int DrvItemOptionNamesAll(SettingsContext* context, WCHAR* out, int width, WORD item) {
  // Flags 0 skips nothing; the wrapper has the DrvWideNameWalker shape.
  return DrvItemOptionNames(context, out, width, item, 0);
}

// This works like DrvItemOptionApiValues with bit 0 set, except that only hidden options are
// dropped: disabled ones stay listed. Values are written as int.
int DrvItemOfferedApiValues(SettingsContext* context, int* out, WORD item) {
  int count = 0;
  const OptionEntry* e = PickOneOptions(context, item, &count);
  if (!e) return -1;
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  int written = 0;
  for (int i = 0; e && i < count; ++i, e = e->next) {
    const WORD option = static_cast<WORD>(e->optionId);
    const SymbolRecord* symbol = SymbolFindByValue(item, option);
    if (!symbol || symbol->tied == 0) return -1;
    if (CondIsOptionHidden(d, option, context)) continue;
    if (out) out[written] = static_cast<int>(symbol->secondValue);
    ++written;
  }
  return written > 0 ? written : -1;
}

int DrvItemOfferedApiValuesWrap(SettingsContext* context, int* out, WORD item) {
  return DrvItemOfferedApiValues(context, out, item);
}

int DrvCapOfferedValues(SettingsContext* context, int, int* out, WORD item) {
  // The id is unused; this keeps the shape the capability builders share.
  return DrvItemOfferedApiValuesWrap(context, out, item);
}

// For each offered value, the item's value map is scanned up to its row with shown 0, comparing
// raw against the value. Mode 1 loads the first matching row's shown id as a string and stops.
// Mode 0 translates each matching row through the radio table, so a later translatable row
// overwrites the slot. Any other mode fails. No offered values is reported as -1.
int DrvCapOfferedValueNames(SettingsContext* context, int id, char* out, WORD item, int width, int mode) {
  if (width <= 0) return -1;
  const int count = DrvCapOfferedValues(context, id, nullptr, item);
  if (count == 0) return -1;
  if (!out || count < 0) return count;
  // A slot nothing matches stays empty, never the caller's old bytes.
  memset(out, 0, static_cast<size_t>(count) * static_cast<size_t>(width));
  auto* values = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(int)));
  auto* wide = static_cast<WCHAR*>(MemAlloc(static_cast<SIZE_T>(width) * sizeof(WCHAR)));
  int result = -1;
  if (values && wide && DrvCapOfferedValues(context, id, values, item) == count) {
    result = count;
    const ItemRecord* record = ItemFind(context, item);
    // With no record or no map block, the map is null: every slot stays zeroed and the call still
    // returns the count.
    const ValueMapRow* map = record && record->mapBlock ? record->mapBlock->valueMap : nullptr;
    for (int i = 0; i < count && result != -1; ++i) {
      char* slot = out + static_cast<SIZE_T>(i) * static_cast<SIZE_T>(width);
      for (const ValueMapRow* row = map; row && row->shown != 0 && result != -1; ++row) {
        if (row->raw != values[i]) continue;
        UINT string = 0;
        if (mode == 1) {
          string = row->shown;
        } else if (mode == 0) {
          for (const DrvRadioStringRow* r = DrvRadioStringTable; r->control != 0 && !string; ++r)
            if (r->control == row->shown) string = r->string;
          // A shown id missing from the radio table skips only this row, so another row with the
          // same raw value can still name the slot.
          if (!string) continue;
        } else {
          // Any other mode fails the whole call, leaving out zeroed.
          result = -1;
          break;
        }
        // The buffer is cleared so a failed string load converts as an empty name.
        wide[0] = 0;
        DrvLoadString(context, string, wide, width, TRUE);
        if (!DrvNameToSlot(wide, slot, width)) result = -1;
        if (mode == 1) break;
      }
    }
  }
  MemFree(values);
  MemFree(wide);
  return result;
}
