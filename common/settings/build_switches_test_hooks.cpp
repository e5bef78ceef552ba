// The feature words of a test program: the build's set, changeable. This
// definition takes the place of feature_words.cpp in the programs that link
// it (the library's object is then never pulled from the archive).
#include "settings/build_switches_test_hooks.h"

namespace {
constexpr DWORD kBuildWords[4] = {0x00800080u, 0, 0, 0};
}  // namespace

DWORD g_buildFeatureWords[4] = {kBuildWords[0], kBuildWords[1], kBuildWords[2], kBuildWords[3]};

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
  for (int i = 0; i < 4; ++i) g_buildFeatureWords[i] = kBuildWords[i];
}

}  // namespace zelm::test
