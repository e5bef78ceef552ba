// Record formats of the static model database: the template settings context,
// the item, page, control, identifier, symbol and message tables, the model
// profile and the resolution table. The rows themselves live in common/data/.
//
// The database is read-only for the life of the process. The records carry
// plain (non-const) pointers where a settings context holds writable copies of
// the same rows (items, pages, controls, profile); the database's own rows are
// still const objects, so a stray write through the template faults at once.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// Defined by the device-mode layout, the model image and the settings context.
struct ItemAreas;
struct ModelImage;
struct ContextWorkArea;
struct ItemDescriptor;

// ---------------------------------------------------------------------------
// Storage descriptor of an item (field 3 of an item row):
//   bits 0-15 size in bytes, bits 16-23 zero, bits 24-29 type code,
//   bits 30-31 area (1 device mode, 2 printer-scope items, 3 work items).

enum ItemArea : UINT {
  ITEM_AREA_NONE = 0,
  ITEM_AREA_DEVMODE = 1,
  ITEM_AREA_PRINTER = 2,
  ITEM_AREA_WORK = 3,
};

// Type codes (bits 24-29). Codes 16-47 are one bit: bit (code - 16) of the
// little-endian 32-bit word at the item's offset; the size is that word's.
enum ItemTypeCode : UINT {
  ITEM_TYPE_BLOCK_0 = 0,
  ITEM_TYPE_INT8 = 1,
  ITEM_TYPE_INT16 = 2,
  ITEM_TYPE_UINT32_3 = 3,
  ITEM_TYPE_UINT8 = 4,
  ITEM_TYPE_UINT16 = 5,
  ITEM_TYPE_UINT32 = 6,
  ITEM_TYPE_ANSI = 7,
  ITEM_TYPE_WIDE = 8,
  ITEM_TYPE_BLOCK = 9,
  ITEM_TYPE_ANSI_10 = 10,
  ITEM_TYPE_WIDE_11 = 11,
  ITEM_TYPE_BLOCK_12 = 12,
  ITEM_TYPE_WIDE_STRING_13 = 13,  // written to printer data as a string value
  ITEM_TYPE_ANSI_STRING = 14,     // ANSI, written to printer data as a string value
  ITEM_TYPE_WIDE_STRING_15 = 15,
  ITEM_TYPE_BIT_FIRST = 16,
  ITEM_TYPE_BIT_LAST = 47,
  // 48-63: byte blocks
};

constexpr ULONG_PTR StorageDescriptor(UINT area, UINT type, UINT size) {
  return (static_cast<ULONG_PTR>(area & 3u) << 30) | (static_cast<ULONG_PTR>(type & 0x3Fu) << 24) |
         (size & 0xFFFFu);
}
constexpr UINT StorageSize(ULONG_PTR descriptor) { return static_cast<UINT>(descriptor & 0xFFFFu); }
constexpr UINT StorageType(ULONG_PTR descriptor) { return static_cast<UINT>((descriptor >> 24) & 0x3Fu); }
constexpr UINT StorageArea(ULONG_PTR descriptor) { return static_cast<UINT>((descriptor >> 30) & 3u); }
constexpr bool StorageIsBit(ULONG_PTR descriptor) {
  return StorageType(descriptor) >= ITEM_TYPE_BIT_FIRST && StorageType(descriptor) <= ITEM_TYPE_BIT_LAST;
}

// Storage kind (field 5).
enum ItemStorageKind : UINT {
  ITEM_STORE_NONE = 0,
  ITEM_STORE_PRINTER_DATA = 1,  // takes effect for area-2 items only
  ITEM_STORE_INI = 2,           // ini file: section field 6, key field 7
};

// Group fields of the database's group flags (field 10); five two-bit fields.
enum ItemGroupFlag : UINT {
  ITEM_GROUP_PRESET = 0x4,
  ITEM_GROUP_QUALITY = 0x10,
  ITEM_GROUP_WATERMARK = 0x40,
};

