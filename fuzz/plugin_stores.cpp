// Fuzz target: arbitrary bytes split into the plug-in list file
// "ZELMPLUG.ini", a registry "Name" string stored without a terminator and
// the printer-data value "PluginID0". Whatever the stores hold, every text
// of a record ends within its limit and the attached-id walk stays inside
// its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/plugin_registry.h"
#include "settings/context.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/registry.h"
#include "zwin/spooler.h"
#include "fuzz_printer.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_GRAPHICS;

namespace {

using zelm_fuzz::Check;

struct Printer : zelm_fuzz::FuzzPrinter {
  std::string dir;

  Printer() : FuzzPrinter("zelm-fuzz-plug-", 0, CTXK_GRAPHICS) {
    std::u16string wideDir = zwin::setup::DriverDirectory();
    wideDir.pop_back();
    for (char16_t c : wideDir) dir += static_cast<char>(c);
    // The stores are then read as a user who is not an administrator.
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = false;
    zwin::SetMachineProfile(profile);
  }
};

std::vector<BYTE> Slice(const uint8_t* data, size_t size, size_t* at, size_t count) {
  size_t n = std::min(count, size - *at);
  std::vector<BYTE> out(data + *at, data + *at + n);
  *at += n;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  // The first two bytes give the ini's length; then the ini, then the
  // registry string, then the printer-data id (the rest split in two).
  size_t at = 0;
  size_t iniLength = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
  at = size >= 2 ? 2 : size;
  std::vector<BYTE> ini = Slice(data, size, &at, iniLength);
  size_t rest = size - at;
  std::vector<BYTE> name = Slice(data, size, &at, rest / 2);
  std::vector<BYTE> id = Slice(data, size, &at, rest);
  if (name.size() % 2) name.pop_back();
  if (id.size() % 2) id.pop_back();

  HANDLE file = CreateFileW((zwin::setup::DriverDirectory() + u"ZELMPLUG.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (!ini.empty()) Check(WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr));
  CloseHandle(file);
  Check(zwin::setup::SetRegistryValue(HKEY_LOCAL_MACHINE, u"Software\\QUELT\\ZelmPlugins\\UIControl\\reg", u"Name",
                                      REG_SZ, name) == ERROR_SUCCESS);
  if (id.empty()) id = {0, 0};
  Check(zwin::setup::SetPrinterData(u"ZELM Fuzz", u"PrinterDriverData", u"PluginID0", REG_SZ, id) == ERROR_SUCCESS);
  DWORD count = 2;
  std::vector<BYTE> countBytes(reinterpret_cast<BYTE*>(&count), reinterpret_cast<BYTE*>(&count) + 4);
  Check(zwin::setup::SetPrinterData(u"ZELM Fuzz", u"PrinterDriverData", u"PluginIDCount", REG_DWORD, countBytes) ==
        ERROR_SUCCESS);

  PluginList* list = PluginEnumKind("UIControl", printer.dir.c_str());
  Check(list != nullptr);  // the registry plug-in is always there
  Check(list->count >= 1 && std::strcmp(list->records[0]->id, "reg") == 0);
  for (DWORD i = 0; i < list->count; ++i) {
    const PluginRecord* r = list->records[i];
    Check(r->id && std::strlen(r->id) >= 1 && std::strlen(r->id) <= kPluginIdMaxChars);
    if (r->name) Check(std::strlen(r->name) < kPluginRegStringBytes);
    if (r->installPath) Check(std::strlen(r->installPath) <= printer.dir.size() + 1 + kPluginIdMaxChars);
  }
  PluginListFree(list);
  PrinterHasKestoPlugin(printer.context);
  KestoUiInstallPathGet(printer.context, nullptr);
  return 0;
}
