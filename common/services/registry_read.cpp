// Read-only registry opens.
#include "services/registry_read.h"

// Returns ERROR_INVALID_PARAMETER without touching anything when no out pointer is given.
LONG RegOpenKeyReadOnly(HKEY root, const WCHAR* subkey, HKEY* key) {
  if (!key) return ERROR_INVALID_PARAMETER;
  *key = nullptr;
  LONG error = RegOpenKeyExW(root, subkey, 0, KEY_READ, key);
  // Cleared again so callers can rely on a null key whenever the result is not ERROR_SUCCESS.
  if (error != ERROR_SUCCESS) *key = nullptr;
  return error;
}
