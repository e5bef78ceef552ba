// Fuzz target: outside device modes and buffer sizes through zelmui.dll's
// entries that take them without a user: DrvConvertDevMode (every mode,
// any *size) and the document properties without a prompt, through
// DocumentPropertiesW and straight through DrvDocumentPropertySheets with no
// sheet. Every buffer ends against a page that faults when touched: an input
// holds what its dmSize + dmDriverExtra say (its size fields at least), a
// conversion's output *size bytes, a document output the size the size query
// answers (each in whole words, as a caller allocates). No call may show a message box (the stand-in
// ends the process on one nobody answers).
//
// Input: byte 0 picks the entry; then for the conversion the mode (1 byte),
// *size (2 bytes, big-endian, signed) and flags (1 byte: 1 no input, 2 no
// output); for the document entries fMode (1 byte, the prompt bit cleared)
// and flags (1 no input). The rest is the input device mode's bytes; a
// conversion's output starts as a copy of them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/guard_buffer.h"
#include "fuzz_printer.h"
#include "print_host.h"
#include "zwin/devmode.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/profile.h"
#include "zwin/registry.h"
#include "zwin/spooler.h"

namespace {

using zelm_fuzz::Take;
using zelm_test::GuardBuffer;

constexpr DWORD kCdmConvert = 1;
constexpr DWORD kCdmConvert351 = 2;
constexpr DWORD kCdmDriverDefault = 4;

constexpr size_t kSizeFields = offsetof(DEVMODEW, dmFields);  // dmSize and dmDriverExtra end here

struct Printer {
  std::string root;
  std::u16string name = u"ZELM Sample";
  HANDLE handle = nullptr;
  HMODULE ui = nullptr;
  PFN_DrvConvertDevMode convert = nullptr;
  PFN_DrvDocumentPropertySheets sheets = nullptr;
  zelm_fuzz::RootFiles files;  // the root as the installed printer left it
  Printer() {
    zelm_fuzz::KeepLibrariesLoaded();
    zelm_fuzz::UseMemoryStores();
    root = zelm_fuzz::TempFolder("zelm-fuzz-uidm-");
    std::string message;
    zelm_fuzz::Check(ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message) == 1);
    // The spooler's conversions run with full rights.
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    zelm_fuzz::Check(OpenPrinterW(name.data(), &handle, nullptr));
    ui = LoadLibraryW((zwin::setup::DriverDirectory() + u"zelmui.dll").c_str());
    zelm_fuzz::Check(ui != nullptr);
    convert = reinterpret_cast<PFN_DrvConvertDevMode>(
        reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvConvertDevMode")));
    sheets = reinterpret_cast<PFN_DrvDocumentPropertySheets>(
        reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvDocumentPropertySheets")));
    zelm_fuzz::Check(convert && sheets);
    zwin::test::KeepMemoryStores();
    files.Take(root);
  }
  ~Printer() {
    FreeLibrary(ui);
    ClosePrinter(handle);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

size_t RoundUp4(size_t n) { return (n + 3) / 4 * 4; }

// The input device mode: the bytes given, in a block of exactly the size its
// own fields claim (never below the size fields; whole words, as a caller's
// allocation is).
size_t DevmodeBlockSize(const uint8_t* data, size_t size) {
  uint8_t fields[kSizeFields] = {};
  if (size) std::memcpy(fields, data, size < kSizeFields ? size : kSizeFields);
  WORD dmSize = 0, dmDriverExtra = 0;
  std::memcpy(&dmSize, fields + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  std::memcpy(&dmDriverExtra, fields + offsetof(DEVMODEW, dmDriverExtra), sizeof dmDriverExtra);
  const size_t claimed = static_cast<size_t>(dmSize) + dmDriverExtra;
  return RoundUp4(claimed < kSizeFields ? kSizeFields : claimed);
}

void Fill(GuardBuffer* block, const uint8_t* data, size_t size) {
  const size_t n = size < block->size() ? size : block->size();
  if (n) std::memcpy(block->data(), data, n);
}

void Convert(Printer& p, const uint8_t* data, size_t size) {
  static const DWORD kModes[] = {kCdmConvert, kCdmConvert351, kCdmDriverDefault, 0, 3};
  const DWORD mode = kModes[static_cast<size_t>(Take(data, size, 1)) % 5];
  LONG bytes = static_cast<int16_t>(Take(data, size, 2));
  const int flags = Take(data, size, 1);
  GuardBuffer in(DevmodeBlockSize(data, size));
  Fill(&in, data, size);
  // Whole words, as a caller's allocation is: at most 3 bytes past *size.
  GuardBuffer out(bytes > 0 ? RoundUp4(static_cast<size_t>(bytes)) : 0);
  Fill(&out, data, size);
  const LONG given = bytes;
  DEVMODEW* input = (flags & 1) ? nullptr : in.as<DEVMODEW>();
  DEVMODEW* output = (flags & 2) ? nullptr : out.as<DEVMODEW>();
  const BOOL ok = p.convert(p.name.data(), input, output, &bytes, mode);
  // A success never claims more than the caller's output holds.
  if (ok && output) zelm_fuzz::Check(bytes > 0 && bytes <= given);
}

void Document(Printer& p, int entry, const uint8_t* data, size_t size) {
  const DWORD fMode = static_cast<DWORD>(Take(data, size, 1)) & ~static_cast<DWORD>(DM_PROMPT);
  const int flags = Take(data, size, 1);
  GuardBuffer in(DevmodeBlockSize(data, size));
  Fill(&in, data, size);
  DEVMODEW* input = (flags & 1) ? nullptr : in.as<DEVMODEW>();
  // The output is as large as the size query says.
  const LONG needed = DocumentPropertiesW(nullptr, p.handle, p.name.data(), nullptr, nullptr, 0);
  zelm_fuzz::Check(needed > 0 && needed < (1 << 20));
  GuardBuffer out(static_cast<size_t>(needed), 0xCD);
  LONG r = 0;
  if (entry == 1) {
    r = DocumentPropertiesW(nullptr, p.handle, p.name.data(), out.as<DEVMODEW>(), input, fMode);
  } else {
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = p.handle;
    header.pszPrinterName = p.name.data();
    header.pdmIn = input;
    header.pdmOut = out.as<DEVMODEW>();
    header.fMode = fMode;
    r = p.sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  }
  // A copy that reports success wrote a device mode: sizes that fit.
  if (r > 0 && (fMode & DM_COPY)) {
    const DEVMODEW* dm = out.as<DEVMODEW>();
    zelm_fuzz::Check(dm->dmSize >= kSizeFields &&
                     static_cast<LONG>(dm->dmSize) + dm->dmDriverExtra <= needed);
  }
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
  const int entry = Take(data, size, 1) % 3;
  if (entry == 0)
    Convert(printer, data, size);
  else
    Document(printer, entry, data, size);
  // The stand-in logs every printer open for the tests to read: emptied
  // after each input, the log does not grow the heap from input to input
  // (libFuzzer would take the growth for a leak and scan the whole heap).
  zwin::test::ResetSpoolerCalls();
  // The same for what an input leaves behind: the settings files it changed
  // or made (the files go back to the installed printer's, and so do the
  // stand-in's parses of them), and the printer data a conversion saved
  // (the stores go back to the installed printer's).
  printer.files.Restore();
  zwin::test::RestoreMemoryStores();
  return 0;
}
