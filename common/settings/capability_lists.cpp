// Capability lists: bins, papers, resolutions, extents, orientation, colour.
#include "settings/capability_lists.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "settings/build_switches.h"
#include "settings/resource_libs.h"
#include "services/text_convert.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_seams.h"
#include "settings/private_fields.h"

namespace {

constexpr WORD kItemSource = 13;
constexpr WORD kItemPaper = 8;
constexpr WORD kItemDstResolution = 38;
constexpr WORD kItemDstResolutionBoth = 152;
// Device paper codes 384 to 393 are the custom papers, whose names and sizes come from the
// free-size list rather than from the option.
constexpr LONG kCustomPaperFirst = 384;
constexpr LONG kCustomPaperLast = 393;
// Code 256 counts as custom for sizes only; CapsGetPaperNames doesn't test it.
constexpr LONG kUserPaper = 256;

// The value-name row of an option: the context's value-name table, then its
// resource-name table (the template's when the context has none), first
// match on the item and the low 16 bits of the value.
const SymbolRecord* ScanSymbols(const SymbolTable* table, WORD item, WORD option) {
  // A table without rows finds nothing. The value is compared on its low 16 bits only, so when two
  // rows share those bits the first row in the table wins.
  if (!table || !table->rows) return nullptr;
  for (INT_PTR i = 0; i < table->count; ++i) {
    const SymbolRecord& row = table->rows[i];
    if (row.item == item && static_cast<WORD>(row.value) == option) return &row;
  }
  return nullptr;
}

const SymbolRecord* ValueNameRow(SettingsContext* context, WORD item, WORD option) {
  // The template context stands in when the context is null or has no value-name table, and its
  // resource-name table is then searched as well.
  const SettingsContext* names = context && context->valueNames ? context : GetTemplateContext();
  if (const SymbolRecord* row = ScanSymbols(names->valueNames, item, option)) return row;
  return ScanSymbols(names->resourceNames, item, option);
}

// The device code of an option when its value-name row exists with its flag
// set; false otherwise.
bool DeviceCode(SettingsContext* context, WORD item, WORD option, LONG* code) {
  const SymbolRecord* row = ValueNameRow(context, item, option);
  // A row whose tied flag is 0 counts as having no device code; most list builders then give up on
  // the whole list with -1 rather than skip the option.
  if (!row || row->tied == 0) return false;
  *code = row->secondValue;
  return true;
}

const OptionEntry* FirstOption(const ItemDescriptor* descriptor) {
  return descriptor ? static_cast<const OptionEntry*>(descriptor->values) : nullptr;
}

WORD OptionId(const OptionEntry* entry) { return static_cast<WORD>(entry->optionId); }

ULONGLONG AskModulesForAll(SettingsContext* context, UINT event) {
  ULONGLONG all = 0;
  // The modules answer through the accumulator; any nonzero bit makes the list include hidden
  // options.
  UcfNotifyModules(context, event, &all);
  return all;
}

// The descriptor a paper list walks: item 8's PickPage slot descriptor, or the
// PickOne descriptor in force of another item. *hideTest: whether hidden
// options are left out.
const ItemDescriptor* PaperDescriptor(SettingsContext* context, WORD item, bool* hideTest) {
  const ItemDescriptor* d = nullptr;
  // Item 8 must be a PickPage item and has its hidden options filtered; any other item must be
  // PickOne and lists every option. A descriptor without options counts as absent, so the callers
  // return -1.
  if (item == kItemPaper) {
    d = MdlFindDescriptor(kItemPaper, context);
    if (!d || MdlBaseType(d->type) != MDL_TYPE_PICK_PAGE) return nullptr;
    *hideTest = true;
  } else {
    d = MdlGetDescriptor(item, context);
    if (!d || MdlBaseType(d->type) != MDL_TYPE_PICK_ONE) return nullptr;
    *hideTest = false;
  }
  return FirstOption(d) ? d : nullptr;
}

bool Listed(SettingsContext* context, const ItemDescriptor* d, WORD option, bool hideTest) {
  return !hideTest || !CondIsOptionHidden(d, option, context);
}

void FillName(WCHAR* field, int chars, const WCHAR* text) {
  // Zero-fills the whole field, then copies at most chars - 1 characters, so the name always ends
  // in a null; chars 3 with a four-letter text keeps two letters. Callers check that chars is at
  // least 1.
  std::memset(field, 0, static_cast<size_t>(chars) * sizeof(WCHAR));
  for (int i = 0; i + 1 < chars && text[i]; ++i) field[i] = text[i];
}

void OptionStringName(SettingsContext* context, WORD option, WCHAR* field, int chars) {
  WCHAR text[261];
  // The string is loaded by the option id into a 261-character buffer and then cut down to the
  // caller's field width.
  DrvLoadString(context, option, text, 261, TRUE);
  FillName(field, chars, text);
}

LONG TenthMm(LONG length) {
  // Negative lengths become 0 before the unsigned conversion.
  return static_cast<LONG>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(length < 0 ? 0 : length), 1200));
}

