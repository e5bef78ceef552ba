// The derived items until their dispatcher is built.
#include "model/cond_eval.h"

// seam: EvalDerivedItem of the derived-items dispatcher (items 723-914)
LONG EvalDerivedItem(SettingsContext*, WORD) { return 0; }
