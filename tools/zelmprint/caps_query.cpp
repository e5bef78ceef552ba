// zelmprint caps: the printer's DeviceCapabilities answers as text.
#include <filesystem>
#include <string>
#include <vector>

#include "print_host.h"
#include "zwin/codepage.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/spooler.h"
#include "zwin/sync.h"
#include "zwin/ustring.h"

namespace {

// How an answer is read. Value is the return itself. Extent packs two sizes into the return. Each
// other shape is a list: the first call returns its count and a second call fills it.
enum class Shape { Value, Extent, Words, Pairs, Dwords, Names };

struct CapRow {
  WORD number;
  const char* name;
  Shape shape;
  // Stride between entries in the filled buffer. Names are fixed-width WCHAR fields, so a bin name
  // takes 24 * 2 = 48 bytes.
  int elementBytes;  // of one list entry (names: characters x 2)
};

// Queried and printed in this order, one line per row.
const CapRow kCaps[] = {
    {DC_FIELDS, "DC_FIELDS", Shape::Value, 0},
    {DC_PAPERS, "DC_PAPERS", Shape::Words, 2},
    {DC_PAPERSIZE, "DC_PAPERSIZE", Shape::Pairs, 8},
    {DC_MINEXTENT, "DC_MINEXTENT", Shape::Extent, 0},
    {DC_MAXEXTENT, "DC_MAXEXTENT", Shape::Extent, 0},
    {DC_BINS, "DC_BINS", Shape::Words, 2},
    {DC_DUPLEX, "DC_DUPLEX", Shape::Value, 0},
    {DC_SIZE, "DC_SIZE", Shape::Value, 0},
    {DC_EXTRA, "DC_EXTRA", Shape::Value, 0},
    {DC_VERSION, "DC_VERSION", Shape::Value, 0},
    {DC_DRIVER, "DC_DRIVER", Shape::Value, 0},
    {DC_BINNAMES, "DC_BINNAMES", Shape::Names, 24 * 2},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", Shape::Pairs, 8},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES", Shape::Names, 64 * 2},
    {DC_TRUETYPE, "DC_TRUETYPE", Shape::Value, 0},
    {DC_PAPERNAMES, "DC_PAPERNAMES", Shape::Names, 64 * 2},
    {DC_ORIENTATION, "DC_ORIENTATION", Shape::Value, 0},
    {DC_COPIES, "DC_COPIES", Shape::Value, 0},
    {DC_BINADJUST, "DC_BINADJUST", Shape::Value, 0},
    {DC_EMF_COMPLIANT, "DC_EMF_COMPLIANT", Shape::Value, 0},
    {DC_DATATYPE_PRODUCED, "DC_DATATYPE_PRODUCED", Shape::Value, 0},
    {DC_COLLATE, "DC_COLLATE", Shape::Value, 0},
    {DC_MANUFACTURER, "DC_MANUFACTURER", Shape::Value, 0},
    {DC_MODEL, "DC_MODEL", Shape::Value, 0},
    {DC_PERSONALITY, "DC_PERSONALITY", Shape::Names, 32 * 2},
    {DC_PRINTRATE, "DC_PRINTRATE", Shape::Value, 0},
    {DC_PRINTRATEUNIT, "DC_PRINTRATEUNIT", Shape::Value, 0},
    {DC_PRINTERMEM, "DC_PRINTERMEM", Shape::Value, 0},
    {DC_MEDIAREADY, "DC_MEDIAREADY", Shape::Names, 64 * 2},
    {DC_STAPLE, "DC_STAPLE", Shape::Value, 0},
    {DC_PRINTRATEPPM, "DC_PRINTRATEPPM", Shape::Value, 0},
    {DC_COLORDEVICE, "DC_COLORDEVICE", Shape::Value, 0},
    {DC_NUP, "DC_NUP", Shape::Dwords, 4},
};

// Stops at the field's width or its first NUL, so a name that fills its field without a terminator
// is not overrun.
std::string Name(const WCHAR* field, int chars) {
  std::u16string text;
  for (int i = 0; i < chars && field[i]; ++i) text += field[i];
  return zwin::Utf16ToUtf8(text);
}

