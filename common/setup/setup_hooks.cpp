/*
 * Defines the hook table zero-filled, so every slot starts empty.
 */
#include "setup/setup_hooks.h"

SetupLibraryHooks g_setupHooks = {};
