// Whole-section copies between ini files.
#pragma once

#include "zwin/types.h"

// Copies a section (from fromIni) under toSection into toIni, the buffer
// starting at startChars and growing until the section fits, so a long
// section is never cut. 1 when something was written, 0 for a missing or
// empty section or without memory.
int IniCopySectionWhole(const WCHAR* fromIni, const WCHAR* fromSection, const WCHAR* toIni, const WCHAR* toSection,
                        DWORD startChars);
