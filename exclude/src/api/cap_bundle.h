// The capability bundle's layout: one descriptor row per field of
// ZelmCapBundle (zelmexc.h), in record order.
#pragma once

#include "api/api_types.h"

enum DrvBundleKind : BYTE {
  kBundleBitmap,        // address of the copy of the capability 0 bitmap
  kBundleResult,        // a flag or value capability's result
  kBundleCount,         // a list's entry count (its address row follows)
  kBundleList,          // a list's block
  kBundlePair16First,   // a pair capability's two 16-bit values
  kBundlePair16Second,
  kBundlePair32First,   // a pair capability's two 32-bit values
  kBundlePair32Second,
  kBundleReserved,      // 0
};

// Conditions besides the status bit.
enum DrvBundleCondition : BYTE {
  kBundleLevel6 = 0x1,
  kBundleLevel14 = 0x2,
  kBundleLevel16 = 0x4,
  kBundleGate31 = 0x8,    // fetched when capability 31 answered non-zero; a count below 1 fails
  kBundleGate34 = 0x10,   // fetched when capability 34 answered non-zero, else 0
  kBundleGate112 = 0x20,  // fetched when capability 112 answered non-zero, else 0
  kBundleSlot37 = 0x40,   // a negative count passes when model profile slot 37 is 1
};

struct DrvBundleRow {
  WORD offset;
  BYTE size;
  WORD capability;
  BYTE kind;
  WORD statusBit;  // 0: none
  BYTE conditions;
  WORD entryBytes;  // list rows: bytes per entry
};

constexpr int kDrvBundleRowCount = 239;
extern const DrvBundleRow g_drvBundleRows[kDrvBundleRowCount];
