// The build's feature words, for the test hooks that switch bits of them
// (build_switches_test_hooks.cpp). The libraries never change them.
#pragma once

#include "zwin/types.h"

// Bit n of the 128-bit feature set is bit n mod 32 of word n / 32.
constexpr DWORD kBuildFeatureWords[4] = {0x00800080u, 0, 0, 0};
extern DWORD g_buildFeatureWords[4];
