// Fuzz target: bytes as a run of application-API calls on the sample
// printer: ZELMDrvInit with a level, ZELMDrvGetCaps without a buffer and
// then with a buffer of exactly the announced count of entries of the
// capability's shape, ZELMDrvGetStatus for an
// id and a caller version (size first, then an exact-size record), and
// ZELMDrvGetLastError. Nothing may be read or written outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api_fuzz_printer.h"
#include "fuzz_printer.h"
#include "print_host.h"
#include "zelmexc.h"

namespace {

using zelm_fuzz::Take;

// Bytes a capability's second call may write, from its shape: lists and
// names announce a count of entries, pairs have a fixed record; the ids
// outside the table (the status bitmap) announce bytes.
size_t CapBufferSize(int id, int answer) {
  struct Shape {
    int id, shape, element;
  };
#define ZELM_FUZZ_SHAPE_ROW(i, s, e) {i, s, e},
  static const Shape kShapes[] = {ZELM_CAP_SHAPES(ZELM_FUZZ_SHAPE_ROW)};
#undef ZELM_FUZZ_SHAPE_ROW
  for (const Shape& row : kShapes) {
    if (row.id != id) continue;
    switch (row.shape) {
      case ZELM_SHAPE_LIST:
      case ZELM_SHAPE_NAMES:
      case ZELM_SHAPE_PAIRS:
        return static_cast<size_t>(answer) * static_cast<size_t>(row.element);
      case ZELM_SHAPE_PAIR16:
        return 4;
      case ZELM_SHAPE_PAIR32:
        return 8;
      default:
        return 8;
    }
  }
  return static_cast<size_t>(answer < 8 ? 8 : answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zelm_fuzz::ApiInstance instance("zelm-fuzz-api-", true);
  const ZELMDRVHANDLE h = instance.handle;
  for (int calls = 0; size > 0 && calls < 64; ++calls) {
    switch (Take(data, size, 1) % 4) {
      case 0: {
        ApiInitRecord record{8, static_cast<int8_t>(Take(data, size, 1))};
        ZELMDrvInit(1, &record);
        break;
      }
      case 1: {
        const int id = static_cast<int16_t>(Take(data, size, 2));
        const int n = ZELMDrvGetCaps(h, id, nullptr);
        if (n > 0 && n < (1 << 20)) {
          std::vector<uint8_t> buffer(CapBufferSize(id, n));
          ZELMDrvGetCaps(h, id, buffer.data());
        }
        break;
      }
      case 2: {
        const int id = Take(data, size, 2) % 600;
        const int version = static_cast<int8_t>(Take(data, size, 1));
        const int n = ZELMDrvGetStatus(h, id, nullptr, version);
        if (n >= 4 && n < (1 << 20)) {
          std::vector<uint8_t> record(static_cast<size_t>(n));
          ZELMDrvGetStatus(h, id, record.data(), version);
        }
        break;
      }
      default:
        ZELMDrvGetLastError(h);
        break;
    }
  }
  zelm_fuzz::ForgetSpoolerCalls();
  return 0;
}
