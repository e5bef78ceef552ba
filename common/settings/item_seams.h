// Functions of other parts of the library that item access and the item
// rules call.
#pragma once

#include "settings/cond_eval.h"
#include "model/model_db.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/resource_libs.h"
#include "zwin/types.h"

struct CondCell;

// Custom paper sizes: loads custom-size entry index into its items.
int FreeSizeLoadByIndex(SettingsContext* context, int index);

// Setting-module framework: the action broadcast and the event broadcast.
void UcfRunActionHooks(SettingsContext* context, WORD action);
void UcfNotifyModules(SettingsContext* context, UINT event, void* argument);

// Model image: the descriptor of an identifier.
const ItemDescriptor* MdlGetKeywordDescriptor(SettingsContext* context, WORD identifier);
