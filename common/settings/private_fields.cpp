// Private device-mode fields and the model's constant tables.
#include "settings/private_fields.h"

#include <cstring>
#include <vector>

#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/item_work.h"

namespace {

// State-flag bytes, from the start of the device mode.
enum StateFlagByte : DWORD {
  FLAG_PREVIEW = 1218,
  FLAG_DEFAULT_SETTINGS = 1219,
  FLAG_OS_GENERATION = 1220,
  FLAG_DEFAULT_RST = 1221,
  FLAG_INSTALL_USER_CODE = 1222,
  FLAG_BIDI_ACTIVE = 1223,
  FLAG_NO_PERMISSION = 1224,
  FLAG_UI_MODE_CHANGE = 1225,
  FLAG_BIDI_ATTRIBUTE = 1226,
  FLAG_CONNECTION = 1227,
  FLAG_LOG_CODE_USE = 1228,
  FLAG_PROVIDER_USER_CODE = 1229,
  FLAG_JOB_BINDER = 1230,
  FLAG_DEVICE_SHEET = 1231,
  FLAG_PROVIDER_USER_CODE2 = 1232,
  FLAG_TERMINAL_SERVER = 1233,
  FLAG_ADMIN = 1234,
  FLAG_BIDI_FUNC = 1235,
};
// The assertion pins the first flag to DM_OFF_STATE_FLAGS and the last to the final byte of the
// device mode. The eighteen consecutive one-byte flags therefore fill the tail of the structure
// exactly, and any flag added after FLAG_BIDI_FUNC would fail to compile.
static_assert(DWORD{FLAG_PREVIEW} == DWORD{DM_OFF_STATE_FLAGS} && DWORD{FLAG_BIDI_FUNC} == kDriverDevmodeSize - 1);

// Flags and fields are addressed as raw byte offsets from the start of the device mode, so these
// casts are the only view the byte accessors below use.
const BYTE* Bytes(const DriverDevmode* devmode) { return reinterpret_cast<const BYTE*>(devmode); }
BYTE* Bytes(DriverDevmode* devmode) { return reinterpret_cast<BYTE*>(devmode); }

// A null device mode reads as 0, so callers cannot tell a missing device mode from a cleared flag.
DWORD GetByteOf(const DriverDevmode* devmode, DWORD offset) { return devmode ? Bytes(devmode)[offset] : 0; }

// Only the low byte of value is stored, so 0x101 is written as 1. A null device mode makes the
// call a no-op.
void SetByteOf(DriverDevmode* devmode, DWORD offset, DWORD value) {
  if (devmode) Bytes(devmode)[offset] = static_cast<BYTE>(value);
}

// The context variants go through the work's live areas rather than a caller's device mode. When
// WorkLiveAreas yields null the flag reads as 0.
DWORD GetByte(SettingsContext* context, DWORD offset) {
  const void* areas = WorkLiveAreas(context);
  return areas ? static_cast<const BYTE*>(areas)[offset] : 0;
}

// Writes use the separate WorkLiveAreasForWrite pointer and silently do nothing when it is null.
// Like SetByteOf, they keep only the low byte.
void SetByte(SettingsContext* context, DWORD offset, DWORD value) {
  if (void* areas = WorkLiveAreasForWrite(context)) static_cast<BYTE*>(areas)[offset] = static_cast<BYTE>(value);
}

// DWORD fields are read through DmReadDword instead of a byte cast, and a null device mode again
// yields 0.
DWORD GetDwordOf(const DriverDevmode* devmode, DWORD offset) { return devmode ? DmReadDword(devmode, offset) : 0; }

void SetDwordOf(DriverDevmode* devmode, DWORD offset, DWORD value) {
  if (devmode) DmWriteDword(devmode, offset, value);
}

// The model's "Other" text by driver type (item 242): both types share it.
const char* const kOtherText[2] = {"a203050207d014", "a203050207d014"};

// A model's own device-code map replaces the default once it has rows.
const DeviceCodeMapRow* MapInForce(const DeviceCodeMapRow* model, const DeviceCodeMapRow* fallback) {
  // A model map counts as having rows when its first row has a nonzero value or code. For example,
  // a model map whose first row is {value 0, code 0} is treated as empty, and the default map is
  // returned instead.
  return model && (model[0].value != 0 || model[0].code != 0) ? model : fallback;
}

// Only the first row.count entries are scanned, so a count of 0 always gives false.
bool ListHolds(const ValueListRow& row, LONG value) {
  for (DWORD i = 0; i < row.count; ++i) {
    if (row.values[i] == value) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// State flags.

void DmSetPreviewFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_PREVIEW, v); }
// Accessors without the Of suffix work on the context's live areas, while the Of variants work on
// the device mode passed in. Both kinds map to the same byte offset for a given flag.
DWORD DmGetDefaultSettingsFlag(SettingsContext* c) { return GetByte(c, FLAG_DEFAULT_SETTINGS); }
void DmSetDefaultSettingsFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_DEFAULT_SETTINGS, v); }
DWORD DmGetDefaultSettingsFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_DEFAULT_SETTINGS); }
void DmSetDefaultSettingsFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_DEFAULT_SETTINGS, v); }
DWORD DmGetOsGenerationFlag(SettingsContext* c) { return GetByte(c, FLAG_OS_GENERATION); }
void DmSetOsGenerationFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_OS_GENERATION, v); }
DWORD DmGetOsGenerationFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_OS_GENERATION); }
void DmSetOsGenerationFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_OS_GENERATION, v); }
void DmSetDefaultRstFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_DEFAULT_RST, v); }
DWORD DmGetDefaultRstFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_DEFAULT_RST); }
void DmSetDefaultRstFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_DEFAULT_RST, v); }
DWORD DmGetInstallUserCodeFlag(SettingsContext* c) { return GetByte(c, FLAG_INSTALL_USER_CODE); }
void DmSetInstallUserCodeFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_INSTALL_USER_CODE, v); }
DWORD DmGetInstallUserCodeFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_INSTALL_USER_CODE); }
void DmSetInstallUserCodeFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_INSTALL_USER_CODE, v); }
DWORD DmGetBidiActiveFlag(SettingsContext* c) { return GetByte(c, FLAG_BIDI_ACTIVE); }
void DmSetBidiActiveFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_BIDI_ACTIVE, v); }
DWORD DmGetBidiActiveFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_BIDI_ACTIVE); }
void DmSetBidiActiveFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_BIDI_ACTIVE, v); }
DWORD DmGetNoPermissionFlag(SettingsContext* c) { return GetByte(c, FLAG_NO_PERMISSION); }
void DmSetNoPermissionFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_NO_PERMISSION, v); }
DWORD DmGetNoPermissionFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_NO_PERMISSION); }
void DmSetNoPermissionFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_NO_PERMISSION, v); }
DWORD DmGetUiModeChangeFlag(SettingsContext* c) { return GetByte(c, FLAG_UI_MODE_CHANGE); }
void DmSetUiModeChangeFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_UI_MODE_CHANGE, v); }
void DmSetBidiAttributeFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_BIDI_ATTRIBUTE, v); }
DWORD DmGetConnectionFlag(SettingsContext* c) { return GetByte(c, FLAG_CONNECTION); }
void DmSetConnectionFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_CONNECTION, v); }
DWORD DmGetConnectionFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_CONNECTION); }
void DmSetConnectionFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_CONNECTION, v); }
void DmSetLogCodeUseFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_LOG_CODE_USE, v); }
DWORD DmGetProviderUserCodeFlag(SettingsContext* c) { return GetByte(c, FLAG_PROVIDER_USER_CODE); }
void DmSetProviderUserCodeFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_PROVIDER_USER_CODE, v); }
void DmSetJobBinderFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_JOB_BINDER, v); }
void DmSetDeviceSheetFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_DEVICE_SHEET, v); }
DWORD DmGetDeviceSheetFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_DEVICE_SHEET); }
void DmSetDeviceSheetFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_DEVICE_SHEET, v); }
void DmSetProviderUserCode2Flag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_PROVIDER_USER_CODE2, v); }
DWORD DmGetTerminalServerFlag(SettingsContext* c) { return GetByte(c, FLAG_TERMINAL_SERVER); }
void DmSetTerminalServerFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_TERMINAL_SERVER, v); }
DWORD DmGetTerminalServerFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_TERMINAL_SERVER); }
void DmSetTerminalServerFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_TERMINAL_SERVER, v); }
DWORD DmGetAdminFlag(SettingsContext* c) { return GetByte(c, FLAG_ADMIN); }
void DmSetAdminFlag(SettingsContext* c, DWORD v) { SetByte(c, FLAG_ADMIN, v); }
DWORD DmGetAdminFlagOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_ADMIN); }
void DmSetAdminFlagOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_ADMIN, v); }
DWORD DmGetBidiFunc(SettingsContext* c) { return GetByte(c, FLAG_BIDI_FUNC); }
void DmSetBidiFunc(SettingsContext* c, DWORD v) { SetByte(c, FLAG_BIDI_FUNC, v); }
DWORD DmGetBidiFuncOf(const DriverDevmode* d) { return GetByteOf(d, FLAG_BIDI_FUNC); }
void DmSetBidiFuncOf(DriverDevmode* d, DWORD v) { SetByteOf(d, FLAG_BIDI_FUNC, v); }

