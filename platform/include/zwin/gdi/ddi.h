// Records and constants of the graphics-driver interface (DDI), with the
// Windows widths of a 64-bit build: LONG and ULONG 32-bit, FLOATL a 32-bit
// float, pointers 8 bytes. Sizes and offsets are asserted below each record.
#pragma once

#include "zwin/devmode.h"
#include "zwin/gdi/handles.h"
#include "zwin/types.h"

// ---- Scalar types ----------------------------------------------------------

typedef ULONG FLONG;
// One unit is 1/16 of a pixel. For example, 2.25 is stored as 36 and -0.5 as -8, and dividing by
// 16 gives the value back. POINTFIX, RECTFX and GLYPHDATA's fx members all use this scale.
typedef LONG FIX;  // 28.4 fixed point
// FLOAT is 32-bit here, so a FLOATL shares its 4 bytes exactly with a LONG in FLOAT_LONG, and
// XFORML's six members fill 24 bytes.
typedef FLOAT FLOATL;
typedef LONG LDECI4;
typedef SHORT FWORD;
// Because PTRDIFF is a LONG, these offsets stay 4 bytes wide although pointers are 8. That keeps
// IFIMETRICS' dpwsz... members at 8, 12, 16 and 20, as asserted there.
typedef LONG PTRDIFF;  // byte offsets inside IFIMETRICS
typedef ULONG HGLYPH;
typedef ULONG MIX;
typedef ULONG ROP4;
// This generic function pointer is what DRVFN.pfn stores. Before a call it must be cast to the
// PFN_Drv... type that matches the entry's index, since calling through a different function type
// is undefined in C and C++.
typedef ULONG_PTR (*PFN)();
typedef USHORT* PUSHORT;

// ---- Geometry --------------------------------------------------------------

struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECTL* PRECTL;
// SIZEL is the shared SIZE record, asserted below to be 8 bytes, the same size as POINTL.
// GDIINFO.szlPhysSize and GLYPHBITS.sizlBitmap depend on that width.
typedef SIZE SIZEL;
typedef SIZEL* PSIZEL;

struct POINTFIX {
  FIX x;
  FIX y;
};
typedef POINTFIX* PPOINTFIX;

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
typedef RECTFX* PRECTFX;

// Each coordinate is an 8-byte LARGE_INTEGER, so the record is 16 bytes. That is the space
// GLYPHDATA.ptqD takes from offset 48 to 64.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};

// Both members overlay the same 4 bytes, and nothing in the union records which one was written,
// so the reader must know it from context. LINEATTRS uses this union for elWidth and elStyleState.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
typedef FLOAT_LONG* PFLOAT_LONG;

// Six 4-byte floats with no padding between them, which puts eDy at offset 20 as asserted below.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
typedef XFORML* PXFORML;

static_assert(sizeof(RECTL) == 16 && sizeof(SIZEL) == 8 && sizeof(POINTL) == 8);
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(POINTQF) == 16);
static_assert(sizeof(FLOAT_LONG) == 4 && sizeof(XFORML) == 24 && offsetof(XFORML, eDy) == 20);

// ---- Driver entry ----------------------------------------------------------

struct DRVFN {
  // ULONG is 4 bytes and pfn needs 8-byte alignment, so 4 unused bytes sit between the two
  // members. iFunc carries one of the INDEX_Drv... numbers below.
  ULONG iFunc;
  PFN pfn;
};
typedef DRVFN* PDRVFN;

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  // c is the number of DRVFN entries at pdrvfn. A reader matches entries on iFunc rather than on
  // position, because the INDEX_ values skip numbers: 4 jumps to 7, and 7 jumps to 12.
  ULONG c;
  DRVFN* pdrvfn;
};
typedef DRVENABLEDATA* PDRVENABLEDATA;

static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

// The five values rise in the order listed, from 0x00020000 to 0x00030101, so a version can be
// ranked against them with plain unsigned comparisons.
#define DDI_DRIVER_VERSION_NT4 0x00020000u
#define DDI_DRIVER_VERSION_SP3 0x00020003u
#define DDI_DRIVER_VERSION_NT5 0x00030000u
#define DDI_DRIVER_VERSION_NT5_01 0x00030100u
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101u

