// The services layer's slots for calls up into settings.
#include "services/services_hooks.h"

ServicesUpperHooks g_servicesHooks = {};
