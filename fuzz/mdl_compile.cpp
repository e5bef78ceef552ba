// Arbitrary bytes as a model description: the compiler never crashes, never
// touches memory outside its records, and frees every block it made exactly
// once. The machine runs code page 932, so double-byte characters are read.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/mdl_compile.h"
#include "zelm/library_kind.h"
#include "zwin/machine.h"

// The compiler's number formatting reaches item access, which the settings
// library links with the library kind.
extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void SetUpMachine() {
  std::string root = (std::filesystem::temp_directory_path() / "zelm-fuzz-mdl-compile").string();
  zwin::SetMachineRoot(root);
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  if (profile.ansiCodePage != 932) {
    profile.ansiCodePage = 932;
    zwin::SetMachineProfile(profile);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (SetUpMachine(), true);
  (void)ready;
  if (size > 1 << 20) return 0;
  LONG live = MdlLiveBlocks();
  LONG bad = MdlBadFrees();
  MdlReader* reader = MdlReaderOpenMemory(data, static_cast<DWORD>(size));
  MdlCompileState* state = MdlCompileReader(reader);
  MdlReaderClose(reader);
  Check(state != nullptr);
  for (const JudgeEntry* j = state->judges; j; j = j->next) {
    Check(j->byteLength % sizeof(CondCell) == 0);
    Check(MdlCheckJudge(j->program, j->byteLength / sizeof(CondCell)) == 1);
  }
  Check(state->header->fileVersion[kMdlFileVersionChars - 1] == 0);
  for (UINT i = 0; i < state->header->deviceFontCount; ++i) Check(state->header->deviceFonts[i] != nullptr);
  MdlCompileStateFree(state);
  Check(MdlLiveBlocks() == live);
  Check(MdlBadFrees() == bad);
  return 0;
}
