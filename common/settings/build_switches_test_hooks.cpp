// Switches bits of the build's feature words for tests.
#include "settings/build_switches_test_hooks.h"

#include "settings/build_switches_internal.h"

namespace zelm::test {

void SetFeatureBit(UINT bit, int on) {
  if (bit >= 128) return;
  const DWORD mask = 1u << (bit % 32);
  if (on)
    g_buildFeatureWords[bit / 32] |= mask;
  else
    g_buildFeatureWords[bit / 32] &= ~mask;
}

void ResetFeatureBits() {
  for (int i = 0; i < 4; ++i) g_buildFeatureWords[i] = kBuildFeatureWords[i];
}

}  // namespace zelm::test
