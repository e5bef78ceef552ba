// The one list of items that hold secrets: job, stored and print-and-save
// passwords and their confirmation copies, the password-input field, and the
// authentication passwords and keys. No writer of a settings file, preset,
// list or lock default carries them, and no plain restore reads them.
#pragma once

#include "zwin/types.h"

inline constexpr WORD kSecretItems[] = {207, 208, 608, 609, 610, 682, 683, 1113, 1114, 1115, 1116, 1552};

inline bool IsSecretItemNumber(WORD item) {
  for (WORD secret : kSecretItems)
    if (item == secret) return true;
  return false;
}
