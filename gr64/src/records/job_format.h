// The ZELM job stream: blocks with an 8-byte head, and the command records
// inside the 0xF5 blocks. Every value is little-endian; records start at
// 4-byte aligned positions and their lengths are multiples of 4.
#pragma once

#include <bit>
#include <cstddef>

#include "zwin/types.h"

static_assert(std::endian::native == std::endian::little,
              "records are filled field by field in host order");

// Block types.
#define GR_BLOCK_EMPTY 0xF0      // follows every page-text block
#define GR_BLOCK_PAGE_END 0xF1   // page-end text
#define GR_BLOCK_JOB_TEXT 0xF3   // PJL job text
#define GR_BLOCK_PAGE_TEXT 0xF4  // page-start text
#define GR_BLOCK_COMMANDS 0xF5   // command records
#define GR_BLOCK_DEVMODE 0xF7    // device-mode copy

struct BlockHead {
  BYTE type;
  BYTE zero[3];
  DWORD length;  // payload bytes, head not counted
};
static_assert(sizeof(BlockHead) == 8);
static_assert(offsetof(BlockHead, length) == 4);

// Opcodes.
#define GR_OP_RECT 0x10
#define GR_OP_PATH_CURVES 0x11
#define GR_OP_PATH_LINES 0x12
#define GR_OP_SPANS 0x13
#define GR_OP_IMAGE 0x20
#define GR_OP_COLOR 0x30
#define GR_OP_ROP 0x31
#define GR_OP_BACKGROUND_MODE 0x32
#define GR_OP_LINE_STYLE 0x33
#define GR_OP_DASH_OFFSET 0x34
#define GR_OP_LINE_CAP 0x35
#define GR_OP_LINE_JOIN 0x36
#define GR_OP_CLIP_RESET 0x37
#define GR_OP_PATTERN 0x40
#define GR_OP_FONT 0x50
#define GR_OP_CHAR 0x51
#define GR_OP_STRING 0x52
#define GR_OP_GLYPH_STRING 0x53
#define GR_OP_GLYPH_DOWNLOAD 0x54
#define GR_OP_GLYPH_POSITIONS 0x55
#define GR_OP_FONT_DEFINITION 0x56
#define GR_OP_GLYPH_STRING_ONCE 0x57
#define GR_OP_PAGE_BEGIN 0x60
#define GR_OP_PAGE_END 0x61

// Rectangle kinds.
#define GR_RECT_FILL 1
#define GR_RECT_CLIP 5

struct RectRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE kind;  // 1 fill, 5 clip; kinds 5 and 6 have no second rectangle
  BYTE zero3;
  DWORD length;  // 24 for kinds 5 and 6, 40 otherwise
  RECT rect;
  RECT rect2;
};
static_assert(sizeof(RectRecord) == 40);
static_assert(offsetof(RectRecord, rect) == 8 && offsetof(RectRecord, rect2) == 24);

// Head shared by the path records (0x11 curves, 0x12 lines only); figures
// follow from offset 28.
struct PathRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;  // drawing mode | 0x08 closed | 0x10 several figures
  BYTE zero3;
  DWORD length;
  RECT bounds;
  DWORD sizeEstimate;
};
static_assert(sizeof(PathRecord) == 28);

#define GR_PATH_CLOSED 0x08
#define GR_PATH_FIGURES 0x10
#define GR_PATH_LINE 0   // element tag: {0, x, y}
#define GR_PATH_CURVE 1  // element tag: {1, x1, y1, x2, y2, x3, y3}

// Head of a span record; spans of 6 bytes (or 12 with GR_SPAN_WIDE) follow.
struct SpanRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;
  BYTE zero3;
  DWORD length;
  RECT target;
};
static_assert(sizeof(SpanRecord) == 24);

#define GR_SPAN_FIRST 0x02
#define GR_SPAN_NEXT 0x04
#define GR_SPAN_LAST 0x08
#define GR_SPAN_WIDE 0x10

// Head of an image record; the palette and the rows follow.
struct ImageRecord {
  BYTE opcode;
  BYTE format16;  // bits 16-23 of the format word
  BYTE format0;   // bits 0-7 | 0x20 no palette | 0x10 grey
  BYTE format8;   // bits 8-15 | 0x04 raster mode
  DWORD length;   // head, palette and all rows, rounded up to 4
  RECT bounds;    // x, y, x + width, y + height
  LONG sourceX;
  LONG sourceY;
  LONG pixelsPerRow;
  LONG rows;
  LONG x;
  LONG y;
  LONG width;
  LONG height;
};
static_assert(sizeof(ImageRecord) == 56);
static_assert(offsetof(ImageRecord, sourceX) == 24 && offsetof(ImageRecord, pixelsPerRow) == 32);
static_assert(offsetof(ImageRecord, x) == 40);

#define GR_IMAGE_NO_PALETTE 0x20
#define GR_IMAGE_GREY 0x10
#define GR_IMAGE_RASTER 0x04
#define GR_IMAGE_1BPP 0
#define GR_IMAGE_4BPP 1
#define GR_IMAGE_8BPP 2

// Colour record: up to three 3-byte colours behind the 4-byte head.
struct ColorRecord {
  BYTE opcode;
  BYTE length;  // 8, 12 or 16
  BYTE flags;
  BYTE zero3;
  BYTE colors[12];
};
static_assert(sizeof(ColorRecord) == 16);

#define GR_COLOR_FOREGROUND 0x01
#define GR_COLOR_BACKGROUND 0x08
#define GR_COLOR_THIRD 0x10
#define GR_COLOR_TEXT 0x40
#define GR_COLOR_HOST_ICM 0x80

