// Read-only registry opens. Every key the common library only reads is
// opened through here, with KEY_READ and nothing more, so a read never needs
// (or takes) a right to change the key.
#pragma once

#include "zwin/registry.h"
#include "zwin/types.h"

// RegOpenKeyExW (root, subkey, 0, KEY_READ); its result. *key is null on
// failure.
LONG RegOpenKeyReadOnly(HKEY root, const WCHAR* subkey, HKEY* key);