void WriteResolution(LONG* buffer, int index, int mode, LONG x, LONG y) {
  if (!buffer) return;
  // Mode 1 writes one table id per element, 0 when no row has this x and y; other modes write an
  // x, y pair, so the buffer needs twice the elements.
  if (mode == 1) {
    buffer[index] = ResolutionFindByXY(x, y);
  } else {
    buffer[2 * index] = x;
    buffer[2 * index + 1] = y;
  }
}

// One element: the pair of the resolution (mode 0) or its table id, 0 when the
// table has no such row (mode 1).
int SingleResolution(LONG* buffer, int mode, LONG dpi) {
  WriteResolution(buffer, 0, mode, dpi, dpi);
  return 1;
}

// Item 38 PickOne: its offered options. -1 asks for the fall-back.
int ResolutionsFromItem38(SettingsContext* context, const ItemDescriptor* d, LONG* buffer, int mode, bool all) {
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    LONG dpi = 0;
    // An option without a device code abandons the list for the fall-back, even after earlier
    // options were written to the buffer.
    if (!DeviceCode(context, kItemDstResolution, OptionId(e), &dpi)) return -1;
    if (!all && CondIsOptionHidden(d, OptionId(e), context)) continue;
    WriteResolution(buffer, count, mode, dpi, dpi);
    ++count;
  }
  return count > 0 ? count : -1;
}

// Item 152 PickOne: mode 1 every offered option's table id; mode 0 the square
// rows, each resolution once after the one before. -1 asks for the fall-back.
int ResolutionsFromItem152(SettingsContext* context, const ItemDescriptor* d, LONG* buffer, int mode, bool all) {
  int count = 0;
  LONG lastX = 0;
  LONG lastY = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    LONG id = 0;
    if (!DeviceCode(context, kItemDstResolutionBoth, OptionId(e), &id)) return -1;
    if (!all && CondIsOptionHidden(d, OptionId(e), context)) continue;
    // The device code of item 152 is a resolution table id; an id the table doesn't hold abandons
    // the list.
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(id));
    if (!row) return -1;
    if (mode == 1) {
      if (buffer) buffer[count] = id;
      ++count;
      continue;
    }
    // Non-square rows are skipped, and so is a row equal to the last one kept, so only
    // neighbouring repeats go: 600x600, 600x600, 1200x1200, 600x600 gives three pairs.
    if (row->xDpi != row->yDpi || (row->xDpi == lastX && row->yDpi == lastY)) continue;
    lastX = row->xDpi;
    lastY = row->yDpi;
    if (buffer) {
      buffer[2 * count] = row->xDpi;
      buffer[2 * count + 1] = row->yDpi;
    }
    ++count;
  }
  return count > 0 ? count : -1;
}

}  // namespace

int CapsGetBins(SettingsContext* context, WORD* buffer, int) {
  // Hidden bins are left out unless a module asks for all; item 13 must be a PickSlot item with
  // options.
  bool all = AskModulesForAll(context, kModuleEventBinsAll) != 0;
  const ItemDescriptor* d = MdlFindDescriptor(kItemSource, context);
  if (!d || MdlBaseType(d->type) != MDL_TYPE_PICK_SLOT || !FirstOption(d)) return -1;
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    LONG code = 0;
    // A single bin without a device code fails the whole list with -1.
    if (!DeviceCode(context, d->item, OptionId(e), &code)) return -1;
    if (!all && CondIsOptionHidden(d, OptionId(e), context)) continue;
    // A null buffer only counts, so a caller can size its buffer with a first call.
    if (buffer) buffer[count] = static_cast<WORD>(code);
    ++count;
  }
  return count > 0 ? count : -1;
}

