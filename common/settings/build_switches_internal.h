// The build's feature words: IsFeatureBitOn reads them, and the test hooks
// that switch bits of them start from them (build_switches_test_hooks.cpp).
#pragma once

#include "zwin/types.h"

// Bit n of the 128-bit feature set is bit n mod 32 of word n / 32.
constexpr DWORD kBuildFeatureWords[4] = {0x00800080u, 0, 0, 0};
