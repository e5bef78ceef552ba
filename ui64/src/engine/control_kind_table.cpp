// The control-kind table the engine dispatches through.
#include "engine/engine_services.h"

const ControlKindRow* GetControlKindTable(DWORD* count) {
  // seam: the control kinds' rows (every dispatcher does nothing without them)
  if (count) *count = 0;
  return nullptr;
}
