// Public device-mode fields: validity and defaults, the merge of a caller's
// fields, their push into the private items, the refresh of the derived
// fields, the common header strings and the state-flag setters.
#include "settings/devmode_public.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "settings/module_events.h"
#include "settings/settings_hooks.h"
#include "settings/spooler_query.h"
#include "services/text_convert.h"
#include "settings/binding_resolution.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_history.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "zelm/library_kind.h"

namespace {

// These are event ids for up::UcfNotifyModules and an action id for up::UcfRunActionHooks.
// kDotsDpi is the resolution used by every conversion in this file between dots and 0.1 mm units.
constexpr UINT kEventCustomSize = 44;
constexpr UINT kEventDevmodeValue = 32;
constexpr UINT kEventWatermarkReload = 36;
constexpr UINT kEventDerivedRefresh = 53;
constexpr WORD kActionPublicApplied = 124;
constexpr UINT kDotsDpi = 1200;

// Reinterprets the context's item area as the driver device mode. The public fields and state
// flags read and written through it are the context's live copy, not a separate buffer.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// The item value goes through ULONG to LONG, so a stored 0xFFFFFFFF comes back as -1. SetNumber
// makes the reverse trip.
LONG GetNumber(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

void SetNumber(SettingsContext* context, WORD item, LONG value) { ItemSet(context, item, static_cast<ULONG>(value)); }

// Several steps below reset a described item to its model default and fall back on the profile
// default only when the model has no descriptor for the item.
bool Described(SettingsContext* context, WORD item) { return MdlFindDescriptor(item, context) != nullptr; }
WORD TypeOf(SettingsContext* context, WORD item) { return MdlGetItemType(item, context); }

// The range of a Numeric item; false without one.
bool NumericRangeOf(SettingsContext* context, WORD item, LONG* minimum, LONG* maximum) {
  // Only a Numeric item with a value list has a range. In every other case minimum and maximum are
  // left untouched, so a caller can preload fallback bounds, as DmMergePublicFields does.
  if (TypeOf(context, item) != kTypeNumeric) return false;
  const auto* range = static_cast<const NumericRange*>(MdlGetValueList(item, context, nullptr));
  if (!range) return false;
  *minimum = range->minimum;
  *maximum = range->maximum;
  return true;
}

bool InNumericRange(SettingsContext* context, WORD item, LONG value) {
  LONG minimum = 0;
  LONG maximum = 0;
  // Both bounds are inclusive. An item without a range rejects every value, because the starting
  // 0..0 is never tested.
  return NumericRangeOf(context, item, &minimum, &maximum) && value >= minimum && value <= maximum;
}

bool PickOneAbove0(SettingsContext* context, WORD item, LONG value) {
  // Needs a strictly positive value, so 0 and negative codes fail even for a PickOne item.
  return TypeOf(context, item) == kTypePickOne && value > 0;
}

bool PickOneNot0(SettingsContext* context, WORD item, LONG value) {
  // Accepts negatives too. The DWORD ICM, media and dither fields are cast to LONG, so values
  // above 0x7FFFFFFF arrive negative and still pass.
  return TypeOf(context, item) == kTypePickOne && value != 0;
}

void SetBits(DEVMODEW& pub, DWORD bits) { pub.dmFields |= bits; }
void ClearBits(DEVMODEW& pub, DWORD bits) { pub.dmFields &= ~bits; }

const ModelProfile& Profile(SettingsContext* context) { return *context->profile; }

// dmPrintQuality as the table keeps it.
bool PrintQualityKept(SettingsContext* context, LONG value) {
  // Item 14 is the one DmGetPrintQuality reads. Outside those two types nothing is kept.
  WORD type = TypeOf(context, 14);
  if (type != kTypePickOne && type != kTypeNumeric) return false;
  // The -4..-1 codes (the standard DMRES_ draft-to-high values) pass for either type without a
  // list or range check. For example, with a Numeric range of 300..1200, -2 and 600 are kept and 0
  // or 2400 are not.
  if (value >= -4 && value <= -1) return true;
  return (type == kTypePickOne && value > 0) || (type == kTypeNumeric && InNumericRange(context, 14, value));
}

void ValidatePrintQuality(SettingsContext* context, DEVMODEW& pub) {
  if (!PrintQualityKept(context, pub.dmPrintQuality))
    pub.dmPrintQuality = static_cast<SHORT>(Profile(context).defaultPrintQuality);
  // DM_PRINTQUALITY is raised whether the value was kept or replaced by the profile default.
  SetBits(pub, DM_PRINTQUALITY);
}

void SetFormName(DEVMODEW& pub, const WCHAR* text) {
  // The whole buffer is zeroed first, and copying stops one WCHAR short of capacity. The name is
  // therefore always terminated, longer text is cut, and a null text leaves an empty name.
  std::memset(pub.dmFormName, 0, sizeof pub.dmFormName);
  if (!text) return;
  for (size_t i = 0; i + 1 < sizeof pub.dmFormName / sizeof(WCHAR) && text[i]; ++i) pub.dmFormName[i] = text[i];
}

// The custom size of a user-defined paper code, 0.1 mm into the fields.
void CustomSizeIntoFields(SettingsContext* context, DEVMODEW& pub, LONG paper) {
  // The free-size list must be loaded before the index lookup. Codes 256 and 448 first rebuild
  // their entry from the user paper at that index.
  FreeSizeListLoadOnce(context);
  int index = FreeSizeIndexFromPaper(paper, context);
  if (paper == 256 || paper == 448) FreeSizeEntryFromUserPaper(context, paper, index);
  const FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  // With no entry, both sides convert from 0 dots instead of reading a null entry.
  LONG length = entry ? entry->length : 0;
  LONG width = entry ? entry->width : 0;
  // Entries hold dots at kDotsDpi. They are converted to 0.1 mm and narrowed to SHORT to fit the
  // public fields.
  pub.dmPaperLength = static_cast<SHORT>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(length), kDotsDpi));
  pub.dmPaperWidth = static_cast<SHORT>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(width), kDotsDpi));
}

