// The object table's calls for the rest of libzwin.
#pragma once

#include "zwin/gdi/user.h"

namespace zwin_internal {

// A font record alive for the process (a dialog template's font): one per
// distinct LOGFONTW, readable with GetObjectW, never counted or freed.
HFONT PermanentFont(const LOGFONTW& font);

}  // namespace zwin_internal
