// State of the derived items that only test programs read or set (through
// settings/derived_test_hooks.cpp, which is built into test programs only).
#pragma once

#include <atomic>

#include "settings/derived_items.h"

// Item lookups made by the memoised reads of every context since the library
// was loaded.
extern std::atomic<ULONG> g_derivedMemoLookups;

// Runs in place of item g_derivationOverrideItem's own derivation, inside the
// dispatcher's loop guard (null: none).
extern WORD g_derivationOverrideItem;
extern DerivationFn g_derivationOverride;
