// Lookups on the context's model image: descriptors by item and identifier,
// types, defaults and value lists, the descriptor in force for the custom
// paper size items, the evaluator stack, and the paper geometry of the
// dmPaperSize descriptor. The image is read-only and needs no lock.
#include "model/mdl_cache.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_work.h"
#include "zelm/library_kind.h"
#include "zwin/devmode.h"

namespace {

constexpr WORD kItemOrientation = 7;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemFields = 6;
constexpr WORD kItemPaperLength = 9;
constexpr WORD kItemPaperWidth = 10;
constexpr WORD kItemResolution = 38;
constexpr WORD kItemOutPaperSize = 46;
constexpr WORD kItemFreeShortOver = 85;
constexpr WORD kItemFreeSizeWidth = 340;
constexpr WORD kItemFreeSizeLength = 341;
constexpr WORD kItemInputFreeSizeType = 1019;
constexpr ULONGLONG kLandscape = 2;
// Output paper code meaning the output paper follows the input paper; MdlGetOutPaperExtent then
// answers with the current paper extent.
constexpr LONG kPaperSameAsInput = 1024;
constexpr LONG kFindPaperTolerance = 17;  // 1.7 mm

// Paper codes that take their extent from the custom-size items instead of a model entry: 256, 448
// and 384 through 393. MdlFindPaperBySize skips all of these except 448.
bool IsCustomPaper(LONG code) { return code == 256 || code == 448 || (code >= 384 && code <= 393); }

// A null context gives a null image, which the image lookups receive as it is.
const ModelImage* ImageOf(const SettingsContext* context) { return context ? context->modelImage : nullptr; }

// The dmPaperSize descriptor when its values are paper entries.
const ItemDescriptor* PaperDescriptor(SettingsContext* context) {
  const ItemDescriptor* d = MdlFindDescriptor(kItemPaperSize, context);
  // Answers null when the item has no descriptor or its base type is not a page pick. Every
  // paper-geometry function below then reports no paper instead of casting other option entries to
  // page entries.
  return d && MdlBaseType(d->type) == MDL_TYPE_PICK_PAGE ? d : nullptr;
}

const PageOptionEntry* FindPaper(const ItemDescriptor* d, ULONGLONG option) {
  if (!d) return nullptr;
  for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
    // Compares only the low 16 bits of optionId with the whole 64-bit option, so an option above
    // 0xFFFF never matches; for example, optionId 0x10005 matches option 5.
    if (static_cast<WORD>(e->optionId) == option) return reinterpret_cast<const PageOptionEntry*>(e);
  }
  return nullptr;
}

// Reads and writes an item's raw value in the live areas without marking it
// changed: a lookup that sets an item for its own time puts it back unseen.
ULONGLONG ReadRaw(SettingsContext* context, ItemRecord* record) { return ItemValueRead(context, record); }
// Does nothing when the record was not found, so a temporary set and its restore both drop out
// together.
void WriteRawUnmarked(SettingsContext* context, ItemRecord* record, ULONGLONG value) {
  if (record) ItemValueWriteIn(WorkLiveAreasForWrite(context), record, value);
}

// A row with condition identifier 0 always applies; otherwise the UI value of the condition item
// must equal the row's conditionValue.
bool RowHolds(SettingsContext* context, const PageAreaEntry* row) {
  return row->conditionIdentifier == 0 ||
         ItemGetUiByIdentifier(context, row->conditionIdentifier, nullptr) == row->conditionValue;
}

void Exchange(SIZE* extent) {
  LONG width = extent->cx;
  extent->cx = extent->cy;
  extent->cy = width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Descriptors.

const ItemDescriptor* MdlFindDescriptor(WORD item, SettingsContext* context) {
  return MdlImageFindDescriptor(item, ImageOf(context));
}

WORD MdlGetItemType(WORD item, SettingsContext* context) {
  // The graphics library reads PickPage, PickSlot and FontTbl as PickOne.
  WORD mask = g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS ? 0xFF : 0xCFFF;
  const ItemDescriptor* d = MdlFindDescriptor(item, context);
  // For a type of 0x1203 the graphics mask leaves 0x03 and the other mask leaves 0x0203. An item
  // with no descriptor answers type 0.
  return d ? static_cast<WORD>(d->type & mask) : 0;
}

WORD MdlGetItemTypeRaw(WORD item, SettingsContext* context) {
  const ItemDescriptor* d = MdlFindDescriptor(item, context);
  return d ? d->type : 0;
}

LONG MdlGetDefaultValue(WORD item, SettingsContext* context) {
  return MdlImageGetDefaultValue(item, ImageOf(context));
}

const void* MdlGetValueList(WORD item, SettingsContext* context, WORD* defaultIndex) {
  const ItemDescriptor* d = MdlFindDescriptor(item, context);
  if (!d) return nullptr;
  // The default index is written only when bit 0 of the type is set and the caller passed a slot;
  // otherwise *defaultIndex keeps what the caller put there.
  if ((d->type & 1) && defaultIndex) *defaultIndex = d->defaultValue;
  return d->values;
}

int MdlGetValueCount(WORD item, SettingsContext* context) {
  const ItemDescriptor* d = MdlFindDescriptor(item, context);
  // -1 means no descriptor. 0 means a type without a value list (boolean, numeric or string,
  // compared after clearing bits 12 and 13). Otherwise the answer is the length of the linked
  // option list.
  if (!d) return -1;
  WORD type = d->type & 0xCFFF;
  if (type == MDL_TYPE_BOOLEAN || type == MDL_TYPE_NUMERIC || type == MDL_TYPE_STRING) return 0;
  int count = 0;
  for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) ++count;
  return count;
}

