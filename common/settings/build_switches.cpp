// Build switches.
#include "settings/build_switches.h"

#include "settings/context.h"

// The fixed feature set (feature_words.cpp). Tests link their own words in
// its place (build_switches_test_hooks.cpp); the library has no switch.
extern const DWORD g_buildFeatureWords[4];

int IsCapabilityOn(const SettingsContext*, WORD capability) { return capability <= 5 ? 1 : 0; }

int IsFeatureBitOn(UINT bit) {
  if (bit >= 128) return 0;
  return (g_buildFeatureWords[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
}

int IsDriverVariantFlagSet(const SettingsContext* context, DWORD mask) {
  if (!context || !context->workArea) return 0;
  return (context->workArea->driverVariantFlags & mask) ? 1 : 0;
}
