// Printer, driver and resource names: the declarations live with their
// services (names.h, resource_libs.h); this header gathers them for the
// context and the process services.
#pragma once

#include "services/names.h"
#include "services/resource_libs.h"
