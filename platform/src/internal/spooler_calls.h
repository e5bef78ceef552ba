// The spooler's record of the calls a test checks (zwin::test::SpoolerCalls).
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

void RecordSpoolerCall(const std::string& text);
// The access mask OpenPrinterW refuses (0: none).
ACCESS_MASK RefusedOpenPrinterAccess();

}  // namespace zwin_internal
