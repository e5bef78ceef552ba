/*
 * Writes the command records into a GrStream. Each public encoder checks its arguments, fills a
 * zeroed local head struct, reserves exactly the record length with GrReserveCommand, then copies
 * the head, any trailing data and zero fill up to that length. The colour, pattern, font, outline
 * and string records vary in length and round it to 4 bytes. No state is kept between calls, and
 * the returned pointer points into the stream's space.
 */
#include "records/encoders.h"

#include <cstring>

namespace {

// Reserves a record of length bytes, all of them zeroed.
BYTE* ReserveZeroed(GrStream* stream, DWORD length) {
  // Zeroing here matters because reserved stream space is reused and may still hold bytes of
  // earlier records.
  BYTE* record = GrReserveCommand(stream, length);
  if (record != nullptr) std::memset(record, 0, length);
  return record;
}

// Byte 0 is the opcode and byte 1 the one argument; every other byte of the ShortRecord stays
// zero.
BYTE* EmitShort(GrStream* stream, BYTE opcode, BYTE value) {
  BYTE* record = ReserveZeroed(stream, sizeof(ShortRecord));
  if (record == nullptr) return nullptr;
  record[0] = opcode;
  record[1] = value;
  return record;
}

// Writes the low three bytes in ascending order, so 0x00332211 becomes 11 22 33; the top byte is
// dropped.
void PutColor(BYTE* at, DWORD color) {
  at[0] = static_cast<BYTE>(color);
  at[1] = static_cast<BYTE>(color >> 8);
  at[2] = static_cast<BYTE>(color >> 16);
}

// Fields shared by the two font records, from flags on.
template <typename Head>
void FillFontHead(Head* head, const GrFontDescription* font, DWORD length) {
  // Shared by the two font records; the caller supplies the record length, which must fit the
  // 16-bit length field.
  head->charSet = font->charSet;
  head->pitchAndFamily = font->pitchAndFamily;
  head->flags = GrFontFlags(font);
  head->weight = font->weight;
  head->escapement = static_cast<WORD>(font->escapement);
  head->width = font->emWidth;
  head->height = font->emHeight;
  head->length = static_cast<WORD>(length);
  head->internalLeading = font->internalLeading;
  head->defaultChar = font->defaultChar;
}

}  // namespace

BYTE* GrEmitRect(GrStream* stream, const RECT* rect, const RECT* rect2, BYTE kind) {
  // Kinds 5 and 6 carry one rectangle in a 24-byte record and every other kind carries two in 40
  // bytes. The memcpy copies only head.length bytes, so rect2 is never sent for a single-rectangle
  // kind.
  bool single = kind == 5 || kind == 6;
  if (rect == nullptr || (!single && rect2 == nullptr)) return nullptr;
  RectRecord head = {};
  head.opcode = GR_OP_RECT;
  head.kind = kind;
  head.length = single ? 24 : 40;
  head.rect = *rect;
  if (!single) head.rect2 = *rect2;
  BYTE* record = GrReserveCommand(stream, head.length);
  if (record != nullptr) std::memcpy(record, &head, head.length);
  return record;
}

BYTE* GrEmitRop(GrStream* stream, BYTE rop3) {
  return EmitShort(stream, GR_OP_ROP, rop3 == GR_ROP_PATCOPY ? GR_ROP_SRCCOPY : rop3);
}

BYTE* GrEmitBackgroundMode(GrStream* stream, DWORD mode) {
  if (mode != 1 && mode != 2) return nullptr;
  return EmitShort(stream, GR_OP_BACKGROUND_MODE, static_cast<BYTE>(mode));
}

BYTE* GrEmitLineStyle(GrStream* stream, DWORD width, DWORD dashPattern, DWORD dashUnit) {
  // The width and dash unit are narrowed to 16 and 8 bits below, so values that would be cut are
  // refused here.
  if (width > 0xFFFF || dashUnit < 1 || dashUnit > 255) return nullptr;
  LineStyleRecord head = {};
  head.opcode = GR_OP_LINE_STYLE;
  head.dashUnit = static_cast<BYTE>(dashUnit);
  head.width = static_cast<WORD>(width);
  head.dashPattern = dashPattern;
  BYTE* record = GrReserveCommand(stream, sizeof(head));
  if (record != nullptr) std::memcpy(record, &head, sizeof(head));
  return record;
}

