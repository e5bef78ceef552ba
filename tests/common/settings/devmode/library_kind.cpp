// The driver library this test program stands for (one program per library).
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_TEST_LIBRARY_KIND;
