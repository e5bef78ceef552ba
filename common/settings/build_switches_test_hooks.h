// Test-only switches of the build's feature set (IsFeatureBitOn), so the
// branches of switched-off features run in tests.
#pragma once

#include "zwin/types.h"

namespace zelm::test {

// Bit n on (1) or off (0) until ResetFeatureBits.
void SetFeatureBit(UINT bit, int on);
// Back to the build's set (bits 7 and 23).
void ResetFeatureBits();

}  // namespace zelm::test
