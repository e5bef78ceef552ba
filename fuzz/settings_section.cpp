// Fuzz target: arbitrary bytes as a settings file, restored through the
// settings-section engine with one of the flags its callers use, then the
// device items of "ZELMPrnSection" or of the language section (chosen by the
// input's length). Whatever the file
// holds, no pointer item may change, a plain restore reads no secret, and a
// save of the result carries no secret.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/context.h"
#include "settings/item_access.h"
#include "store/secret_items.h"
#include "store/settings_files.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/dialogs.h"
#include "zwin/spooler.h"
#include "fuzz_printer.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

constexpr size_t kSecretCount = sizeof kSecretItems / sizeof kSecretItems[0];
constexpr WORD kPointers[] = {10005, 10007, 10009, 10011};

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-settings-", 0, CTXK_UI) {
    Check(context->workArea && context->items);
    // Refused headers and locked values show boxes nobody answers here.
    zwin::test::AllowUnansweredMessageBoxes(true);
  }
};

using zelm_fuzz::WriteBytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  const char16_t* path = u"C:\\fuzz.qst";
  ULONGLONG pointers[4];
  for (int i = 0; i < 4; ++i) pointers[i] = ItemGet(context, kPointers[i], nullptr);
  ULONGLONG secrets[kSecretCount];
  for (size_t i = 0; i < kSecretCount; ++i) secrets[i] = ItemGet(context, kSecretItems[i], nullptr);

  // The file is written once: no read below changes it. Each input takes
  // one of the callers' read flags and one save, chosen by its length, so
  // an input costs a few transfers and the mutations reach every flag.
  WriteBytes(path, data, size);
  DrvRestoreSettingsFile(printer.handle, path, 0, context);
  for (size_t i = 0; i < kSecretCount; ++i)
    Check(ItemGet(context, kSecretItems[i], nullptr) == secrets[i]);
  static constexpr DWORD kReadFlags[] = {0x8004, 0x20004, 0x2010, 0x1010, 0x8010, 0x20, 0x80, 0x200, 0x100, 0x2004};
  DrvTransferSettingsSection(printer.handle, path, kReadFlags[size % 10] | kXferRead, context);
  DrvReadDeviceItems(path, (size / 10) % 2 ? kXferDevice : 0, context);
  for (int i = 0; i < 4; ++i) Check(ItemGet(context, kPointers[i], nullptr) == pointers[i]);

  // What was read goes out again without a secret.
  static constexpr DWORD kSaveFlags[] = {0x0u, 0x4u, 0x8000u};
  {
    const DWORD f = kSaveFlags[(size / 20) % 3];
    WriteBytes(u"C:\\out.qst", nullptr, 0);
    DrvSaveSettingsFile(printer.handle, u"C:\\out.qst", f, context);
    const std::string text = zelm_fuzz::FileBytes(u"C:\\out.qst");
    for (WORD item : kSecretItems) {
      const WCHAR* key = ItemKeyName(context, item);
      if (!key) continue;
      std::string narrow;
      for (const WCHAR* k = key; *k; ++k) narrow.push_back(static_cast<char>(*k));
      Check(text.find("\n" + narrow + "=") == std::string::npos);
    }
  }
  zelm_fuzz::RestoreFile(path);
  zelm_fuzz::RestoreFile(u"C:\\out.qst");
  zelm_fuzz::ForgetWindows();
  return 0;
}
