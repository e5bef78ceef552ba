// zelmsheet --dialog ID: one sub-dialog of the printer's settings opened as
// the driver opens it (OpenDriverDialog), written as DIR/<ID>.png, then
// cancelled so the settings stay as they were.
#pragma once

#include <string>
#include <vector>

#include "zwin/types.h"

// 0 when the picture was written; the paths written and the failures are
// appended to the lists.
int RunDialogShot(HANDLE printer, unsigned dialogId, const std::string& pngDir, std::vector<std::string>* written,
                  std::vector<std::string>* failures);