int CapsGetBinNames(SettingsContext* context, WCHAR* buffer, int charsPerName, int) {
  bool all = AskModulesForAll(context, kModuleEventBinsAll) != 0;
  const ItemDescriptor* d = MdlFindDescriptor(kItemSource, context);
  if (!d || MdlBaseType(d->type) != MDL_TYPE_PICK_SLOT || !FirstOption(d)) return -1;
  if (buffer && charsPerName < 1) return -1;
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    // Names need no device code, so where one option's row lacks its flag this list still answers
    // while CapsGetBins gives -1.
    if (!all && CondIsOptionHidden(d, OptionId(e), context)) continue;
    // Each name takes a fixed slot of charsPerName characters.
    if (buffer) OptionStringName(context, OptionId(e), buffer + static_cast<size_t>(count) * charsPerName, charsPerName);
    ++count;
  }
  return count > 0 ? count : -1;
}

int CapsGetPapers(SettingsContext* context, WORD* buffer, WORD item) {
  bool hideTest = false;
  const ItemDescriptor* d = PaperDescriptor(context, item, &hideTest);
  if (!d) return -1;
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    LONG code = 0;
    if (!DeviceCode(context, item, OptionId(e), &code)) return -1;
    // Only item 8 leaves hidden options out, as PaperDescriptor decides.
    if (!Listed(context, d, OptionId(e), hideTest)) continue;
    if (buffer) buffer[count] = static_cast<WORD>(code);
    ++count;
  }
  return count > 0 ? count : -1;
}

int CapsGetPaperNames(SettingsContext* context, WCHAR* buffer, int charsPerName, WORD item) {
  bool hideTest = false;
  const ItemDescriptor* d = PaperDescriptor(context, item, &hideTest);
  if (!d) return -1;
  if (buffer && charsPerName < 1) return -1;
  // The free-size list is loaded before any custom paper's entry is looked up.
  FreeSizeListLoadOnce(context);
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    if (!Listed(context, d, OptionId(e), hideTest)) continue;
    if (buffer) {
      WCHAR* field = buffer + static_cast<size_t>(count) * charsPerName;
      LONG code = 0;
      // Only codes 384 to 393 take the free-size entry's display name; other papers, and a custom
      // one without an entry, use the option's string.
      bool custom = DeviceCode(context, item, OptionId(e), &code) && code >= kCustomPaperFirst &&
                    code <= kCustomPaperLast;
      int index = custom ? FreeSizeIndexFromPaper(code, context) : 0;
      if (custom) FreeSizeEntryFromUserPaper(context, code, index);
      const FreeSizeEntry* entry = custom ? FreeSizeEntryGet(context, index) : nullptr;
      if (entry) {
        char name[kPaperNameChars + 1];
        // The ANSI name is copied into a buffer one longer with a null after the field, then
        // widened.
        std::memcpy(name, entry->displayNameA, sizeof entry->displayNameA);
        name[sizeof entry->displayNameA] = 0;
        WCHAR wide[kPaperNameChars + 1];
        AnsiToWide(wide, name, kPaperNameChars + 1);
        FillName(field, charsPerName, wide);
      } else {
        OptionStringName(context, OptionId(e), field, charsPerName);
      }
    }
    ++count;
  }
  return count > 0 ? count : -1;
}

