// Fuzz target: arbitrary device modes from outside, in a buffer of
// max(76, dmSize + dmDriverExtra) bytes as the caller would hand them, merged
// into a context with several merge-flag words and converted by each mode of
// DrvConvertDevMode. Whatever came in, the context's block keeps its own
// area-offset words and nothing is read or written outside the buffers.
#include <algorithm>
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
#include "zelm/library_kind.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string TempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  return made ? std::string(made) : std::string();
}

struct Printer {
  HANDLE handle = nullptr;
  SettingsContext* context = nullptr;
  std::string root;
  std::string host;

  ~Printer() {
    SettingsContextReleaseAs(context, CTX_DESTROY);
    ClosePrinter(handle);
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    std::filesystem::remove_all(root, ec);
  }

  Printer() {
    root = TempFolder("zelm-fuzz-devmode-");
    zwin::SetMachineRoot(root);
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    host = TempFolder("zelm-fuzz-devmode-driver-");
    for (const char* file : {"zelmgr.dll", "zelm.zmd", "zelmui.dll"}) std::ofstream(host + "/" + file) << "x";
    zwin::setup::DriverSpec driver;
    driver.name = u"ZELM Printer Driver";
    driver.hostFolder = host;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    zwin::setup::PrinterSpec printer;
    printer.name = u"ZELM Fuzz";
    printer.driverName = driver.name;
    Check(zwin::setup::InstallDriverAndAddPrinter(driver, printer) == ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = printer.name;
    Check(OpenPrinterW(name.data(), &handle, &defaults));
    context = SettingsContextCreate(handle, handle, CTXF_NOMUTEX | 2, CTXK_UI, 0, nullptr, nullptr);
    Check(context && context->itemAreas);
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
  // The caller's device mode is exactly as long as its header says.
  WORD dmSize = 0;
  WORD dmExtra = 0;
  if (size >= 72) {
    std::memcpy(&dmSize, data + 68, 2);
    std::memcpy(&dmExtra, data + 70, 2);
  }
  std::vector<BYTE> input(std::max<size_t>(kDevmodeHeaderBytes, size_t{dmSize} + dmExtra), 0);
  std::memcpy(input.data(), data, std::min(size, input.size()));
  const auto* dm = reinterpret_cast<const DEVMODEW*>(input.data());

  static constexpr DWORD kFlags[] = {kMergeInBuffer, kMergeInBuffer | kMergePrompt,
                                     kMergeDocumentSheet | kMergePrompt, kMergeInBuffer | 0x10000 | 0x20000,
                                     kMergeInBuffer | kMergeRestoreFile | 0x4000000};
  for (DWORD flags : kFlags) {
    Check(DmConvertFromInput(context, dm, flags) == 1);
    CheckOffsets(context->itemAreas);
  }

  std::vector<BYTE> output(kDriverDevmodeSize, 0);
  auto* out = reinterpret_cast<DEVMODEW*>(output.data());
  out->dmSize = static_cast<WORD>(kPublicDevmodeSize);
  out->dmDriverExtra = static_cast<WORD>(kPrivateDevmodeSize);
  for (DWORD mode : {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT, DWORD{3}}) {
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