// ---------------------------------------------------------------------------
// Other private fields.

DWORD DmGetPrivateTag(const DriverDevmode* d) { return GetDwordOf(d, DM_OFF_PRIVATE_TAG); }
// Header fields and the functions below read fixed byte offsets; each returns 0 when the device
// mode is null.
DWORD DmGetPrivateSize(const DriverDevmode* d) { return GetDwordOf(d, DM_OFF_PRIVATE_SIZE); }
DWORD DmGetDevmodeVersion(const DriverDevmode* d) { return GetDwordOf(d, DM_OFF_VERSION); }
DWORD DmGetFrontFunc(const DriverDevmode* d) { return GetDwordOf(d, 852); }
void DmSetFrontFunc(DriverDevmode* d, DWORD v) { SetDwordOf(d, 852, v); }
// Unlike its neighbours, this field is a WORD, so it uses DmReadWord and DmWriteWord.
WORD DmGetQualityFunc(const DriverDevmode* d) { return d ? DmReadWord(d, 576) : 0; }
void DmSetQualityFunc(DriverDevmode* d, WORD v) {
  if (d) DmWriteWord(d, 576, v);
}
DWORD DmGetHiddenFunc(const DriverDevmode* d) { return GetDwordOf(d, 896); }
void DmSetHiddenFunc(DriverDevmode* d, DWORD v) { SetDwordOf(d, 896, v); }
DWORD DmGetSupportFunc(const DriverDevmode* d) { return GetDwordOf(d, 1020); }

