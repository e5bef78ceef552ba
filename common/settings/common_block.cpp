// The common-settings block: requests by fixed codes applied to the items,
// and the capability bytes built from what the model allows.
#include "settings/common_block.h"

#include <cstring>
#include <vector>

#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "services/memory.h"
#include "settings/setup_services.h"
#include "settings/allowed_values.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "settings/settings_hooks.h"

// The order of this table is the changed-items mask: entry n is bit n, so 704 is bit 0, 38 bit 1
// and 173 bit 18. CommonBlockSetItem and CommonBlockRunRules both index it, so reordering entries
// changes which item's rules a given mask runs.
constinit const WORD g_commonBlockItems[kCommonBlockItemCount] = {704, 38, 46, 53, 55, 56, 58, 61, 62, 63,
                                                                 87, 89, 91, 92, 94, 119, 120, 121, 173};

namespace {

// Values of request byte 0; any other value falls through to applying the individual request
// bytes.
constexpr BYTE kActionReset = 2;
constexpr BYTE kActionRefresh = 3;
constexpr BYTE kActionResetReload = 4;
// Passed to DrvLoadStoredItems after a reset, so a reset-and-reload restores this many stored
// printer items.
constexpr int kStoredPrinterItems = 2;

// One request code and the item value it stands for; looked up by MapCode.
struct CodeMap {
  BYTE code;
  SHORT value;
};

// Staple codes for item 121. Codes 4 and 6 both give 50, and 5 and 7 both give 49. Codes 0 and 1
// are handled by ApplySwitchRow before this lookup, and unlisted codes such as 13 give -1.
constexpr CodeMap kStapleCodes[] = {{2, 34}, {3, 33}, {4, 50}, {5, 49}, {6, 50}, {7, 49},
                                    {8, 65}, {9, 67}, {10, 66}, {11, 50}, {12, 49}};
// Paper codes for item 46. Code n matches bit n-1 of the paper capability bytes that
// CommonBlockBuild writes. Codes 16 and 17 are not listed and so map to -1.
constexpr CodeMap kPaperCodes[] = {{1, 8},  {2, 9},  {3, 11},   {4, 70},   {5, 12},  {6, 13},
                                   {7, 88}, {8, 1},  {9, 5},    {10, 43},  {11, 6},  {12, 3},
                                   {13, 267}, {14, 268}, {15, 66}, {18, 269}};
// Scale request 0x4001 + k selects entry k, so 0x4003 gives 75 percent. Other non-zero scales are
// taken as a raw percent.
constexpr SHORT kScaleCodes[] = {67, 70, 75, 80, 88, 100, 115};  // 0x4001-0x4007

// {N-up kind, type} of codes 3-7.
constexpr SHORT kNupCodes[][2] = {{1, 2}, {2, 33}, {2, 34}, {2, 37}, {2, 38}};

// Linear search that returns the first row with the code, or -1 when no row matches.
template <size_t N>
LONG MapCode(const CodeMap (&map)[N], BYTE code) {
  for (const CodeMap& row : map) {
    if (row.code == code) return row.value;
  }
  return -1;
}

// The item areas begin with the current device mode, so they are read as one in place.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

void CopyCurrentTo(SettingsContext* context, DriverDevmode* devmode) {
  std::memcpy(devmode, context->itemAreas, sizeof(DriverDevmode));
}

// A row with an on/off item: 1 off, listed codes on with their value, codes
// beyond the list on with -1.
DWORD ApplySwitchRow(SettingsContext* context, BYTE code, WORD onOff, WORD item, LONG value) {
  // Code 0 leaves both items untouched and adds no bit to the mask, so no rules run for the row.
  if (code == 0) return 0;
  if (code == 1) return CommonBlockSetItem(context, onOff, 0);
  // The on/off bit and the value item's bit are both returned, so the rules of both items run.
  DWORD mask = CommonBlockSetItem(context, onOff, 1);
  return mask | CommonBlockSetItem(context, item, value);
}

// The code indexes the list from first, so code 3 with first 2 reads values[1]; codes outside
// first..last give -1.
LONG ListedOrMinus1(BYTE code, BYTE first, BYTE last, const SHORT* values) {
  return code >= first && code <= last ? values[code - first] : -1;
}

// Codes 5 to 13 map to 15 to 23, so code 7 gives 17. Codes 14 and 15 take their values from the
// output-option row, and unknown codes give -1.
LONG TrayValue(SettingsContext* context, BYTE code) {
  switch (code) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 13;
    case 4: return 4;
    case 14:
    case 15: {
      // No output option installed: the end row, whose trays read 0.
      const CommonOptionCodeRow* row = FindCommonOptionCodes(context);
      if (row->item == -1) return 0;
      // Code 14 takes the row's second code and code 15 its first code.
      return code == 14 ? row->secondCode : row->firstCode;
    }
    case 16: return 14;
    case 17: return 1;
    default: return code >= 5 && code <= 13 ? code + 10 : -1;
  }
}

