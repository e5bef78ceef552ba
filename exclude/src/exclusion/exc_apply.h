// Applying PJL SET commands to an exclusion handle and resolving one step
// into a change list and a new command base.
#pragma once

#include "exclusion/exclusion_handle.h"
#include "settings/allowed_values.h"

// What applying one command did.
constexpr int kExcApplyOrdinary = 0;
constexpr int kExcApplyPunchHole = 2;
constexpr int kExcApplyPunch = 3;

// Items a command base must give: paper size, orientation, output paper
// size, paper source.
constexpr int kExcRequiredCommandCount = 4;
extern const int ExcRequiredCommands[kExcRequiredCommandCount];

// Item 120 combines the punch position with the hole kind (slot 723).
struct ExcPunchTypeRow {
  int holeKind;
  int typeBase;
};
constexpr int kExcPunchTypeCount = 6;
extern const ExcPunchTypeRow ExcPunchTypeTable[kExcPunchTypeCount];

// Item 94 combines the binding side with the booklet kind (slot 724).
struct ExcBookletTypeRow {
  int booklet;
  int typeBase;
};
constexpr int kExcBookletTypeCount = 3;
extern const ExcBookletTypeRow ExcBookletTypeTable[kExcBookletTypeCount];

// Records slot `item` (items 0 and above the slot count record nothing) and
// writes items up to 722. With propagation only an absent or different slot
// is written, then the item's rules run and the slots refresh.
void ExcSetSlot(ExclusionHandle* handle, int item, int value, int propagate);
// Every present context slot from the context, then slot 724 from 94 and,
// with holeKind, slot 723 from 120. -1 without slots or context.
int ExcRefreshSlots(ExclusionHandle* handle, int holeKind);
// One command; the apply code.
int ExcApplyCommand(ExclusionHandle* handle, const PjlCommandDef* row, const char* name, const char* value,
                    int propagate);
int ExcPunchType(const ExclusionHandle* handle, int position);
int ExcHoleKind(const ExclusionHandle* handle, int type);
int ExcBookletType(const ExclusionHandle* handle, int side);
// 0 when every required slot is present, else -1.
int ExcCheckRequiredCommands(const ExclusionHandle* handle);
// Constraint pass, new command list, change list and merged base. 1 (a
// change list stored), 0 (none) or -1 (no memory: the change list and the
// base are as before; the caller puts slots and settings back).
int ExcBuildChange(ExclusionHandle* handle, const char* issued, int applyCode);