// ---------------------------------------------------------------------------
// Value maps: rows {stored value, shown value} in ascending stored value, each
// section ended by a row whose shown value is 0. A shown value of 0xFFFF marks
// a stored value that exists but is not offered. Items 92, 94, 120 and 121
// have a second (landscape) section after the first end row.

constexpr WORD kValueNotOffered = 0xFFFF;

struct ValueMapRow {
  LONG raw;
  WORD shown;
};
static_assert(sizeof(ValueMapRow) == 8);
static_assert(offsetof(ValueMapRow, shown) == 4);

// ---------------------------------------------------------------------------
// Item rows. The database holds them in model-database form; every settings
// context builds its own rows in context form from them.

// ItemRecord, model-database form (eleven pointer-sized fields).
struct ItemDbRecord {
  ULONG_PTR itemNumber;        // 1-1555, 10001-10434, ascending, no gap in either run
  ULONG_PTR identifier;        // identifier number, 0 when none
  ULONG_PTR storage;           // storage descriptor
  ULONG_PTR offset;            // byte offset in the item's area
  ULONG_PTR storageKind;       // ItemStorageKind
  const WCHAR* section;        // ini section, null: the printer's own section
  const WCHAR* valueName;      // printer-data value name or ini key, null when not stored by name
  const ValueMapRow* valueMap; // null when the item has no map
  ULONG_PTR specialCode;       // formatting code of the job-text generator, 0 when none
  ULONG_PTR groupFlags;        // ItemGroupFlag bits
  const WCHAR* name;           // item name, null for 704-914 and 1544-1555
};
static_assert(sizeof(ItemDbRecord) == 88);
static_assert(offsetof(ItemDbRecord, identifier) == 8);
static_assert(offsetof(ItemDbRecord, storage) == 16);
static_assert(offsetof(ItemDbRecord, offset) == 24);
static_assert(offsetof(ItemDbRecord, storageKind) == 32);
static_assert(offsetof(ItemDbRecord, section) == 40);
static_assert(offsetof(ItemDbRecord, valueName) == 48);
static_assert(offsetof(ItemDbRecord, valueMap) == 56);
static_assert(offsetof(ItemDbRecord, specialCode) == 64);
static_assert(offsetof(ItemDbRecord, groupFlags) == 72);
static_assert(offsetof(ItemDbRecord, name) == 80);

// A context's block per item: the value map and the item name of its row.
struct ItemMapBlock {
  const ValueMapRow* valueMap;
  const WCHAR* name;
};
static_assert(sizeof(ItemMapBlock) == 16);

// ItemRecord, context form (eleven pointer-sized fields).
struct ItemRecord {
  ULONG_PTR itemNumber;
  ULONG_PTR identifier;
  ULONG_PTR storage;
  ULONG_PTR offset;
  ULONG_PTR storageKind;
  const WCHAR* section;
  const WCHAR* valueName;
  ULONG_PTR specialCode;    // database field 9
  ULONG_PTR state;          // low ten bits of the group flags: bits 0-1 change mark, 2-3 preset,
                            // 4-5 quality, 6-7 watermark
  ItemMapBlock* mapBlock;   // value map and name
  ULONG_PTR runtimeFlags;   // change groups (mask 0x11F0000); bit 31: a length in 1/1200 inch
};
static_assert(sizeof(ItemRecord) == 88);
static_assert(offsetof(ItemRecord, specialCode) == 56);
static_assert(offsetof(ItemRecord, state) == 64);
static_assert(offsetof(ItemRecord, mapBlock) == 72);
static_assert(offsetof(ItemRecord, runtimeFlags) == 80);

constexpr ULONG_PTR kItemStateMask = 0x3FF;  // bits of the group flags a context keeps
constexpr ULONG_PTR kItemRuntimeChangeGroups = 0x11F0000;
constexpr ULONG_PTR kItemRuntimeLength = 0x80000000u;

// Table heads: a 16-bit signed row count in a pointer-sized slot and the rows.
// The template's item table holds database rows; a context's holds live rows.
struct ItemTable {
  INT_PTR count;
  union {
    ItemRecord* rows;
    const ItemDbRecord* dbRows;
  };
};
static_assert(sizeof(ItemTable) == 16);
static_assert(offsetof(ItemTable, rows) == 8);

