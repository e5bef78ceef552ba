// Fuzz target: the input split at the first 0xFF byte (or its middle) into a
// settings ini and a colour-profile file; the preset and profile lists and
// the module judges run over them. Counts stay within 0..16, no list write
// leaves the ini's section, and the header test answers 0 or 1.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_printer.h"
#include "modules/cmm_profiles.h"
#include "modules/preset_select.h"
#include "modules/quality_hooks.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

// The settings ini's folder is made once: no input removes a folder.
struct Printer : zelm_fuzz::FuzzPrinter {
  std::u16string ini;
  std::u16string profile;
  std::string iniBefore;  // the ini's bytes every input leaves behind
  Printer() : FuzzPrinter("zelm-fuzz-modlists-", 0, CTXK_UI) {
    ini = UserIniPath(context);
    const std::u16string folder = ini.substr(0, ini.rfind(u'\\'));
    profile = folder + u"\\fuzz.qcm";
    CreateDirectoryW(folder.c_str(), nullptr);
    iniBefore = zelm_fuzz::FileBytes(ini.c_str());
  }
};

void Write(const std::u16string& path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (size) WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

// Made once per process. libFuzzer calls LLVMFuzzerInitialize before it
// starts its clock; the replay makes it at its first input.
Printer& ThePrinter() {
  static Printer printer;
  return printer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ThePrinter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Printer& printer = ThePrinter();
  SettingsContext* context = printer.context;
  const std::u16string& ini = printer.ini;
  const std::u16string& profile = printer.profile;
  size_t split = size / 2;
  if (const void* mark = size ? std::memchr(data, 0xFF, size) : nullptr) split = static_cast<const uint8_t*>(mark) - data;
  Write(ini, data, split);
  const size_t rest = split < size ? split + 1 : size;
  Write(profile, size ? data + rest : data, size - rest);

  const int count = CmmGetCount(context);
  Check(count >= 0 && count <= 16);
  Check(CmmGetMax(context) >= 0 && CmmGetMax(context) <= 16);
  Check(CmmGetDefault(context) >= 0 && CmmGetDefault(context) <= 16);
  const int header = CheckIccProfileHeaderRead(profile.c_str());
  Check(header == 0 || header == 1);
  lstrcpynW(context->workArea->cmmEntryPath, profile.c_str(), 260);
  for (WORD item = 1291; item <= 1295; ++item) {
    const LONG judged = EvalUcfJudgeHook(context, item);
    Check(judged == 0 || judged == 1);
  }
  for (int index = -1; index <= count; ++index) CmmLoadEntry(context, index);
  ItemSet(context, 961, size ? data[0] : 0);
  QualityActionHook(context, 117, nullptr);
  QualityActionHook(context, 111, nullptr);
  Check(CmmGetCount(context) <= 16);
  QualityActionHook(context, 112, nullptr);
  CmmDeleteEntry(context, size ? data[size - 1] % 18 - 1 : 0);
  Check(CmmGetCount(context) <= 16);

  const int duplicate = PresetFindDuplicateName(context, nullptr, -1);
  Check(duplicate >= -1 && duplicate < 16);
  Check(PresetFindByName(context, u"", -1) < 16);
  PresetListAppend(context, u"C:\\fuzz.qst", u"Fuzz", u"");
  zelm_fuzz::RestoreFile(ini.c_str(), printer.iniBefore);
  zelm_fuzz::RestoreFile(profile.c_str());
  zelm_fuzz::ForgetWindows();
  return 0;
}