// Only bit 0 of the DWORD at 1020 is replaced, and the new word is returned. For example, word 0x6
// with v 3 becomes (0x6 & ~1) | 1 = 0x7. A null device mode returns 0 and writes nothing.
DWORD DmSetSupportFuncBit0(DriverDevmode* d, DWORD v) {
  if (!d) return 0;
  DWORD word = (DmReadDword(d, 1020) & ~1u) | (v & 1u);
  DmWriteDword(d, 1020, word);
  return word;
}

// The mask is applied to v in place, so the caller must pass 2 to set the bit. Passing 1 clears
// it: word 0x5 with v 1 stays 0x5, while v 2 gives 0x7.
DWORD DmSetSupportFuncBit1(DriverDevmode* d, DWORD v) {
  if (!d) return 0;
  DWORD word = (DmReadDword(d, 1020) & ~2u) | (v & 2u);
  DmWriteDword(d, 1020, word);
  return word;
}

BYTE DmGetLockPrnMethod(const DriverDevmode* d) { return static_cast<BYTE>(GetByteOf(d, 1178)); }
void DmSetLockPrnMethod(DriverDevmode* d, BYTE v) { SetByteOf(d, 1178, v); }
BYTE DmGetMachineId(const DriverDevmode* d) { return static_cast<BYTE>(GetByteOf(d, DM_OFF_MACHINE_ID)); }
BYTE DmGetDriverType(const DriverDevmode* d) { return static_cast<BYTE>(GetByteOf(d, DM_OFF_DRIVER_TYPE)); }
BYTE DmGetMachineType(const DriverDevmode* d) { return static_cast<BYTE>(GetByteOf(d, 810)); }
BYTE DmGetNupPosterKind(const DriverDevmode* d) { return static_cast<BYTE>(GetByteOf(d, 446)); }
// The WORD is reinterpreted as signed, so a stored 0xFFFF reads as -1.
SHORT DmGetColor(const DriverDevmode* d) { return d ? static_cast<SHORT>(DmReadWord(d, 92)) : 0; }

// ---------------------------------------------------------------------------
// Model constant tables.

const CustomMediaSlotRow* GetCustomMediaSlotTable() { return g_customMediaSlotRows; }
const LimitationRestoreRow* GetLimitationRestoreTable() { return g_limitationRestoreRows; }
// The int argument is ignored, so every caller gets the same table.
const OptionRow* GetOptionTable(int) { return g_optionRows; }
const FreeSizeRangeRow* GetDefaultFreeSizeRangeTable() { return g_defaultFreeSizeRangeRows; }
const ModelFreeSizeRangeTable* GetModelFreeSizeRangeTables() { return g_modelFreeSizeRangeTables; }
const TrayAliasRow* GetTrayAliasTable() { return g_trayAliasRows; }