int CapsGetPaperSizes(SettingsContext* context, LONG* buffer, WORD item) {
  bool hideTest = false;
  const ItemDescriptor* d = PaperDescriptor(context, item, &hideTest);
  if (!d) return -1;
  FreeSizeListLoadOnce(context);
  // Only PickPage options carry a width and length of their own.
  bool pages = MdlBaseType(d->type) == MDL_TYPE_PICK_PAGE;
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    if (!Listed(context, d, OptionId(e), hideTest)) continue;
    if (buffer) {
      LONG code = 0;
      bool custom = DeviceCode(context, item, OptionId(e), &code) &&
                    ((code >= kCustomPaperFirst && code <= kCustomPaperLast) || code == kUserPaper);
      int index = custom ? FreeSizeIndexFromPaper(code, context) : 0;
      if (custom) FreeSizeEntryFromUserPaper(context, code, index);
      const FreeSizeEntry* entry = custom ? FreeSizeEntryGet(context, index) : nullptr;
      LONG width = 0;
      LONG length = 0;
      if (entry) {
        // Free-size dimensions pass through TenthMm, while page option sizes are written as
        // stored.
        width = TenthMm(entry->width);
        length = TenthMm(entry->length);
      } else if (pages) {
        const PageOptionEntry* page = reinterpret_cast<const PageOptionEntry*>(e);
        width = page->paperWidth;
        length = page->paperLength;
      }
      // A PickOne option carries no size of its own: 0 x 0.
      buffer[2 * count] = width;
      buffer[2 * count + 1] = length;
    }
    ++count;
  }
  return count > 0 ? count : -1;
}

int CapsGetResolutions(SettingsContext* context, LONG* buffer, int mode) {
  bool all = AskModulesForAll(context, kModuleEventResolutionsAll) != 0;
  int result = -1;
  const ItemDescriptor* d = MdlGetDescriptor(kItemDstResolution, context);
  // Item 38 as PickOne lists its own options. As a numeric item, item 152 decides: PickOne lists
  // its options, numeric answers the current value of item 38 alone.
  if (d && FirstOption(d) && MdlBaseType(d->type) == MDL_TYPE_PICK_ONE) {
    result = ResolutionsFromItem38(context, d, buffer, mode, all);
  } else if (d && MdlBaseType(d->type) == MDL_TYPE_NUMERIC) {
    LONG current = static_cast<LONG>(ItemGet(context, kItemDstResolution, nullptr));
    // A zero value of item 38 skips item 152 and goes straight to the fall-back.
    const ItemDescriptor* both = current != 0 ? MdlGetDescriptor(kItemDstResolutionBoth, context) : nullptr;
    if (both && FirstOption(both) && MdlBaseType(both->type) == MDL_TYPE_PICK_ONE) {
      result = ResolutionsFromItem152(context, both, buffer, mode, all);
    } else if (both && MdlBaseType(both->type) == MDL_TYPE_NUMERIC) {
      result = SingleResolution(buffer, mode, current);
    }
  }
  if (result > 0) return result;
  // Any other shape of the items, or a -1 from the lists, ends in the profile's single resolution,
  // so the count is never below 1.
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  return SingleResolution(buffer, mode, static_cast<LONG>(profile->capsResolution));
}

int CapsEnumResolutionPairs(SettingsContext* context, LONG* buffer) { return CapsGetResolutions(context, buffer, 0); }

namespace {

void ExtentValues(SettingsContext* context, bool minimum, LONG* width, LONG* length) {
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  // The profile's free-size limits are converted with TenthMm; minimum picks the lower width and
  // length, otherwise the upper ones.
  LONG widthMin = TenthMm(static_cast<LONG>(profile->freeSizeWidthMin));
  LONG widthMax = TenthMm(static_cast<LONG>(profile->freeSizeWidthMax));
  LONG lengthMin = TenthMm(static_cast<LONG>(profile->freeSizeLengthMin));
  LONG lengthMax = TenthMm(static_cast<LONG>(profile->freeSizeLengthMax));
  LONG w = minimum ? widthMin : widthMax;
  LONG l = minimum ? lengthMin : lengthMax;
  // The limits of the custom-size items, in the same unit as the answer.
  if (widthMax >= widthMin) w = w < widthMin ? widthMin : (w > widthMax ? widthMax : w);
  if (lengthMax >= lengthMin) l = l < lengthMin ? lengthMin : (l > lengthMax ? lengthMax : l);
  *width = w;
  *length = l;
}

}  // namespace