// Item 704 is cleared first, so bit 0 is always in the mask and its rules always run. The bytes
// read here are 2 duplex, 3 sort, 4 punch, 5 staple, 6 tray, 7 resolution, 8 area, 10 and 11
// scale, 12 N-up and 13 paper.
DWORD ApplyRequest(SettingsContext* context, const BYTE* request) {
  DWORD mask = CommonBlockSetItem(context, 704, 0);
  static constexpr SHORT kDuplexTypes[] = {1, 2, 3};
  static constexpr SHORT kSortTypes[] = {1, 4, 6};
  static constexpr SHORT kPunchTypes[] = {1, 2, 3};
  mask |= ApplySwitchRow(context, request[2], 58, 94, ListedOrMinus1(request[2], 2, 4, kDuplexTypes));
  mask |= ApplySwitchRow(context, request[3], 61, 119, ListedOrMinus1(request[3], 2, 4, kSortTypes));
  // Item 19 is written directly, so it adds no mask bit. It follows item 61 as it stands after the
  // sort row, so sort code 1 sets it to 0.
  ItemSet(context, 19, ItemGet(context, 61, nullptr) != 0 ? 1 : 0);
  mask |= ApplySwitchRow(context, request[4], 62, 120, ListedOrMinus1(request[4], 2, 4, kPunchTypes));
  mask |= ApplySwitchRow(context, request[5], 63, 121, MapCode(kStapleCodes, request[5]));
  if (request[6] != 0) mask |= CommonBlockSetItem(context, 53, TrayValue(context, request[6]));
  if (request[7] != 0) {
    static constexpr SHORT kResolutions[] = {400, 600, 1200};
    // Codes 1 to 3 select 400, 600 or 1200 dpi; any other non-zero code writes -1.
    mask |= CommonBlockSetItem(context, 38, ListedOrMinus1(request[7], 1, 3, kResolutions));
  }
  if (request[8] != 0) {
    static constexpr SHORT kAreas[] = {0, 1};
    mask |= CommonBlockSetItem(context, 173, ListedOrMinus1(request[8], 1, 2, kAreas));
  }
  // Little-endian: bytes 0x03 and 0x40 give 0x4003, which is 75 percent.
  WORD scale = static_cast<WORD>(request[10] | (request[11] << 8));
  if (scale != 0) {
    LONG percent = scale >= 0x4001 && scale <= 0x4007 ? kScaleCodes[scale - 0x4001] : scale;
    mask |= CommonBlockSetItem(context, 55, 1);
    mask |= CommonBlockSetItem(context, 87, 1);
    mask |= CommonBlockSetItem(context, 89, percent);
  }
  BYTE nup = request[12];
  // N-up code 0 leaves the N-up items untouched, code 1 turns N-up off, and codes above 7 turn it
  // on with type -1.
  if (nup == 1) {
    mask |= CommonBlockSetItem(context, 56, 0);
  } else if (nup == 2) {
    mask |= CommonBlockSetItem(context, 56, 1) | CommonBlockSetItem(context, 91, 1);
    // Reads the orientation of the device mode in the item areas; during CommonBlockApply that is
    // the incoming copy.
    mask |= CommonBlockSetItem(context, 92, Current(context)->pub.dmOrientation == 1 ? 1 : 3);
  } else if (nup >= 3 && nup <= 7) {
    mask |= CommonBlockSetItem(context, 56, 1) | CommonBlockSetItem(context, 91, kNupCodes[nup - 3][0]);
    mask |= CommonBlockSetItem(context, 92, kNupCodes[nup - 3][1]);
  } else if (nup > 7) {
    mask |= CommonBlockSetItem(context, 56, 1) | CommonBlockSetItem(context, 92, -1);
  }
  if (request[13] != 0) mask |= CommonBlockSetItem(context, 46, MapCode(kPaperCodes, request[13]));
  return mask;
}

// The allowed values of an item, counted first and then fetched.
std::vector<LONG> AllowedValues(SettingsContext* context, WORD item) {
  int count = 0;
  ItemGetAllowedValues(context, item, 0, nullptr, &count);
  std::vector<LONG> values(count > 0 ? static_cast<size_t>(count) : 0);
  if (!values.empty()) {
    int fetched = 0;
    if (ItemGetAllowedValues(context, item, count, values.data(), &fetched) != 0) fetched = 0;
    values.resize(static_cast<size_t>(fetched < count ? fetched : count));
  }
  return values;
}

