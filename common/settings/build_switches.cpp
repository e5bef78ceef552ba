// Build switches.
#include "settings/build_switches.h"

#include "settings/build_switches_internal.h"
#include "settings/context.h"


int IsCapabilityOn(const SettingsContext*, WORD capability) { return capability <= 5 ? 1 : 0; }

int IsFeatureBitOn(UINT bit) {
  // Four 32-bit words hold bits 0 to 127, so bit 39 is bit 7 of word 1, which is 0 in this build.
  if (bit >= 128) return 0;
  return (kBuildFeatureWords[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
}

// A null context or work area reads as no flag set.
int IsDriverVariantFlagSet(const SettingsContext* context, DWORD mask) {
  if (!context || !context->workArea) return 0;
  return (context->workArea->driverVariantFlags & mask) ? 1 : 0;
}