DWORD CapsGetExtent(SettingsContext* context, WORD* pair, int which) {
  LONG width = 0;
  LONG length = 0;
  ExtentValues(context, which == kCapsExtentMinimum, &width, &length);
  // Each value is cut to 16 bits; the result packs width in the low word and length in the high
  // word, so width 2100 and length 2970 give 0x0B9A0834.
  WORD w = static_cast<WORD>(width);
  WORD l = static_cast<WORD>(length);
  if (pair) {
    pair[0] = w;
    pair[1] = l;
  }
  return static_cast<DWORD>(w) | (static_cast<DWORD>(l) << 16);
}

DWORD CapsGetExtentDefault(SettingsContext* context, WORD* pair, int which) {
  // Answers exactly what CapsGetExtent does.
  return CapsGetExtent(context, pair, which);
}

// Unlike CapsGetExtent, the pair stays 32-bit, minimum is any nonzero value, and the result is
// always 1.
int CapsGetExtentPair(SettingsContext* context, LONG* pair, int minimum) {
  LONG width = 0;
  LONG length = 0;
  ExtentValues(context, minimum != 0, &width, &length);
  if (pair) {
    pair[0] = width;
    pair[1] = length;
  }
  return 1;
}

int CapsGetOptionCodes(SettingsContext* context, LONG* buffer, WORD item) {
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  // Hidden options are always left out here, whatever the modules answer, and one option without a
  // device code fails the list with -1.
  if (!d || MdlBaseType(d->type) != MDL_TYPE_PICK_ONE || !FirstOption(d)) return -1;
  int count = 0;
  for (const OptionEntry* e = FirstOption(d); e; e = e->next) {
    LONG code = 0;
    if (!DeviceCode(context, item, OptionId(e), &code)) return -1;
    if (CondIsOptionHidden(d, OptionId(e), context)) continue;
    if (buffer) buffer[count] = code;
    ++count;
  }
  return count > 0 ? count : -1;
}

LONG CapsGetOrientation(SettingsContext* context) {
  // A null context or one without a profile reads the template's profile.
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  return static_cast<LONG>(profile->orientationAngle);
}

int CapsIsColorDevice(BYTE colorLock, const DriverDevmode* devmode) {
  // Machine type bit 0 clear means monochrome. Capability 2 is on in this build, so colour-lock
  // bit 0 together with colour setting 1 also reports no colour.
  if ((DmGetMachineType(devmode) & 1) == 0) return 0;
  if (IsCapabilityOn(nullptr, 2) && (colorLock & 1) && DmGetColor(devmode) == 1) return 0;
  return 1;
}

// Any nonzero value of item 10014 counts as a duplex source option.
int HasDuplexSourceOption(SettingsContext* context) { return ItemGet(context, 10014, nullptr) != 0 ? 1 : 0; }

const ResolutionRow* ResolutionFindById(WORD id) {
  // Id 0 ends the table, so it never matches and gives null.
  if (id == 0) return nullptr;
  for (const ResolutionRow* row = g_resolutionRows; row->id; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

// Returns the first row with both dpi values equal to x and y; a zero dpi never matches, and 0
// means not found.
WORD ResolutionFindByXY(LONG x, LONG y) {
  if (x == 0 || y == 0) return 0;
  for (const ResolutionRow* row = g_resolutionRows; row->id; ++row) {
    if (row->xDpi == x && row->yDpi == y) return row->id;
  }
  return 0;
}

// The first row with this x dpi, whatever its y.
WORD ResolutionIdByX(LONG x) {
  if (x == 0) return 0;
  for (const ResolutionRow* row = g_resolutionRows; row->id; ++row) {
    if (row->xDpi == x) return row->id;
  }
  return 0;
}

// Finds the row with id, then the next row after it with this x dpi; an unknown id or 0 gives 0,
// so passing each answer back in walks every row of one x.
WORD ResolutionIdByXAfter(LONG x, WORD id) {
  const ResolutionRow* row = g_resolutionRows;
  while (row->id && row->id != id) ++row;
  if (!row->id) return 0;
  for (++row; row->id; ++row) {
    if (row->xDpi == x) return row->id;
  }
  return 0;
}
