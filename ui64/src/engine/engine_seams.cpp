// Entry points the engine calls whose owners come later: value change and
// conflicts, tooltips, context help.
#include "engine/engine_services.h"

int ApplyControlValue(SettingsContext*, PageRecord*, ControlRecord*, WORD, int) {
  // seam: the value-change procedure (store, rules, conflicts, preset upkeep)
  return 0;
}

int ResolveConflictByDialog(SettingsContext*, PageRecord*, const ItemDescriptor*, WORD) {
  // seam: the conflict resolution by rule actions and sub-dialog
  return 0;
}

int ShowConflictMessage(SettingsContext*, const AlertEntry*, HWND) {
  // seam: the conflict message box of an alert entry
  return 0;
}

void ClearConflictDialogGuard(SettingsContext*, UINT, WPARAM, LPARAM, int) {
  // seam: clearing the conflict-dialog guard on OK, Cancel and apply
}

void RefreshTooltip(SettingsContext*, ControlRecord*, HWND, int, int) {
  // seam: the custom tooltip (show and hide)
}

void ShowControlHelp(HWND, HWND, UINT) {
  // seam: context help on controls
}
