// Handlers of the plain value and name list capabilities.
#include "api/api_instance.h"
#include "api/cap_handlers.h"
#include "api/cap_table.h"
#include "lists/cap_lists.h"
#include "settings/capability_lists.h"

namespace {

constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemOutputTray = 53;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemOutPaperSize = 46;
constexpr WORD kItemSortType = 119;
constexpr WORD kItemStapleType = 121;
constexpr WORD kItemPunchType = 120;
constexpr WORD kItemEmulation = 201;
constexpr WORD kItemExtPrintArea = 173;
constexpr WORD kItemColor = 15;
constexpr WORD kItemCornerPosi = 690;
constexpr WORD kItemPrintMacro = 177;
constexpr WORD kItemBalanceMacro = 178;
constexpr WORD kItemIcmType = 131;
constexpr WORD kItemIcmIntent = 132;
// Slot widths in bytes for the name lists: bin names are 24 bytes and media long names are 260.
constexpr int kNameWidth = 64;
constexpr int kBinNameWidth = 24;
constexpr int kLongNameWidth = 260;
constexpr ULONG_PTR kEmulationBlocked = 1;  // model profile slot 37

// These adapters give the Caps* list functions the walker shapes that DrvCapAllowedValueNames and
// DrvCapWideNamesToAnsi take.
int Bins(SettingsContext* context, WORD* out, WORD key) { return CapsGetBins(context, out, key); }
int BinNames(SettingsContext* context, WCHAR* out, int width, WORD key) {
  return CapsGetBinNames(context, out, width, key);
}
int Papers(SettingsContext* context, WORD* out, WORD key) { return CapsGetPapers(context, out, key); }
int PaperNames(SettingsContext* context, WCHAR* out, int width, WORD key) {
  return CapsGetPaperNames(context, out, width, key);
}

int* Ints(void* buffer) { return static_cast<int*>(buffer); }
char* Names(void* buffer) { return static_cast<char*>(buffer); }
// Only -1 becomes 0, so a list that fails reads as empty; any other negative value passes through.
int ZeroForFailure(int result) { return result == -1 ? 0 : result; }

// Capability 276 through the dispatch of the same handle: neither 0 nor -1.
int ColorMatchingOffered(SettingsContext* context) {
  // A null buffer asks for the answer only, with nothing written back.
  const int answer = DrvGetCapsCore(DrvApiHandleOf(context), 276, nullptr);
  return answer != 0 && answer != -1;
}

}  // namespace

