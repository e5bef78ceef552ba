// Encoders of the command records. Each checks its arguments before it
// reserves, writes every byte of its record (stream space is reused, so
// zero and fill bytes are written too) and returns the record, or null when
// an argument is out of range or the stream cannot grow.
#pragma once

#include "records/draw_records.h"
#include "records/job_format.h"
#include "stream/stream.h"
#include "zwin/types.h"

BYTE* GrEmitRect(GrStream* stream, const RECT* rect, const RECT* rect2, BYTE kind);
// 0xF0 (PATCOPY) is sent as 0xCC.
BYTE* GrEmitRop(GrStream* stream, BYTE rop3);
// mode 1 transparent, 2 opaque.
BYTE* GrEmitBackgroundMode(GrStream* stream, DWORD mode);
// width in pixels (16 bits), dash unit 1-255.
BYTE* GrEmitLineStyle(GrStream* stream, DWORD width, DWORD dashPattern, DWORD dashUnit);
// offset 0-255 pattern bits.
BYTE* GrEmitDashOffset(GrStream* stream, DWORD offset);
// cap 0 round, 1 butt, 2 square.
BYTE* GrEmitLineCap(GrStream* stream, DWORD cap);
// join 0 round, 1 bevel, 2 miter; miter limit in 8.8 fixed point.
BYTE* GrEmitLineJoin(GrStream* stream, DWORD join, DWORD miterLimit);
BYTE* GrEmitClipReset(GrStream* stream);
BYTE* GrEmitColor(GrStream* stream, const GrDrawAttrs* attrs);
// Fails for a brush kind or depth it does not know.
BYTE* GrEmitPattern(GrStream* stream, const GrRealBrush* brush);
BYTE* GrEmitFont(GrStream* stream, const GrFontDescription* font);
BYTE* GrEmitChar(GrStream* stream, const RECT* box, LONG x, LONG y, WCHAR code);
// outline: a path body (size estimate, then figures) of length bytes.
BYTE* GrEmitCharOutline(GrStream* stream, const RECT* box, LONG x, LONG y, WCHAR code,
                        const BYTE* outline, DWORD length);
// advanceCount is 1 (one advance for all) or charCount; a string of no
// characters takes the one advance.
BYTE* GrEmitString(GrStream* stream, const RECT* rect, LONG x, LONG y, const WCHAR* codes,
                   const SHORT* advances, DWORD charCount, DWORD advanceCount);
BYTE* GrEmitPageBegin(GrStream* stream, LONG width, LONG length, DWORD xResolution,
                      DWORD yResolution);
BYTE* GrEmitPageEnd(GrStream* stream);

// Font flags of the font records (0x50 and 0x56).
WORD GrFontFlags(const GrFontDescription* font);
// 16-bit units of the face name before its first zero unit (at most 130).
DWORD GrFaceNameUnits(const GrFontDescription* font);

// Image records. format: the format word (low 4 bits: 0 1 bit, 1 4 bits,
// 2 8 bits, other 24 bits per pixel). bits: the first row to send; rows
// are (pixelsPerRow * bpp + 31) / 32 * 4 bytes apart, going backwards when
// bottomUp. palette: 3 bytes per entry, or null.
// GrImageCommand picks one reservation or the split form; when a row piece
// cannot be reserved it takes the whole record back and returns null (the
// job fails instead when the head was already written out). Its result is
// a success mark only: a flush between the pieces may have written the head
// out already.
BYTE* GrImageCommand(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
                     LONG sourceY, LONG pixelsPerRow, LONG rows, DWORD format, const BYTE* bits,
                     const BYTE* palette, BOOL bottomUp);
BYTE* GrEmitImageRecord(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
                        LONG sourceY, LONG pixelsPerRow, LONG rows, DWORD format,
                        const BYTE* bits, const BYTE* palette, BOOL bottomUp);
