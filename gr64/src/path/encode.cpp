// Path records, written in place: one reservation of the worst case for the
// curve count GDI states, filled while the path is enumerated, cut back to
// its real size. Every write is checked against the reservation's end, so a
// count that understates the path cannot write past it.
#include <cstring>

#include "path/path.h"
#include "records/job_format.h"
#include "state/state.h"
#include "stream/pool.h"
#include "zwin/gdi/objcalls.h"

namespace {

struct Writer {
  BYTE* pos;
  BYTE* end;
  LONG dx, dy;
  bool full;
};

void Put(Writer* w, DWORD value) {
  if (w->full || w->end - w->pos < 4) {
    w->full = true;
    return;
  }
  std::memcpy(w->pos, &value, 4);
  w->pos += 4;
}

void PutPoint(Writer* w, const POINTFIX& p) {
  // Offsets wrap as 32-bit values rather than overflow.
  Put(w, static_cast<DWORD>(p.x) + static_cast<DWORD>(w->dx));
  Put(w, static_cast<DWORD>(p.y) + static_cast<DWORD>(w->dy));
}

struct Figures {
  BYTE* countAt;
  DWORD elements;
  bool open;
  bool closed;  // any chunk had PD_CLOSEFIGURE
  bool beziers;
  ULONGLONG lines, curves, figures;
};

void EndFigure(Writer* w, Figures* f) {
  if (f->open && !w->full) std::memcpy(f->countAt, &f->elements, 4);
  f->open = false;
}

// One chunk of the enumeration; false when it is malformed or does not fit.
bool WriteChunk(Writer* w, Figures* f, const PATHDATA& pd) {
  const POINTFIX* p = pd.pptfx;
  ULONG count = pd.count;
  if (count == 0 || p == nullptr) return false;
  if ((pd.flags & PD_BEGINSUBPATH) != 0) {
    EndFigure(w, f);
    f->countAt = w->pos;
    Put(w, 0);
    PutPoint(w, p[0]);
    f->open = true;
    f->elements = 0;
    ++f->figures;
    ++p;
    --count;
  } else if (!f->open) {
    return false;
  }
  // The room for the whole chunk is checked once; the elements are then
  // written without a check each.
  bool beziers = (pd.flags & PD_BEZIERS) != 0;
  if (beziers && count % 3 != 0) return false;
  ULONG elements = beziers ? count / 3 : count;
  ULONGLONG need = static_cast<ULONGLONG>(elements) * (beziers ? 28u : 12u);
  if (w->full || need > static_cast<ULONGLONG>(w->end - w->pos)) {
    w->full = true;
    return false;
  }
  const DWORD dx = static_cast<DWORD>(w->dx), dy = static_cast<DWORD>(w->dy);
  BYTE* out = w->pos;
  auto put = [&out](DWORD value) {
    std::memcpy(out, &value, 4);
    out += 4;
  };
  static_assert(sizeof(POINTFIX) == 8);
  bool offset = dx != 0 || dy != 0;
  if (beziers) {
    if (elements != 0) f->beziers = true;
    for (ULONG i = 0; i < count; i += 3) {
      put(GR_PATH_CURVE);
      if (!offset) {
        // The points as GDI gives them: x, y pairs in the record's order.
        std::memcpy(out, p + i, 24);
        out += 24;
        continue;
      }
      for (ULONG k = 0; k < 3; ++k) {
        put(static_cast<DWORD>(p[i + k].x) + dx);
        put(static_cast<DWORD>(p[i + k].y) + dy);
      }
    }
    f->curves += elements;
  } else {
    for (ULONG i = 0; i < count; ++i) {
      put(GR_PATH_LINE);
      put(static_cast<DWORD>(p[i].x) + dx);
      put(static_cast<DWORD>(p[i].y) + dy);
    }
    f->lines += elements;
  }
  f->elements += elements;
  w->pos = out;
  if ((pd.flags & PD_CLOSEFIGURE) != 0) f->closed = true;
  if ((pd.flags & PD_ENDSUBPATH) != 0) EndFigure(w, f);
  return !w->full;
}

// PATHOBJ_bEnum hands out its last chunk together with FALSE; the
// enumerator keeps asking until then and never after.
struct Chunks {
  PATHOBJ* path;
  bool done;
};

// false when the enumeration has no more data.
bool NextChunk(Chunks* c, PATHDATA* pd) {
  if (c->done) return false;
  *pd = PATHDATA{};
  BOOL more = PATHOBJ_bEnum(c->path, pd);
  if (more == FALSE) c->done = true;
  // Nothing at all: the end (an empty path when it is the first step).
  if (more == FALSE && pd->count == 0 && (pd->flags & PD_ENDSUBPATH) == 0) return false;
  return true;
}

RECT Bounds(PATHOBJ* path) {
  RECTFX b = {};
  PATHOBJ_vGetBounds(path, &b);
  // 28.4 to pixels, rounded toward minus infinity.
  return RECT{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
}

void WriteHead(BYTE* record, BYTE opcode, BYTE flags, const BYTE* end, const RECT& bounds, ULONGLONG estimate) {
  PathRecord head = {};
  head.opcode = opcode;
  head.flags = flags;
  head.length = static_cast<DWORD>(end - record);
  head.bounds = bounds;
  head.sizeEstimate = static_cast<DWORD>(estimate);
  std::memcpy(record, &head, sizeof(head));
}

ULONGLONG Estimate(const Figures& f) {
  return f.lines * 3 + f.curves * 7 + f.figures * 3 + (f.figures > 1 ? 1 : 0);
}

// The worst-case reservation of the path, or null (also when the stated
// curve count asks for more than one reservation can hold).
BYTE* Reserve(GrPdev* device, PATHOBJ* path, GrStreamMark* mark, DWORD* bytes) {
  ULONGLONG size = GrPathReserveBytes(path->cCurves);
  if (size > GR_RESERVE_MAX_BYTES) return nullptr;
  *bytes = static_cast<DWORD>(size);
  return GrReserveMarked(&device->stream, *bytes, mark);
}

}  // namespace

BYTE* GrEncodePath(GrPdev* device, PATHOBJ* path, BYTE flags) {
  if (device == nullptr || path == nullptr) return nullptr;
  GrStreamMark mark = {};
  DWORD bytes = 0;
  BYTE* record = Reserve(device, path, &mark, &bytes);
  if (record == nullptr) return nullptr;
  Writer w = {record + sizeof(PathRecord), record + bytes, 0, 0, false};
  Figures f = {};
  Chunks chunks = {path, false};
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  bool ok = true;
  while (ok && NextChunk(&chunks, &pd)) ok = WriteChunk(&w, &f, pd);
  EndFigure(&w, &f);
  if (!ok || f.figures == 0) {
    GrRollbackStream(&device->stream, &mark);
    return nullptr;
  }
  if (flags == GR_PATH_STROKE && f.closed && f.figures > 1) {
    // A closed stroke of several figures: the printer closes each figure
    // of its own record only.
    GrRollbackStream(&device->stream, &mark);
    return GrEncodePathPerFigure(device, path, flags);
  }
  BYTE recordFlags = static_cast<BYTE>(flags | (f.figures > 1 ? GR_PATH_FIGURES : 0) | (f.closed ? GR_PATH_CLOSED : 0));
  WriteHead(record, f.beziers ? GR_OP_PATH_CURVES : GR_OP_PATH_LINES, recordFlags, w.pos, Bounds(path), Estimate(f));
  GrTrimCommand(&device->stream, w.pos);
  return record;
}

BYTE* GrEncodePathPerFigure(GrPdev* device, PATHOBJ* path, BYTE flags) {
  if (device == nullptr || path == nullptr) return nullptr;
  RECT bounds = Bounds(path);
  Chunks chunks = {path, false};
  PATHOBJ_vEnumStart(path);
  GrStreamMark first = {};
  BYTE* firstRecord = nullptr;
  // The last record is the one handed back: a later figure's reservation may
  // write out and free the block of an earlier one.
  BYTE* lastRecord = nullptr;
  bool beziers = false;
  PATHDATA pd;
  bool have = NextChunk(&chunks, &pd);
  bool ok = have;
  // A path has no more figures than curves (a lone move-to counts as one);
  // an enumeration that goes on beyond that is not followed.
  ULONGLONG figures = 0;
  while (ok && have) {
    if (++figures > static_cast<ULONGLONG>(path->cCurves) + 1) {
      ok = false;
      break;
    }
    GrStreamMark mark = {};
    DWORD bytes = 0;
    BYTE* record = Reserve(device, path, &mark, &bytes);
    if (record == nullptr) {
      ok = false;
      break;
    }
    if (firstRecord == nullptr) {
      first = mark;
      firstRecord = record;
    }
    Writer w = {record + sizeof(PathRecord), record + bytes, 0, 0, false};
    Figures f = {};
    for (;;) {
      if (!WriteChunk(&w, &f, pd)) {
        ok = false;
        break;
      }
      bool ended = (pd.flags & PD_ENDSUBPATH) != 0;
      have = NextChunk(&chunks, &pd);
      if (ended || !have || (pd.flags & PD_BEGINSUBPATH) != 0) break;
    }
    if (!ok) break;
    EndFigure(&w, &f);
    beziers = beziers || f.beziers;
    BYTE recordFlags = static_cast<BYTE>(flags | (f.closed ? GR_PATH_CLOSED : 0));
    WriteHead(record, beziers ? GR_OP_PATH_CURVES : GR_OP_PATH_LINES, recordFlags, w.pos, bounds,
              f.lines * 3 + f.curves * 7 + 3);
    GrTrimCommand(&device->stream, w.pos);
    lastRecord = record;
  }
  if (!ok) {
    if (firstRecord != nullptr) GrRollbackStream(&device->stream, &first);
    return nullptr;
  }
  return lastRecord;
}

BYTE* GrAllocPathBody(GrPdev* device, ULONG curves) {
  if (device == nullptr) return nullptr;
  ULONGLONG bytes = GrPathBodyBytes(curves);
  if (bytes > GR_RESERVE_MAX_BYTES) return nullptr;
  return static_cast<BYTE*>(GrPoolAlloc(device->pool, static_cast<SIZE_T>(bytes)));
}

DWORD GrEncodePathBody(GrPdev*, PATHOBJ* path, int* closed, BYTE* buffer, DWORD capacity, LONG offsetX,
                       LONG offsetY) {
  if (closed != nullptr) *closed = 0;
  if (path == nullptr || buffer == nullptr || capacity < 4) return 0;
  Writer w = {buffer + 4, buffer + (capacity & ~3u), offsetX, offsetY, false};
  Figures f = {};
  Chunks chunks = {path, false};
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  bool ok = true;
  while (ok && NextChunk(&chunks, &pd)) ok = WriteChunk(&w, &f, pd);
  EndFigure(&w, &f);
  if (!ok) return 0;
  // An empty outline (a blank glyph) is the estimate alone.
  DWORD estimate = static_cast<DWORD>(Estimate(f));
  std::memcpy(buffer, &estimate, 4);
  if (closed != nullptr) *closed = f.closed ? 1 : 0;
  return static_cast<DWORD>(w.pos - buffer);
}

int GrPathWithinLimit(GrPdev* device, PATHOBJ* path) {
  return device->hidden2Func11 != 0 && path->cCurves > GR_PATH_CURVE_LIMIT ? 0 : 1;
}