// ---------------------------------------------------------------------------
// Pages and controls.

struct ControlRecord {
  WORD identifier;
  WORD controlId;       // 1 OK, 2 Cancel, 9 Help, else 2001 and up
  WORD kind;            // key of the dialog engine's control-kind table
  WORD textControlId;   // 0 in the database; the engine sets the control id when 0
  WORD textIds[3];      // text and help resource ids, 0 when none
  WORD linkedControl;   // control whose option node a kind-23 control uses
  WORD action;          // action code sent to the setting modules, 0 when none
  const ItemDescriptor* optionNode;  // run time: the model image's descriptor
  union {
    ULONG_PTR itemNumber;  // in the database: the item the control shows, 0 when none
    ItemRecord* item;      // run time: the context's row, bound by identifier
  };
  LONG_PTR savedWindowProc;  // run time: window procedure of a subclassed control
  const void* kindData;      // kind-specific block (flag bit 31), else null
  DWORD flags;
  WORD state;           // bits 0-1 visibility, bits 2-3 enabled state
  HWND window;          // run time
  DWORD lockBits;       // run time: bit 0 locked, bit 1 skip one re-fill
  WORD lockWord;        // non-zero: lockable by the administrator; set at run time
  WORD lockItem;        // item whose value locks the control; set at run time
};
static_assert(sizeof(ControlRecord) == 80);
static_assert(offsetof(ControlRecord, controlId) == 2);
static_assert(offsetof(ControlRecord, kind) == 4);
static_assert(offsetof(ControlRecord, textControlId) == 6);
static_assert(offsetof(ControlRecord, textIds) == 8);
static_assert(offsetof(ControlRecord, linkedControl) == 14);
static_assert(offsetof(ControlRecord, action) == 16);
static_assert(offsetof(ControlRecord, optionNode) == 24);
static_assert(offsetof(ControlRecord, item) == 32);
static_assert(offsetof(ControlRecord, savedWindowProc) == 40);
static_assert(offsetof(ControlRecord, kindData) == 48);
static_assert(offsetof(ControlRecord, flags) == 56);
static_assert(offsetof(ControlRecord, state) == 60);
static_assert(offsetof(ControlRecord, window) == 64);
static_assert(offsetof(ControlRecord, lockBits) == 72);
static_assert(offsetof(ControlRecord, lockWord) == 76);
static_assert(offsetof(ControlRecord, lockItem) == 78);

constexpr DWORD kControlHasKindData = 0x80000000u;

// Page groups (PageRecord flags).
enum PageFlag : DWORD {
  PAGE_DOCUMENT_SHEET = 0x1,
  PAGE_PRINTER_SHEET = 0x2,
  PAGE_DIALOG = 0x4,
  PAGE_PRESET_CHOICE = 0x10,
  PAGE_USER_QUALITY_SHEET = 0x20,
  // 0x100-0x2000 and 0x8000: file dialogs
};

struct PageRecord {
  WORD pageId;          // dialog template id
  WORD identifier;
  DWORD flags;          // PageFlag bits
  const char* name;
  WORD helpId;          // 0 when none
  ControlRecord* controls;
  WORD controlCount;
  HWND window;          // run time
  DWORD ended;          // run time flag of modal dialogs
};
static_assert(sizeof(PageRecord) == 56);
static_assert(offsetof(PageRecord, identifier) == 2);
static_assert(offsetof(PageRecord, flags) == 4);
static_assert(offsetof(PageRecord, name) == 8);
static_assert(offsetof(PageRecord, helpId) == 16);
static_assert(offsetof(PageRecord, controls) == 24);
static_assert(offsetof(PageRecord, controlCount) == 32);
static_assert(offsetof(PageRecord, window) == 40);
static_assert(offsetof(PageRecord, ended) == 48);

struct PageTable {
  INT_PTR count;
  PageRecord* rows;
};
static_assert(sizeof(PageTable) == 16);
static_assert(offsetof(PageTable, rows) == 8);

