// The build's 128-bit feature set: bits 7 and 23. Alone in its file so a
// test program can link its own words instead (build_switches_test_hooks.cpp).
#include "zwin/types.h"

extern const DWORD g_buildFeatureWords[4];
const DWORD g_buildFeatureWords[4] = {0x00800080u, 0, 0, 0};
