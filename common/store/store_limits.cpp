// Limits of the store's files.
#include "store/store_limits.h"

#include "services/ini_text.h"
#include "store/user_presets.h"

DWORD SectionBufferFirstBytes() { return kIniTextSectionBufferBytes; }

int PresetFileNumbers() { return kPresetFileNumbers; }
