// The settings context: creation (a deep copy of the template context bound
// to one printer and one caller), release into the two per-process context
// caches, destruction, the snapshot of the item areas, and the small
// accessors. The record itself (15 fields) is in model/model_db.h.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "settings/devmode_layout.h"
#include "settings/free_size.h"
#include "settings/paper_group_save.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Creation flags (16-bit word).

constexpr WORD CTXF_MODE_MASK = 0x00FF;  // 0 normal; 1 and 3 printer initialisation and installation
constexpr WORD CTXF_NOMUTEX = 0x0100;      // never take the global mutex
constexpr WORD CTXF_NOADMINCHECK = 0x0200; // the administrator test always answers yes
constexpr WORD CTXF_LOADSTORED = 0x0400;   // load the stored items although the mode is not 0
constexpr WORD CTXF_ANYFLAGS = 0x0800;     // the cache may hand out a context although the flags are not 0
constexpr WORD CTXF_ANYHANDLE = 0x1000;    // ... or one created for another printer handle

// Creation kinds (32-bit; part of the cache key).
constexpr DWORD CTXK_UI = 0x80000000u;
constexpr DWORD CTXK_DEVCAPS = 0x01000000u;   // the only kind parked in cache A
constexpr DWORD CTXK_DOCPROPS = 0x02000000u;
constexpr DWORD CTXK_GRAPHICS_REQ = 0x00010000u;  // replaced by CTXK_GRAPHICS
constexpr DWORD CTXK_GRAPHICS = 0x20000000u;
constexpr DWORD CTXK_EXCLUSION = 0x00100000u;
constexpr DWORD CTXK_APPAPI = 0x00200000u;
constexpr DWORD CTXK_INITIALISING = 0x00040000u;  // added while g_initialising is 1

// Release types of SettingsContextDestroy.
constexpr WORD CTX_PARK_CACHE_B = 0;   // park in cache B (every kind but device capabilities)
constexpr WORD CTX_DESTROY_INSTALL = 1;
constexpr WORD CTX_PARK_CACHE_A = 4;   // park in cache A (device capabilities)
constexpr WORD CTX_DESTROY = 5;

// Set to 1 by the device-mode conversion and the printer events while they
// initialise or install a printer; contexts the same thread creates meanwhile
// use the machine data folder. One word per thread: the spooler calls the
// exports from several threads at once.
extern thread_local DWORD g_initialising;

// ---------------------------------------------------------------------------
// Records of other parts of the library that live in the work area.

struct DrvApiState;  // zelmexc's application API

// State of the job-information plug-in client (48 bytes).
struct JcState {
  HMODULE module;
  HANDLE session;
  FARPROC getInterface;
  FARPROC disposeInterface;
  const void* ops;
  WORD version;
};
static_assert(sizeof(JcState) == 48);

// State of the property-page plug-in client: the two flags and the five
// pointers, all null while no plug-in is loaded.
struct KestoUiState {
  DWORD registered;   // the printer has the plug-in attached
  DWORD pathFound;    // its library path was found
  HMODULE module;
  FARPROC getInterface;
  FARPROC disposeInterface;
  const void* ops;
  void* instance;
};
static_assert(sizeof(KestoUiState) == 48);

// The personal defaults of the user-code ini (28 bytes): the user code and
// its two marks, the display language, the default paper (dmPaperSize), the
// unit (1 inch, 0 millimetre) and the country group (1, 2, 5 or 0).
struct UserPrefsRecord {
  BYTE codeUse;
  BYTE codeFixed;
  WCHAR code[9];
  WORD displayLanguage;
  WORD paper;
  WORD unit;
  WORD countryGroup;
};
static_assert(sizeof(UserPrefsRecord) == 28);
static_assert(offsetof(UserPrefsRecord, code) == 2);
static_assert(offsetof(UserPrefsRecord, displayLanguage) == 20);
static_assert(offsetof(UserPrefsRecord, countryGroup) == 26);

// The user-code provider library while it is loaded: its module, the three
// entry points, its data handle, and two ANSI codes (the log code kept
// before the provider's code replaced it, and the provider's code).
struct UserCodeProviderState {
  HMODULE module;
  FARPROC open;
  FARPROC close;
  FARPROC getCode;
  HANDLE data;
  char keptCode[32];
  char providerCode[32];
};
static_assert(sizeof(UserCodeProviderState) == 104);
static_assert(offsetof(UserCodeProviderState, keptCode) == 40);

// The context's setting-module rows and their private blocks.
struct UcfModule;
struct UcfModuleInstances {
  UcfModule* rows;
  DWORD count;
};

