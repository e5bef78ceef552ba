// The locale's paper list, in a file of its own so that a test link can
// wrap its reader (common/test_hooks.wrap); the model's list is empty here.
#include "model/model_tables.h"
#include "settings/private_fields.h"

const LONG* GetLocalePaperList() { return g_localePaperList; }
