// The user lists' walk guard: a walk over list entries under a device-mode
// history push and a pop with restore.
#pragma once

#include "services/memory.h"
#include "settings/context.h"
#include "settings/devmode_history.h"

// A list walk under a history push and a pop with restore. The pop clears
// every change mark and the settings-changed word; a walk runs inside reads
// (the paper geometry loads the custom sizes), so the marks the caller had
// are put back and the user's pending changes are not forgotten.
class ListWalk {
 public:
  explicit ListWalk(SettingsContext* context) : context_(context) {
    const INT_PTR count = context_->items->count;
    if (count > 0 && context_->items->rows) {
      marks_ = static_cast<BYTE*>(MemAlloc(static_cast<size_t>(count)));
      if (marks_) {
        for (INT_PTR i = 0; i < count; ++i) marks_[i] = static_cast<BYTE>(context_->items->rows[i].state & 3u);
        count_ = count;
      }
    }
    changed_ = context_->workArea->settingsChanged;
    DevmodeHistoryPush(context_);
  }
  ~ListWalk() {
    DevmodeHistoryPop(context_, 1);
    context_->workArea->settingsChanged = changed_;
    if (marks_) {
      ItemRecord* rows = context_->items->rows;
      for (INT_PTR i = 0; i < count_ && i < context_->items->count; ++i) rows[i].state |= marks_[i];
      MemFree(marks_);
    }
  }
  ListWalk(const ListWalk&) = delete;
  ListWalk& operator=(const ListWalk&) = delete;

 private:
  SettingsContext* context_;
  BYTE* marks_ = nullptr;
  INT_PTR count_ = 0;
  DWORD changed_ = 0;
};
