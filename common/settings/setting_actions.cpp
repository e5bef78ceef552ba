// Action codes of the model's rules and of control records.
#include "settings/setting_actions.h"

#include "settings/item_rules.h"
#include "settings/item_seams.h"

void DispatchSettingAction(SettingsContext* context, WORD action) {
  if (!context) return;
  switch (action) {
    case 1:
    case 3:
    case 4:
      UpdateAfterPaperChange(context, action);
      return;
    case 2:
      MarkChangeGroups(context, 0x10000000u);
      return;
    default:
      UcfRunActionHooks(context, action);
      return;
  }
}