// Bit n of the result for each value found at position n of the list.
DWORD BitsOf(const std::vector<LONG>& values, const LONG* list, int listCount) {
  DWORD bits = 0;
  for (LONG v : values) {
    for (int n = 0; n < listCount; ++n) {
      if (list[n] == v) bits |= 1u << n;
    }
  }
  return bits;
}

template <size_t N>
DWORD BitsOf(const std::vector<LONG>& values, const LONG (&list)[N]) {
  return BitsOf(values, list, static_cast<int>(N));
}

}  // namespace

// The value is written only when the item is in the table. Negative values go through ULONG, so -1
// is stored as all ones.
DWORD CommonBlockSetItem(SettingsContext* context, WORD item, LONG value) {
  for (int n = 0; n < kCommonBlockItemCount; ++n) {
    if (g_commonBlockItems[n] != item) continue;
    ItemSet(context, item, static_cast<ULONG>(value));
    return 1u << n;
  }
  return 0;
}

// Rules run in table order, not in the order the items were written. Items without a descriptor
// are skipped.
void CommonBlockRunRules(SettingsContext* context, DWORD mask) {
  for (int n = 0; n < kCommonBlockItemCount; ++n) {
    if ((mask & (1u << n)) == 0) continue;
    if (const ItemDescriptor* d = MdlGetDescriptor(g_commonBlockItems[n], context)) RuleRunItemActions(d, context);
  }
}

int CommonBlockApply(SettingsContext* context, DriverDevmode* devmode) {
  // Missing inputs report success without changing anything.
  if (!context || !context->itemAreas || !context->workArea || !devmode) return 1;
  BYTE request[kCommonBlockBytes];
  std::memcpy(request, devmode->header.qcomMember, sizeof request);
  // Byte 1 must be 1. Otherwise the block is ignored and the merge continues with 1.
  if (request[1] != 1) return 1;
  // The flag is set before the action runs, so it stays set even when a refresh later fails.
  context->workArea->mergeFlags |= kMergeCommonBlockApplied;
  switch (request[0]) {
    case kActionReset:
      DmResetToDefaults(context);
      CopyCurrentTo(context, devmode);
      return 1;
    case kActionRefresh:
      // A failed refresh returns 0 and leaves the incoming copy as it was.
      if (!up::DrvQueryDeviceConfigSilent(context)) return 0;
      CopyCurrentTo(context, devmode);
      return 1;
    case kActionResetReload:
      DmResetToDefaults(context);
      up::DrvLoadStoredItems(context->printerHandle, kStoredPrinterItems, context);
      // The device mode is copied once before the query and once after, so the reset and reloaded
      // state reaches the caller even when the query fails.
      CopyCurrentTo(context, devmode);
      if (!up::DrvQueryDeviceConfigSilent(context)) return 0;
      CopyCurrentTo(context, devmode);
      return 1;
    default:
      break;
  }
  // The current device mode is saved, and the incoming copy is put in its place so that item
  // writes and rules act on it. The result is copied back to the caller, and the current device
  // mode is then restored.
  auto* saved = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
  if (!saved) return 0;
  DriverDevmode* current = Current(context);
  std::memcpy(saved, current, sizeof(DriverDevmode));
  std::memcpy(current, devmode, sizeof(DriverDevmode));
  // The item writes below find their areas through these words.
  DmWriteAreaOffsets(current);
  DWORD mask = ApplyRequest(context, request);
  CommonBlockRunRules(context, mask);
  // Resolution and public duplex fields are synced after the rules run, so they reflect the final
  // item values.
  SyncResolutionItems(current, context);
  SetPublicDuplex(current, context);
  std::memcpy(devmode, current, sizeof(DriverDevmode));
  std::memcpy(current, saved, sizeof(DriverDevmode));
  MemFree(saved);
  return 1;
}

