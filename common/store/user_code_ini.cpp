// Stores the user code into the printer's section of "zelmucode.ini".
#include "store/user_code_ini.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "store/user_code.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

int UserCodeIniStore(const WCHAR*, int mode, SettingsContext* context) {
  // The printer-name parameter is ignored; the section is always the context's printer name, and a
  // missing or empty name or no ini path answers 0 after the path buffer is freed.
  if (!context || !context->workArea) return 0;
  auto* path = static_cast<WCHAR*>(MemAlloc(kWorkPathChars * sizeof(WCHAR)));
  if (!path) return 0;
  const WCHAR* section = PrinterNameGet(context);
  if (!UserCodeIniPath(path, context) || !section || !section[0]) {
    MemFree(path);
    return 0;
  }
  int written = 0;
  // Mode 2 resets only the two flags and leaves "UserCodeString" as it was, so a stored code text
  // survives while the flags say no code.
  if (mode == 2) {
    IniWriteString(section, u"UserCode", u"0", path);
    IniWriteString(section, u"UserCodeFIX", u"0", path);
    written = 1;
  } else {
    // Mode 0 clears all three keys before the check below, so when item 10002 is unset or 10003 is
    // empty the section is left cleared even though the answer is 0.
    if (mode == 0) {
      IniWriteString(section, u"UserCode", u"0", path);
      IniWriteString(section, u"UserCodeFIX", u"0", path);
      IniWriteString(section, u"UserCodeString", u"", path);
    }
    // Nine characters hold a code of at most eight characters plus the terminator; a longer item
    // 10003 is cut to what ItemGetString fits in nine.
    WCHAR code[9] = {};
    if (ItemGet(context, 10002, nullptr) != 0 && ItemGetString(context, ItemFind(context, 10003), code, 9) &&
        code[0]) {
      IniWriteString(section, u"UserCode", u"1", path);
      IniWriteString(section, u"UserCodeFIX", u"1", path);
      IniWriteString(section, u"UserCodeString", code, path);
      // "MRUUserCode" goes to the shared "QUELT UserCode" section, not the printer's section, and
      // only mode 1 writes it.
      if (mode == 1) IniWriteString(u"QUELT UserCode", u"MRUUserCode", code, path);
      written = 1;
    }
  }
  MemFree(path);
  return written;
}
