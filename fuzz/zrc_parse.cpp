// Fuzz target: the resource-script parser, the exports list and the table
// they build, which the loader's reader must accept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resource/module_table.h"
#include "zrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Files named by the script: one small bitmap; "in.cur" and "in.ico" are
  // the input itself (the cursor and icon readers see any bytes); everything
  // else missing.
  zrc::FileReader reader = [data, size](const std::string& path, std::vector<uint8_t>* bytes) {
    if (path == "in.cur" || path == "in.ico") {
      bytes->assign(data, data + size);
      return true;
    }
    if (path != "a.bmp") return false;
    bytes->assign(40, 0);
    (*bytes)[0] = 'B';
    (*bytes)[1] = 'M';
    return true;
  };
  zrc::Module module;
  std::string error;
  std::vector<zrc::Export> exports;
  zrc::ParseExports(text, "fuzz.def", &exports, &error);
  if (zrc::ParseScript(text, "fuzz.zrc", reader, &module, &error)) {
    std::vector<uint8_t> table;
    if (zrc::BuildTable(u"fuzz.dll", module, exports, &table, &error)) {
      zwin_internal::ModuleTable t;
      if (!zwin_internal::ParseModuleTable(table.data(), table.size(), &t)) std::abort();
    }
    zrc::VersionScript(exports);
  }
  return 0;
}