BYTE* GrEmitDashOffset(GrStream* stream, DWORD offset) {
  // The record has one byte for it; a cut offset would start the dashes
  // at the wrong place.
  if (offset > 255) return nullptr;
  return EmitShort(stream, GR_OP_DASH_OFFSET, static_cast<BYTE>(offset));
}

BYTE* GrEmitLineCap(GrStream* stream, DWORD cap) {
  if (cap > 2) return nullptr;
  return EmitShort(stream, GR_OP_LINE_CAP, static_cast<BYTE>(cap));
}

BYTE* GrEmitLineJoin(GrStream* stream, DWORD join, DWORD miterLimit) {
  if (join > 2) return nullptr;
  LineJoinRecord head = {};
  head.opcode = GR_OP_LINE_JOIN;
  head.join = static_cast<BYTE>(join);
  head.miterLimit = miterLimit;
  BYTE* record = GrReserveCommand(stream, sizeof(head));
  if (record != nullptr) std::memcpy(record, &head, sizeof(head));
  return record;
}

BYTE* GrEmitClipReset(GrStream* stream) { return EmitShort(stream, GR_OP_CLIP_RESET, 0); }

BYTE* GrEmitPageEnd(GrStream* stream) { return EmitShort(stream, GR_OP_PAGE_END, 0); }

BYTE* GrEmitColor(GrStream* stream, const GrDrawAttrs* attrs) {
  if (attrs == nullptr) return nullptr;
  ColorRecord head = {};
  head.opcode = GR_OP_COLOR;
  head.flags = GR_COLOR_FOREGROUND;
  // end counts bytes written so far: 4 head bytes, and each colour adds 3 at colors + (end - 4).
  // With foreground only, end is 7 and the length is 8. With opaque background and
  // stroke-and-fill, end is 13 and the length is 16.
  DWORD end = 4;
  PutColor(head.colors, attrs->foreground);
  end += 3;
  // The background colour is sent only in opaque mode (2); in transparent mode it is left out.
  if (attrs->backgroundMode == 2) {
    head.flags |= GR_COLOR_BACKGROUND;
    PutColor(head.colors + (end - 4), attrs->background);
    end += 3;
  }
  if (attrs->strokeAndFill != 0) {
    head.flags |= GR_COLOR_THIRD;
    PutColor(head.colors + (end - 4), attrs->third);
    end += 3;
  }
  if (attrs->drawKind == GR_DRAW_TEXT) head.flags |= GR_COLOR_TEXT;
  if (attrs->hostIcm != 0) head.flags |= GR_COLOR_HOST_ICM;
  head.length = static_cast<BYTE>((end + 3) & ~3u);
  BYTE* record = GrReserveCommand(stream, head.length);
  if (record != nullptr) std::memcpy(record, &head, head.length);
  return record;
}