const ItemDescriptor* MdlGetDescriptor(WORD item, SettingsContext* context) {
  const ItemDescriptor* slot = MdlFindDescriptor(item, context);
  // Every item other than the two custom-size items takes the descriptor that MdlFindDescriptor
  // gives, with no hide check.
  if (item != kItemFreeSizeWidth && item != kItemFreeSizeLength) return slot;
  // The model may describe the custom size items several times, each under
  // its own hide condition; they are judged with item 1019 at 1.
  ItemRecord* type = ItemFind(context, kItemInputFreeSizeType);
  // Item 1019's raw value is saved first and written back at the end on every path, because the
  // hide conditions below are judged against the temporary value 1.
  ULONGLONG saved = ReadRaw(context, type);
  WriteRawUnmarked(context, type, 1);
  const ItemDescriptor* result = nullptr;
  if (slot && !CondIsOptionHidden(slot, 0, context)) {
    result = slot;
  } else if (const ModelImage* image = ImageOf(context)) {
    // When the first descriptor is missing or hidden, the whole list is scanned for the first
    // variant-0 descriptor of the same item whose option 0 is not hidden; the result is null when
    // none qualifies.
    for (const ItemDescriptor* d = image->header.descriptors; d; d = d->next) {
      if (d->item == item && d->variant == 0 && !CondIsOptionHidden(d, 0, context)) {
        result = d;
        break;
      }
    }
  }
  WriteRawUnmarked(context, type, saved);
  return result;
}

const ItemDescriptor* MdlGetDescriptorAt(SettingsContext* context, int index) {
  // The index is bounded by the context's item table. The row's item number goes through
  // MdlGetDescriptor so that the custom-size items get their condition-checked descriptor.
  if (!context || !context->items || index < 0 || index >= context->items->count) return nullptr;
  return MdlGetDescriptor(static_cast<WORD>(context->items->rows[index].itemNumber), context);
}

// Linear scan in list order, where the first descriptor with the identifier wins. The two
// functions below perform the same lookup under other names.
const ItemDescriptor* MdlFindDescriptorByKeyword(WORD identifier, SettingsContext* context) {
  const ModelImage* image = ImageOf(context);
  if (!image) return nullptr;
  for (const ItemDescriptor* d = image->header.descriptors; d; d = d->next) {
    if (d->identifier == identifier) return d;
  }
  return nullptr;
}

const ItemDescriptor* MdlGetKeywordDescriptor(SettingsContext* context, WORD identifier) {
  return MdlFindDescriptorByKeyword(identifier, context);
}

const ItemDescriptor* MdlFindDescriptorByIdentifier(WORD identifier, SettingsContext* context) {
  return MdlFindDescriptorByKeyword(identifier, context);
}

const ItemDescriptor* MdlFindCompiledDescriptor(WORD identifier, WORD variant, SettingsContext* context) {
  const ModelImage* image = ImageOf(context);
  if (!image) return nullptr;
  for (const ItemDescriptor* d = image->header.descriptors; d; d = d->next) {
    // A descriptor flagged MDL_TYPE_IDENTITY matches its identifier whatever variant is asked for.
    // The first match in list order wins, so an identity descriptor earlier in the list shadows a
    // later exact-variant one.
    if (d->identifier == identifier && (d->variant == variant || (d->type & MDL_TYPE_IDENTITY) != 0)) return d;
  }
  return nullptr;
}

