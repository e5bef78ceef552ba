// The build's 128-bit feature set: bits 7 and 23.
#include "settings/build_switches_internal.h"

DWORD g_buildFeatureWords[4] = {kBuildFeatureWords[0], kBuildFeatureWords[1], kBuildFeatureWords[2],
                                kBuildFeatureWords[3]};
