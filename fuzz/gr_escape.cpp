// Fuzz target: printer escapes from an application. The data give the
// escape, the input and output sizes the caller claims, which of the two
// buffers it passes, and the input bytes; both buffers are exactly as large
// as claimed, so ASan sees any byte read or written past them. The escapes
// reach DrvEscape of a device of the graphics library with a document open
// (its output goes nowhere) and, every other run, without one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/ddi_entries.h"
#include "fuzz_printer.h"
#include "pdev.h"

namespace {

using zelm_fuzz::Check;

constexpr size_t kMaxBuffer = 8192;

struct Device : zelm_fuzz::FuzzPrinter {
  DHPDEV dhpdev = nullptr;
  SURFOBJ surface = {};
  Device() : FuzzPrinter("zelm-fuzz-escape-", CTXF_NOMUTEX, CTXK_GRAPHICS) {
    static int self;
    g_grModule = reinterpret_cast<HMODULE>(&self);
    GDIINFO info = {};
    DEVINFO devInfo = {};
    dhpdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(info), reinterpret_cast<ULONG*>(&info),
                           sizeof(devInfo), &devInfo, nullptr, nullptr, handle);
    Check(dhpdev != nullptr);
    surface.dhpdev = dhpdev;
  }
  ~Device() { DrvDisablePDEV(dhpdev); }
};

DWORD Read32(const uint8_t* data) {
  DWORD value;
  std::memcpy(&value, data, sizeof(value));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Device device;
  if (size < 13) return 0;
  // Escapes 0-255 cover every one the device knows and many it does not.
  ULONG escape = data[0];
  size_t inputBytes = std::min<size_t>(Read32(data + 1), kMaxBuffer);
  size_t outputBytes = std::min<size_t>(Read32(data + 5), kMaxBuffer);
  BYTE flags = data[9];
  auto* pdev = reinterpret_cast<GrPdev*>(device.dhpdev);
  pdev->firstPageSuppressed = (flags & 4) != 0;
  pdev->flags = (flags & 8) != 0 ? pdev->flags | GR_PDEV_PAGE_OPEN : pdev->flags & ~GR_PDEV_PAGE_OPEN;
  std::vector<BYTE> input(inputBytes);
  if (!input.empty()) std::memcpy(input.data(), data + 13, std::min(inputBytes, size - 13));
  std::vector<BYTE> output(outputBytes);
  ULONG result = DrvEscape(&device.surface, escape, static_cast<ULONG>(inputBytes),
                           (flags & 1) != 0 || input.empty() ? nullptr : input.data(),
                           static_cast<ULONG>(outputBytes), (flags & 2) != 0 || output.empty() ? nullptr : output.data());
  // The copy count stays within what the escape allows.
  Check(pdev->copies <= 999);
  (void)result;
  return 0;
}
