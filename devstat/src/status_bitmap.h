// Status pictures: the layer set of the top statuses (tables by option,
// then the fixed adjustments) and its drawing order with masks.
#pragma once

#include "byte_buffer.h"
#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// A layer set is a record array of StatusLayer (growth 20 layers, 960 bytes).
constexpr DWORD kLayerGrowth = 20;
RecordArray* NewLayerSet();

// 0 or 8; a layer equal in key, x, y and name to one in the set is not added
// again.
DWORD AddLayer(RecordArray* set, const StatusLayer& layer);
// 0, 8, or 0x2000FFFF for a name of 32 characters or more.
DWORD AddNamedLayer(RecordArray* set, const char* name, LONG x, LONG y, BYTE key);
void RemoveLayers(RecordArray* set, BYTE key);
void MoveLayers(RecordArray* set, BYTE key, LONG dx, LONG dy);
// The table layers of every selected code: the base table, then the table of
// each installed option in list order. 0 or 8.
DWORD AddStatusLayers(DWORD kind, const PrnInfoEx* record, RecordArray* codes, RecordArray* set);
// Tray 4, interposer and family rules, applied after the codes. 0 or 8.
DWORD AdjustStatusLayers(DWORD kind, const PrnInfoEx* record, RecordArray* set);
// The layers in drawing order (keys ascending, 255 last, key 0 never; even
// keys as a "_B" mask ANDed and the image ORed, odd keys copied), as one
// GlobalAlloc block; null (and *count 0) when nothing is drawn or on failure
// (*failed set).
StatusLayer* BuildBitmapLayers(RecordArray* set, DWORD* count, bool* failed);

}  // namespace devstat