#define DRVQUERY_USERMODE 1

// Function indices of DRVFN.iFunc.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvDitherColor 13
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_DrvIcmCreateColorTransform 64
#define INDEX_DrvIcmDeleteColorTransform 65
#define INDEX_DrvStretchBltROP 69

// Both equal 0xFFFFFFFF, the bits of (ULONG)-1. Through a LONG return, such as
// PFN_DrvQueryFontData's, the same bits read as -1.
#define DDI_ERROR 0xFFFFFFFFu
#define FD_ERROR 0xFFFFFFFFu

// ---- Device capabilities ---------------------------------------------------

#define LF_FACESIZE 32

// The five LONGs take 20 bytes and the eight BYTEs end at 28. The 32 two-byte WCHARs then add 64,
// giving 92 with no padding.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27 && offsetof(LOGFONTW, lfFaceName) == 28);

// Each CIECHROMA is three 4-byte LDECI4, 12 bytes. COLORINFO holds seven of them (84 bytes) and
// then nine LDECI4 (36 bytes), which is the 120 asserted.
struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(CIECHROMA) == 12 && sizeof(COLORINFO) == 120);
static_assert(offsetof(COLORINFO, AlignmentWhite) == 72 && offsetof(COLORINFO, RedGamma) == 84);
static_assert(offsetof(COLORINFO, MagentaInYellowDye) == 116);

// ulPhysicalPixelGamma ends at 316. The pHTPat pointers force 8-byte alignment, so the size rounds
// up to the asserted 320.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  // ciDevice starts at 108 and spans 120 bytes, which is why ulDevicePelsDPI lands at 228.
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  // cyHTPat ends at 280, which is already 8-aligned, so the three pointers sit at 280, 288 and 296
  // with no gap. flShadeBlend follows at 304.
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
typedef GDIINFO* PGDIINFO;
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, flTextCaps) == 48 && offsetof(GDIINFO, denStyleStep) == 84);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, ulPrimaryOrder) == 232);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236 && offsetof(GDIINFO, ulHTOutputFormat) == 240);
static_assert(offsetof(GDIINFO, flHTFlags) == 244 && offsetof(GDIINFO, cxHTPat) == 272);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, flShadeBlend) == 304);
static_assert(offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);

struct DEVINFO {
  FLONG flGraphicsCaps;
  // After the 4-byte flGraphicsCaps come three 92-byte LOGFONTWs, filling offsets 4 to 280, where
  // cFonts begins.
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  // cyDither ends at 292, so 4 padding bytes place the 8-byte hpalDefault at 296. flGraphicsCaps2
  // ends at 308, and the record pads to 312.
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
typedef DEVINFO* PDEVINFO;
static_assert(sizeof(DEVINFO) == 312);
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188 && offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284 && offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304);

#define DT_RASPRINTER 2

// These are single bits, so several combine with |. A test reads (caps & GCAPS_HALFTONE) != 0.
#define GCAPS_BEZIERS 0x00000001u
#define GCAPS_GEOMETRICWIDE 0x00000002u
#define GCAPS_ALTERNATEFILL 0x00000004u
#define GCAPS_WINDINGFILL 0x00000008u
#define GCAPS_HALFTONE 0x00000010u
#define GCAPS_COLOR_DITHER 0x00000020u
#define GCAPS_HORIZSTRIKE 0x00000040u
#define GCAPS_VERTSTRIKE 0x00000080u
#define GCAPS_OPAQUERECT 0x00000100u
#define GCAPS_VECTORFONT 0x00000200u
#define GCAPS_MONO_DITHER 0x00000400u
#define GCAPS_DONTJOURNAL 0x00002000u
#define GCAPS_FORCEDITHER 0x00800000u
#define GCAPS_ICM 0x02000000u