int MdlIsItemDefined(SettingsContext* context, WORD item) {
  const ItemDescriptor* d = MdlImageFindDescriptor(item, ImageOf(context));
  // Reads the image directly; a described item flagged MDL_TYPE_UNKNOWN counts as undefined.
  return d && (d->type & MDL_TYPE_UNKNOWN) == 0 ? 1 : 0;
}

const WCHAR* MdlGetUiResDllName(SettingsContext* context) {
  const ModelImage* image = ImageOf(context);
  return image ? image->header.uiResDllName : nullptr;
}

// ---------------------------------------------------------------------------
// Evaluator stack.

int CondStackAlloc(SettingsContext* context) {
  if (!context || !context->workArea) return -1;
  ContextWorkArea* work = context->workArea;
  // Any earlier stack is released first, so repeated allocation keeps a single stack of 256
  // entries with the depth reset to 0.
  MemFree(work->evaluatorStack);
  work->evaluatorStack = static_cast<LONG*>(MemAlloc(256 * sizeof(LONG)));
  work->evaluatorDepth = 0;
  // On allocation failure the stack pointer is left null and -1 is returned.
  return work->evaluatorStack ? 0 : -1;
}

void CondStackFree(SettingsContext* context) {
  if (!context || !context->workArea) return;
  MemFree(context->workArea->evaluatorStack);
  // Clearing the pointer and the depth lets a later CondStackAlloc or CondStackFree start from an
  // empty stack.
  context->workArea->evaluatorStack = nullptr;
  context->workArea->evaluatorDepth = 0;
}

// ---------------------------------------------------------------------------
// Paper geometry.

int MdlGetPaperMargins(SettingsContext* context, RECT* margins, SIZE* paper, WORD paperOption) {
  const PageOptionEntry* entry = FindPaper(PaperDescriptor(context), paperOption);
  if (!entry) return 0;
  // Rows are matched against the UI values of resolution and orientation, not their raw values.
  ULONGLONG resolution = ItemGetUi(context, kItemResolution, nullptr);
  ULONGLONG orientation = ItemGetUi(context, kItemOrientation, nullptr);
  for (const PageAreaEntry* row = entry->areas; row; row = row->next) {
    if (row->resolution == resolution && row->orientation == orientation && RowHolds(context, row)) {
      // Right and bottom are the origin plus the printable extent: left 50, top 60 and printable
      // 4800 by 6800 give {50, 60, 4850, 6860}.
      if (margins) *margins = RECT{row->left, row->top, row->left + row->printableWidth, row->top + row->printableLength};
      if (paper) *paper = SIZE{row->paperWidth, row->paperLength};
      return 1;
    }
  }
  // A row of the other orientation serves with its axes exchanged.
  for (const PageAreaEntry* row = entry->areas; row; row = row->next) {
    // Only rows of another orientation can match here, because a same-orientation row passing
    // these tests was already taken above. The same row as before gives {60, 50, 6860, 4850}, and
    // the paper size comes back with width and length exchanged.
    if (row->resolution == resolution && RowHolds(context, row)) {
      if (margins) *margins = RECT{row->top, row->left, row->top + row->printableLength, row->left + row->printableWidth};
      if (paper) *paper = SIZE{row->paperLength, row->paperWidth};
      return 1;
    }
  }
  // 0 when the paper has no row at the current resolution whose condition holds.
  return 0;
}

int MdlGetPaperExtent(SettingsContext* context, SIZE* extent, WORD item) {
  const ItemDescriptor* d = PaperDescriptor(context);
  if (!d || !extent) return 0;
  // With item 0 the selection is read through the dmPaperSize descriptor's identifier; otherwise
  // the given item's UI value names the paper.
  ULONGLONG option = item ? ItemGetUi(context, item, nullptr) : ItemGetUiByIdentifier(context, d->identifier, nullptr);
  const PageOptionEntry* entry = FindPaper(d, option);
  if (!entry) return 0;
  *extent = SIZE{entry->paperWidth, entry->paperLength};
  // The orientation test reads the raw value, and only raw 2 swaps the axes, so a 2100 by 2970
  // entry becomes 2970 by 2100.
  if (ItemGet(context, kItemOrientation, nullptr) == kLandscape) Exchange(extent);
  return 1;
}

int MdlGetCurrentPaperExtent(SettingsContext* context, SIZE* extent) {
  LONG code = static_cast<LONG>(ItemGet(context, kItemPaperSize, nullptr));
  // Custom codes bypass the model's paper list and take the oriented custom-size path.
  if (IsCustomPaper(code)) return MdlGetCustomPaperExtent(context, extent, code, TRUE);
  return MdlGetPaperExtent(context, extent, 0);
}

