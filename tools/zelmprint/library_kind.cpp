// The print host links the common library only for the paths its install
// listing reads; it reads them as the printer-interface library does.
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;
