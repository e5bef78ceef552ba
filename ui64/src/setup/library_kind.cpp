// The driver library this object code is.
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;