// Item rows memoised by the derived items, and one in-progress bit per
// derived item (723-914) while its derivation runs.
struct DerivedMemoBlock {
  ItemRecord* slots[125];
  DWORD inProgress[6];
};

constexpr int kWorkTextChars = 1025;
constexpr int kWorkNameChars = 261;
constexpr int kWorkPathChars = 260;
constexpr int kCmmEntryChars = 260;  // a colour-profile entry's name or path
constexpr int kValueScratchBytes = 1044;

// The context's work area: zero-filled at creation. These are the fields the
// parts of the library share, in their order; the property-sheet engine and
// the setting modules keep their state behind them.
struct ContextWorkArea {
  ItemAreas* historyBuffers[3];   // device-mode history, allocated at creation
  DWORD documentFMode;            // fMode of a document-properties caller
  WORD evaluatorDepth;            // condition evaluator
  LONG* evaluatorStack;           // 256 values, allocated with the model image
  DWORD settingsChanged;          // 1 after any item write
  WORD mode;                      // mode byte of the creation flags
  WCHAR displayLanguage[16];      // display-language code copied at creation
  WCHAR driverName[kWorkNameChars];
  WCHAR text[kWorkTextChars];     // general text buffer
  WCHAR printerName[kWorkNameChars];  // short-server form; cache key
  DWORD refreshWords[3];          // change groups of the three history levels
  DWORD pendingRefresh;           // pending-refresh word
  LONG settingsLoadStatus;
  DWORD savedFontSubstCount;      // font-substitution table put aside by the history
  void* savedFontSubstTable;
  void* uiValueCache;             // never allocated in this build
  DerivedMemoBlock memo;
  FreeSizeEntry freeSizes[kFreeSizeEntryCount];  // custom paper sizes, filled by the list load
  HGDIOBJ brushes[2];             // property-sheet engine: [0] button face (disabled background), [1] white (page)
  ItemAreas* loadedCopy;          // snapshot of the item areas at creation
  JcState jc;
  DWORD globalLockSwitch;         // 0 with CTXF_NOMUTEX
  DWORD adminCheckSwitch;         // 0 with CTXF_NOADMINCHECK
  DWORD creationKind;             // kind after the replacements of creation
  UcfModuleInstances modules;
  BYTE valueScratch[kValueScratchBytes];
  ItemAreas* lockDefaultCopy;     // printer's lock defaults (capability 2)
  DWORD driverVariantFlags;
  DWORD connectionState;          // 0 unknown, 1 connection, 2 local
  DWORD attributesKnown;
  DWORD printerAttributes;
  DRIVER_INFO_3W* driverInfo;     // the context's copy, or null
  PRINTER_INFO_2W* printerInfo;   // the context's copy, or null
  WCHAR spoolerPrinterName[kWorkNameChars];  // pPrinterName as the spooler gives it

  // Names and paths kept for the life of the context.
  WCHAR clientPrinterName[kWorkNameChars];
  WCHAR settingsIniPath[kWorkPathChars];
  WCHAR driverIniPath[kWorkPathChars];
  WCHAR installIniPath[kWorkPathChars];
  WCHAR driverDir[kWorkPathChars];
  WCHAR batchIniPath[kWorkPathChars];
  DWORD batchUserCodeMarker;      // 1 when the batch install applied a user code
  DWORD batchUserCodeHandled;     // 1 when SetUserCode set or cleared the user code
  BYTE batchAuthAppliedMask;      // authentication values the batch section set
  DWORD presetRefreshDialog;      // 1 while the preset refresh shows its dialog

  // Condition evaluator: evaluations in progress (nesting bound).
  DWORD evaluatorNesting;
  // Device-mode history: 1 for each level that holds a pushed block.
  DWORD historyFilled[3];
  // Covers-and-chapters module: the chapter list and its loaded flag.
  void* chapterList;
  DWORD chapterListLoaded;
  // Dialog engine: the string id of the control text last looked up.
  WORD controlTextId;
  // Merge flags of the last device-mode merge (the conversion flags); 0 until
  // a merge writes them.
  DWORD mergeFlags;
  // Property-page plug-in client.
  KestoUiState kestoUi;
  // The common property-sheet UI's callback and sheet handle, recorded by
  // the sheet that collects pages.
  PFNCOMPROPSHEET comPropSheet;
  HANDLE comPropSheetHandle;
  // Settings-section files: the custom media values kept for one save.
  void* customMediaSaved;
  // User code: the personal defaults and the provider library.
  UserPrefsRecord userPrefs;
  UserCodeProviderState userCodeProvider;
  // User lists: one cached block of preset and watermark values per preset
  // index, or null.
  void* presetCache[16];
  // Job settings at document start: the saved paper groups A and B.
  PaperGroupSave paperGroups[kPaperGroupCount];
  // Document properties: the caller's input and output device modes (with
  // documentFMode), read by the copy-out.
  const DEVMODEW* documentIn;
  DEVMODEW* documentOut;
  // Application API (zelmexc): the instance's state, and the name the
  // application passed when the printer is a connection.
  DrvApiState* apiState;
  WCHAR apiConnectionName[kWorkPathChars];