BYTE* GrEmitPattern(GrStream* stream, const GrRealBrush* brush) {
  if (brush == nullptr) return nullptr;
  // Data length by kind, for side 32: solid 0; monochrome, or a colour pattern at 1 bpp, 32*32/8 =
  // 128; 24 bpp 32*32*3 = 3072. These match GR_BRUSH_PATTERN_1BPP_BYTES and
  // GR_BRUSH_PATTERN_24BPP_BYTES.
  ULONGLONG side = brush->side;
  ULONGLONG dataLength;
  if (brush->kind == GR_BRUSH_SOLID) {
    dataLength = 0;
  } else if (brush->kind == GR_BRUSH_MONO_PATTERN ||
             (brush->kind == GR_BRUSH_COLOR_PATTERN && brush->bitsPerPixel == 1)) {
    dataLength = side * side / 8;
  } else if (brush->kind == GR_BRUSH_COLOR_PATTERN && brush->bitsPerPixel == 24) {
    dataLength = side * side * 3;
  } else {
    return nullptr;
  }
  // dataLength goes into a 16-bit field, so anything larger is refused before reserving.
  if (dataLength > 0xFFFF) return nullptr;
  // (n + 9) rounded down to 4: the data and its two zero bytes, as far as
  // they fit.
  DWORD length = static_cast<DWORD>((dataLength + 9) & ~3ull);
  // Worked lengths: data 0 gives 8, 128 gives 136, 3072 gives 3080.
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  PatternRecord head = {};
  head.opcode = GR_OP_PATTERN;
  if (brush->kind == GR_BRUSH_COLOR_PATTERN && brush->bitsPerPixel == 24) head.flags |= GR_PATTERN_24BPP;
  if (brush->kind != GR_BRUSH_SOLID) head.flags |= GR_PATTERN_BRUSH;
  // Only the sides 16, 32 and 64 are written to the side byte; any other side sends 0 there while
  // its data still follows.
  head.side = (side == 16 || side == 32 || side == 64) ? static_cast<BYTE>(side) : 0;
  head.one = 1;
  head.dataLength = static_cast<WORD>(dataLength);
  std::memcpy(record, &head, sizeof(head));
  if (dataLength != 0) std::memcpy(record + sizeof(head), GrBrushPattern(brush), dataLength);
  std::memset(record + sizeof(head) + dataLength, 0, length - sizeof(head) - dataLength);
  return record;
}

// Font kinds 1-4 each map to their own flag, and glyph-index codes add KIND3 whatever the kind.
// NOT_CODES is set for every kind except 2. Example: fontKind 5 with codeKind 3 gives KIND3 |
// NOT_CODES.
WORD GrFontFlags(const GrFontDescription* font) {
  WORD flags = 0;
  if (font->italicSimulated != 0) flags |= GR_FONTF_ITALIC;
  if (font->boldSimulated != 0) flags |= GR_FONTF_BOLD;
  if (font->boldSimulatedCopy != 0) flags |= GR_FONTF_BOLD_COPY;
  switch (font->fontKind) {
    case 1: flags |= GR_FONTF_KIND1; break;
    case 2: flags |= GR_FONTF_KIND2; break;
    case 3: flags |= GR_FONTF_KIND3; break;
    case 4: flags |= GR_FONTF_KIND4; break;
    default: break;
  }
  if (font->codeKind == GR_CODES_GLYPH_INDEX) flags |= GR_FONTF_KIND3;
  if (font->vertical != 0) flags |= GR_FONTF_VERTICAL;
  if (font->furtherFlag == 1) flags |= GR_FONTF_FURTHER;
  if (font->fontKind != 2) flags |= GR_FONTF_NOT_CODES;
  return flags;
}

// Reads the face name as 16-bit units and stops at the first unit whose two bytes are both zero,
// or after 130 units when there is none.
DWORD GrFaceNameUnits(const GrFontDescription* font) {
  DWORD units = 0;
  while (units < GR_FACE_NAME_BYTES / 2 &&
         (font->faceName[2 * units] != 0 || font->faceName[2 * units + 1] != 0)) {
    units++;
  }
  return units;
}

BYTE* GrEmitFont(GrStream* stream, const GrFontDescription* font) {
  if (font == nullptr) return nullptr;
  DWORD nameBytes = 2 * GrFaceNameUnits(font);
  // Name, one zero byte and zero fill to a multiple of 4.
  DWORD length = (nameBytes + 28) & ~3u;
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  FontRecord head = {};
  head.opcode = GR_OP_FONT;
  FillFontHead(&head, font, length);
  std::memcpy(record, &head, sizeof(head));
  // Only the name bytes are copied; its terminating zero comes from the memset fill.
  std::memcpy(record + sizeof(head), font->faceName, nameBytes);
  std::memset(record + sizeof(head) + nameBytes, 0, length - sizeof(head) - nameBytes);
  return record;
}