// TC_RECTANGLES and TC_PATHOBJ further down reuse the TC_ prefix with values 4 and 2, which equal
// TC_CP_STROKE and TC_OP_STROKE. The two groups must not share a field.
#define TC_OP_CHARACTER 0x00000001u
#define TC_OP_STROKE 0x00000002u
#define TC_CP_STROKE 0x00000004u
#define TC_CR_90 0x00000008u
#define TC_CR_ANY 0x00000010u
#define TC_SF_X_YINDEP 0x00000020u
#define TC_SA_DOUBLE 0x00000040u
#define TC_SA_INTEGER 0x00000080u
#define TC_SA_CONTIN 0x00000100u
#define TC_EA_DOUBLE 0x00000200u
#define TC_IA_ABLE 0x00000400u
#define TC_UA_ABLE 0x00000800u
#define TC_SO_ABLE 0x00001000u
#define TC_RA_ABLE 0x00002000u
#define TC_VA_ABLE 0x00004000u

// This is an enumeration, not a set of bits. The six values 0 to 5 each name one ordering of three
// primaries.
#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_ACB 1
#define PRIMARY_ORDER_BAC 2
#define PRIMARY_ORDER_BCA 3
#define PRIMARY_ORDER_CBA 4
#define PRIMARY_ORDER_CAB 5

#define HT_FLAG_SQUARE_DEVICE_PEL 0x00000001u
#define HT_FLAG_HAS_BLACK_DYE 0x00000002u

// The values skip 1, so a table indexed by HT_FORMAT needs eight slots, one of them unused.
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

// DrvDitherColor: modes asked and answers.
#define DM_DEFAULT 0x00000001u
#define DM_MONOCHROME 0x00000002u
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// ---- Surfaces, palettes and bitmaps ----------------------------------------

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  // cjBits ends at 44, so 4 padding bytes bring pvBits to its 8-byte slot at 48.
  ULONG cjBits;
  PVOID pvBits;   // lowest address of the bits: the bottom row of a bottom-up bitmap
  // Take a bottom-up bitmap with 3 rows of 12 bytes. lDelta is -12 and pvScan0 is pvBits + 24, and
  // row r from the top starts at pvScan0 + r * lDelta.
  PVOID pvScan0;  // the top row
  LONG lDelta;    // bytes from one row to the one below; negative when bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
typedef SURFOBJ* PSURFOBJ;
static_assert(sizeof(SURFOBJ) == 80);
static_assert(offsetof(SURFOBJ, hsurf) == 8 && offsetof(SURFOBJ, dhpdev) == 16 && offsetof(SURFOBJ, hdev) == 24);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, cjBits) == 40);
static_assert(offsetof(SURFOBJ, pvBits) == 48 && offsetof(SURFOBJ, pvScan0) == 56);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iUniq) == 68);
static_assert(offsetof(SURFOBJ, iBitmapFormat) == 72 && offsetof(SURFOBJ, iType) == 76);
static_assert(offsetof(SURFOBJ, fjBitmap) == 78);

// The values are 0, 1 and 3; 2 is not defined here.
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

// The formats run 1 to 10, and 0 is not among them.
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_JPEG 9
#define BMF_PNG 10

// These are bits, a numbering separate from the formats above despite the shared BMF_ prefix.
// BMF_1BPP and BMF_TOPDOWN are both 1, so a value is read according to the field that holds it.
#define BMF_TOPDOWN 0x0001u
#define BMF_NOZEROINIT 0x0002u
#define BMF_DONTCACHE 0x0004u
#define BMF_USERMEM 0x0008u
#define BMF_KMSECTION 0x0010u
#define BMF_NOTSYSMEM 0x0020u

// The bits are single flags, and 0x00000200 is not defined between HOOK_LINETO and HOOK_COPYBITS.
#define HOOK_BITBLT 0x00000001u
#define HOOK_STRETCHBLT 0x00000002u
#define HOOK_PLGBLT 0x00000004u
#define HOOK_TEXTOUT 0x00000008u
#define HOOK_PAINT 0x00000010u
#define HOOK_STROKEPATH 0x00000020u
#define HOOK_FILLPATH 0x00000040u
#define HOOK_STROKEANDFILLPATH 0x00000080u
#define HOOK_LINETO 0x00000100u
#define HOOK_COPYBITS 0x00000400u
#define HOOK_MOVEPANNING 0x00000800u
#define HOOK_SYNCHRONIZE 0x00001000u
#define HOOK_STRETCHBLTROP 0x00002000u