// ---------------------------------------------------------------------------
// Identifiers, symbols and messages (shared by every context, never copied).

struct IdentifierRecord {
  WORD item;        // item the identifier names, 0 when none
  WORD identifier;  // 1-1879, each once
  const char* name;
};
static_assert(sizeof(IdentifierRecord) == 16);
static_assert(offsetof(IdentifierRecord, identifier) == 2);
static_assert(offsetof(IdentifierRecord, name) == 8);

struct IdentifierTable {
  INT_PTR count;
  const IdentifierRecord* rows;
};
static_assert(sizeof(IdentifierTable) == 16);
static_assert(offsetof(IdentifierTable, rows) == 8);

// Rows of both the value-name and the resource-name table.
struct SymbolRecord {
  WORD item;          // item whose value the row names, 0 for free symbols / control resources
  WORD owner;         // identifier of the item, symbol group or control
  LONG value;         // item value (value names) or resource id (resource names)
  DWORD tied;         // 1 when the row names a value of its item
  const char* name;
  LONG secondValue;   // value names: position in the item's list; resource names: the item value
};
static_assert(sizeof(SymbolRecord) == 32);
static_assert(offsetof(SymbolRecord, owner) == 2);
static_assert(offsetof(SymbolRecord, value) == 4);
static_assert(offsetof(SymbolRecord, tied) == 8);
static_assert(offsetof(SymbolRecord, name) == 16);
static_assert(offsetof(SymbolRecord, secondValue) == 24);

struct SymbolTable {
  INT_PTR count;
  const SymbolRecord* rows;
};
static_assert(sizeof(SymbolTable) == 16);
static_assert(offsetof(SymbolTable, rows) == 8);

struct MessageRecord {
  WORD id;          // the message's identifier
  WORD stringId;
  WORD captionId;   // 0: the printer's name is the caption
  const char* name;
};
static_assert(sizeof(MessageRecord) == 16);
static_assert(offsetof(MessageRecord, captionId) == 4);
static_assert(offsetof(MessageRecord, name) == 8);

struct MessageTable {
  INT_PTR count;
  const MessageRecord* rows;
};
static_assert(sizeof(MessageTable) == 16);
static_assert(offsetof(MessageTable, rows) == 8);

// ---------------------------------------------------------------------------
// Model profile: 65 pointer-sized slots; numbers in the low 32 bits.

struct DriverVariantRow {
  const WCHAR* name;
  DWORD flags;
};
static_assert(sizeof(DriverVariantRow) == 16);

struct DriverVariantList {
  INT_PTR count;
  const DriverVariantRow* rows;
};
static_assert(sizeof(DriverVariantList) == 16);
static_assert(offsetof(DriverVariantList, rows) == 8);