// Every handler takes (context, id, buffer). A null buffer returns the count, and a buffer gets
// the list. The id is forwarded only to builders that accept it.
int DrvCapDefaultSourceValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemDefaultSource);
}
int DrvCapDefaultSourceNames(SettingsContext* c, int id, void* b) {
  // Source names are matched through the bin walkers into 24-byte slots.
  return DrvCapAllowedValueNames(c, id, Names(b), kItemDefaultSource, kBinNameWidth, Bins, BinNames);
}
int DrvCapMediaTypeValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemMediaType);
}
int DrvCapMediaTypeNames(SettingsContext* c, int id, void* b) {
  // Media type names are matched through the item option walkers with nothing skipped, so every
  // option can name an allowed value.
  return DrvCapAllowedValueNames(c, id, Names(b), kItemMediaType, kNameWidth, DrvItemOptionApiValuesAll,
                                 DrvItemOptionNamesAll);
}
int DrvCapMediaTypeLongNames(SettingsContext* c, int id, void* b) {
  // These are the same names as the media type names, but in 260-byte slots.
  return DrvCapAllowedValueNames(c, id, Names(b), kItemMediaType, kLongNameWidth, DrvItemOptionApiValuesAll,
                                 DrvItemOptionNamesAll);
}
int DrvCapOutputTrayIDValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemOutputTray);
}
int DrvCapOutputTrayIDNames(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValueNames(c, id, Names(b), kItemOutputTray, kNameWidth, DrvItemOptionApiValuesAll,
                                 DrvItemOptionNamesAll);
}
int DrvCapPaperSizeList(SettingsContext* c, int id, void* b) {
  // The full paper walker list is used, with no allowed-value filtering, unlike the output paper
  // size lists.
  return DrvCapWordListToInts(c, id, Ints(b), kItemPaperSize, Papers);
}
int DrvCapPaperNames(SettingsContext* c, int id, void* b) {
  return DrvCapWideNamesToAnsi(c, id, Names(b), kNameWidth, kItemPaperSize, PaperNames);
}
int DrvCapPaperSizes(SettingsContext* c, int, void* b) {
  // The paper sizes go straight into the buffer as LONGs; the id is not used.
  return CapsGetPaperSizes(c, static_cast<LONG*>(b), kItemPaperSize);
}
int DrvCapOutPaperSizeValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemOutPaperSize);
}
int DrvCapOutPaperSizeNames(SettingsContext* c, int id, void* b) {
  // Output paper sizes are limited to the item's allowed values, and their names come from the
  // paper walkers.
  return DrvCapAllowedValueNames(c, id, Names(b), kItemOutPaperSize, kNameWidth, Papers, PaperNames);
}
int DrvCapSortTypeValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemSortType);
}
int DrvCapStapleTypeValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemStapleType);
}
int DrvCapPunchTypeValues(SettingsContext* c, int id, void* b) {
  return DrvCapAllowedValues(c, id, Ints(b), kItemPunchType);
}
int DrvCapEmulationList(SettingsContext* c, int, void* b) {
  // When the profile's sub-model code equals kEmulationBlocked, the call records a not-offered
  // error on the handle and returns -1 instead of a list.
  if (c && c->profile && c->profile->subModelCode == kEmulationBlocked) {
    DrvSetLastErrorCode(DrvApiHandleOf(c), ZELM_ERR_NOT_OFFERED);
    return -1;
  }
  return DrvItemOfferedApiValues(c, Ints(b), kItemEmulation);
}
int DrvCapExtPrintAreaList(SettingsContext* c, int, void* b) {
  return DrvItemOfferedApiValues(c, Ints(b), kItemExtPrintArea);
}
int DrvCapStapleTypeList(SettingsContext* c, int, void* b) {
  // A staple value count of 0 gives an empty list. A -1 from the gate does not stop the offered
  // query.
  if (DrvCapStapleTypeValues(c, 40, nullptr) == 0) return 0;
  return ZeroForFailure(DrvItemOfferedApiValues(c, Ints(b), kItemStapleType));
}
int DrvCapPunchTypeList(SettingsContext* c, int, void* b) {
  // The same gate as for staples, applied to the punch type values.
  if (DrvCapPunchTypeValues(c, 41, nullptr) == 0) return 0;
  return ZeroForFailure(DrvItemOfferedApiValues(c, Ints(b), kItemPunchType));
}
int DrvCapColorValues(SettingsContext* c, int id, void* b) {
  // If colour is not available, the list is empty (0) before any value is read.
  if (DrvCapColorAvailable(c, 8, nullptr) == 0) return 0;
  return DrvCapAllowedValues(c, id, Ints(b), kItemColor);
}
int DrvCapCornerPosiList(SettingsContext* c, int, void* b) {
  // The corner list is empty unless edge-and-corner selection reports enabled.
  if (DrvCapFunc2SelectEdgeCornerEnabled(c, 108, nullptr) == 0) return 0;
  return ZeroForFailure(DrvItemOfferedApiValues(c, Ints(b), kItemCornerPosi));
}
int DrvCapPrintMacroValues(SettingsContext* c, int id, void* b) {
  return DrvCapOfferedValues(c, id, Ints(b), kItemPrintMacro);
}
int DrvCapPrintMacroNames(SettingsContext* c, int id, void* b) {
  // Mode 0 names the print macro values through the radio string table.
  return DrvCapOfferedValueNames(c, id, Names(b), kItemPrintMacro, kNameWidth, 0);
}
int DrvCapBalanceMacroValues(SettingsContext* c, int id, void* b) {
  return DrvCapOfferedValues(c, id, Ints(b), kItemBalanceMacro);
}
int DrvCapBalanceMacroNames(SettingsContext* c, int id, void* b) {
  // Balance macro values are named through the radio table, as for print macros.
  return DrvCapOfferedValueNames(c, id, Names(b), kItemBalanceMacro, kNameWidth, 0);
}
int DrvCapIcmTypeValues(SettingsContext* c, int id, void* b) {
  // If colour matching is not offered, the list is 0; a failed list also becomes 0.
  if (!ColorMatchingOffered(c)) return 0;
  return ZeroForFailure(DrvCapOfferedValues(c, id, Ints(b), kItemIcmType));
}
int DrvCapIcmIntentValues(SettingsContext* c, int id, void* b) {
  if (!ColorMatchingOffered(c)) return 0;
  return ZeroForFailure(DrvCapOfferedValues(c, id, Ints(b), kItemIcmIntent));
}
int DrvCapIcmIntentNames(SettingsContext* c, int id, void* b) {
  if (!ColorMatchingOffered(c)) return 0;
  // Mode 1 loads each mapped string id directly, without the radio table.
  return ZeroForFailure(DrvCapOfferedValueNames(c, id, Names(b), kItemIcmIntent, kNameWidth, 1));
}