// Capability bytes use the same positions as the request bytes: 2 sort, 4 punch, 5 and 6 staple, 7
// and 8 trays, 10 resolutions, 13 to 15 papers. Bytes 3, 11, 12 and 17 are fixed values.
int CommonBlockBuild(SettingsContext* context) {
  if (!context || !context->itemAreas) return 0;
  BYTE caps[kCommonBlockBytes] = {};
  BYTE request[kCommonBlockBytes] = {};
  caps[1] = ItemGet(context, 10014, nullptr) != 0 ? 7 : 0;
  static constexpr LONG kSort[] = {1, 4, 6};
  caps[2] = static_cast<BYTE>(BitsOf(AllowedValues(context, 119), kSort));
  caps[3] = 3;
  static constexpr LONG kPunch[] = {1, 2, 3};
  caps[4] = static_cast<BYTE>(BitsOf(AllowedValues(context, 120), kPunch));
  static constexpr LONG kStaple[] = {34, 33, 18, 17, 2, 1, 65, 67, 66, 50, 49};
  DWORD staple = BitsOf(AllowedValues(context, 121), kStaple);
  caps[5] = static_cast<BYTE>(staple);
  caps[6] = static_cast<BYTE>(staple >> 8);

  int trayCount = CommonBlockOutputTrays(context, nullptr);
  std::vector<WORD> trays(trayCount > 0 ? static_cast<size_t>(trayCount) : 0);
  // If the fill call returns a different count than the count call, the tray list is dropped. Only
  // bit 1 then remains set.
  if (!trays.empty() && CommonBlockOutputTrays(context, trays.data()) != trayCount) trays.clear();
  std::vector<LONG> trayValues(trays.begin(), trays.end());
  // Bit n stands for tray code n+1 as TrayValue maps it. Bit 1 (code 2) is always set, and bits 13
  // to 15 come from the loop below.
  static constexpr LONG kTrays[] = {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  DWORD trayBits = BitsOf(trayValues, kTrays) | 0x2u;
  for (LONG v : trayValues) {
    if (v == 14) trayBits |= 1u << 15;
    else if (IsCommonOptionCode(v, ' ')) trayBits |= 1u << 13;
    else if (IsCommonOptionCode(v, 0)) trayBits |= 1u << 14;
  }
  caps[7] = static_cast<BYTE>(trayBits);
  caps[8] = static_cast<BYTE>(trayBits >> 8);

  int pairs = CapsEnumResolutionPairs(context, nullptr);
  if (pairs > 0) {
    std::vector<LONG> xy(static_cast<size_t>(pairs) * 2);
    CapsEnumResolutionPairs(context, xy.data());
    for (int i = 0; i < pairs; ++i) {
      LONG x = xy[static_cast<size_t>(i) * 2];
      // Only square resolutions count, setting bits 0 to 2 for 400, 600 and 1200 dpi in the order
      // of request codes 1 to 3.
      if (x != xy[static_cast<size_t>(i) * 2 + 1]) continue;
      if (x == 400) caps[10] |= 1;
      if (x == 600) caps[10] |= 2;
      if (x == 1200) caps[10] |= 4;
    }
  }
  caps[11] = 1;
  caps[12] = 63;
  static constexpr LONG kPapers[] = {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, 0, 269};
  // Bit 15 is cleared because position 15 holds 0, and an allowed value of 0 would set it. Bit 16
  // (value 269) is shifted into bit 1 of byte 15, the bit for code 18.
  DWORD paperBits = BitsOf(AllowedValues(context, 46), kPapers) & ~(1u << 15);
  caps[13] = static_cast<BYTE>(paperBits);
  caps[14] = static_cast<BYTE>(paperBits >> 8);
  caps[15] = static_cast<BYTE>(paperBits >> 16 << 1);
  caps[17] = 1;
  // Items 703 and 702 receive the addresses of the two local blocks; the request block is all
  // zero.
  ItemSet(context, 703, reinterpret_cast<ULONG_PTR>(caps));
  ItemSet(context, 702, reinterpret_cast<ULONG_PTR>(request));
  return 1;
}

int CommonBlockOutputTrays(SettingsContext* context, WORD* buffer) { return ItemOfferedOptionValues(context, buffer, 53); }

int ItemOfferedOptionValues(SettingsContext* context, WORD* buffer, WORD item) {
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  // Only items whose type low byte is 1 and that have an option list qualify.
  if (!d || (d->type & 0xFF) != 1 || !d->values) return -1;
  // Falls back to the template context's value names when the context has none.
  const SettingsContext* names = context && context->valueNames ? context : GetTemplateContext();
  int count = 0;
  for (auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
    WORD option = static_cast<WORD>(e->optionId);
    const SymbolRecord* row = nullptr;
    const SymbolTable* table = names->valueNames;
    for (INT_PTR i = 0; table && table->rows && i < table->count && !row; ++i) {
      const SymbolRecord& r = table->rows[i];
      if (r.item == item && static_cast<WORD>(r.value) == option) row = &r;
    }
    // A missing or untied value-name row fails the whole list with -1, even for an option that
    // would be hidden.
    if (!row || row->tied == 0) return -1;
    if (CondIsOptionHidden(d, option, context)) continue;
    if (buffer) buffer[count] = static_cast<WORD>(row->value);
    ++count;
  }
  // An item whose options are all hidden gives -1, not 0.
  return count > 0 ? count : -1;
}
