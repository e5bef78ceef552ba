// Numbers typed into the numeric edits: text to a fixed-point value.
#pragma once

#include "zwin/types.h"

struct SettingsContext;

// The decimals a divisor stands for: 10 -> 1 ... 10000 -> 4. A divisor that
// is not a power of ten (0, 1, 5, 250, negative) has none.
int NumberTextDecimals(LONG divisor);

// Parses text as a signed number with the decimals of the divisor and the
// given decimal separator: a '-' before the first digit makes it negative,
// other characters before it are skipped, decimals beyond the divisor's are
// dropped (not rounded), missing ones count as 0, and whatever follows the
// number is ignored. No digit, or a value outside the signed 32-bit range,
// gives 0.
LONG ParseNumberTextWith(const WCHAR* text, LONG divisor, WCHAR separator);

// The same with the decimal separator of the context's display language.
LONG ParseNumberText(const WCHAR* text, LONG divisor, SettingsContext* context);
