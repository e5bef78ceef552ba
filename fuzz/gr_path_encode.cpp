// Fuzz target: arbitrary bytes as a path's enumeration (the pieces GDI hands
// out, well formed or not, and the curve count it claims), encoded as a path
// record, as one record per figure and as a glyph-outline body. Whatever the
// pieces, a record stays inside its reservation, keeps the length it states,
// and a failure leaves nothing written.
#include <cstdint>
#include <cstring>
#include <vector>

#include "path/path.h"
#include "pdev.h"
#include "records/job_format.h"
#include "state/state.h"
#include "zwin/gdi/descriptions.h"
#include "zwin/gdi/objcalls.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

BOOL Sink(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  *written = count;
  return TRUE;
}

// claimed curves (12 bits of 2 bytes), then pieces: flags byte, point count byte,
// 8 bytes a point.
zwin::gdi::PathSpec SpecOf(const uint8_t* data, size_t size) {
  zwin::gdi::PathSpec spec;
  if (size < 2) return spec;
  spec.claimedCurves = static_cast<ULONG>((data[0] | (data[1] << 8)) & 0xFFF);
  size_t at = 2;
  while (at + 2 <= size && spec.rawChunks.size() < 64) {
    zwin::gdi::PathSpec::RawChunk chunk;
    chunk.flags = data[at] & PD_ALL;
    size_t count = data[at + 1] % 32;
    at += 2;
    for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8) {
      POINTFIX p;
      std::memcpy(&p.x, data + at, 4);
      std::memcpy(&p.y, data + at + 4, 4);
      chunk.points.push_back(p);
    }
    spec.rawChunks.push_back(chunk);
  }
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zwin::gdi::PathSpec spec = SpecOf(data, size);
  if (spec.rawChunks.empty()) return 0;
  PATHOBJ* path = zwin::gdi::CreatePath(spec);
  if (path == nullptr) return 0;
  GrPool* pool = GrPoolCreate();
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  device->pool = pool;
  static ULONGLONG output = 0;
  device->stream.device = device;
  device->stream.outputModule = reinterpret_cast<HMODULE>(&output);
  device->stream.outputHandle = &output;
  device->stream.writeFunction = Sink;
  GrStreamReset(&device->stream);
  for (BYTE flags : {BYTE{0}, BYTE{1}, BYTE{5}}) {
    GrFlushStream(&device->stream);
    BYTE* record = GrEncodePath(device, path, flags);
    if (record == nullptr) {
      // Taken back whole, unless records of earlier figures were already
      // written out (the job is failed then).
      Check(device->stream.pendingBytes == 0 || (device->flags & GR_PDEV_WRITE_FAILED) != 0);
      continue;
    }
    PathRecord head;
    std::memcpy(&head, record, sizeof(head));
    Check(head.opcode == GR_OP_PATH_CURVES || head.opcode == GR_OP_PATH_LINES);
    Check(head.length % 4 == 0 && head.length <= GrPathReserveBytes(path->cCurves));
  }
  BYTE* body = GrAllocPathBody(device, path->cCurves);
  if (body != nullptr) {
    int closed = 0;
    DWORD capacity = static_cast<DWORD>(GrPathBodyBytes(path->cCurves));
    DWORD written = GrEncodePathBody(device, path, &closed, body, capacity, 16, -16);
    Check(written <= capacity && written % 4 == 0);
    GrPoolFree(pool, body);
  }
  EngDeletePath(path);
  GrPoolDestroy(pool);
  return 0;
}
