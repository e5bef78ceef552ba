// Printer, driver and resource names: the declarations live with their
// services (names.h, resource_libs.h); this header gathers them for the
// context and the process services.
#pragma once

#include "settings/names.h"
#include "settings/resource_libs.h"
