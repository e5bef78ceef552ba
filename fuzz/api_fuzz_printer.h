// The sample printer installed once per process and one application-API
// handle on it, for the fuzz targets that drive zelmexc.dll's exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_printer.h"
#include "print_host.h"
#include "zelmexc.h"

namespace zelm_fuzz {

struct ApiInstance {
  ZELMDRVHANDLE handle = 0;
  std::string root;
  RootFiles files;  // the root as the handle found it
  ApiInstance(const char* prefix, bool memoryStores) {
    KeepLibrariesLoaded();
    if (memoryStores) UseMemoryStores();
    root = TempFolder(prefix);
    std::string message;
    Check(ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message) == 1);
    handle = ZELMDrvEnable("ZELM Sample");
    Check(handle != 0);
    files.Take(root);
  }
  // After an input that writes: the root's files as the handle found them and
  // no record left of the input's calls.
  void EndInput() {
    files.Restore();
    ForgetSpoolerCalls();
  }
  ~ApiInstance() {
    ZELMDrvDisable(handle);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

}  // namespace zelm_fuzz