#define PAL_INDEXED 0x00000001u
#define PAL_BITFIELDS 0x00000002u
#define PAL_RGB 0x00000004u
#define PAL_BGR 0x00000008u
#define PAL_CMYK 0x00000010u

// Stretching modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Eight unsigned WORDs fill 16 bytes, and then four signed SHORTs follow. So only caContrast
// through caRedGreenTint can hold negative values.
struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
typedef COLORADJUSTMENT* PCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caContrast) == 16);

// Binary raster operations (the low byte of a MIX).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
// The codes run 1 to 16, and 0 is not one of them.
#define R2_WHITE 16

// ---- Engine objects --------------------------------------------------------

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  // cEntries ends at 16, which is already 8-aligned, so pulXlate follows with no padding.
  ULONG cEntries;
  ULONG* pulXlate;  // indexed sources: the destination value of each index
};
typedef XLATEOBJ* PXLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16);

// These are flag bits. The XO_SRCPALETTE group below is a plain enumeration whose first value, 1,
// equals XO_TRIVIAL, so the two groups must not be mixed.
#define XO_TRIVIAL 0x00000001u
#define XO_TABLE 0x00000002u
#define XO_TO_MONO 0x00000004u
#define XO_FROM_CMYK 0x00000008u
#define XO_DEVICE_ICM 0x00000010u
#define XO_HOST_ICM 0x00000020u

#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

struct CLIPOBJ {
  ULONG iUniq;
  // iUniq ends at 4, and RECTL needs only 4-byte alignment, so rclBounds starts at 4. The four
  // BYTEs after it, 20 to 23, complete the 24 bytes.
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
typedef CLIPOBJ* PCLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, rclBounds) == 4 && offsetof(CLIPOBJ, iDComplexity) == 20);

// DC_ values are 0, 1 and 3, with 2 not defined. DC_RECT and FC_RECT are both 1 but belong to
// different fields.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 4
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

// sizeof counts one rectangle plus the 4-byte count. A buffer for c rectangles needs 4 + 16 * c
// bytes; for c = 3 that is 52, which is sizeof plus two more RECTLs.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20 && offsetof(ENUMRECTS, arcl) == 4);

struct BRUSHOBJ {
  ULONG iSolidColor;  // the device colour, or 0xFFFFFFFF for a pattern or hatch brush
  // iSolidColor is 4 bytes, so 4 padding bytes put pvRbrush at 8. flColorType ends at 20, and the
  // record pads to 24.
  PVOID pvRbrush;
  FLONG flColorType;
};
typedef BRUSHOBJ* PBRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8 && offsetof(BRUSHOBJ, flColorType) == 16);

#define BR_DEVICE_ICM 0x00000001u
#define BR_HOST_ICM 0x00000002u
#define BR_CMYKCOLOR 0x00000004u
#define BR_ORIGCOLOR 0x00000008u

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
// At 6, one past HS_DIAGCROSS, this equals the count of hatch styles 0 to 5, so it serves as an
// array length or an exclusive bound.
#define HS_DDI_MAX 6

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
typedef PATHOBJ* PPATHOBJ;
static_assert(sizeof(PATHOBJ) == 8);

#define PO_BEZIERS 0x00000001u
#define PO_ELLIPSE 0x00000002u
#define PO_ALL_INTEGERS 0x00000004u
#define PO_ENUM_AS_INTEGERS 0x00000008u

struct PATHDATA {
  FLONG flags;
  ULONG count;
  // count ends at 8, so the pointer follows with no padding.
  POINTFIX* pptfx;
};
typedef PATHDATA* PPATHDATA;
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);

#define PD_BEGINSUBPATH 0x00000001u
#define PD_ENDSUBPATH 0x00000002u
#define PD_RESETSTYLE 0x00000004u
#define PD_CLOSEFIGURE 0x00000008u
#define PD_BEZIERS 0x00000010u
// 0x1F is the OR of the five PD_ bits above: 1 | 2 | 4 | 8 | 0x10.
#define PD_ALL 0x0000001Fu