  // Property sheets and the dialog engine (zelmui): the sheet a context
  // serves, its close and apply state, the engine's guards and resources.
  DWORD sheetKind;                // 1 document sheet, 2 printer sheet, 0 none
  DWORD okFlag;                   // 1 once the sheet closed with OK
  DWORD appliedSinceOpen;         // 1 after any apply of this sheet
  DWORD mayChange;                // printer sheet: 0 with DPS_NOPERMISSION
  DWORD acceptFlag;               // 1 while a dialog or sheet is accepted
  WORD firstPageId;               // the page that does the sheet's apply work
  DWORD layoutPending;            // set at WM_INITDIALOG until the layout pass
  DWORD refreshGuard;             // set while RefreshPage runs
  DWORD inApply;                  // set while PSN_APPLY is handled
  WORD lastCommandId;             // low word of the last WM_COMMAND wParam
  DWORD tablesBound;              // 1 once BindDialogTables bound the records
  HANDLE handCursor;              // resource 8000
  HANDLE pressedHandCursor;       // resource 8001
  HANDLE savedCursor;             // the cursor put aside while the hand shows
  DWORD buttonFaceColour;
  DWORD conflictDialogOpen;       // conflict sub-dialog guard
  const void* conflictDialogNode;
  BYTE forcedOptions;             // options dialog shown as the first-use dialog
  DWORD lockChanged;              // lock page: a lock default changed
  ItemAreas* deviceDefaultSnapshot;  // document sheet: item areas before the device defaults
  DWORD deviceDefaultsPending;
  void* kindDataCopies;           // converted kind-data blocks of this context
  DWORD kindDataCopyCount;

  // Value change, subclassed controls and tooltips (zelmui): the custom
  // tooltip of a page and the paint DC the subclassed pictures lend.
  HWND tooltipWindow;             // the popup "STATIC", or null
  WORD tooltipControlId;          // 0: none
  LONG tooltipKey;                // the anchor's x (y for tray pictures) or a combo row
  UINT_PTR tooltipTimer;          // pending one-second timer of the page, 0 when none
  HWND tooltipControlWindow;
  HDC paintDc;                    // the DC of a subclassed control's WM_PAINT, or null

  // Drawing services and illustrations (zelmui): the page drawing DC
  // override, the composition of one picture, the preview bitmap, the six
  // colour adjustments (50 neutral) and the background colour. drawReady is
  // 0 until the first drawing sets the neutral values.
  DWORD drawReady;
  HDC drawDcOverride;
  DWORD compositePending;
  HDC compositeDc;
  HGDIOBJ compositeSavedBitmap;
  HGDIOBJ compositeBitmap;
  DWORD compositeBaseDrawn;
  LONG compositeBaseWidth;
  LONG compositeBaseHeight;
  HGDIOBJ previewBitmap;
  LONG adjustValues[6];  // brightness, contrast, saturation, red, green, blue
  DWORD moduleAdjust;
  COLORREF backgroundColour;
  DWORD drawingFlags;
  // Driver file dialogs (zelmui): the last path a file dialog gave and the
  // offset of its file name.
  WCHAR lastFileDialogPath[kWorkPathChars];
  DWORD lastFileNameOffset;
  // Print-quality module: the colour-profile entry's name and path texts
  // (the items of ZVX_IDC_CMM_EDIT_NAME and _FILE), the colour-matching save
  // slots (mask bits 1, 2, 4, 8 for items 133, 961, 962, 963), the sample
  // picture's kind-data copies of actions 107, 101, 102, 103, and the guard
  // of the profile-reference repair.
  WCHAR cmmEntryName[kCmmEntryChars];
  WCHAR cmmEntryPath[kCmmEntryChars];
  BYTE cmmSaveMask;
  BYTE cmmSaved[4];
  WORD sampleCopies[4][9];
  DWORD cmmRepairActive;
  // Chapter table: wdmChapterNum before the last delete or clear (the
  // chapter dialog's Cancel puts it back).
  LONG chapterCountKept;
  WORD fileDialogAction;  // 0, or 5001 save, 5002 restore, 5003 delete
  // Preset module: the device-item snapshot the maintenance dialog's refresh
  // makes ({item index, UI value} pairs ended by {0, 0}), or null; the
  // maintenance buttons put it back and free it.
  void* presetDeviceSnapshot;
  // Custom paper size module: the custom-size entry being edited (actions
  // 202 and 205); 0 until the custom-size pages set it.
  LONG freeSizeEditIndex;
  // Common module: the driver version a version page replaced while it is
  // open (ANSI, empty when none).
  char savedDriverVersion[9];
  // Device-mode history: levels pushed and not yet popped (0 to 3), so a
  // caller can tell whether one more push would drop the oldest.
  DWORD historyDepth;
};

