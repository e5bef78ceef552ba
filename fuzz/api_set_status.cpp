// Fuzz target: bytes as a run of ZELMDrvSetStatus calls (an id, a caller
// version, a mode and a record of exactly the size the library announces for
// that version) and of ZELMDrvGetDevmodeEx merges of a device mode made of
// the bytes (flags 8), and of bundle frees of an address from the bytes. A set that fails must leave the item areas and the
// chapter entries byte for byte as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/api_instance.h"
#include "api_fuzz_printer.h"
#include "fuzz_printer.h"
#include "modules/chapter_table.h"
#include "print_host.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "zelmexc.h"

namespace {

using zelm_fuzz::Take;

void Fill(uint8_t* out, size_t bytes, const uint8_t*& data, size_t& size) {
  const size_t n = bytes < size ? bytes : size;
  memcpy(out, data, n);
  data += n;
  size -= n;
}

std::vector<uint8_t> Snapshot(SettingsContext* context) {
  const uint8_t* block = GetItemAreas(context)->bytes;
  std::vector<uint8_t> all(block, block + sizeof(ItemAreas));
  if (auto* array = static_cast<ChapterArray*>(context->workArea->chapterList)) {
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(array) + sizeof(ChapterArray);
    all.insert(all.end(), entries, entries + array->capacity * sizeof(ChapterEntry));
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zelm_fuzz::ApiInstance instance("zelm-fuzz-set-", true);
  const ZELMDRVHANDLE h = instance.handle;
  SettingsContext* context = DrvApiContext(h);
  ApiInitRecord init{8, 6 + Take(data, size, 1) % 11};
  ZELMDrvInit(1, &init);
  for (int calls = 0; size > 0 && calls < 16; ++calls) {
    const int kind = Take(data, size, 1) % 8;
    if (kind == 7) {
      // An address from outside given to the bundle's free: only a live
      // bundle of the library is released.
      const uintptr_t address = static_cast<uint32_t>(Take(data, size, 4));
      ZELMDrvGetCaps(h, static_cast<int>(ZELM_CAP_BUNDLE_FREE), reinterpret_cast<void*>(address));
    } else if (kind != 0) {
      const int id = Take(data, size, 2) % 300;
      const int version = static_cast<int8_t>(Take(data, size, 1));
      const int mode = Take(data, size, 1) % 3;
      const int n = ZELMDrvGetStatus(h, id, nullptr, version > 0 ? version : 1);
      // A version the get does not size may still be taken by the set as its
      // newest layout; the caller then holds the largest record there is.
      std::vector<uint8_t> record(n >= 4 && n < 4096 ? static_cast<size_t>(n) : 4096);
      Fill(record.data(), record.size(), data, size);
      memcpy(record.data(), &version, sizeof(version));
      unsigned char changed[64];
      const std::vector<uint8_t> before = Snapshot(context);
      if (ZELMDrvSetStatus(h, id, record.data(), changed, mode) == -1) zelm_fuzz::Check(Snapshot(context) == before);
    } else {
      std::vector<uint8_t> in(kDriverDevmodeSize), out(kDriverDevmodeSize);
      Fill(in.data(), in.size(), data, size);
      ZELMDrvGetDevmodeEx(h, 8, reinterpret_cast<DEVMODEW*>(out.data()), reinterpret_cast<const DEVMODEW*>(in.data()));
    }
  }
  instance.EndInput();
  return 0;
}