// The row count is reported only when count is non-null; the table pointer is returned either way.
const NupRow* GetNupTable(DWORD* count) {
  if (count) *count = kNupCount;
  return g_nupRows;
}

const DeviceCodeMapRow* GetBidiOptionCodeMap(int) { return g_bidiOptionCodeMap; }
// Each tray map prefers the model's own map through MapInForce, whereas the GetModel functions
// below return the model map even when it is empty.
const DeviceCodeMapRow* GetBidiTrayFieldMap() { return MapInForce(g_modelBidiTrayFieldMap, g_bidiTrayFieldMap); }
const DeviceCodeMapRow* GetBidiTrayOrientMap() { return MapInForce(g_modelBidiTrayOrientMap, g_bidiTrayOrientMap); }
const DeviceCodeMapRow* GetBidiTrayPaperMap() { return MapInForce(g_modelBidiTrayPaperMap, g_bidiTrayPaperMap); }
const DeviceCodeMapRow* GetBidiTrayMediaMap() { return MapInForce(g_modelBidiTrayMediaMap, g_bidiTrayMediaMap); }
const DeviceCodeMapRow* GetBidiTrayLockMap() { return MapInForce(g_modelBidiTrayLockMap, g_bidiTrayLockMap); }
const DeviceCodeMapRow* GetBidiTraySourceMap() { return MapInForce(g_modelBidiTraySourceMap, g_bidiTraySourceMap); }
const DeviceCodeMapRow* GetBidiPaperSizeMap() { return g_bidiPaperSizeMap; }
const DeviceCodeMapRow* GetBidiPaperSizeMapAlt() { return g_bidiPaperSizeMapAlt; }
const DeviceCodeMapRow* GetBidiMediaTypeMap() { return g_bidiMediaTypeMap; }
const DeviceCodeMapRow* GetModelBidiTrayFieldMap() { return g_modelBidiTrayFieldMap; }
const DeviceCodeMapRow* GetModelBidiTrayOrientMap() { return g_modelBidiTrayOrientMap; }
const DeviceCodeMapRow* GetModelBidiTrayPaperMap() { return g_modelBidiTrayPaperMap; }
const DeviceCodeMapRow* GetModelBidiTrayMediaMap() { return g_modelBidiTrayMediaMap; }
const DeviceCodeMapRow* GetModelBidiTrayLockMap() { return g_modelBidiTrayLockMap; }
const DeviceCodeMapRow* GetModelBidiTraySourceMap() { return g_modelBidiTraySourceMap; }

// Any list index at or past kIndexedValueListCount gives nullptr rather than reading past the
// array.
const ValueListRow* GetValueListByIndex(UINT list) {
  return list < static_cast<UINT>(kIndexedValueListCount) ? &g_indexedValueLists[list] : nullptr;
}

// The first row whose key matches decides the answer, and later rows with the same key are never
// consulted. A VALUE_LIST_UNKNOWN flag accepts any value, and an item with no row gives 0.
int IsValueInKeyedList(WORD item, LONG value) {
  for (int i = 0; i < kKeyedValueListCount; ++i) {
    const ValueListRow& row = g_keyedValueLists[i];
    if (row.key != item) continue;
    if (row.flags & VALUE_LIST_UNKNOWN) return 1;
    return ListHolds(row, value) ? 1 : 0;
  }
  return 0;
}

