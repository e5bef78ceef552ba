// Status handlers that later work builds: each answers -1 (failure).
#include "api/status_handlers.h"

