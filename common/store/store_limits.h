// Limits of the store's files. They live in a file of their own: every
// reader is in another file, so a test link can answer smaller ones and
// reach the growing and the all-names-taken paths with the model's few items
// (store/store_limits_test_hooks.cpp).
#pragma once

#include "zwin/types.h"

// The first size of a settings section's line buffer; it grows as needed.
DWORD SectionBufferFirstBytes();
// The names PresetFileNameNew tries: "user0000.qst" to "user9999.qst".
int PresetFileNumbers();
