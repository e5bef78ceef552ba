// Hooks for tests of the settings files and the user presets.
#pragma once

#include "zwin/types.h"

namespace zelm::test {

// The first size of a section's line buffer (0: the normal 32,768 bytes), so
// a test shows the growth with the model's few items.
void SetSectionBufferBytes(DWORD bytes);
// The names PresetFileNameNew tries (0: all 10,000), so a test can take
// every one of them.
void SetPresetFileNumbers(int count);

}  // namespace zelm::test