int MdlGetOutPaperExtent(SettingsContext* context, SIZE* extent) {
  LONG code = static_cast<LONG>(ItemGet(context, kItemOutPaperSize, nullptr));
  // Out paper 1024 and the custom codes answer without touching item 8; every other code is looked
  // up as though it were the input paper.
  if (code == kPaperSameAsInput) return MdlGetCurrentPaperExtent(context, extent);
  if (IsCustomPaper(code)) return MdlGetCustomPaperExtent(context, extent, code, FALSE);
  // Asks as if the output paper were the input paper, then puts the input
  // paper back without marking it changed.
  ItemRecord* paper = ItemFind(context, kItemPaperSize);
  ULONGLONG saved = ReadRaw(context, paper);
  WriteRawUnmarked(context, paper, static_cast<ULONGLONG>(code));
  // MdlGetCurrentPaperExtent reads item 8 raw, so it sees the output code. The restore happens
  // whatever that call answers.
  int found = MdlGetCurrentPaperExtent(context, extent);
  WriteRawUnmarked(context, paper, saved);
  return found;
}

int MdlGetCustomPaperExtent(SettingsContext* context, SIZE* extent, LONG paperCode, BOOL oriented) {
  // A null extent still reports success, and nothing is written.
  if (!extent) return 1;
  *extent = SIZE{0, 0};
  if (!oriented) {
    // The unoriented path never exchanges axes. Code 448 asks the free-size entry with FALSE;
    // every other code asks with TRUE.
    FreeSizeEntryExtent(context, paperCode, paperCode == 448 ? FALSE : TRUE, extent);
    return 1;
  }
  ULONGLONG fields = ItemGet(context, kItemFields, nullptr);
  LONG current = static_cast<LONG>(ItemGet(context, kItemPaperSize, nullptr));
  // Three sources are tried in order. First, the free-size entry with TRUE, when the fields item
  // carries DM_PAPERSIZE and item 8 is not 256. Next, the entry with FALSE, when item 85 is 1.
  // Otherwise, the raw paper width and length items.
  if ((fields & DM_PAPERSIZE) && current != 256) {
    FreeSizeEntryExtent(context, paperCode, TRUE, extent);
  } else if (ItemGet(context, kItemFreeShortOver, nullptr) == 1) {
    FreeSizeEntryExtent(context, paperCode, FALSE, extent);
  } else {
    *extent = SIZE{static_cast<LONG>(ItemGet(context, kItemPaperWidth, nullptr)),
                   static_cast<LONG>(ItemGet(context, kItemPaperLength, nullptr))};
  }
  if (ItemGet(context, kItemOrientation, nullptr) == kLandscape) Exchange(extent);
  return 1;
}

LONG MdlFindPaperBySize(SettingsContext* context, LONG width, LONG length, BOOL tolerance) {
  const ItemDescriptor* d = PaperDescriptor(context);
  if (!d) return 0;
  // Sizes are widened to 64 bits so that adding the tolerance to an entry near LONG's maximum
  // cannot overflow.
  const LONGLONG t = tolerance ? kFindPaperTolerance : 0;
  const LONGLONG w = width;
  const LONGLONG l = length;
  ItemRecord* bound = ItemFindByIdentifier(context, d->identifier);
  for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
    const auto* paper = reinterpret_cast<const PageOptionEntry*>(e);
    const LONGLONG pw = paper->paperWidth;
    const LONGLONG pl = paper->paperLength;
    // On both axes, upright or turned, the request must be at least the entry's size and at most
    // the tolerance above it. With entry 2100 by 2970 and tolerance on, 2110 by 2975 matches
    // upright and 2975 by 2110 matches turned; 2095 by 2970 matches neither.
    bool upright = pw <= w && w <= pw + t && pl <= l && l <= pl + t;
    bool turned = pw <= l && l <= pw + t && pl <= w && w <= pl + t;
    if (!upright && !turned) continue;
    // The option identifier is turned into a raw paper code through the record bound to the
    // descriptor's identifier.
    LONG code = static_cast<LONG>(ItemUiToRaw(context, bound, static_cast<WORD>(e->optionId)));
    // A code is returned only if it is a valid value of the output paper item and not 256 or
    // 384-393; otherwise the scan moves on. The first entry in list order that passes is the
    // answer.
    if (IsItemValueValid(kItemOutPaperSize, static_cast<ULONGLONG>(code), context) != 1) continue;
    if (code == 256 || (code >= 384 && code <= 393)) continue;
    return code;
  }
  // 0 means either that no entry fits or that there is no page-pick descriptor.
  return 0;
}