void ExtentIntoFields(SettingsContext* context, DEVMODEW& pub) {
  SIZE extent{};
  // If the extent cannot be read, the fields keep their old values. cx becomes the width and cy
  // the length.
  if (MdlGetPaperExtent(context, &extent, 8)) {
    pub.dmPaperWidth = static_cast<SHORT>(extent.cx);
    pub.dmPaperLength = static_cast<SHORT>(extent.cy);
  }
}

// The reverse of CustomSizeIntoFields. It converts the public 0.1 mm sides back to dots, putting
// the length into item 341 and the width into item 340.
void CustomSizeIntoItems(SettingsContext* context, const DEVMODEW& pub) {
  SetNumber(context, 341,
            static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(pub.dmPaperLength), kDotsDpi)));
  SetNumber(context, 340,
            static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(pub.dmPaperWidth), kDotsDpi)));
}

// Value of a field or the model default of its item, else the slot.
void TakeOrDefault(SettingsContext* context, WORD item, SHORT* field, LONG value, int valid, ULONG_PTR slot) {
  // A valid value goes into the field. Otherwise a described item is reset to its model default
  // and the field is not written here, so it keeps whatever the earlier raw copy put there. The
  // slot value is used only for an undescribed item.
  if (valid) {
    *field = static_cast<SHORT>(value);
  } else if (Described(context, item)) {
    ItemSetToModelDefault(context, ItemFind(context, item));
  } else {
    *field = static_cast<SHORT>(slot);
  }
}

// A caller's custom side (0.1 mm) inside the model's custom-size range, as
// the value checks keep the custom-size items.
SHORT CustomSideInRange(SettingsContext* context, SHORT tenthMm, bool width) {
  // A side that already passes DmCustomSideInRange is returned unchanged. Only an out-of-range
  // side is moved to a bound.
  if (DmCustomSideInRange(context, tenthMm, width)) return tenthMm;
  const ModelProfile& p = Profile(context);
  LONG low = static_cast<LONG>(width ? p.freeSizeWidthMin : p.freeSizeLengthMin);
  LONG high = static_cast<LONG>(width ? p.freeSizeWidthMax : p.freeSizeLengthMax);
  LONG dots = static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(tenthMm), kDotsDpi));
  // Below a positive minimum the side goes to the minimum; every other failure goes to the
  // maximum. For example, with bounds of 1000..5000 dots, 800 dots becomes 1000 and 6000 becomes
  // 5000.
  dots = low > 0 && dots < low ? low : high;
  return static_cast<SHORT>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(dots), kDotsDpi));
}