#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

struct XFORMOBJ {
  ULONG ulReserved;
};
typedef XFORMOBJ* PXFORMOBJ;
static_assert(sizeof(XFORMOBJ) == 4);

#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  // cstyle ends at 24, so pstyle needs no padding. elStyleState ends at 36, and the pointer's
  // 8-byte alignment rounds the record up to 40.
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
};
typedef LINEATTRS* PLINEATTRS;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, elWidth) == 12 && offsetof(LINEATTRS, cstyle) == 20);
static_assert(offsetof(LINEATTRS, pstyle) == 24 && offsetof(LINEATTRS, elStyleState) == 32);

#define LA_GEOMETRIC 0x00000001u
#define LA_ALTERNATE 0x00000002u
#define LA_STARTGAP 0x00000004u
#define LA_STYLED 0x00000008u

// JOIN_ and ENDCAP_ both run 0 to 2, and JOIN_ROUND and ENDCAP_ROUND are both 0. Only the field
// tells them apart.
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// ---- Fonts and text --------------------------------------------------------

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  // Take a glyph 10 pixels wide. Each row needs (10 + 7) / 8 = 2 bytes, so 12 rows take 24 bytes.
  // Pixel (r, c) is bit 0x80 >> (c % 8) of aj[r * 2 + c / 8]. sizeof is 20 because aj holds one
  // byte plus padding, so a buffer for n bits bytes needs 16 + n.
  BYTE aj[1];  // rows of (cx + 7) / 8 bytes, most significant bit leftmost
};
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);

// Both members are 8-byte pointers sharing one slot, and the union keeps no tag of its own.
// Whichever of FO_GLYPHBITS or FO_PATHOBJ was asked for tells which member to read.
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
static_assert(sizeof(GLYPHDEF) == 8);

struct GLYPHPOS {
  HGLYPH hg;
  // hg takes only 4 bytes, so 4 padding bytes precede the pointer at 8.
  GLYPHDEF* pgdf;
  POINTL ptl;
};
typedef GLYPHPOS* PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16);

struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  // hg ends at 12, so the five FIX members fill 12 to 32. rclInk then takes 32 to 48 and ptqD 48
  // to 64.
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, rclInk) == 32);
static_assert(offsetof(GLYPHDATA, ptqD) == 48);

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  // rclBkGround ends at 28, so 4 padding bytes bring pgp to 32.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
typedef STROBJ* PSTROBJ;
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12);
static_assert(offsetof(STROBJ, pgp) == 32 && offsetof(STROBJ, pwszOrg) == 40);

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001u
#define SO_HORIZONTAL 0x00000002u
#define SO_VERTICAL 0x00000004u
#define SO_REVERSED 0x00000008u
#define SO_ZERO_BEARINGS 0x00000010u
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020u
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040u
#define SO_GLYPHINDEX_TEXTOUT 0x00000100u

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  // ulStyleSize ends at 44, so 4 padding bytes put pvConsumer at 48 and pvProducer at 56.
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};
typedef FONTOBJ* PFONTOBJ;
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, sizLogResPpi) == 32);
static_assert(offsetof(FONTOBJ, ulStyleSize) == 40 && offsetof(FONTOBJ, pvConsumer) == 48);

#define FO_TYPE_RASTER 0x00000001u
#define FO_TYPE_DEVICE 0x00000002u
#define FO_TYPE_TRUETYPE 0x00000004u
#define FO_TYPE_OPENTYPE 0x00000008u
#define FO_SIM_BOLD 0x00002000u
#define FO_SIM_ITALIC 0x00004000u
#define FO_EM_HEIGHT 0x00008000u
#define FO_GRAY16 0x00010000u
#define FO_NOGRAY16 0x00020000u
#define FO_NOHINTS 0x00040000u
#define FO_NO_CHOICE 0x00080000u

