// The process's image cache as a list, for the model's test hooks
// (model/mdl_cache_test_hooks.cpp, built into test programs only).
#pragma once

#include "model/mdl_image.h"

// One cached image, keyed by the whole data-file path compared without case.
struct MdlCacheEntry {
  MdlCacheEntry* next;
  ModelImage* image;
  WCHAR* key;
};

// The first entry (null: empty); walked under MdlLocalLockEnter.
extern MdlCacheEntry* g_cacheHead;
