// Tables of the dialog engine that take no context.
#include "model/ui_tables.h"

const WORD* GetControlKindData(const ControlRecord* control, WORD tag) {
  if (!control || !control->kindData) return nullptr;
  const WORD* block = static_cast<const WORD*>(control->kindData);
  return block[0] == tag ? block : nullptr;
}

WORD GetCommandNotifyCode(WPARAM wParam, LPARAM) { return static_cast<WORD>((wParam >> 16) & 0xFFFF); }