struct ModelProfile {
  ULONG_PTR specVersion;             //  0 default dmSpecVersion, DC_VERSION
  ULONG_PTR driverVersion;           //  1 default dmDriverVersion, DC_DRIVER
  const WCHAR* settingsIniName;      //  2 settings ini file name
  const WCHAR* outputLibraryName;    //  3 output library file name
  ULONG_PTR defaultFields;           //  4 dmFields
  ULONG_PTR maxCopies;               //  5 DC_COPIES
  ULONG_PTR slot6;                   //  6
  ULONG_PTR slot7;                   //  7
  ULONG_PTR orientationAngle;        //  8 DC_ORIENTATION
  ULONG_PTR capsResolution;          //  9 resolution of the resolution capability list
  ULONG_PTR slot10;                  // 10
  ULONG_PTR defaultOrientation;      // 11
  ULONG_PTR defaultPaperSize;        // 12
  ULONG_PTR defaultPaperLength;      // 13
  ULONG_PTR defaultPaperWidth;       // 14
  ULONG_PTR defaultScale;            // 15
  ULONG_PTR defaultCopies;           // 16
  ULONG_PTR defaultSource;           // 17
  ULONG_PTR defaultPrintQuality;     // 18
  ULONG_PTR defaultColor;            // 19
  ULONG_PTR defaultDuplex;           // 20
  ULONG_PTR defaultYResolution;      // 21
  ULONG_PTR defaultTTOption;         // 22
  ULONG_PTR defaultCollate;          // 23
  const WCHAR* defaultFormName;      // 24
  ULONG_PTR defaultICMMethod;        // 25
  ULONG_PTR defaultICMIntent;        // 26
  ULONG_PTR defaultMediaType;        // 27
  ULONG_PTR defaultDitherType;       // 28
  ULONG_PTR scaleMin;                // 29 dmScale range
  ULONG_PTR scaleMax;                // 30
  ULONG_PTR copiesMin;               // 31 dmCopies range
  ULONG_PTR copiesMax;               // 32
  ULONG_PTR privateTag;              // 33 "priv"
  ULONG_PTR slot34;                  // 34
  ULONG_PTR devmodeVersion;          // 35 major * 100 + minor
  ULONG_PTR modelCode;               // 36
  ULONG_PTR subModelCode;            // 37
  ULONG_PTR defaultDstResolutionW;   // 38 fallback of item 38
  ULONG_PTR defaultDstResolutionH;   // 39 fallback of item 39
  ULONG_PTR defaultLanguageId;       // 40 fallback of item 169
  ULONG_PTR defaultDspLanguageId;    // 41 fallback of item 170
  ULONG_PTR defaultDspUnit;          // 42 fallback of item 171
  ULONG_PTR slot43;                  // 43
  ULONG_PTR defaultExtPrintArea;     // 44 fallback of item 173
  ULONG_PTR slot45;                  // 45
  ULONG_PTR slot46;                  // 46
  const WCHAR* cdcVersionText;       // 47 copied into the private header
  const WCHAR* qpjlVersionText;      // 48 copied into the private header
  const WCHAR* fallbackDriverName;   // 49 driver name when the spooler gives none
  const WCHAR* slot50;               // 50
  const WCHAR* driverIniName;        // 51 driver configuration ini
  const WCHAR* slot52;               // 52
  const WCHAR* exclusionLibraryName; // 53
  ULONG_PTR slot54;                  // 54
  const WCHAR* statusLibraryName;    // 55 device-status data library
  const WCHAR* slot56;               // 56
  const WCHAR* driverVersionText;    // 57 version a model image must carry
  ULONG_PTR userSetupDevmodeVersion; // 58
  ULONG_PTR freeSizeWidthMin;        // 59 item 916, 1/1200 inch
  ULONG_PTR freeSizeWidthMax;        // 60
  ULONG_PTR freeSizeLengthMin;       // 61 item 917, 1/1200 inch
  ULONG_PTR freeSizeLengthMax;       // 62
  const WCHAR* installIniName;       // 63 installer ini
  const DriverVariantList* driverVariants;  // 64
};
static_assert(sizeof(ModelProfile) == 65 * 8);
static_assert(offsetof(ModelProfile, settingsIniName) == 2 * 8);
static_assert(offsetof(ModelProfile, defaultFormName) == 24 * 8);
static_assert(offsetof(ModelProfile, privateTag) == 33 * 8);
static_assert(offsetof(ModelProfile, devmodeVersion) == 35 * 8);
static_assert(offsetof(ModelProfile, modelCode) == 36 * 8);
static_assert(offsetof(ModelProfile, cdcVersionText) == 47 * 8);
static_assert(offsetof(ModelProfile, fallbackDriverName) == 49 * 8);
static_assert(offsetof(ModelProfile, driverIniName) == 51 * 8);
static_assert(offsetof(ModelProfile, statusLibraryName) == 55 * 8);
static_assert(offsetof(ModelProfile, driverVersionText) == 57 * 8);
static_assert(offsetof(ModelProfile, freeSizeWidthMin) == 59 * 8);
static_assert(offsetof(ModelProfile, freeSizeLengthMax) == 62 * 8);
static_assert(offsetof(ModelProfile, installIniName) == 63 * 8);
static_assert(offsetof(ModelProfile, driverVariants) == 64 * 8);

