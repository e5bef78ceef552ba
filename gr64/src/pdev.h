// GrPdev, the physical device of the graphics library: one per printer DC,
// allocated from its own pool and zero-filled at creation.
#pragma once

#include "records/draw_records.h"
#include "stream/pool.h"
#include "stream/stream.h"
#include "zwin/gdi/ddi.h"
#include "zwin/sysinfo.h"
#include "zwin/types.h"

struct SettingsContext;
struct PluginList;
struct PluginIdList;
struct GrFilterInterface;

// One colour transform made for GDI's colour management and the profile it
// was made from; the device releases both at delete or when it goes.
struct GrColorTransform {
  HANDLE transform;
  HANDLE profile;
  GrColorTransform* next;
};

#define GR_PDEV_SIGNATURE 0x19651013u

// flags
#define GR_PDEV_DOC_OPEN 0x4u
#define GR_PDEV_WRITE_FAILED 0x8u
#define GR_PDEV_PAGE_OPEN 0x8000u
#define GR_PDEV_RESET_IN_JOB 0x100000u

#define GR_GLYPH_BUCKETS 1024

// The one-entry clip cache: what the last clip record of the page was.
#pragma pack(push, 4)
struct GrClipCache {
  DWORD valid;
  DWORD clipId;      // the CLIPOBJ's iUniq
  ULONG_PTR token;   // the clip record last sent; only non-null matters
  DWORD kind;        // 0 none, 1 rectangle, 3 path
  LONG left, top, right, bottom;
};
#pragma pack(pop)
static_assert(sizeof(GrClipCache) == 36);
static_assert(offsetof(GrClipCache, token) == 8 && offsetof(GrClipCache, kind) == 16);

#define GR_CLIP_NONE 0
#define GR_CLIP_RECT 1
#define GR_CLIP_PATH 3

// The state last sent on the page, each group with its valid flag; every
// flag is cleared at each page start.
struct GrAttrCache {
  WORD lineValid;
  WORD ropValid;
  BYTE rop3;
  BYTE backModeValid;
  BYTE backMode;
  BYTE reserved;
  WORD brushValid;
  WORD brushKind;
  WORD brushOriginX;
  WORD brushOriginY;
  WORD colourValid;
  WORD colourBackMode;
  WORD colourStrokeAndFill;
  DWORD colourBackground;
  DWORD colourForeground;
  DWORD colourThird;
  WORD colourKind;
  WORD fontValid;
  DWORD colourHostIcm;
  DWORD fontIdentity;
  BYTE fontCodeKind;
  // The line attributes, valid while lineValid is set.
  BYTE lineCap;
  BYTE lineJoin;
  BYTE lineDashOffset;  // the low 8 bits the record carries
  WORD lineWidth;
  DWORD lineDashPattern;
  DWORD lineDashUnit;
  LONG lineMiterLimit;
};

// An entry of the glyph cache: one glyph the printer holds on this page.
struct GrGlyphEntry {
  DWORD fontIdentity;
  WORD generation;
  WORD code;
  GrGlyphEntry* next;
  BYTE codeKind;
};

struct GrPdev {
  DWORD signature;
  SettingsContext* settings;
  GrPool* pool;
  HANDLE printer;
  HDEV engineDevice;
  HSURF surface;
  HPALETTE palette;
  DWORD flags;
  DWORD paperExtentX, paperExtentY;
  DWORD paperWidthDots;
  DWORD paperLengthDots;
  LONG printableWidth;
  LONG printableLength;
  LONG printableWidthTenthMm, printableLengthTenthMm;
  DWORD paperSize;
  LONG offsetX, offsetY;
  DWORD pageNumber;           // pages started in the document
  LONG deviceFontCount;       // never set: the device has no fonts
  HMODULE module;
  WORD copies;
  WORD rasterMode;            // non-zero: bands go out as image records
  WORD colorProcess;
  WORD orientation;
  WORD resolution;            // dots per inch
  WORD languageId;
  WORD firstPageSuppressed;   // page 1's command blocks are dropped
  DWORD machineTypeColor;     // non-zero for a colour printer
  DWORD emfSpool;
  DWORD color;                // 1 monochrome, 2 colour
  WORD extPrintArea;
  DWORD hiddenFunc4;
  DWORD hiddenFunc15;
  DWORD hiddenFunc18;         // draw nothing
  WORD hiddenFunc30;
  WORD hiddenFunc5;
  DWORD hidden2Func11;
  BYTE* documentName;
  WORD documentNameLength;
  void* fontTable;            // never filled
  GrClipCache* clipCache;
  GrScratchBrush scratchBrush;
  GrStream stream;
  GrAttrCache attrs;
  LONG bandOriginX, bandOriginY;
  LONG bandCount;
  LONG pageWidthPixels, pageHeightPixels;
  WCHAR outputLibraryName[MAX_PATH];
  GrColorTransform* colorTransforms;  // every transform made and not yet deleted
  BYTE colorMatching;
  BYTE icmType;
  DWORD textAsBitmap;
  GrGlyphEntry* glyphCache[GR_GLYPH_BUCKETS];
  WORD glyphCounter;
  DWORD printMethod;
  BYTE* devmodeCopy;
  DWORD jobId;
  LONG pageStartedByGdi;
  DWORD takeOver;
  DWORD apiUse;
  DWORD devmodeBlock;         // the job carries a device-mode block
  DWORD printMethod7;         // printMethod is 7
  OSVERSIONINFOW osVersion;
  DWORD unscaledPage;
  DWORD filtersPresent;
  PluginList* filterList;
  PluginIdList* filterChain;
  LONG forceRaw;
  GrFilterInterface* filterInterface;
  FARPROC getInterface, disposeInterface;
  DWORD signatureEnd;
};

// 1 when the device pointer is non-null and both signatures hold.
int GrCheckPdev(const GrPdev* device);
// GrCheckPdev of the device behind a surface object (its dhpdev).
GrPdev* GrPdevOfSurface(SURFOBJ* surface);
