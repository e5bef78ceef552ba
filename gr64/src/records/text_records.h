// Builders of the text records the text calls send: glyph strings (0x53,
// 0x57), glyph downloads (0x54), glyph positions (0x55) and font
// definitions (0x56). Each checks its arguments before it reserves, writes
// every byte and returns the record, or null.
#pragma once

#include "records/draw_records.h"
#include "records/job_format.h"
#include "stream/stream.h"
#include "zwin/types.h"

// One entry of a glyph positions record.
#pragma pack(push, 2)
struct GrGlyphPosition {
  SHORT dx;
  SHORT dy;
  WORD code;
};
#pragma pack(pop)
static_assert(sizeof(GrGlyphPosition) == 6);

// cached: 0x53 (the printer may keep the glyph), else 0x57. The data
// length may not exceed the padded size.
BYTE* GrEmitGlyphString(GrStream* stream, int cached, const RECT* box, BYTE flags, WORD code, LONG x, LONG y,
                        LONG originX, LONG originY, LONG width, LONG height, const BYTE* data, DWORD paddedSize,
                        DWORD dataLength, BYTE dataForm);
// Null (nothing written) without data, for a padded size or data length of
// 0, or a data length above the padded size.
BYTE* GrEmitGlyphDownload(GrStream* stream, BYTE flags, WORD code, LONG width, LONG height, const BYTE* data,
                          DWORD paddedSize, DWORD dataLength, BYTE dataForm);
// At most 65,535 entries.
BYTE* GrEmitGlyphPositions(GrStream* stream, const RECT* background, BYTE flags, LONG originX, LONG originY,
                           const GrGlyphPosition* entries, DWORD count);
BYTE* GrEmitFontDefinition(GrStream* stream, const GrFontDescription* font);
