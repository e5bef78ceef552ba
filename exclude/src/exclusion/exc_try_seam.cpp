// The trial of one value against the base.
#include "exclusion/exc_trial.h"

int ExcTryCommandValue(ExclusionHandle*, const PjlCommandDef*, const PjlCommandValue*, LONGLONG, const char*) {
  // seam: the trial that applies the value, resolves and diffs against the base
  return 0;
}
