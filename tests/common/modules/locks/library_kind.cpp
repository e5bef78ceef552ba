// The driver library this test program stands for.
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;