// Resolution table: rows {id; x dpi; y dpi}, ended by a row whose id is 0.
struct ResolutionRow {
  WORD id;
  WORD xDpi;
  WORD yDpi;
};
static_assert(sizeof(ResolutionRow) == 6);

// ---------------------------------------------------------------------------
// The settings context: 15 pointer-sized fields. Its behaviour (creation,
// cache, destruction) lives with the context; this is the record alone.

struct SettingsContext {
  HANDLE printerHandle;
  HANDLE queryHandle;
  ULONG_PTR currentPage;                  // page id (16-bit) of the page being shown
  ItemTable* items;                       // own copy
  PageTable* pages;                       // own copy with own control arrays
  const IdentifierTable* identifiers;     // shared
  const SymbolTable* valueNames;          // shared
  const SymbolTable* resourceNames;       // shared
  const MessageTable* messages;           // shared
  ModelProfile* profile;                  // own copy
  ItemAreas* itemAreas;                   // own; null in a context without item areas
  const ModelImage* modelImage;           // shared; null in a context without image
  ContextWorkArea* workArea;              // own
  HMODULE resourceDll;                    // loaded on first use
  HMODULE secondResourceDll;              // loaded on first use
};
static_assert(sizeof(SettingsContext) == 15 * 8);
static_assert(offsetof(SettingsContext, currentPage) == 16);
static_assert(offsetof(SettingsContext, items) == 24);
static_assert(offsetof(SettingsContext, pages) == 32);
static_assert(offsetof(SettingsContext, identifiers) == 40);
static_assert(offsetof(SettingsContext, messages) == 64);
static_assert(offsetof(SettingsContext, profile) == 72);
static_assert(offsetof(SettingsContext, itemAreas) == 80);
static_assert(offsetof(SettingsContext, modelImage) == 88);
static_assert(offsetof(SettingsContext, workArea) == 96);
static_assert(offsetof(SettingsContext, resourceDll) == 104);
static_assert(offsetof(SettingsContext, secondResourceDll) == 112);

// ---------------------------------------------------------------------------
// Sizes of the database.

constexpr int kItemCount = 1989;
constexpr int kItemBreak = 1555;          // rows before item 10001
constexpr int kValueMapRowCount = 4164;   // all sections with their end rows
constexpr int kValueMapCount = 103;
constexpr int kPageCount = 79;
constexpr int kControlCount = 1397;
constexpr int kIdentifierCount = 1879;
constexpr int kValueNameCount = 2992;
constexpr int kResourceNameCount = 1472;
constexpr int kMessageCount = 48;
constexpr int kResolutionRowCount = 16;   // 15 rows and the end row
constexpr UINT kItemAreasSize = 10080;    // areas 1 + 2 + 3 of the template

// Keeps a pointer to a read-only database row in a record field that, in a
// context's copy, points at writable rows.
template <class T>
constexpr T* DbRows(const T* rows) {
  return const_cast<T*>(rows);
}

// Rows of the database (common/data/).
extern const ItemDbRecord g_itemRows[kItemCount];
extern const ValueMapRow g_valueMapRows[kValueMapRowCount];
extern const PageRecord g_pageRows[kPageCount];
extern const ControlRecord g_controlRows[kControlCount];
extern const IdentifierRecord g_identifierRows[kIdentifierCount];
extern const SymbolRecord g_valueNameRows[kValueNameCount];
extern const SymbolRecord g_resourceNameRows[kResourceNameCount];
extern const MessageRecord g_messageRows[kMessageCount];
extern const ModelProfile g_modelProfile;
extern const DriverVariantList g_driverVariantList;
extern const ResolutionRow g_resolutionRows[kResolutionRowCount];

// Table heads of the template.
extern const ItemTable g_itemTable;
extern const PageTable g_pageTable;
extern const IdentifierTable g_identifierTable;
extern const SymbolTable g_valueNameTable;
extern const SymbolTable g_resourceNameTable;
extern const MessageTable g_messageTable;

// The template context: every context is a deep copy of it; code without a
// context reads the shared tables through it. Its work area is absent, and its
// item areas are a shared zero block that no context may keep, write or free.
const SettingsContext* GetTemplateContext();
