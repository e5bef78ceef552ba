// Fuzz target: the preset import of the maintenance dialog. The input gives
// a settings file's bytes (its preset section, read for the entry's name and
// comment), then the file dialog's result text and its name offset. Whatever
// they hold, the list never grows past 16 entries, nothing is written
// outside the data folders, and the import reads only within the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_printer.h"
#include "modules/preset_window.h"
#include "settings/names.h"
#include "store/user_presets.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using zelm_fuzz::Check;

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-preset-import-", 0, CTXK_UI) {
    Check(context->workArea != nullptr);
    zwin::test::AllowUnansweredMessageBoxes(true);
    Check(CreateDirectoryW(u"C:\\in", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  // The file: the bytes up to the first 0xFF.
  size_t fileSize = 0;
  while (fileSize < size && data[fileSize] != 0xFF) ++fileSize;
  zelm_fuzz::WriteBytes(u"C:\\in\\a b.qst", data, fileSize);
  zelm_fuzz::WriteBytes(u"C:\\in\\a.qst", data, fileSize);
  data += fileSize;
  size -= fileSize;
  if (size) {
    ++data;
    --size;
  }
  // The count and the name offset, then the result text as UTF-16.
  const int count = size ? data[0] % 18 : 0;
  const DWORD offset = size > 1 ? data[1] : 0;
  data += size > 2 ? 2 : size;
  size -= size > 2 ? 2 : size;
  std::u16string text;
  for (size_t i = 0; i + 1 < size && text.size() < 1024; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  const WCHAR* ini = UserIniPath(context);
  Check(ini != nullptr);
  static const std::string iniBefore = zelm_fuzz::FileBytes(ini);
  const std::string digits = std::to_string(count);
  WritePrivateProfileStringW(PrinterNameGet(context), u"Count", std::u16string(digits.begin(), digits.end()).c_str(),
                             ini);
  const int before = PresetCountGet(context);
  PresetImportFiles(context, nullptr, nullptr, nullptr, text.c_str(), offset <= text.size() ? offset : 0);
  const int afterMany = PresetCountGet(context);
  // A full list takes nothing; otherwise the list stops at 16.
  Check(before >= 16 ? afterMany == before : afterMany <= 16);
  if (!text.empty()) PresetImportOneFile(context, nullptr, text.c_str());
  Check(PresetCountGet(context) <= (before > 16 ? before : 16));
  zelm_fuzz::RestoreFile(u"C:\\in\\a b.qst");
  zelm_fuzz::RestoreFile(u"C:\\in\\a.qst");
  zelm_fuzz::RestoreFile(ini, iniBefore);
  zelm_fuzz::ForgetWindows();
  return 0;
}
