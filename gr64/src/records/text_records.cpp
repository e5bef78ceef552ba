/*
 * Builds the glyph string, glyph download, glyph positions and font definition records in the
 * command stream. Each builder checks its arguments, reserves a length rounded up to a multiple of
 * 4 with GrReserveCommand, fills a zeroed head on the stack and copies it in, then copies the
 * payload and zeroes the rest of the reservation. On a failed check or reservation it returns
 * null.
 */
#include "records/text_records.h"

#include <cstring>

#include "records/encoders.h"

BYTE* GrEmitGlyphString(GrStream* stream, int cached, const RECT* box, BYTE flags, WORD code, LONG x, LONG y,
                        LONG originX, LONG originY, LONG width, LONG height, const BYTE* data, DWORD paddedSize,
                        DWORD dataLength, BYTE dataForm) {
  // A length above the padded size would write past the reservation.
  if (box == nullptr || dataLength > paddedSize || (dataLength != 0 && data == nullptr) ||
      paddedSize > GR_RESERVE_MAX_BYTES - sizeof(GlyphStringRecord) - 3) {
    return nullptr;
  }
  // The check above keeps this sum below GR_RESERVE_MAX_BYTES, so it cannot wrap; for a padded
  // size of 10, (10 + 64 + 3) & ~3 gives 76, which leaves 12 bytes behind the 64-byte head.
  DWORD length = (paddedSize + sizeof(GlyphStringRecord) + 3) & ~3u;
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  GlyphStringRecord head = {};
  head.opcode = cached != 0 ? GR_OP_GLYPH_STRING : GR_OP_GLYPH_STRING_ONCE;
  head.flags = flags;
  head.length = length;
  head.box = *box;
  head.x = x;
  head.y = y;
  // Without data the padded size is still reserved and all of it is zeroed below.
  head.dataOffset = dataLength != 0 ? sizeof(GlyphStringRecord) : 0;
  head.originX = originX;
  head.originY = originY;
  head.bitmapWidth = width;
  head.bitmapHeight = height;
  head.dataLength = dataLength;
  head.code = code;
  head.dataForm = dataForm;
  std::memcpy(record, &head, sizeof(head));
  if (dataLength != 0) std::memcpy(record + sizeof(head), data, dataLength);
  // Zeroes from the end of the data to the end of the record; with 7 data bytes and a length of 76
  // that is 5 bytes. The count is never negative because dataLength is at most paddedSize, which
  // is at most length - 64.
  std::memset(record + sizeof(head) + dataLength, 0, length - sizeof(head) - dataLength);
  return record;
}

BYTE* GrEmitGlyphDownload(GrStream* stream, BYTE flags, WORD code, LONG width, LONG height, const BYTE* data,
                          DWORD paddedSize, DWORD dataLength, BYTE dataForm) {
  // Unlike a glyph string, a download must carry data.
  if (data == nullptr || paddedSize == 0 || dataLength == 0 || dataLength > paddedSize ||
      paddedSize > GR_RESERVE_MAX_BYTES - sizeof(GlyphDownloadRecord) - 3) {
    return nullptr;
  }
  DWORD length = (paddedSize + sizeof(GlyphDownloadRecord) + 3) & ~3u;
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  GlyphDownloadRecord head = {};
  head.opcode = GR_OP_GLYPH_DOWNLOAD;
  head.flags = flags;
  head.length = length;
  head.dataLength = dataLength;
  head.bitmapWidth = width;
  head.bitmapHeight = height;
  head.code = code;
  head.dataForm = dataForm;
  std::memcpy(record, &head, sizeof(head));
  std::memcpy(record + sizeof(head), data, dataLength);
  std::memset(record + sizeof(head) + dataLength, 0, length - sizeof(head) - dataLength);
  return record;
}

BYTE* GrEmitGlyphPositions(GrStream* stream, const RECT* background, BYTE flags, LONG originX, LONG originY,
                           const GrGlyphPosition* entries, DWORD count) {
  // The count field has 16 bits.
  if (background == nullptr || count > 0xFFFF || (count != 0 && entries == nullptr)) return nullptr;
  // With at most 0xFFFF entries of 6 bytes, body stays below 400,000 and cannot overflow.
  DWORD body = sizeof(GrGlyphPosition) * count;
  // Three entries give body 18, rounded up to 20, so the length is 56 and the last two bytes are
  // zeroed.
  DWORD length = sizeof(GlyphPositionsRecord) + ((body + 3) & ~3u);
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  GlyphPositionsRecord head = {};
  head.opcode = GR_OP_GLYPH_POSITIONS;
  head.flags = flags;
  head.length = length;
  head.background = *background;
  head.originX = originX;
  head.originY = originY;
  head.count = static_cast<WORD>(count);
  std::memcpy(record, &head, sizeof(head));
  if (body != 0) std::memcpy(record + sizeof(head), entries, body);
  std::memset(record + sizeof(head) + body, 0, length - sizeof(head) - body);
  return record;
}

BYTE* GrEmitFontDefinition(GrStream* stream, const GrFontDescription* font) {
  if (font == nullptr) return nullptr;
  // The face name is copied as 16-bit units.
  DWORD nameBytes = 2 * GrFaceNameUnits(font);
  // An odd-length name brings its own zero inside the copied units, an even
  // one is followed by the zero bytes of the rounding.
  DWORD length = (nameBytes + 36) & ~3u;
  // Five units give 10 name bytes and (46) & ~3 = 44, so two zero bytes follow; six units give 12
  // and 48, so four zero bytes follow.
  BYTE* record = GrReserveCommand(stream, length);
  if (record == nullptr) return nullptr;
  FontDefinitionRecord head = {};
  head.opcode = GR_OP_FONT_DEFINITION;
  head.charSet = font->charSet;
  head.pitchAndFamily = font->pitchAndFamily;
  head.flags = GrFontFlags(font);
  head.weight = font->weight;
  head.escapement = static_cast<WORD>(font->escapement);
  head.width = font->emWidth;
  head.height = font->emHeight;
  head.length = static_cast<WORD>(length);
  head.internalLeading = font->internalLeading;
  head.defaultChar = font->defaultChar;
  std::memcpy(record, &head, sizeof(head));
  std::memcpy(record + sizeof(head), font->faceName, nameBytes);
  std::memset(record + sizeof(head) + nameBytes, 0, length - sizeof(head) - nameBytes);
  return record;
}
