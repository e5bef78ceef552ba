// Fuzz target: an exclusion handle on the sample printer fed outside text.
// The input is split at NUL bytes: the first piece is the command base, each
// further piece (at most 32) one update text. Results stay in {-2, -1, 0,
// 1}; an update answering -1 leaves the stored base as it was; every stored
// base and change list parses line by line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exclusion/exc_interface.h"
#include "exclusion/exc_text.h"
#include "fuzz_printer.h"
#include "print_host.h"

namespace {

struct Handle {
  ExclusionHandle* handle = nullptr;
  std::string root;
  Handle() {
    zelm_fuzz::KeepLibrariesLoaded();
    zelm_fuzz::UseMemoryStores();
    root = zelm_fuzz::TempFolder("zelm-fuzz-exc-");
    std::string message;
    zelm_fuzz::Check(ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message) == 1);
    handle = ExcGetExclusive("ZELM Sample");
    zelm_fuzz::Check(handle != nullptr);
  }
  ~Handle() {
    ExcFreeExclusive(handle);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

std::string Fetch(ExclusionHandle* handle, int (*call)(ExclusionHandle*, int, char*, int*)) {
  int size = 0;
  zelm_fuzz::Check(call(handle, 0, nullptr, &size) >= 0);
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size));
  zelm_fuzz::Check(call(handle, size, buffer.data(), &size) == 0);
  zelm_fuzz::Check(buffer.back() == '\0');
  return std::string(buffer.data());
}

void CheckParses(const std::string& text) {
  char name[kExcWordChars];
  char value[kExcWordChars];
  for (const char* p = text.c_str();;) {
    const int used = ExcParseSetLine(p, name, value);
    zelm_fuzz::Check(used >= 0);
    if (used == 0) return;
    p += used;
  }
}

bool InRange(int result) { return result >= -2 && result <= 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Handle state;
  ExclusionHandle* h = state.handle;
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size && pieces.size() <= 33; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  int length = 0;
  zelm_fuzz::Check(InRange(ExcSetCommandBase(h, pieces[0].c_str(), &length)));
  std::string base = Fetch(h, ExcGetCommandBase);
  CheckParses(base);
  CheckParses(Fetch(h, ExcGetCommandChange));
  for (size_t i = 1; i < pieces.size(); ++i) {
    const int result = ExcUpdateCommand(h, pieces[i].c_str(), &length);
    zelm_fuzz::Check(InRange(result) && result != -2);
    const std::string after = Fetch(h, ExcGetCommandBase);
    if (result == -1) zelm_fuzz::Check(after == base);
    CheckParses(after);
    CheckParses(Fetch(h, ExcGetCommandChange));
    base = after;
  }
  return 0;
}
