// The library's exports: default visibility (everything else is hidden) and
// C linkage; the list is ui64/exports.map.
#pragma once

#define ZELMUI_API extern "C" __attribute__((visibility("default")))
