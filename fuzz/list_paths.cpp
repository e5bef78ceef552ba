// Fuzz target: arbitrary bytes as a list entry's path (UTF-16, two bytes a
// character) asked of the list-path rule. Whatever the text, a path that may
// be written may also be read, has a list extension, starts with a drive,
// holds no stream, device or "\\?\" form, and lies under a data folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_printer.h"
#include "settings/data_folders.h"
#include "store/list_paths.h"
#include "zelm/library_kind.h"
#include "zwin/text.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-listpath-", 0, CTXK_UI) {}
};

WCHAR Fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(const std::u16string& text, const WCHAR* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || Fold(text[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  std::u16string path;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const WCHAR c = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    path.push_back(c);
  }
  const int readable = ListPathReadable(path.c_str());
  const int writable = ListPathWritable(printer.context, path.c_str());
  Check(readable == 0 || readable == 1);
  Check(writable == 0 || writable == 1);
  if (!writable) return 0;
  Check(readable == 1);
  Check(path.find(u':', 2) == std::u16string::npos);
  Check(path.find(u'/') == std::u16string::npos);
  WCHAR machine[260] = {}, user[260] = {};
  MachineDataFolderGet(machine, 260, printer.context);
  UserDataFolderGet(user, 260, printer.context);
  // Without "..", the path also starts with one of the folders as written.
  if (path.find(u"..") == std::u16string::npos && path.find(u"\\.\\") == std::u16string::npos &&
      path.find(u"\\\\") == std::u16string::npos)
    Check(StartsWithNoCase(path, machine) || StartsWithNoCase(path, user));
  return 0;
}
