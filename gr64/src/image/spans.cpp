// Span records: a clip region too complex for a clip path, sent as the rows
// of its rectangles inside the transfer's target.
#include <cstring>

#include "image/image_paths.h"
#include "records/job_format.h"
#include "zwin/gdi/objcalls.h"

BYTE* GrEmitSpans(GrStream* stream, BYTE flags, const RECTL* target, const BYTE* spans, ULONG count) {
  // A wide span is three LONGs (y, first, last); a narrow span is three SHORTs.
  ULONG spanBytes = (flags & GR_SPAN_WIDE) != 0 ? 12 : 6;
  // The record is padded to 4 bytes. A full narrow buffer of 2000 spans adds 12,000 bytes to the
  // head.
  ULONGLONG length = (sizeof(SpanRecord) + static_cast<ULONGLONG>(count) * spanBytes + 3) & ~3ull;
  if (length > GR_RESERVE_MAX_BYTES) return nullptr;
  BYTE* record = GrReserveCommand(stream, static_cast<DWORD>(length));
  if (record == nullptr) return nullptr;
  SpanRecord head = {};
  head.opcode = GR_OP_SPANS;
  head.flags = flags;
  head.length = static_cast<DWORD>(length);
  head.target = {target->left, target->top, target->right, target->bottom};
  // Zeroes the padding after the spans.
  std::memset(record, 0, static_cast<SIZE_T>(length));
  std::memcpy(record, &head, sizeof(head));
  std::memcpy(record + sizeof(head), spans, static_cast<SIZE_T>(count) * spanBytes);
  return record;
}

namespace {

// Collects up to GR_SPAN_BUFFER spans from the pool buffer before they go out as one record. last
// keeps the latest record sent.
struct SpanBuffer {
  GrStream* stream;
  const RECTL* target;
  BYTE* bytes;
  ULONG count;
  bool wide;
  bool sentAny;
  BYTE* last;
};

bool Flush(SpanBuffer* b, bool final) {
  // The first record is marked FIRST and the later ones NEXT. The final flush adds LAST, so a
  // region that fits into one record is sent as FIRST | LAST.
  BYTE flags = final ? (b->sentAny ? GR_SPAN_NEXT | GR_SPAN_LAST : GR_SPAN_FIRST | GR_SPAN_LAST)
                     : (b->sentAny ? GR_SPAN_NEXT : GR_SPAN_FIRST);
  if (b->wide) flags |= GR_SPAN_WIDE;
  b->last = GrEmitSpans(b->stream, flags, b->target, b->bytes, b->count);
  // sentAny is set even when the record could not be reserved. The false return then stops the
  // enumeration.
  b->sentAny = true;
  b->count = 0;
  return b->last != nullptr;
}

bool Add(SpanBuffer* b, LONG y, LONG first, LONG last) {
  // A full buffer is flushed before the new span is stored, so a flush never happens with zero
  // spans.
  if (b->count == GR_SPAN_BUFFER && !Flush(b, false)) return false;
  if (b->wide) {
    LONG span[3] = {y, first, last};
    std::memcpy(b->bytes + 12 * b->count, span, 12);
  } else {
    SHORT span[3] = {static_cast<SHORT>(y), static_cast<SHORT>(first), static_cast<SHORT>(last)};
    std::memcpy(b->bytes + 6 * b->count, span, 6);
  }
  b->count++;
  return true;
}

}  // namespace

BYTE* GrFillClipSpans(GrStream* stream, CLIPOBJ* clip, const RECTL* target) {
  if (stream == nullptr || stream->device == nullptr || clip == nullptr || target == nullptr) return nullptr;
  GrPool* pool = stream->device->pool;
  SpanBuffer b = {};
  b.stream = stream;
  b.target = target;
  // Any target coordinate above 32767 does not fit a SHORT, so every span is written wide.
  b.wide = target->left > 32767 || target->top > 32767 || target->right > 32767 || target->bottom > 32767;
  b.bytes = static_cast<BYTE*>(GrPoolAlloc(pool, GR_SPAN_BUFFER * (b.wide ? 12 : 6)));
  if (b.bytes == nullptr) return nullptr;
  // The target, ordered: every span is cut to it, so the values stay within
  // the width chosen above and nothing outside the transfer is painted.
  LONG tl = target->left < target->right ? target->left : target->right;
  LONG tr = target->left < target->right ? target->right : target->left;
  LONG tt = target->top < target->bottom ? target->top : target->bottom;
  LONG tb = target->top < target->bottom ? target->bottom : target->top;
  // Negative coordinates are clamped to 0, so narrow spans never hold negative values.
  if (tl < 0) tl = 0;
  if (tt < 0) tt = 0;
  // Rectangles are enumerated one at a time, because ENUMRECTS holds a single entry here.
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  bool ok = true;
  bool more = true;
  while (ok && more) {
    ENUMRECTS one = {};
    more = CLIPOBJ_bEnum(clip, sizeof(one), reinterpret_cast<ULONG*>(&one)) != FALSE;
    // An empty batch is skipped. The loop continues until the enumeration reports no more
    // rectangles.
    if (one.c == 0) continue;
    RECTL r = one.arcl[0];
    LONG left = r.left < r.right ? r.left : r.right;
    LONG right = r.left < r.right ? r.right : r.left;
    LONG top = r.top < r.bottom ? r.top : r.bottom;
    LONG bottom = r.top < r.bottom ? r.bottom : r.top;
    if (left < tl) left = tl;
    if (top < tt) top = tt;
    if (right > tr) right = tr;
    if (bottom > tb) bottom = tb;
    if (left >= right || top >= bottom) continue;  // outside the target
    // There is one span per scan line, and the last column is inclusive. For example, a rectangle
    // from x 10 to 20 gives first 10 and last 19.
    for (LONG y = top; ok && y < bottom; y++) ok = Add(&b, y, left, right - 1);
  }
  if (ok && b.count != 0) ok = Flush(&b, true);
  GrPoolFree(pool, b.bytes);
  // Returns null when the region gave no span inside the target or when any record failed.
  return ok && b.sentAny ? b.last : nullptr;
}
