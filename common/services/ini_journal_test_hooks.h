// Hooks for tests of the ini write journal.
#pragma once

#include "zwin/types.h"

namespace zelm::test {

// Called on the writing thread at each moment of a journalled call where
// another writer may come in: just before a write of an ini file is noted
// (and made), and just before a write-back starts (path null). Null ends
// it.
using IniMomentHook = void (*)(const WCHAR* path);
void SetIniMomentHook(IniMomentHook hook);

}  // namespace zelm::test
