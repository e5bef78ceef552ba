// Stand-ins for the derivations of the binding edge, the resolution limit and
// the fold classes, which come with the paper-geometry work. Each answers 0.
#include "settings/derived_items.h"

// seam: GetBindingEdge is 1
int IsBindingEdge1(SettingsContext*) { return 0; }

// seam: GetBindingEdge is 2
int IsBindingEdge2(SettingsContext*) { return 0; }

// seam: 1 when GetResolutionLimitToCheck(context, which) is 0
int DeriveResolutionOverCheck(SettingsContext*, int) { return 0; }

// seam: the fold class of the output paper equals the class
int IsFoldClass(SettingsContext*, int) { return 0; }

// seam: the fold trays can feed the output paper for the orientation
int IsFoldFeedPossible(SettingsContext*, int) { return 0; }