// The short attribute records (0x31, 0x32, 0x34, 0x35, 0x37, 0x61).
struct ShortRecord {
  BYTE opcode;
  BYTE value;
  BYTE zero[2];
};
static_assert(sizeof(ShortRecord) == 4);

struct LineStyleRecord {
  BYTE opcode;
  BYTE dashUnit;
  WORD width;
  DWORD dashPattern;
};
static_assert(sizeof(LineStyleRecord) == 8);

struct LineJoinRecord {
  BYTE opcode;
  BYTE join;
  BYTE zero[2];
  DWORD miterLimit;  // 8.8 fixed point
};
static_assert(sizeof(LineJoinRecord) == 8);

#define GR_ROP_PATCOPY 0xF0
#define GR_ROP_SRCCOPY 0xCC

// Head of a pattern record; the data and two zero bytes follow.
struct PatternRecord {
  BYTE opcode;
  BYTE flags;
  BYTE side;  // 16, 32 or 64; 0 for any other side
  BYTE one;   // always 1
  WORD dataLength;
};
static_assert(sizeof(PatternRecord) == 6);

#define GR_PATTERN_24BPP 0x01
#define GR_PATTERN_MARKER 0x40
#define GR_PATTERN_BRUSH 0x80

// Head of a font selection record; the face name follows at 24.
struct FontRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE charSet;
  BYTE pitchAndFamily;
  WORD flags;
  WORD weight;
  WORD escapement;
  WORD width;
  WORD height;
  WORD length;
  DWORD zero16;
  WORD internalLeading;
  WORD defaultChar;
};
static_assert(sizeof(FontRecord) == 24);
static_assert(offsetof(FontRecord, length) == 14 && offsetof(FontRecord, internalLeading) == 20);

// Head of a font definition record; the face name follows at 32.
struct FontDefinitionRecord {
  BYTE opcode;
  BYTE charSet;
  BYTE pitchAndFamily;
  BYTE zero3;
  WORD flags;
  WORD weight;
  WORD escapement;
  WORD width;
  WORD height;
  WORD length;
  DWORD zero16;
  WORD internalLeading;
  WORD defaultChar;
  BYTE zero24[8];
};
static_assert(sizeof(FontDefinitionRecord) == 32);

// Font flags.
#define GR_FONTF_ITALIC 0x0001
#define GR_FONTF_BOLD 0x0002
#define GR_FONTF_KIND1 0x0004
#define GR_FONTF_KIND2 0x0008
#define GR_FONTF_KIND3 0x0010
#define GR_FONTF_BOLD_COPY 0x0020
#define GR_FONTF_FURTHER 0x0040
#define GR_FONTF_VERTICAL 0x0080
#define GR_FONTF_KIND4 0x0200
#define GR_FONTF_NOT_CODES 0x2000

// Character record; an outline body may follow at 36.
struct CharRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE hasOutline;
  BYTE zero3;
  DWORD length;
  RECT box;
  LONG x;
  LONG y;
  WORD code;
  WORD zero34;
};
static_assert(sizeof(CharRecord) == 36);

// String record; advances and character codes follow at 36.
struct StringRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;  // 0x80 one advance per character
  BYTE zero3;
  DWORD length;
  RECT background;
  LONG x;
  LONG y;
  WORD count;
  WORD zero34;
};
static_assert(sizeof(StringRecord) == 36);

#define GR_STRING_ADVANCES 0x80

// Glyph string record (0x53 cacheable, 0x57 drawn once); data at 64.
struct GlyphStringRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;
  BYTE zero3;
  DWORD length;
  RECT box;
  LONG x;
  LONG y;
  DWORD dataOffset;  // 64, or 0 without data
  LONG originX;
  LONG originY;
  LONG bitmapWidth;
  LONG bitmapHeight;
  DWORD dataLength;
  DWORD zero56;
  WORD code;
  BYTE dataForm;  // 0 raw rows, 2 packed
  BYTE zero63;
};
static_assert(sizeof(GlyphStringRecord) == 64);
static_assert(offsetof(GlyphStringRecord, dataLength) == 52 && offsetof(GlyphStringRecord, code) == 60);

#define GR_GLYPH_INDICES 0x04
#define GR_GLYPH_UNICODE 0x08
#define GR_GLYPH_CACHED 0x40
#define GR_GLYPH_RAW 0
#define GR_GLYPH_PACKED 2

// Glyph download record; data at 28.
struct GlyphDownloadRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;
  BYTE zero3;
  DWORD length;
  DWORD dataLength;
  LONG bitmapWidth;
  LONG bitmapHeight;
  DWORD zero20;
  WORD code;
  BYTE dataForm;
  BYTE zero27;
};
static_assert(sizeof(GlyphDownloadRecord) == 28);

// Glyph positions record; 6-byte entries follow at 36.
struct GlyphPositionsRecord {
  BYTE opcode;
  BYTE zero1;
  BYTE flags;
  BYTE zero3;
  DWORD length;
  RECT background;
  LONG originX;
  LONG originY;
  WORD count;
  WORD zero34;
};
static_assert(sizeof(GlyphPositionsRecord) == 36);

struct PageBeginRecord {
  BYTE opcode;
  BYTE zero[3];
  LONG width;   // printable width in dots
  LONG length;  // printable length in dots
  WORD xResolution;
  WORD yResolution;
};
static_assert(sizeof(PageBeginRecord) == 16);
