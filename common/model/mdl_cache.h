// The process's model images: built once per data file (compiled from the
// model description or loaded from its "BCS" cache file beside it), shared
// read-only by every context, freed at process detach; and the lookups that
// turn an item number into its descriptor, type, default, values and paper
// geometry.
//
// Locks: the image cache and the compiler's process-wide name lists are
// guarded by a process-local lock around lookup, compile and insert, whatever
// a context's no-global-lock flag says. The global mutex is always taken
// first and the local lock inside it; nothing waits for the global mutex
// while holding the local lock.
#pragma once

#include "model/mdl_image.h"
#include "model/model_db.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Image cache and cache file.

// The process's image for the context's printer (its data file from the
// context's query handle), or null: no data file path, a compile failure,
// no memory or a global mutex that cannot be had.
const ModelImage* MdlLoadForPrinter(SettingsContext* context);
// The same for a data file path, under the local lock only (the caller holds
// the global mutex where it needs it). The context gives the expected data
// version (model profile slot 57; the template's profile when null).
const ModelImage* MdlLoadForDataFile(SettingsContext* context, const WCHAR* path);
// Frees every cached image and entry (process detach; no context may still
// use an image).
void MdlFreeCache();

// The process-local lock of the image cache and the compiler's name lists.
// Recursive. Anyone compiling outside the cache takes it around the
// compilation.
void MdlLocalLockEnter();
void MdlLocalLockLeave();

// The cache file's path for a data file: the extension of the file-name part
// replaced by "BCS" (".BCS" appended when the name has none). A new string
// (MdlFree), or null when memory is short.
WCHAR* MdlCacheFilePath(const WCHAR* dataPath);
// The cache file's bytes, not relocated: only when both files open, both
// last-write times are read, the cache file is not older than the data file,
// it is larger than the header and the header's total size equals its size.
// Null otherwise. Free with MdlFree.
ModelImage* MdlLoadCacheFile(const WCHAR* dataPath);
// Compiles the data file into a relocated image (MdlFree), or null. Writes
// the cache file first when `writePermission` stands and either no context
// is given or the image's FileVersion is the expected data version.
ModelImage* MdlCompileToImage(SettingsContext* context, const WCHAR* dataPath, BOOL writePermission);

// ---------------------------------------------------------------------------
// Descriptor lookups. A context without image answers as for an undescribed
// item: null, 0, and -1 for MdlGetValueCount.

// By slot for items 1-1543 and 10001-10434, else by walking the list; null
// for item 0.
const ItemDescriptor* MdlFindDescriptor(WORD item, SettingsContext* context);
// The type without the Identity and TypeUnknown bits (the graphics library
// keeps only the low byte); 0 without descriptor.
WORD MdlGetItemType(WORD item, SettingsContext* context);
WORD MdlGetItemTypeRaw(WORD item, SettingsContext* context);
// The model default: list types the option id at the default index (0 when
// the list is shorter), Boolean, Numeric and String their record's default.
LONG MdlGetDefaultValue(WORD item, SettingsContext* context);
// The value list or record; for list types *defaultIndex (when given) gets
// the default index. Null when there is none.
const void* MdlGetValueList(WORD item, SettingsContext* context, WORD* defaultIndex);
// Number of value entries; 0 for Boolean, Numeric and String; -1 without
// descriptor.
int MdlGetValueCount(WORD item, SettingsContext* context);
// The descriptor in force: the slot descriptor, except for items 340 and
// 341, where a hidden one gives way to the first base descriptor of the item
// that is not hidden (item 1019 reads 1 meanwhile and is restored unmarked).
const ItemDescriptor* MdlGetDescriptor(WORD item, SettingsContext* context);
// MdlGetDescriptor of the item at that row of the context's item table.
const ItemDescriptor* MdlGetDescriptorAt(SettingsContext* context, int index);
// The first descriptor in list order with the identifier.
const ItemDescriptor* MdlFindDescriptorByKeyword(WORD identifier, SettingsContext* context);
const ItemDescriptor* MdlGetKeywordDescriptor(SettingsContext* context, WORD identifier);
const ItemDescriptor* MdlFindDescriptorByIdentifier(WORD identifier, SettingsContext* context);
// The graphics library's descriptor of a job-text statement: the first in
// list order with the identifier whose variant matches or that is an
// Identity descriptor; null without image or match.
const ItemDescriptor* MdlFindCompiledDescriptor(WORD identifier, WORD variant, SettingsContext* context);
// 1 when the model describes the item with a type other than TypeUnknown.
int MdlIsItemDefined(SettingsContext* context, WORD item);
// The image's UIResDLLName, or null.
const WCHAR* MdlGetUiResDllName(SettingsContext* context);

// The evaluator stack of the context's work area (256 values, depth 0): 0,
// or -1 when memory is short.
int CondStackAlloc(SettingsContext* context);
void CondStackFree(SettingsContext* context);

// ---------------------------------------------------------------------------
// Paper geometry from the dmPaperSize descriptor (item 8, PickPage).

// Margins (left, top, right, bottom) and paper size in dots of the PageValue
// row for the paper option at the current resolution (item 38) and
// orientation (item 7); a row of the other orientation serves with its axes
// exchanged. 1, or 0 when no row applies.
int MdlGetPaperMargins(SettingsContext* context, RECT* margins, SIZE* paper, WORD paperOption);
// Extent (cx width, cy length) in 0.1 mm of the paper named by the item's
// shown value (0: the item bound to the dmPaperSize descriptor), exchanged
// in landscape. 1 found, 0 not.
int MdlGetPaperExtent(SettingsContext* context, SIZE* extent, WORD item);
// Extent of the current dmPaperSize, custom sizes included.
int MdlGetCurrentPaperExtent(SettingsContext* context, SIZE* extent);
// Extent of the output paper (item 46); 1024 is the input paper.
int MdlGetOutPaperExtent(SettingsContext* context, SIZE* extent);
// Extent of a custom paper code in 0.1 mm; `oriented` follows the device
// mode's fields and orientation. Always 1.
int MdlGetCustomPaperExtent(SettingsContext* context, SIZE* extent, LONG paperCode, BOOL oriented);
// Raw code of the first standard paper of that size (0.1 mm; with the
// tolerance flag up to 1.7 mm larger in each direction, either orientation)
// that item 46 accepts; 0 when none.
LONG MdlFindPaperBySize(SettingsContext* context, LONG width, LONG length, BOOL tolerance);

// ---------------------------------------------------------------------------
// Functions of other parts that the lookups call (stand-ins: docs/seams.md).

// Condition evaluator: 1 when the hide (disable, lock) program of the
// descriptor's Exclusive entry holds for the option (0: the item).
int CondIsOptionHidden(const ItemDescriptor* descriptor, WORD option, SettingsContext* context);
// Value validity: 1 when the raw value is allowed for the item.
int IsItemValueValid(WORD item, ULONGLONG value, SettingsContext* context);
// Custom paper sizes: refreshes the custom-size entry of the paper code and
// gives its width and length in 0.1 mm, through the edit items 916/917 or
// from the entry itself. 1 when the entry exists.
int FreeSizeEntryExtent(SettingsContext* context, LONG paperCode, BOOL throughEditItems, SIZE* extent);