// ---------------------------------------------------------------------------
// Creation. Every form returns a new or cached context, or null. The given
// PRINTER_INFO_2 and DRIVER_INFO_3 stay the caller's; the context keeps copies.

SettingsContext* SettingsContextCreate(HANDLE printer, HANDLE query, WORD flags, DWORD kind, DWORD fMode,
                                       const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
SettingsContext* SettingsContextCreateBasic(HANDLE printer, HANDLE query, DWORD kind);
SettingsContext* SettingsContextCreateWithPrinterInfo(HANDLE printer, HANDLE query, DWORD kind,
                                                      const PRINTER_INFO_2W* printerInfo);
SettingsContext* SettingsContextCreateWithInfo(HANDLE printer, HANDLE query, DWORD kind,
                                               const PRINTER_INFO_2W* printerInfo,
                                               const DRIVER_INFO_3W* driverInfo);
SettingsContext* SettingsContextCreateWithFlags(HANDLE printer, HANDLE query, DWORD kind,
                                                const PRINTER_INFO_2W* printerInfo,
                                                const DRIVER_INFO_3W* driverInfo, WORD flags);
SettingsContext* SettingsContextCreateForDocMode(HANDLE printer, HANDLE query, DWORD kind,
                                                 const PRINTER_INFO_2W* printerInfo,
                                                 const DRIVER_INFO_3W* driverInfo, DWORD fMode);

// Release and destruction. Type 0 parks in cache B, 4 in cache A, any other
// type destroys now; whatever parking pushes out is destroyed. A null
// context does nothing.
void SettingsContextRelease(SettingsContext* context);
void SettingsContextReleaseAs(SettingsContext* context, WORD type);
void SettingsContextDestroy(SettingsContext* context, WORD type);

// Destroys a context at once, whatever state it is in (no parking).
void ContextDestroyNow(SettingsContext* context);

// The caches.
void CacheClear();
void CachePurgeContexts(int all);
SettingsContext* CacheLookupContext(HANDLE printer, HANDLE query, WORD flags, DWORD kind, DWORD fMode,
                                    const PRINTER_INFO_2W* printerInfo);
// The context to destroy (the one pushed out, or the context itself when it
// may not be parked), or null.
SettingsContext* CacheParkContext(SettingsContext* context, WORD type);

// Snapshot of the item areas into the loaded copy, with its own font lists.
int TakeItemAreasSnapshot(SettingsContext* context);
int FreeItemAreasSnapshotLists(SettingsContext* context);

// ---------------------------------------------------------------------------
// Accessors.

ItemAreas* GetItemAreas(const SettingsContext* context);
BYTE* GetPrivateDevmode(const SettingsContext* context);
BYTE* GetPrinterArea(const SettingsContext* context);
BYTE* GetPrivateDevmodeOf(void* devmode);
const DriverVariantRow* ModelNameFind(const SettingsContext* context, const WCHAR* name);
const DriverVariantRow* ModelNameAt(const SettingsContext* context, int index);
int ModelNameCount(const SettingsContext* context);
const WCHAR* GetLanguageSection(SettingsContext* context);
const WCHAR* GetSettingsFileSection(SettingsContext* context);
const WCHAR* GetLanguageCode(const SettingsContext* context);
const WCHAR* PrinterNameGetFromCopy(SettingsContext* context);
const WCHAR* PrinterNameGetFromInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo);
const WCHAR* GetBatchInstallDoneName();
int WindowsDirGet(WCHAR* buffer, UINT size);
WCHAR* PrinterNameQuery(HANDLE printer);

// Process attach and detach of a driver library: the locks and caches.
void ContextProcessAttach();
void ContextProcessDetach();
