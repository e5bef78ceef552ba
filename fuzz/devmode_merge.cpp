// Fuzz target: arbitrary device modes from outside, in a buffer of
// max(76, dmSize + dmDriverExtra) bytes as the caller would hand them, merged
// into a context with one of several merge-flag words and converted by one
// mode of DrvConvertDevMode (both chosen by the input's length). Whatever came in, the context's block keeps its own
// area-offset words and nothing is read or written outside the buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "zelm/library_kind.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"
#include "fuzz_printer.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-devmode-", CTXF_NOMUTEX | 2, CTXK_UI) {
    Check(context->itemAreas);
  }
};

void CheckOffsets(const void* block) {
  Check(DmReadWord(block, DM_OFF_AREA1) == 0 && DmReadWord(block, DM_OFF_AREA2) == kDriverDevmodeSize &&
        DmReadWord(block, DM_OFF_AREA3) == kDriverDevmodeSize + kPrinterAreaSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  // The caller's device mode is exactly as long as the header it hands over
  // says: the sizes are read from the zero-padded header, not from the input,
  // which may end inside them.
  std::vector<BYTE> input(kDevmodeHeaderBytes, 0);
  std::memcpy(input.data(), data, std::min(size, input.size()));
  WORD dmSize = 0;
  WORD dmExtra = 0;
  std::memcpy(&dmSize, input.data() + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&dmExtra, input.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
  input.resize(std::max<size_t>(kDevmodeHeaderBytes, size_t{dmSize} + dmExtra), 0);
  std::memcpy(input.data(), data, std::min(size, input.size()));
  const auto* dm = reinterpret_cast<const DEVMODEW*>(input.data());

  static constexpr DWORD kFlags[] = {kMergeInBuffer, kMergeInBuffer | kMergePrompt,
                                     kMergeDocumentSheet | kMergePrompt, kMergeInBuffer | 0x10000 | 0x20000,
                                     kMergeInBuffer | kMergeRestoreFile | 0x4000000};
  // One merge-flag word and one conversion mode an input, chosen by its
  // length: an input costs one merge, and the mutations reach every word.
  // Every other input merges into a user paper in inch display with exact
  // inch items of any size, so the custom-size module answers events 44
  // and 45 of the merge.
  if ((size / 20) % 2 == 1) {
    DWORD inch[2] = {0, 0};
    std::memcpy(inch, data + size - std::min<size_t>(size, sizeof inch), std::min<size_t>(size, sizeof inch));
    ItemSet(context, 8, 256);
    ItemSet(context, 171, 1);
    ItemSet(context, 1019, 1);
    ItemSet(context, 594, inch[0]);
    ItemSet(context, 595, inch[1]);
  }
  Check(DmConvertFromInput(context, dm, kFlags[size % 5]) == 1);
  CheckOffsets(context->itemAreas);

  std::vector<BYTE> output(kDriverDevmodeSize, 0);
  auto* out = reinterpret_cast<DEVMODEW*>(output.data());
  out->dmSize = static_cast<WORD>(kPublicDevmodeSize);
  out->dmDriverExtra = static_cast<WORD>(kPrivateDevmodeSize);
  static constexpr DWORD kModes[] = {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT, DWORD{3}};
  {
    const DWORD mode = kModes[(size / 5) % 4];
    LONG bytes = static_cast<LONG>(output.size());
    int result = ConvertDevmodeByMode(nullptr, dm, out, &bytes, mode);
    Check(result >= 0 && result <= 2);
    Check(bytes >= 0 && bytes <= static_cast<LONG>(output.size()));
    if (mode == CDM_CONVERT351) {
      out->dmSize = static_cast<WORD>(kPublicDevmodeSize);
      out->dmDriverExtra = static_cast<WORD>(kPrivateDevmodeSize);
    }
  }
  return 0;
}
