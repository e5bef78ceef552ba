// Switches bits of the build's feature words in test programs only: the
// test link wraps IsFeatureBitOn (common/test_hooks.wrap), whose callers are
// all in other files.
#include "settings/build_switches_test_hooks.h"

#include "settings/build_switches_internal.h"

namespace {
DWORD g_featureWords[4] = {kBuildFeatureWords[0], kBuildFeatureWords[1], kBuildFeatureWords[2],
                           kBuildFeatureWords[3]};
}  // namespace

extern "C" {
// IsFeatureBitOn(UINT)
int __wrap__Z14IsFeatureBitOnj(UINT bit) {
  if (bit >= 128) return 0;
  return (g_featureWords[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
}
}

namespace zelm::test {

void SetFeatureBit(UINT bit, int on) {
  if (bit >= 128) return;
  const DWORD mask = 1u << (bit % 32);
  if (on)
    g_featureWords[bit / 32] |= mask;
  else
    g_featureWords[bit / 32] &= ~mask;
}

void ResetFeatureBits() {
  for (int i = 0; i < 4; ++i) g_featureWords[i] = kBuildFeatureWords[i];
}

}  // namespace zelm::test