// An out-of-range list index gives 0, the same result as a value absent from the list.
int IsValueInIndexedList(UINT list, LONG value) {
  const ValueListRow* row = GetValueListByIndex(list);
  return row && ListHolds(*row, value) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Small value rules.

int IsPaperInLocaleList(SettingsContext* context, LONG paper) {
  // The locale list is zero-terminated. A missing or empty list rejects every paper.
  const LONG* list = GetLocalePaperList();
  if (!list || list[0] == 0) return 0;
  LONG fit = GetFitPaperSize(context);
  const LONG* p = list;
  // Two parts, split by 1027: the first for A4 and Letter fits.
  if (fit != 9 && fit != 1) {
    while (*p != 0 && *p != 1027) ++p;
    // A list with no 1027 separator has no second part, so other fits reject the paper.
    if (*p == 0) return 0;
    // Step past the separator so it is not compared as a paper.
    ++p;
  }
  // The scan stops at the separator or the terminator, so each part is searched alone. For
  // example, with list {5, 7, 1027, 8, 0}, fit 9 checks 5 and 7, while any other fit checks only
  // 8.
  for (; *p != 0 && *p != 1027; ++p) {
    if (*p == paper) return 1;
  }
  return 0;
}

// Dialogs 1020 and 1025 return 0; every other dialog returns 1.
int ShouldMarkSheetChanged(WORD dialogId) { return dialogId == 1020 || dialogId == 1025 ? 0 : 1; }

// Exactly the eight listed codes return 1; every other code returns 0.
int IsBidiHookOptionCode(LONG code) {
  switch (code) {
    case 132:
    case 133:
    case 134:
    case 142:
    case 137:
    case 138:
    case 12:
    case 145:
      return 1;
    default:
      return 0;
  }
}

void ApplyOneStepOptionRule(WORD item, LONG code, DWORD* state, SettingsContext* context) {
  // Only item 10023 with a non-null state takes part; everything else returns untouched.
  if (item != 10023 || !state) return;
  // The state only moves forward, and item 10110 is set to match it. Code 105 or 30 moves 0 to 1,
  // and code 106 moves 0 or 1 to 2. A repeated 105 at state 1, or any code at state 2, changes
  // nothing.
  if ((code == 105 || code == 30) && *state == 0) {
    ItemSet(context, 10110, 1);
    *state = 1;
  } else if (code == 106 && (*state == 0 || *state == 1)) {
    ItemSet(context, 10110, 2);
    *state = 2;
  }
}

void ApplyBalanceMacroDefault(LONG value, SettingsContext* context) {
  // A nonzero item 176 leaves item 178 as it is.
  if (ItemGet(context, 176, nullptr) != 0) return;
  // Values 200, 300, 400 and 600 give 17; any other value, such as 500, gives 18.
  bool standard = value == 200 || value == 300 || value == 400 || value == 600;
  ItemSet(context, 178, standard ? 17 : 18);
}

void SetOtherText(SettingsContext* context) {
  ItemRecord* record = ItemFind(context, 10274);
  if (!record) return;
  // The value is sized and typed from the item's own storage, so the same text fits either wide or
  // narrow storage.
  UINT size = StorageSize(record->storage);
  // Both table entries hold the same text, so item 242 changes only which entry is read.
  const char* text = kOtherText[ItemGet(context, 242, nullptr) != 0 ? 1 : 0];
  // One extra zero-filled WCHAR beyond the storage size keeps a terminator after the copied text
  // in both branches.
  std::vector<BYTE> buffer(size + sizeof(WCHAR), 0);
  UINT type = StorageType(record->storage);
  size_t length = std::strlen(text);
  if (type == ITEM_TYPE_WIDE || type == ITEM_TYPE_WIDE_11 || type == ITEM_TYPE_WIDE_STRING_13 ||
      type == ITEM_TYPE_WIDE_STRING_15) {
    // Each narrow character is widened one by one while (i + 1) * 2 < size. For example, a size of
    // 8 copies at most three characters, leaving the last WCHAR zero.
    for (size_t i = 0; i < length && (i + 1) * sizeof(WCHAR) < size; ++i) {
      WCHAR c = static_cast<WCHAR>(text[i]);
      std::memcpy(&buffer[i * sizeof(WCHAR)], &c, sizeof c);
    }
  } else {
    // Narrow storage takes the whole text when it is shorter than size, otherwise size - 1 bytes.
    // A size of 0 copies nothing.
    std::memcpy(buffer.data(), text, length < size ? length : (size ? size - 1 : 0));
  }
  // The buffer is passed by address and is freed when this function returns, so the pointer is
  // valid only during the call.
  ItemValueWrite(context, record, reinterpret_cast<ULONG_PTR>(buffer.data()));
}

// Returns the first row whose item is nonzero in the context. When none is set, it returns the
// sentinel row with item -1 rather than null, so callers must check the item.
const CommonOptionCodeRow* FindCommonOptionCodes(SettingsContext* context) {
  const CommonOptionCodeRow* row = g_commonOptionCodeRows;
  for (; row->item != -1; ++row) {
    if (ItemGet(context, static_cast<WORD>(row->item), nullptr) != 0) return row;
  }
  return row;
}

// A kind of ' ' compares secondCode, and any other kind compares firstCode. The -1 sentinel row is
// never compared.
int IsCommonOptionCode(LONG code, int kind) {
  for (const CommonOptionCodeRow* row = g_commonOptionCodeRows; row->item != -1; ++row) {
    if ((kind == ' ' ? row->secondCode : row->firstCode) == code) return 1;
  }
  return 0;
}

// Off in this build. Its callers are in other files, so a test link can
// switch the user-code route on (settings/private_fields_test_hooks.cpp).
int UserCodeSwitch() { return 0; }

// Always reports the feature as on, whatever the context.
int IsBuildFeatureOn() { return 1; }
