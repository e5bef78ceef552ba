// Hooks for tests of the allowed-value rules and the exclusion engine.
#pragma once

#include "settings/allowed_values.h"

namespace zelm::test {

// Replaces the PJL command table that GetPjlCommandTable hands out (null:
// back to the shipped rows); the shipped rows never change.
void SetPjlCommandTable(const PjlCommandDef* rows, int count);

}  // namespace zelm::test