// FONTOBJ_cGetGlyphs and DrvGetGlyphMode.
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// Font metrics; the dpwsz... members are byte offsets from the record's start.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  // With pifi pointing at the record, the family name is at (const WCHAR*)((const BYTE*)pifi +
  // pifi->dpwszFamilyName). An offset of 192 would put the string right after the fixed part.
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  // dpCharSets ends at 44, so jWinCharSet (44), jWinPitchAndFamily (45) and usWinWeight (46) pack
  // without padding.
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  // panose ends at 182, so 2 padding bytes place this pointer at 184, and the record ends
  // 8-aligned at 192.
  PVOID Align;  // 64-bit builds only
};
typedef IFIMETRICS* PIFIMETRICS;
static_assert(sizeof(IFIMETRICS) == 192);
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8 && offsetof(IFIMETRICS, dpwszFaceName) == 16);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40 && offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, usWinWeight) == 46 && offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fsType) == 54 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdWinAscender) == 60 && offsetof(IFIMETRICS, fwdAveCharWidth) == 76);
static_assert(offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106 && offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcDefaultChar) == 116 && offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 164 && offsetof(IFIMETRICS, panose) == 172);
static_assert(offsetof(IFIMETRICS, Align) == 184);

// fsType embedding rights; fsSelection bits.
#define FM_NO_EMBEDDING 0x0002u
#define FM_READONLY_EMBED 0x0004u
#define FM_EDITABLE_EMBED 0x0008u
// FM_SEL_UNDERSCORE and FM_NO_EMBEDDING are both 2, so a bit is read against fsSelection or fsType
// as appropriate, not both.
#define FM_SEL_ITALIC 0x0001u
#define FM_SEL_UNDERSCORE 0x0002u
#define FM_SEL_NEGATIVE 0x0004u
#define FM_SEL_OUTLINED 0x0008u
#define FM_SEL_STRIKEOUT 0x0010u
#define FM_SEL_BOLD 0x0020u
#define FM_SEL_REGULAR 0x0040u

// All three members are 2 bytes, so the pair is 6 bytes with no padding, and n pairs in an array
// take 6 * n bytes.
struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// The QFT_, QAW_ and QFD_ ranges overlap: 1 is QFT_LIGATURES, QAW_GETEASYWIDTHS and
// QFD_GLYPHANDBITMAP. The value means something only for the call it is passed to.
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3

// ---- Time --------------------------------------------------------------------

struct ENG_TIME_FIELDS {
  // Eight USHORTs take 16 bytes with no padding.
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 is Sunday
};
typedef ENG_TIME_FIELDS* PENG_TIME_FIELDS;
static_assert(sizeof(ENG_TIME_FIELDS) == 16 && offsetof(ENG_TIME_FIELDS, usWeekday) == 14);

// DrvEndDoc flag.
#define ED_ABORTDOC 0x00000001u

// ---- Driver functions ------------------------------------------------------

struct LOGCOLORSPACEW;  // colour management records live with the colour calls

typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)(void);
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                              ROP4 rop4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                  POINTL* pptlMask, ULONG iMode);
// Unlike PFN_DrvStretchBlt, this takes a BRUSHOBJ and passes rop4 as a DWORD rather than ROP4.
// Both are 32-bit.
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                         POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                               RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
// iMode takes a DM_ value and the result is a DCR_ value, as grouped above.
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);
typedef PIFIMETRICS (*PFN_DrvQueryFont)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
typedef PVOID (*PFN_DrvQueryFontTree)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
// The LONG return reads FD_ERROR's bits as -1.
typedef LONG (*PFN_DrvQueryFontData)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                                     ULONG cjSize);
typedef BOOL (*PFN_DrvQueryAdvanceWidths)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                          ULONG cGlyphs);
// LOGCOLORSPACEW is only declared in this header, so the pointer can be passed along but not
// dereferenced here.
typedef HANDLE (*PFN_DrvIcmCreateColorTransform)(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace,
                                                 PVOID pvSourceProfile, ULONG cjSourceProfile, PVOID pvDestProfile,
                                                 ULONG cjDestProfile, PVOID pvTargetProfile, ULONG cjTargetProfile,
                                                 DWORD dwReserved);
typedef BOOL (*PFN_DrvIcmDeleteColorTransform)(DHPDEV dhpdev, HANDLE hcmXform);