// The fixed-size form without an outline: hasOutline stays 0 and the length is just the head.
BYTE* GrEmitChar(GrStream* stream, const RECT* box, LONG x, LONG y, WCHAR code) {
  if (box == nullptr) return nullptr;
  CharRecord head = {};
  head.opcode = GR_OP_CHAR;
  head.length = sizeof(head);
  head.box = *box;
  head.x = x;
  head.y = y;
  head.code = static_cast<WORD>(code);
  BYTE* record = GrReserveCommand(stream, sizeof(head));
  if (record != nullptr) std::memcpy(record, &head, sizeof(head));
  return record;
}

BYTE* GrEmitCharOutline(GrStream* stream, const RECT* box, LONG x, LONG y, WCHAR code,
                        const BYTE* outline, DWORD length) {
  // The limit keeps the rounded total (head + outline + up to 3 fill bytes) within
  // GR_RESERVE_MAX_BYTES.
  if (box == nullptr || outline == nullptr || length == 0 ||
      length > GR_RESERVE_MAX_BYTES - sizeof(CharRecord) - 3) {
    return nullptr;
  }
  DWORD total = (length + sizeof(CharRecord) + 3) & ~3u;
  BYTE* record = GrReserveCommand(stream, total);
  if (record == nullptr) return nullptr;
  CharRecord head = {};
  head.opcode = GR_OP_CHAR;
  head.hasOutline = 1;
  head.length = total;
  head.box = *box;
  head.x = x;
  head.y = y;
  head.code = static_cast<WORD>(code);
  std::memcpy(record, &head, sizeof(head));
  std::memcpy(record + sizeof(head), outline, length);
  std::memset(record + sizeof(head) + length, 0, total - sizeof(head) - length);
  return record;
}

BYTE* GrEmitString(GrStream* stream, const RECT* rect, LONG x, LONG y, const WCHAR* codes,
                   const SHORT* advances, DWORD charCount, DWORD advanceCount) {
  // No characters is a valid record only with the one advance for all.
  if (rect == nullptr || (codes == nullptr && charCount != 0) || advances == nullptr ||
      charCount > 0xFFFF || advanceCount == 0 ||
      (advanceCount != 1 && advanceCount != charCount)) {
    return nullptr;
  }
  // The body is all advances first, then the codes, each 2 bytes. Examples: 5 codes with 1 advance
  // give 12 bytes; 5 codes with 5 advances give 20; no codes with 1 advance give 2, rounded to 4.
  DWORD body = 2 * advanceCount + 2 * charCount;
  DWORD length = sizeof(StringRecord) + ((body + 3) & ~3u);
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  StringRecord head = {};
  head.opcode = GR_OP_STRING;
  // The flag marks per-character advances. A single character with a single advance leaves it
  // clear, so the one advance is read as shared.
  head.flags = advanceCount > 1 ? GR_STRING_ADVANCES : 0;
  head.length = length;
  head.background = *rect;
  head.x = x;
  head.y = y;
  head.count = static_cast<WORD>(charCount);
  BYTE* at = record;
  std::memcpy(at, &head, sizeof(head));
  at += sizeof(head);
  std::memcpy(at, advances, 2 * advanceCount);
  at += 2 * advanceCount;
  if (charCount != 0) std::memcpy(at, codes, 2 * charCount);
  at += 2 * charCount;
  std::memset(at, 0, length - (at - record));
  return record;
}

BYTE* GrEmitPageBegin(GrStream* stream, LONG width, LONG length, DWORD xResolution,
                      DWORD yResolution) {
  // Both resolutions are narrowed to 16-bit fields; width and length go in as full LONGs.
  if (xResolution > 0xFFFF || yResolution > 0xFFFF) return nullptr;
  PageBeginRecord head = {};
  head.opcode = GR_OP_PAGE_BEGIN;
  head.width = width;
  head.length = length;
  head.xResolution = static_cast<WORD>(xResolution);
  head.yResolution = static_cast<WORD>(yResolution);
  BYTE* record = GrReserveCommand(stream, sizeof(head));
  if (record != nullptr) std::memcpy(record, &head, sizeof(head));
  return record;
}