// Cleared first, so that the error read after a -1 is this query's.
int Ask(const std::u16string& printer, const CapRow& row, BYTE* output) {
  SetLastError(ERROR_SUCCESS);
  // A null output asks only for the count or value; a null device mode asks about the printer's
  // defaults.
  return DeviceCapabilitiesW(printer.c_str(), nullptr, row.number, reinterpret_cast<LPWSTR>(output), nullptr);
}

// A -1 is "none" unless the stand-in refused the global mutex under the
// query. The error alone does not tell: a capability the driver does not
// have answers -1 with what its lookups left behind (122, 2).
bool Refused(const CapRow& row, std::string* message) {
  const DWORD error = GetLastError();
  const std::string refusal = zwin::MutexRefusal();
  if (error == ERROR_SUCCESS || refusal.empty()) return false;
  *message = "asking " + std::string(row.name) + " (" + std::to_string(row.number) + "): DeviceCapabilitiesW failed (" +
             ZpErrorText(error) + "): " + refusal;
  return true;
}

// The row's line, or "" with *message when its query failed.
std::string Line(const CapRow& row, const std::u16string& printer, std::string* message) {
  // Worked example for Extent: an answer of 0x00640032 prints "50 x 100", the low word first.
  std::string line = std::to_string(row.number) + " " + row.name + ":";
  int answer = Ask(printer, row, nullptr);
  if (answer == -1) return Refused(row, message) ? std::string() : line + " none";
  if (row.shape == Shape::Value) return line + " " + std::to_string(answer);
  if (row.shape == Shape::Extent) {
    DWORD packed = static_cast<DWORD>(answer);
    return line + " " + std::to_string(packed & 0xFFFF) + " x " + std::to_string(packed >> 16);
  }
  // A count of 0, or a negative one other than -1, is printed as is, with no second call.
  if (answer <= 0) return line + " " + std::to_string(answer) + " entries";
  // Zeroed, and 64 bytes larger than the entries need, so a short fill reads as zeros.
  std::vector<BYTE> buffer(static_cast<size_t>(answer) * static_cast<size_t>(row.elementBytes) + 64, 0);
  int filled = Ask(printer, row, buffer.data());
  if (filled < 0) return Refused(row, message) ? std::string() : line + " none";
  // Clamped to the first count, so the loop never reads past the entries the buffer was sized for.
  if (filled > answer) filled = answer;
  line += " " + std::to_string(filled) + (filled == 1 ? " entry:" : " entries:");
  for (int i = 0; i < filled; ++i) {
    const BYTE* at = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(row.elementBytes);
    switch (row.shape) {
      case Shape::Words:
        line += " " + std::to_string(*reinterpret_cast<const WORD*>(at));
        break;
      case Shape::Dwords:
        line += " " + std::to_string(*reinterpret_cast<const DWORD*>(at));
        break;
      case Shape::Pairs:
        line += " " + std::to_string(reinterpret_cast<const LONG*>(at)[0]) + "x" +
                std::to_string(reinterpret_cast<const LONG*>(at)[1]);
        break;
      // Names: a comma separates the entries after the first.
      default:
        line += (i ? ", \"" : " \"") + Name(reinterpret_cast<const WCHAR*>(at), row.elementBytes / 2) + "\"";
        break;
    }
  }
  return line;
}

}  // namespace

// Returns 1 or 0, not an exit status. The printer is opened once only to tell a missing printer
// from a failed query. Any refused row clears the text and returns 0 with Refused's message.
int ZpCaps(const std::string& root, std::string* text, std::string* message) {
  std::error_code ec;
  const std::string install = "run zelmprint install --root " + root + " first";
  if (!std::filesystem::is_directory(root, ec)) {
    *message = "no machine root at " + root + ": " + install;
    return 0;
  }
  DWORD status = zwin::SetMachineRoot(root);
  if (status != ERROR_SUCCESS) {
    *message = "machine root " + root + ": " + ZpErrorText(status);
    return 0;
  }
  std::u16string printer = ZP_PRINTER_NAME;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) {
    *message = ZpOpenFailure(GetLastError(), "no printer \"ZELM Sample\" is installed in " + root + ": " + install);
    return 0;
  }
  ClosePrinter(handle);
  // Cleared at the start, and again on failure, so a failed run leaves no partial list.
  text->clear();
  for (const CapRow& row : kCaps) {
    const std::string line = Line(row, printer, message);
    if (line.empty()) {
      text->clear();
      return 0;
    }
    *text += line + "\n";
  }
  return 1;
}