// Takes exactly one branch, in priority order: custom sides, paper code, orientation, form name. f
// is the caller's adjusted flag set, not in.dmFields.
void MergePaper(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context, DWORD f) {
  DEVMODEW& cur = current->pub;
  const DEVMODEW& in = incoming->pub;
  bool graphics = g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS;
  // When item 85 equals 1, custom sizes are not loaded into the side fields.
  bool ignoreCustom = GetNumber(context, 85) == 1;
  // For the custom branch, f must carry both side bits, both incoming sides must be at least 1,
  // and either there is no paper-size bit or the graphics library sees a custom code. For example,
  // LENGTH|WIDTH with 2100 x 2970 and no PAPERSIZE takes this branch; adding PAPERSIZE with a
  // standard code sends it to the paper-code branch instead.
  bool custom = (f & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) && in.dmPaperLength >= 1 &&
                in.dmPaperWidth >= 1 &&
                ((f & DM_PAPERSIZE) == 0 || (graphics && IsCustomPaperCode(in.dmPaperSize, context)));
  if (custom) {
    // With the paper-size bit, the incoming code is used. Without it, the graphics library
    // replaces a non-custom code with 256; any other case keeps the incoming code.
    cur.dmPaperSize = (f & DM_PAPERSIZE) ? in.dmPaperSize : (graphics && !IsCustomPaperCode(in.dmPaperSize, context)
                                                                ? static_cast<SHORT>(256)
                                                                : in.dmPaperSize);
    cur.dmPaperLength = CustomSideInRange(context, in.dmPaperLength, false);
    cur.dmPaperWidth = CustomSideInRange(context, in.dmPaperWidth, true);
    SetBits(cur, DM_PAPERLENGTH | DM_PAPERWIDTH);
    // Item 471 decides whether the paper-size bit stays raised next to the custom sides.
    if (GetNumber(context, 471) != 0) SetBits(cur, DM_PAPERSIZE);
    else ClearBits(cur, DM_PAPERSIZE);
    // The same record as the source geometry's event: {device mode, handled}.
    PaperGeometryEventArgs merged{current, 0};
    // Modules see the device mode with sides already clamped, before CustomSizeIntoItems copies
    // those sides into the items.
    up::UcfNotifyModules(context, kEventCustomSize, &merged);
    CustomSizeIntoItems(context, cur);
  } else if (f & DM_PAPERSIZE) {
    LONG code = in.dmPaperSize;
    if (IsCustomPaperCode(code, context)) {
      // With item 85 equal to 1, a custom code is kept without sides and the side bits are
      // dropped. Otherwise the sides come from the free-size list.
      if (ignoreCustom) {
        cur.dmPaperSize = static_cast<SHORT>(code);
        ClearBits(cur, DM_PAPERLENGTH | DM_PAPERWIDTH);
      } else {
        CustomSizeIntoFields(context, cur, code);
        cur.dmPaperSize = static_cast<SHORT>(code);
        SetBits(cur, DM_PAPERLENGTH | DM_PAPERWIDTH);
      }
    } else if (IsPaperSizeValid(code, context)) {
      cur.dmPaperSize = static_cast<SHORT>(code);
      ClearBits(cur, DM_PAPERLENGTH | DM_PAPERWIDTH);
      if (!ignoreCustom) ExtentIntoFields(context, cur);
    } else {
      // An invalid code resets item 8 to its model default when the model describes it, else it
      // takes the profile default code.
      if (Described(context, 8)) ItemSetToModelDefault(context, ItemFind(context, 8));
      else cur.dmPaperSize = static_cast<SHORT>(Profile(context).defaultPaperSize);
      ClearBits(cur, DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    // The paper-size bit ends up raised in all three paper-code cases.
    SetBits(cur, DM_PAPERSIZE);
  } else if (f & DM_ORIENTATION) {
    // Orientation alone re-reads the extent for a standard paper. On the graphics library, valid
    // custom sides are swapped when the orientation is 2. For example, length 2970 and width 2100
    // become length 2100 and width 2970, and the items are rewritten to match.
    if ((cur.dmFields & DM_PAPERSIZE) && !IsCustomPaperCode(cur.dmPaperSize, context)) {
      ExtentIntoFields(context, cur);
    } else if (graphics) {
      bool sides = (cur.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
                   cur.dmPaperLength > 0 && cur.dmPaperWidth > 0;
      if (sides && cur.dmOrientation == 2) {
        SHORT length = cur.dmPaperLength;
        cur.dmPaperLength = cur.dmPaperWidth;
        cur.dmPaperWidth = length;
        CustomSizeIntoItems(context, cur);
      }
    }
  } else if (f & DM_FORMNAME) {
    // An empty incoming name clears the current one. A non-empty name is copied only over a
    // current name that is already non-empty; otherwise the bit is cleared and the name is left as
    // it was.
    if (in.dmFormName[0] == 0) {
      cur.dmFormName[0] = 0;
      ClearBits(cur, DM_FORMNAME);
    } else if (cur.dmFormName[0] != 0) {
      std::memcpy(cur.dmFormName, in.dmFormName, sizeof cur.dmFormName);
      // The whole buffer is copied, so the last WCHAR is forced to zero to keep the name
      // terminated.
      cur.dmFormName[sizeof cur.dmFormName / sizeof(WCHAR) - 1] = 0;
      SetBits(cur, DM_FORMNAME);
    } else {
      ClearBits(cur, DM_FORMNAME);
    }
  }
}

// Writes one byte at a byte offset into the item area, normally an offsetof into the state block.
// A null context or area is ignored.
void SetFlag(SettingsContext* context, size_t offset, BYTE value) {
  if (!context || !context->itemAreas) return;
  context->itemAreas->bytes[offset] = value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Validity and defaults.

void DmPublicFieldsFromModel(DriverDevmode* devmode, int type, SettingsContext* context) {
  if (!context || !context->itemAreas) return;
  // Type 1 only validates. Type 2 reloads the items from model defaults, takes the printer's own
  // device mode, then validates. Any other type overwrites the public fields of the given device
  // mode, or of the context's own when none is given.
  if (type == 1) {
    DmValidatePublicFields(nullptr, context);
  } else if (type == 2) {
    DmItemsFromModelDefaults(context);
    DmTakePrinterDevmodeIfOwn(context);
    DmValidatePublicFields(nullptr, context);
  } else {
    DmSetPublicDefaults(devmode ? devmode : Current(context), context);
  }
}

// The first parameter is ignored. Each public field of the context's own device mode that its item
// type rejects is replaced by the profile default, in place.
void DmValidatePublicFields(void*, SettingsContext* context) {
  if (!context || !context->itemAreas || !context->profile) return;
  DEVMODEW& pub = Current(context)->pub;
  const ModelProfile& p = Profile(context);
  // The header fields are rewritten only when the model has no descriptor for them.
  if (!Described(context, 2)) pub.dmSpecVersion = static_cast<WORD>(p.specVersion);
  if (!Described(context, 3)) pub.dmDriverVersion = static_cast<WORD>(p.driverVersion);
  if (!Described(context, 4)) pub.dmSize = static_cast<WORD>(GetPublicDevmodeSize());
  // The driver extra is the full device-mode size minus the public part.
  if (!Described(context, 5)) pub.dmDriverExtra = static_cast<WORD>(GetTotalDevmodeSize() - GetPublicDevmodeSize());
  if (!Described(context, 6)) pub.dmFields = static_cast<DWORD>(p.defaultFields);

  // Only orientation 1 or 2 on a PickOne item 7 is kept.
  if (!(TypeOf(context, 7) == kTypePickOne && (pub.dmOrientation == 1 || pub.dmOrientation == 2)))
    pub.dmOrientation = static_cast<SHORT>(p.defaultOrientation);
  SetBits(pub, DM_ORIENTATION);
  LONG paper = pub.dmPaperSize;
  // A PickPage item 8 keeps codes 1..118 or 256 and up. For example, 9 and 300 are kept, while 200
  // or 0 take the default.
  if (!(TypeOf(context, 8) == kTypePickPage && ((paper >= 1 && paper <= 118) || paper >= 256)))
    pub.dmPaperSize = static_cast<SHORT>(p.defaultPaperSize);
  SetBits(pub, DM_PAPERSIZE);
  // A positive length on a Numeric item raises its bit only if the width is also positive. A
  // negative length, or any length on a non-Numeric item, takes the default and loses its bit. A
  // zero length on a Numeric item is left alone, bit included.
  bool lengthNumeric = TypeOf(context, 9) == kTypeNumeric;
  if (lengthNumeric && pub.dmPaperLength > 0) {
    if (pub.dmPaperWidth > 0) SetBits(pub, DM_PAPERLENGTH);
    else ClearBits(pub, DM_PAPERLENGTH);
  } else if (!lengthNumeric || pub.dmPaperLength < 0) {
    pub.dmPaperLength = static_cast<SHORT>(p.defaultPaperLength);
    ClearBits(pub, DM_PAPERLENGTH);
  }
  // The width check runs after the length check, so it sees a length already reset. For example,
  // length -5 and width 2100 gives a default length, then the width bit depends on that default.
  bool widthNumeric = TypeOf(context, 10) == kTypeNumeric;
  if (widthNumeric && pub.dmPaperWidth > 0) {
    if (pub.dmPaperLength > 0) SetBits(pub, DM_PAPERWIDTH);
    else ClearBits(pub, DM_PAPERWIDTH);
  } else if (!widthNumeric || pub.dmPaperWidth < 0) {
    pub.dmPaperWidth = static_cast<SHORT>(p.defaultPaperWidth);
    ClearBits(pub, DM_PAPERWIDTH);
  }
  // Scale is replaced when invalid, but its field bit is never touched here.
  if (!(PickOneAbove0(context, 11, pub.dmScale) || InNumericRange(context, 11, pub.dmScale)))
    pub.dmScale = static_cast<SHORT>(p.defaultScale);
  // Copies must both fall in the item's range and be positive. An item without a range always gets
  // the default.
  if (!(InNumericRange(context, 12, pub.dmCopies) && pub.dmCopies > 0))
    pub.dmCopies = static_cast<SHORT>(p.defaultCopies);
  SetBits(pub, DM_COPIES);
  LONG source = pub.dmDefaultSource;
  // A PickSlot item 13 keeps sources 1..15 or 256 and up.
  if (!(TypeOf(context, 13) == kTypePickSlot && ((source >= 1 && source <= 15) || source >= 256)))
    pub.dmDefaultSource = static_cast<SHORT>(p.defaultSource);
  SetBits(pub, DM_DEFAULTSOURCE);
  ValidatePrintQuality(context, pub);
  // Color, ICM method, ICM intent and dither type raise their bit only when kept. A replaced value
  // leaves the bit as it was, and media type never touches a bit.
  if (PickOneAbove0(context, 15, pub.dmColor)) SetBits(pub, DM_COLOR);
  else pub.dmColor = static_cast<SHORT>(p.defaultColor);
  WORD duplexType = TypeOf(context, 16);
  if (!((duplexType == kTypePickOne || duplexType == kTypeBoolean) && pub.dmDuplex > 0))
    pub.dmDuplex = static_cast<SHORT>(p.defaultDuplex);
  SetBits(pub, DM_DUPLEX);
  // An invalid Y resolution copies the revalidated print quality when item 14 is described. In
  // that case the Y resolution bit is not raised.
  if (PickOneAbove0(context, 17, pub.dmYResolution) || InNumericRange(context, 17, pub.dmYResolution)) {
    SetBits(pub, DM_YRESOLUTION);
  } else if (Described(context, 14)) {
    ValidatePrintQuality(context, pub);
    pub.dmYResolution = pub.dmPrintQuality;
  } else {
    pub.dmYResolution = static_cast<SHORT>(p.defaultYResolution);
  }
  if (!PickOneAbove0(context, 18, pub.dmTTOption)) pub.dmTTOption = static_cast<SHORT>(p.defaultTTOption);
  SetBits(pub, DM_TTOPTION);
  // If collate is unsupported, it is zeroed and its bit is cleared. If supported and the bit is
  // missing, the value comes from item 61. A value whose bit is already set is kept without any
  // check.
  if (!IsCollateSupported(context)) {
    ClearBits(pub, DM_COLLATE);
    pub.dmCollate = 0;
  } else if ((pub.dmFields & DM_COLLATE) == 0) {
    pub.dmCollate = GetNumber(context, 61) != 0 ? 1 : 0;
    SetBits(pub, DM_COLLATE);
  }
  // A non-empty name on a described item 20 is kept. Otherwise the profile default name is
  // written, if the profile has one, and the bit is cleared either way.
  if (Described(context, 20) && pub.dmFormName[0] != 0) {
    SetBits(pub, DM_FORMNAME);
  } else {
    if (p.defaultFormName) SetFormName(pub, p.defaultFormName);
    ClearBits(pub, DM_FORMNAME);
  }
  if (PickOneNot0(context, 27, static_cast<LONG>(pub.dmICMMethod))) SetBits(pub, DM_ICMMETHOD);
  else pub.dmICMMethod = static_cast<DWORD>(p.defaultICMMethod);
  if (PickOneNot0(context, 28, static_cast<LONG>(pub.dmICMIntent))) SetBits(pub, DM_ICMINTENT);
  else pub.dmICMIntent = static_cast<DWORD>(p.defaultICMIntent);
  if (!PickOneNot0(context, 29, static_cast<LONG>(pub.dmMediaType)))
    pub.dmMediaType = static_cast<DWORD>(p.defaultMediaType);
  if (PickOneNot0(context, 30, static_cast<LONG>(pub.dmDitherType))) SetBits(pub, DM_DITHERTYPE);
  else pub.dmDitherType = static_cast<DWORD>(p.defaultDitherType);
}

// Overwrites every public field from the profile with no validation. Does nothing without a device
// mode, context or profile.
void DmSetPublicDefaults(DriverDevmode* devmode, SettingsContext* context) {
  if (!devmode || !context || !context->profile) return;
  DEVMODEW& pub = devmode->pub;
  const ModelProfile& p = Profile(context);
  pub.dmSpecVersion = static_cast<WORD>(p.specVersion);
  pub.dmDriverVersion = static_cast<WORD>(p.driverVersion);
  pub.dmSize = static_cast<WORD>(GetPublicDevmodeSize());
  pub.dmDriverExtra = static_cast<WORD>(GetTotalDevmodeSize() - GetPublicDevmodeSize());
  pub.dmFields = static_cast<DWORD>(p.defaultFields);
  pub.dmOrientation = static_cast<SHORT>(p.defaultOrientation);
  pub.dmPaperSize = static_cast<SHORT>(p.defaultPaperSize);
  pub.dmPaperLength = static_cast<SHORT>(p.defaultPaperLength);
  pub.dmPaperWidth = static_cast<SHORT>(p.defaultPaperWidth);
  pub.dmScale = static_cast<SHORT>(p.defaultScale);
  pub.dmCopies = static_cast<SHORT>(p.defaultCopies);
  pub.dmDefaultSource = static_cast<SHORT>(p.defaultSource);
  pub.dmPrintQuality = static_cast<SHORT>(p.defaultPrintQuality);
  pub.dmColor = static_cast<SHORT>(p.defaultColor);
  pub.dmDuplex = static_cast<SHORT>(p.defaultDuplex);
  pub.dmYResolution = static_cast<SHORT>(p.defaultYResolution);
  pub.dmTTOption = static_cast<SHORT>(p.defaultTTOption);
  pub.dmCollate = static_cast<SHORT>(p.defaultCollate);
  if (p.defaultFormName) SetFormName(pub, p.defaultFormName);
  // The fixed bits are added on top of the profile's default field mask. The side and form-name
  // bits are cleared, so the default sides and name are stored but marked unused.
  SetBits(pub, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_DUPLEX |
                   DM_TTOPTION);
  ClearBits(pub, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  // The display-only fields are zeroed.
  pub.dmLogPixels = 0;
  pub.dmBitsPerPel = 0;
  pub.dmPelsWidth = 0;
  pub.dmPelsHeight = 0;
  pub.dmDisplayFlags = 0;
  pub.dmDisplayFrequency = 0;
  pub.dmICMMethod = static_cast<DWORD>(p.defaultICMMethod);
  pub.dmICMIntent = static_cast<DWORD>(p.defaultICMIntent);
  pub.dmMediaType = static_cast<DWORD>(p.defaultMediaType);
  pub.dmDitherType = static_cast<DWORD>(p.defaultDitherType);
  pub.dmPanningWidth = 0;
  pub.dmPanningHeight = 0;
}

// ---------------------------------------------------------------------------
// Merge of a caller's public fields.

void DmMergePublicFields(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context) {
  // Works in two passes. First it copies each flagged field raw, then it validates each against
  // the model and replaces rejected values with profile defaults. The raw copy is what a
  // described-item reset in TakeOrDefault leaves in the field.
  if (!current || !incoming || !context || !context->profile) return;
  DEVMODEW& cur = current->pub;
  const DEVMODEW& in = incoming->pub;
  const ModelProfile& p = Profile(context);
  // f is a local copy that the paper rules below adjust. Collate later reads in.dmFields directly.
  DWORD f = in.dmFields;
  if (f & DM_ORIENTATION) cur.dmOrientation = in.dmOrientation;
  if (f & DM_PAPERSIZE) cur.dmPaperSize = in.dmPaperSize;
  if (f & DM_PAPERLENGTH) cur.dmPaperLength = in.dmPaperLength;
  if (f & DM_PAPERWIDTH) cur.dmPaperWidth = in.dmPaperWidth;
  if (f & DM_SCALE) cur.dmScale = in.dmScale;
  if (f & DM_COPIES) cur.dmCopies = in.dmCopies;
  if (f & DM_DEFAULTSOURCE) cur.dmDefaultSource = in.dmDefaultSource;
  if (f & DM_PRINTQUALITY) cur.dmPrintQuality = in.dmPrintQuality;
  if (f & DM_COLOR) cur.dmColor = in.dmColor;
  if (f & DM_DUPLEX) cur.dmDuplex = in.dmDuplex;
  if (f & DM_YRESOLUTION) cur.dmYResolution = in.dmYResolution;
  if (f & DM_TTOPTION) cur.dmTTOption = in.dmTTOption;
  if (f & DM_COLLATE) cur.dmCollate = in.dmCollate;
  if (f & DM_ICMMETHOD) cur.dmICMMethod = in.dmICMMethod;
  if (f & DM_ICMINTENT) cur.dmICMIntent = in.dmICMIntent;
  if (f & DM_MEDIATYPE) cur.dmMediaType = in.dmMediaType;
  if (f & DM_DITHERTYPE) cur.dmDitherType = in.dmDitherType;

  if (f & DM_DEFAULTSOURCE) {
    TakeOrDefault(context, 13, &cur.dmDefaultSource, in.dmDefaultSource,
                  IsDefaultSourceValid(in.dmDefaultSource, context), p.defaultSource);
    SetBits(cur, DM_DEFAULTSOURCE);
  }
  if (f & DM_ORIENTATION) {
    TakeOrDefault(context, 7, &cur.dmOrientation, in.dmOrientation, IsOrientationValid(in.dmOrientation, context),
                  p.defaultOrientation);
    SetBits(cur, DM_ORIENTATION);
  }
  // Code 256 is treated as custom: the paper-size bit is dropped and both side bits are forced.
  // For example, PAPERSIZE with code 256 and sides 2100 x 2970 reaches MergePaper as LENGTH|WIDTH.
  if (in.dmPaperSize == 256) f = (f & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // This runs after the line above, so item 85 equal to 1 wins. The side bits go and the
  // paper-size bit is forced.
  if (GetNumber(context, 85) == 1) f = (f & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  MergePaper(current, incoming, context, f);

  // The profile bounds are only a fallback; a Numeric item 11 with a range replaces them. DM_SCALE
  // is then cleared in every case, so scale is never flagged as set.
  if (f & DM_SCALE) {
    LONG minimum = static_cast<LONG>(p.scaleMin);
    LONG maximum = static_cast<LONG>(p.scaleMax);
    NumericRangeOf(context, 11, &minimum, &maximum);
    if (in.dmScale < minimum || in.dmScale > maximum) cur.dmScale = static_cast<SHORT>(p.defaultScale);
  }
  ClearBits(cur, DM_SCALE);
  // Copies use the same fallback pattern, but the bit is raised even when the default replaced the
  // value.
  if (f & DM_COPIES) {
    LONG minimum = static_cast<LONG>(p.copiesMin);
    LONG maximum = static_cast<LONG>(p.copiesMax);
    NumericRangeOf(context, 12, &minimum, &maximum);
    if (in.dmCopies < minimum || in.dmCopies > maximum) cur.dmCopies = static_cast<SHORT>(p.defaultCopies);
    SetBits(cur, DM_COPIES);
  }
  if (f & DM_MEDIATYPE) {
    cur.dmMediaType = IsMediaTypeValid(static_cast<LONG>(in.dmMediaType), context)
                          ? in.dmMediaType
                          : static_cast<DWORD>(p.defaultMediaType);
  }
  // Y resolution follows print quality on every merge, even when the caller sent no print-quality
  // bit.
  if (f & DM_PRINTQUALITY) DmMergePrintQuality(current, incoming, context);
  cur.dmYResolution = cur.dmPrintQuality;
  SetBits(cur, DM_YRESOLUTION);
  if (f & DM_DUPLEX) {
    cur.dmDuplex = IsDuplexValid(in.dmDuplex, context) ? in.dmDuplex : static_cast<SHORT>(p.defaultDuplex);
    SetBits(cur, DM_DUPLEX);
  }
  if (f & DM_COLOR) {
    cur.dmColor = IsColorValid(in.dmColor, context) ? in.dmColor : static_cast<SHORT>(p.defaultColor);
    SetBits(cur, DM_COLOR);
  }
  if (f & DM_TTOPTION) {
    // TT option raises its bit only when the incoming value is valid; a replaced value leaves the
    // bit as it was.
    if (IsTTOptionValid(in.dmTTOption, context)) {
      cur.dmTTOption = in.dmTTOption;
      SetBits(cur, DM_TTOPTION);
    } else {
      cur.dmTTOption = static_cast<SHORT>(p.defaultTTOption);
    }
  }
  // Collate is recomputed from scratch. With support, the caller's own bit decides: only an
  // incoming 1 means on. Without the bit, the value comes from item 61.
  ClearBits(cur, DM_COLLATE);
  cur.dmCollate = 0;
  if (IsCollateSupported(context)) {
    SetBits(cur, DM_COLLATE);
    cur.dmCollate = (in.dmFields & DM_COLLATE) ? (in.dmCollate == 1 ? 1 : 0) : (GetNumber(context, 61) != 0 ? 1 : 0);
  }
  // The raw copy above already stored these values. Validation here only raises the bit or swaps
  // in the default.
  if (f & DM_ICMMETHOD) {
    if (IsICMMethodValid(static_cast<LONG>(in.dmICMMethod), context)) SetBits(cur, DM_ICMMETHOD);
    else cur.dmICMMethod = static_cast<DWORD>(p.defaultICMMethod);
  }
  if (f & DM_ICMINTENT) {
    if (IsICMIntentValid(static_cast<LONG>(in.dmICMIntent), context)) SetBits(cur, DM_ICMINTENT);
    else cur.dmICMIntent = static_cast<DWORD>(p.defaultICMIntent);
  }
  if (f & DM_DITHERTYPE) {
    if (IsDitherTypeValid(static_cast<LONG>(in.dmDitherType), context)) SetBits(cur, DM_DITHERTYPE);
    else cur.dmDitherType = static_cast<DWORD>(p.defaultDitherType);
  }
}

void DmMergePrintQuality(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context) {
  // Requires the work area for its merge flags. It picks a value, resolves it against a resolution
  // item, then applies the merge-flag adjustments.
  if (!current || !incoming || !context || !context->workArea) return;
  DEVMODEW& cur = current->pub;
  LONG value = incoming->pub.dmPrintQuality;
  // A code value resets item 14 to its model default, or takes the profile default when
  // undescribed. A plain valid value is stored as is. Otherwise, if item 38 exists, modules may
  // map the value through the event and the result goes to item 14.
  if (IsPrintQualityCodeValid(value, context)) {
    if (Described(context, 14)) ItemSetToModelDefault(context, ItemFind(context, 14));
    else cur.dmPrintQuality = static_cast<SHORT>(Profile(context).defaultPrintQuality);
  } else if (IsPrintQualityValid(value, context)) {
    cur.dmPrintQuality = static_cast<SHORT>(value);
  } else if (ItemRecord* record = ItemFind(context, 38)) {
    DevmodeItemEventArgs args{current, record, value, 0};
    up::UcfNotifyModules(context, kEventDevmodeValue, &args);
    SetNumber(context, 14, args.value);
  } else {
    cur.dmPrintQuality = static_cast<SHORT>(Profile(context).defaultPrintQuality);
  }

  LONG quality = cur.dmPrintQuality;
  WORD item = 38;
  LONG chosen = quality;
  // When item 38 is Numeric, the work moves to item 152, which holds resolution ids. If item 176
  // equals 1 and the current id's row already has this x dpi, that id is kept. Otherwise the ids
  // with that x dpi are scanned until item 152 accepts one, with a returned 0 ending the scan. For
  // example, quality 600 with ids 5 and 7, where 5 is rejected, gives 7. If no id is found, the
  // quality itself is used.
  if (TypeOf(context, 38) == kTypeNumeric) {
    item = 152;
    ItemRecord* both = ItemFind(context, 152);
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(GetNumber(context, 152)));
    if (GetNumber(context, 176) == 1 && row && row->xDpi == quality) {
      chosen = GetNumber(context, 152);
    } else {
      WORD id = ResolutionIdByX(quality);
      while (id != 0 && both && MdlCheckItemValueLite(both, 152, id, context) != 1) id = ResolutionIdByXAfter(quality, id);
      chosen = id != 0 ? id : quality;
    }
  }
  if (ItemRecord* record = ItemFind(context, item)) {
    int check = MdlCheckItemValueLite(record, item, static_cast<ULONG>(chosen), context);
    // A rejected value goes to the modules, while a disabled item is left alone. For item 152 the
    // returned id is mapped to its row's x dpi before going into item 14.
    if (check != 1 && check != kCheckDisabled) {
      DevmodeItemEventArgs args{current, record, chosen, 0};
      up::UcfNotifyModules(context, kEventDevmodeValue, &args);
      if (item == 152) {
        if (const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(args.value))) SetNumber(context, 14, row->xDpi);
      } else {
        SetNumber(context, 14, args.value);
      }
    }
  }

  DWORD flags = context->workArea->mergeFlags;
  // With item 176 equal to 1 and both the document-sheet and prompt flags set, item 179 values
  // 32..39 or 160 apply quality index value minus 32 between a history push and pop. Item 38 is
  // read before the pop. Item 14 is rewritten only when that reading differs from the old quality.
  if (GetNumber(context, 176) == 1 && (flags & kMergeDocumentSheet) && (flags & kMergePrompt)) {
    LONG macro = GetNumber(context, 179);
    if ((macro >= 32 && macro <= 39) || macro == 160) {
      LONG old = cur.dmPrintQuality;
      DevmodeHistoryPush(context);
      QualityApplyByIndex(context, macro - 32);
      LONG resolution = GetNumber(context, 38);
      DevmodeHistoryPop(context, 1);
      if (resolution != old) SetNumber(context, 14, resolution);
    }
  }
  // Restoring from a file skips the resolution limit. Otherwise a non-zero limit overrides item
  // 14.
  if ((flags & kMergeRestoreFile) == 0) {
    WORD limit = GetResolutionLimitToSet(context, 0);
    if (limit != 0) SetNumber(context, 14, limit);
  }
  // The bit goes on the context's own device mode, which need not be current.
  SetBits(Current(context)->pub, DM_PRINTQUALITY);
}

// ---------------------------------------------------------------------------
// Into the items, and back.

void DmApplyPublicToItems(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context) {
  if (!current || !incoming || !context || !context->workArea) return;
  DEVMODEW& cur = current->pub;
  // Only fields flagged in both the incoming and the current device mode are pushed into the
  // items.
  DWORD b = incoming->pub.dmFields & cur.dmFields;
  if (b & DM_DUPLEX) {
    LONG duplex = cur.dmDuplex;
    bool landscape = cur.dmOrientation == 2;
    // Duplex 2 in landscape or 3 in portrait counts as short side. If item 58 is already on, an
    // item 94 type found in list 0 (short) or list 1 (long) is kept. Otherwise it is mapped: for
    // short, list 9 gives 17, list 10 gives 20, else 1; for long, list 11 gives 19, list 12 gives
    // 22, else 3. If item 58 is off, it is turned on with type 1 or 3.
    if (duplex == 2 || duplex == 3) {
      bool shortSide = (duplex == 2 && landscape) || (duplex == 3 && !landscape);
      if (GetNumber(context, 58) != 0) {
        LONG type = GetNumber(context, 94);
        if (shortSide && !IsValueInIndexedList(0, type)) {
          type = IsValueInIndexedList(9, type) ? 17 : IsValueInIndexedList(10, type) ? 20 : 1;
        } else if (!shortSide && !IsValueInIndexedList(1, type)) {
          type = IsValueInIndexedList(11, type) ? 19 : IsValueInIndexedList(12, type) ? 22 : 3;
        }
        SetNumber(context, 94, type);
      } else {
        SetNumber(context, 58, 1);
        SetNumber(context, 94, shortSide ? 1 : 3);
      }
    } else if (GetNumber(context, 1462) == 0) {
      SetNumber(context, 58, 0);
    }
  }
  if (b & DM_MEDIATYPE) SetNumber(context, 54, static_cast<LONG>(cur.dmMediaType));
  // A stamp is loaded, by the index in item 118, only when item 60 is on and item 117 holds a
  // value from its keyed list.
  if (GetNumber(context, 60) != 0 && IsValueInKeyedList(117, GetNumber(context, 117)))
    StampLoadByIndex(context, GetNumber(context, 118));
  // The quality file, the watermark reload, event 13 and the action hooks all run before the
  // resolution and paper geometry are set from the public fields.
  ApplySelectedQualityFile(context);
  up::UcfNotifyModules(context, kEventWatermarkReload, nullptr);
  NotifyModulesEvent13(context);
  up::UcfRunActionHooks(context, kActionPublicApplied);
  if ((context->workArea->mergeFlags & kMergeRestoreFile) == 0) SetResolutionItemsFromPrintQuality(current, context);

  // Sides are used when both side bits are shared, both sides are positive, and the two device
  // modes do not both carry a paper code. Otherwise a shared paper code is used. With orientation
  // alone, current sides are used only when there is no paper code; else the code is used.
  bool bothSizes = (incoming->pub.dmFields & DM_PAPERSIZE) && (cur.dmFields & DM_PAPERSIZE);
  if ((b & DM_PAPERLENGTH) && (b & DM_PAPERWIDTH) && cur.dmPaperLength > 0 && cur.dmPaperWidth > 0 && !bothSizes) {
    SetSrcPaperGeometryFromPublic(current, context);
  } else if (b & DM_PAPERSIZE) {
    SetSrcPaperGeometry(cur.dmPaperSize, 8, context, current);
  } else if (b & DM_ORIENTATION) {
    bool sides = (cur.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH);
    if (sides && (cur.dmFields & DM_PAPERSIZE) == 0 && cur.dmPaperLength > 0 && cur.dmPaperWidth > 0)
      SetSrcPaperGeometryFromPublic(current, context);
    else if (cur.dmFields & DM_PAPERSIZE)
      SetSrcPaperGeometry(cur.dmPaperSize, 8, context, current);
  }
  // The destination geometry and the state flags are refreshed on every call, whichever paper
  // branch ran.
  SetDstPaperGeometry(GetNumber(context, 46), 46, context, current);
  current->state.uiModeChange = GetNumber(context, 36) != 0 ? 1 : 0;
  current->state.bidiAttribute = static_cast<BYTE>(IsPrinterBidiEnabled(context));
  current->state.connection = static_cast<BYTE>(IsPrinterConnection(context));
  // The two-WCHAR buffer only tests whether item 10274 is empty. SetOtherText runs only in that
  // case.
  WCHAR other[2] = {};
  ItemGetString(context, ItemFind(context, 10274), other, 2);
  if (other[0] == 0) SetOtherText(context);
  // Item 989 is reset before all items are checked against the current device mode.
  SetNumber(context, 989, 0);
  ItemCheckAll(current, context, kItemCheckCheck);
}

// Unlike the apply step, geometry is always rebuilt from the device mode's paper code. Types 1, 3
// and 4 also rewrite the other text. Item 193 is set to 1 only after the modules have seen the
// event.
void DmRefreshDerivedItems(DriverDevmode* devmode, SettingsContext* context, int type) {
  if (!devmode || !context) return;
  SyncResolutionItems(devmode, context);
  SetSrcPaperGeometry(devmode->pub.dmPaperSize, 8, context, devmode);
  SetDstPaperGeometry(GetNumber(context, 46), 46, context, devmode);
  devmode->state.uiModeChange = GetNumber(context, 36) != 0 ? 1 : 0;
  devmode->state.bidiAttribute = static_cast<BYTE>(IsPrinterBidiEnabled(context));
  devmode->state.connection = static_cast<BYTE>(IsPrinterConnection(context));
  if (type == 1 || type == 3 || type == 4) SetOtherText(context);
  SetNumber(context, 989, 0);
  up::UcfNotifyModules(context, kEventDerivedRefresh, devmode);
  SetNumber(context, 193, 1);
}

void DmRefreshDerivedFields(DriverDevmode* devmode, SettingsContext* context, int type) {
  if (!devmode || !context) return;
  // The public duplex and media type are set after the items have been refreshed.
  DmRefreshDerivedItems(devmode, context, type);
  SetPublicDuplex(devmode, context);
  SetPublicMediaType(devmode, context);
}

void DmFinishPrivateDefaults(DriverDevmode* devmode, SettingsContext* context) {
  if (!devmode || !context) return;
  // Items are checked in init mode before the refresh with type 1, which also rewrites the other
  // text. The header is built last.
  ItemCheckAll(devmode, context, kItemCheckInit);
  DmRefreshDerivedItems(devmode, context, 1);
  DmInitCommonHeader(context);
}

void DmInitCommonHeader(SettingsContext* context) {
  // Works on the context's own header, not on any device mode passed elsewhere. Each string is
  // zeroed first, so a missing profile string leaves an empty field.
  if (!context || !context->itemAreas || !context->profile) return;
  PrivateDevmodeHeader& h = Current(context)->header;
  const ModelProfile& p = Profile(context);
  std::memset(h.iniFileName, 0, sizeof h.iniFileName);
  std::memset(h.cdcVersion, 0, sizeof h.cdcVersion);
  std::memset(h.qpjlVersion, 0, sizeof h.qpjlVersion);
  if (p.settingsIniName) WideToAnsi(h.iniFileName, p.settingsIniName, sizeof h.iniFileName);
  if (p.cdcVersionText) WideToAnsi(h.cdcVersion, p.cdcVersionText, sizeof h.cdcVersion);
  if (p.qpjlVersionText) WideToAnsi(h.qpjlVersion, p.qpjlVersionText, sizeof h.qpjlVersion);
  std::memset(h.qcomMark, 0, sizeof h.qcomMark);
  // The exclusion library gets an all-zero mark and version 0. Every other kind gets the 8-byte
  // mark, terminator included, and version 5.
  if (g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION) {
    h.qcomVersion = 0;
  } else {
    std::memcpy(h.qcomMark, "QCOMMON", 8);
    h.qcomVersion = 5;
  }
  std::memset(h.qcomMember, 0, sizeof h.qcomMember);
  std::memset(h.qcomCaps, 0, sizeof h.qcomCaps);
}

// ---------------------------------------------------------------------------
// Raw accessors.

LONG DmGetPrintQuality(SettingsContext* context) { return GetNumber(context, 14); }
// These read and write items directly, with no validation and no public field bits.
LONG DmGetDstResolutionW(SettingsContext* context) { return GetNumber(context, 38); }
LONG DmGetDstResolutionH(SettingsContext* context) { return GetNumber(context, 39); }
void DmSetPrintQuality(SettingsContext* context, LONG value) { SetNumber(context, 14, value); }
void DmSetYResolution(SettingsContext* context, LONG value) { SetNumber(context, 17, value); }
void DmSetDstResolutionW(SettingsContext* context, LONG value) { SetNumber(context, 38, value); }
void DmSetDstResolutionH(SettingsContext* context, LONG value) { SetNumber(context, 39, value); }

// ---------------------------------------------------------------------------
// State-flag setters.

#define ZELM_FLAG_PAIR(clear, raise, field, off, on)                                          \
  void clear(SettingsContext* context) { SetFlag(context, offsetof(DriverDevmode, state.field), off); } \
  void raise(SettingsContext* context) { SetFlag(context, offsetof(DriverDevmode, state.field), on); }

// Each pair writes one byte of the state block through SetFlag, so a null context or item area is
// ignored. The osGeneration pair writes 1 or 2, not 0 or 1.
ZELM_FLAG_PAIR(DmClearDefaultSettingsFlag, DmRaiseDefaultSettingsFlag, defaultSettings, 0, 1)
ZELM_FLAG_PAIR(DmSetOsGenerationOld, DmSetOsGenerationW2k, osGeneration, 1, 2)
ZELM_FLAG_PAIR(DmClearDefaultRstFlag, DmRaiseDefaultRstFlag, defaultRst, 0, 1)
ZELM_FLAG_PAIR(DmClearInstallUserCodeFlag, DmRaiseInstallUserCodeFlag, installUserCode, 0, 1)
ZELM_FLAG_PAIR(DmClearBidiActiveFlag, DmRaiseBidiActiveFlag, bidiActive, 0, 1)
ZELM_FLAG_PAIR(DmClearNoPermissionFlag, DmRaiseNoPermissionFlag, noPermission, 0, 1)
ZELM_FLAG_PAIR(DmClearUiModeChangeFlag, DmRaiseUiModeChangeFlag, uiModeChange, 0, 1)
ZELM_FLAG_PAIR(DmClearBidiAttributeFlag, DmRaiseBidiAttributeFlag, bidiAttribute, 0, 1)
ZELM_FLAG_PAIR(DmClearConnectionFlag, DmRaiseConnectionFlag, connection, 0, 1)
ZELM_FLAG_PAIR(DmClearLogCodeUseFlag, DmRaiseLogCodeUseFlag, logCodeUse, 0, 1)
ZELM_FLAG_PAIR(DmClearProviderUserCodeFlag, DmRaiseProviderUserCodeFlag, providerUserCode, 0, 1)
ZELM_FLAG_PAIR(DmClearJobBinderFlag, DmRaiseJobBinderFlag, jobBinder, 0, 1)
ZELM_FLAG_PAIR(DmClearPreviewFlag, DmRaisePreviewFlag, preview, 0, 1)
ZELM_FLAG_PAIR(DmClearDeviceSheetFlag, DmRaiseDeviceSheetFlag, deviceSheet, 0, 1)
ZELM_FLAG_PAIR(DmClearProviderUserCode2Flag, DmRaiseProviderUserCode2Flag, providerUserCode2, 0, 1)

#undef ZELM_FLAG_PAIR

int DmCustomSideInRange(SettingsContext* context, LONG tenthMm, bool width) {
  // Sides below 1 or above 0x7FFF, the largest SHORT, fail at once. A bound of zero or less means
  // no limit on that side. For example, with a minimum of 0 and a maximum of 5000 dots, any side
  // up to 5000 dots passes.
  if (!context || !context->profile || tenthMm < 1 || tenthMm > 0x7FFF) return 0;
  const ModelProfile& p = Profile(context);
  const LONG low = static_cast<LONG>(width ? p.freeSizeWidthMin : p.freeSizeLengthMin);
  const LONG high = static_cast<LONG>(width ? p.freeSizeWidthMax : p.freeSizeLengthMax);
  const LONG dots = static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(tenthMm), kDotsDpi));
  return (low <= 0 || dots >= low) && (high <= 0 || dots <= high) ? 1 : 0;
}
