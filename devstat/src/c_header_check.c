/* The public header is a C header: this file keeps it compiling as C. */
#include "devstat.h"

typedef char devstat_header_is_c[sizeof(PrnInfoEx) >= PRNINFOEX_MIN_SIZE ? 1 : -1];
