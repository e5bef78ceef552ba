// Work-area fields of the item access and rule code.
#include "settings/item_work.h"

#include "settings/context.h"

// Ties the advertised buffer size to the work area's text array, so changing one without the other
// stops the build.
static_assert(kWorkTextBufferChars == kWorkTextChars);

void* WorkLiveAreas(SettingsContext* context) {
  return context ? context->itemAreas : nullptr;
}

void* WorkLiveAreasForWrite(SettingsContext* context) {
  if (!context || !context->itemAreas) return nullptr;
  // Until a context has its own block it shows the template's shared one.
  if (context->itemAreas == GetTemplateContext()->itemAreas) return nullptr;
  return context->itemAreas;
}

void* WorkLoadedCopy(SettingsContext* context) {
  // Like every accessor here, a null context or a context without a work area yields null, and the
  // writers below then store nothing.
  return context && context->workArea ? context->workArea->loadedCopy : nullptr;
}

void* WorkLockDefaultCopy(SettingsContext* context) {
  return context && context->workArea ? context->workArea->lockDefaultCopy : nullptr;
}

void WorkMarkSettingsChanged(SettingsContext* context) {
  if (context && context->workArea) context->workArea->settingsChanged = 1;
}

DWORD* WorkPendingRefresh(SettingsContext* context) {
  return context && context->workArea ? &context->workArea->pendingRefresh : nullptr;
}

DWORD* WorkHistoryRefresh(SettingsContext* context, int level) {
  // Only levels 0-2 exist; any other level gives null.
  if (!context || !context->workArea || level < 0 || level > 2) return nullptr;
  return &context->workArea->refreshWords[level];
}

LONG* WorkSettingsLoadStatus(SettingsContext* context) {
  return context && context->workArea ? &context->workArea->settingsLoadStatus : nullptr;
}

WCHAR* WorkTextBuffer(SettingsContext* context) {
  return context && context->workArea ? context->workArea->text : nullptr;
}
