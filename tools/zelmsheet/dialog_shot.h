// zelmsheet --dialog ID: one sub-dialog of the printer's settings opened as
// the driver opens it (OpenDriverDialog), written as DIR/<ID>.png, then
// cancelled so the settings stay as they were.
#pragma once

#include <string>
#include <vector>

#include "zwin/types.h"

// A text typed into one of the dialog's edits, character by character,
// before the picture is taken (--type CONTROL=TEXT).
struct DialogTyping {
  unsigned control = 0;
  std::u16string text;
};

// 0 when the picture was written; the paths written and the failures are
// appended to the lists.
int RunDialogShot(HANDLE printer, unsigned dialogId, const std::string& pngDir, const std::vector<DialogTyping>& typed,
                  std::vector<std::string>* written, std::vector<std::string>* failures);
