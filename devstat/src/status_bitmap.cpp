/*
 * Builds the layered status picture of a printer. For each selected top-status code it picks layer
 * rows from the base table and from the table of each installed option. It then applies fixed
 * tray, interposer and family adjustments, and finally orders the layers by key, giving even keys
 * a mask. Layer sets are record arrays of StatusLayer shared by the add, remove and move helpers;
 * AddStatusLayers must run before AdjustStatusLayers, and BuildBitmapLayers reads the finished set
 * last. VokCreateBitmapInfo drives this chain from a status tree and wraps the result in
 * GlobalAlloc blocks that VokDisposeBitmapInfo frees by magic byte.
 */
#include "status_bitmap.h"

#include <cstdio>
#include <cstring>

#include "frame.h"
#include "status_select.h"
#include "status_tables.h"
#include "zwin/gdi/user.h"
#include "zwin/resource.h"

namespace devstat {

namespace {

constexpr WORD kTray4 = 6;
constexpr WORD kInterposer = 41;
// Key of the final pass in BuildBitmapLayers, used once no lower key remains.
constexpr BYTE kLastKey = 255;

// Duplicate test of AddLayer: the raster operation is not compared, and names are compared only up
// to the field size, so a name filling the whole field is not read past.
bool SameLayer(const StatusLayer& a, const StatusLayer& b) {
  return a.key == b.key && a.x == b.x && a.y == b.y && std::strncmp(a.name, b.name, sizeof(a.name)) == 0;
}

bool HasTray(const PrnInfoEx* record, WORD tray) {
  for (const TrayInfoItem* item = record->pTrayInfo; item; item = item->next) {
    if (item->key == tray) return true;
  }
  return false;
}

bool HasOption(const PrnInfoEx* record, WORD option) {
  for (const SmallListItem* item = record->pDeviceInfo; item; item = item->next) {
    if (item->key == option) return true;
  }
  return false;
}

// Null when no table has that option code; AddStatusLayers skips such options.
const LayerTable* TableOf(LONG option) {
  for (const LayerTable& table : kLayerTables) {
    if (table.option == option) return &table;
  }
  return nullptr;
}

// Exact mode when some row of any table names the code itself.
bool AnyExactRow(const char* code) {
  for (const LayerTable& table : kLayerTables) {
    for (const LayerRow& row : table.rows) {
      if (std::strcmp(row.pattern, code) == 0) return true;
    }
  }
  return false;
}

// Picks the row for one code: the first row that matches (exact text or pattern, per `exact`),
// else the table's first default row, else nothing. Its layers are added in order until the first
// null or empty name, so a row may use fewer than twelve. Example: code "30341" against rows
// "30xx1" then the default picks "30xx1" in pattern mode, but the default in exact mode.
DWORD AddTableRow(const LayerTable& table, const char* code, bool exact, RecordArray* set) {
  const LayerRow* chosen = nullptr;
  const LayerRow* fallback = nullptr;
  for (const LayerRow& row : table.rows) {
    if (!fallback && std::strcmp(row.pattern, kDefaultLayerRow) == 0) fallback = &row;
    bool hit = exact ? std::strcmp(row.pattern, code) == 0 : MatchCodePattern(code, row.pattern);
    if (hit) {
      chosen = &row;
      break;
    }
  }
  if (!chosen) chosen = fallback;
  if (!chosen) return ERROR_SUCCESS;
  for (const TableLayer& layer : chosen->layers) {
    if (!layer.name || !layer.name[0]) break;
    DWORD error = AddNamedLayer(set, layer.name, layer.x, layer.y, layer.key);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

// Appends the layer's raw bytes; false when the buffer cannot grow.
bool AppendLayer(ByteBuffer* out, const StatusLayer& layer) { return BufferWrite(out, &layer, sizeof(layer)); }

}  // namespace

RecordArray* NewLayerSet() { return NewRecordArray(sizeof(StatusLayer), kLayerGrowth, 0); }

// A duplicate returns success without appending, so a layer named by two tables is drawn once;
// each add scans the whole set.
DWORD AddLayer(RecordArray* set, const StatusLayer& layer) {
  RecordCursor cursor = StartRecords(set);
  while (auto* existing = static_cast<const StatusLayer*>(NextRecord(&cursor))) {
    if (SameLayer(*existing, layer)) return ERROR_SUCCESS;
  }
  return AppendRecord(set, &layer) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// The layer starts zeroed, so its raster operation is 0 until BuildBitmapLayers sets it; a name
// that leaves no room for a terminator is refused with DEVSTAT_ERROR_NOT_FOUND rather than cut.
DWORD AddNamedLayer(RecordArray* set, const char* name, LONG x, LONG y, BYTE key) {
  StatusLayer layer{};
  size_t length = strnlen(name, sizeof(layer.name));
  if (length >= sizeof(layer.name)) return DEVSTAT_ERROR_NOT_FOUND;
  std::memcpy(layer.name, name, length);
  layer.x = x;
  layer.y = y;
  layer.key = key;
  return AddLayer(set, layer);
}

void RemoveLayers(RecordArray* set, BYTE key) {
  ByteBuffer* buffer = set->buffer;
  // Records are 1-based; after deleting record k the next one slides into slot k, so k advances
  // only past records that stay. Example: keys 5, 7, 5 removing 5: slot 1 is deleted, the 7 now in
  // slot 1 is kept, the 5 now in slot 2 is deleted, then slot 2 is empty and the loop ends.
  DWORD k = 1;
  while (auto* layer = static_cast<StatusLayer*>(RecordAt(set, k))) {
    if (layer->key != key) {
      ++k;
      continue;
    }
    // Deletes in place by moving the buffer cursor to the record's byte offset, k - 1 records in.
    SetBufferCursor(buffer, static_cast<LONG>((k - 1) * sizeof(StatusLayer)), kSeekSet);
    BufferDelete(buffer, sizeof(StatusLayer));
  }
}

// Edits each layer of the key in place through the cursor's record pointers; a key absent from the
// set changes nothing.
void MoveLayers(RecordArray* set, BYTE key, LONG dx, LONG dy) {
  RecordCursor cursor = StartRecords(set);
  while (auto* layer = static_cast<StatusLayer*>(NextRecord(&cursor))) {
    if (layer->key != key) continue;
    layer->x += dx;
    layer->y += dy;
  }
}

// Each code becomes unsigned decimal text, so -254 becomes "4294967042". The base table and then
// each listed option's table add one row for the code. The first failure stops the loop and is
// returned; layers already added stay in the set.
DWORD AddStatusLayers(DWORD /*kind*/, const PrnInfoEx* record, RecordArray* codes, RecordArray* set) {
  RecordCursor cursor = StartRecords(codes);
  LONG code;
  while (NextRecordCopy(&cursor, &code)) {
    char text[12];
    std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(static_cast<DWORD>(code)));
    bool exact = AnyExactRow(text);
    DWORD error = AddTableRow(*TableOf(kBaseLayerTable), text, exact, set);
    for (const SmallListItem* option = record->pDeviceInfo; option && error == ERROR_SUCCESS; option = option->next) {
      const LayerTable* table = TableOf(option->key);
      if (table) error = AddTableRow(*table, text, exact, set);
    }
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

// Runs after all codes are added, so the rules see every table's layers. With tray 4 key 112 goes;
// without it the key-1 layers go before BM_BASE2 is added at key 1, keys 110 and 140 go and keys
// 120 and 130 move 14 in y. With the interposer keys 30, 160, 170, 180 and 220 move -13 in x and
// key 150 goes; without it key 152 goes. Family 2 drops key 246, others key 248.
DWORD AdjustStatusLayers(DWORD kind, const PrnInfoEx* record, RecordArray* set) {
  if (HasTray(record, kTray4)) {
    RemoveLayers(set, 112);
  } else {
    RemoveLayers(set, 1);
    DWORD error = AddNamedLayer(set, "BM_BASE2", 0, 0, 1);
    if (error != ERROR_SUCCESS) return error;
    RemoveLayers(set, 110);
    RemoveLayers(set, 140);
    MoveLayers(set, 120, 0, 14);
    MoveLayers(set, 130, 0, 14);
  }
  if (HasOption(record, kInterposer)) {
    MoveLayers(set, 30, -13, 0);
    RemoveLayers(set, 150);
    for (BYTE key : {160, 170, 180, 220}) MoveLayers(set, key, -13, 0);
  } else {
    RemoveLayers(set, 152);
  }
  RemoveLayers(set, StatusFamily(kind) == 2 ? 246 : 248);
  return ERROR_SUCCESS;
}

// Each outer pass finds the smallest key above the last one emitted and emits that key's layers in
// set order; when none lies below 255 the pass emits key 255 and stops. Since last starts at 0,
// key-0 layers are never emitted. Example: keys 2, 1, 255 emit key 1 copied, then key 2 as mask
// and image, then key 255 copied.
StatusLayer* BuildBitmapLayers(RecordArray* set, DWORD* count, bool* failed) {
  *count = 0;
  *failed = false;
  ByteBuffer* out = NewByteBuffer(kLayerGrowth * sizeof(StatusLayer), 0);
  if (!out) {
    *failed = true;
    return nullptr;
  }
  bool ok = true;
  DWORD last = 0;
  while (ok) {
    // The next key above the last one; 255 when none is left below it.
    DWORD key = kLastKey;
    RecordCursor scan = StartRecords(set);
    while (auto* layer = static_cast<const StatusLayer*>(NextRecord(&scan))) {
      if (layer->key > last && layer->key < key) key = layer->key;
    }
    RecordCursor emit = StartRecords(set);
    while (ok) {
      auto* layer = static_cast<const StatusLayer*>(NextRecord(&emit));
      if (!layer) break;
      if (layer->key != key) continue;
      StatusLayer drawn = *layer;
      // Odd keys are drawn opaque with a copy operation, one entry each.
      if (key % 2 == 1) {
        drawn.rop = STATUS_ROP_COPY;
        ok = AppendLayer(out, drawn);
        continue;
      }
      // The "_B" suffix and its terminator need three more bytes, so a name of 30 or more
      // characters fails the whole build rather than being cut.
      size_t length = strnlen(layer->name, sizeof(layer->name));
      if (length >= 30) {
        ok = false;
        break;
      }
      StatusLayer mask = *layer;
      std::memcpy(mask.name + length, "_B", 3);
      mask.rop = STATUS_ROP_AND;
      drawn.rop = STATUS_ROP_OR;
      // The mask comes first with AND, then the image with OR, the order the pair is drawn in.
      ok = AppendLayer(out, mask) && AppendLayer(out, drawn);
    }
    if (key == kLastKey) break;
    last = key;
  }
  StatusLayer* layers = nullptr;
  if (ok) {
    *count = BufferLength(out) / sizeof(StatusLayer);
    // The data block is handed to the caller; an empty result returns null with count 0 and failed
    // false.
    layers = *count ? static_cast<StatusLayer*>(DetachBuffer(out)) : nullptr;
  }
  FreeByteBuffer(out);
  *failed = !ok;
  return layers;
}

}  // namespace devstat

using namespace devstat;

namespace {

// Sets the thread's last error and returns null, the failure shape of the bitmap exports.
BitmapInfo* FailInfo(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

// Resolves the working record, selects the top codes, builds and adjusts the layer set and orders
// it; the temporary arrays are freed on every path. Any failure after resolution is reported as
// ERROR_NOT_ENOUGH_MEMORY. On success the caller owns one BitmapInfo with one entry holding the
// layer block (null when nothing is drawn), all released by VokDisposeBitmapInfo.
extern "C" DEVSTAT_API BitmapInfo* VokCreateBitmapInfo(uint32_t kind, QueryInfo* tree, uint32_t version) {
  if (!tree || !IsStatusKind(kind) || !VersionByteIs(version, DEVSTAT_VERSION_STATUS)) {
    return FailInfo(ERROR_INVALID_PARAMETER);
  }
  WorkingRecord work;
  DWORD error = ResolveStatus(kind, tree, &work);
  if (error != ERROR_SUCCESS) return FailInfo(error);
  const PrnInfoEx* record = work.Record();

  RecordArray* set = NewLayerSet();
  // The code array is made only when the set exists, so one check covers both allocations.
  RecordArray* codes = set ? NewRecordArray(sizeof(LONG), kStatusGrowth, 0) : nullptr;
  if (!codes) {
    if (set) FreeRecordArray(set);
    return FailInfo(ERROR_NOT_ENOUGH_MEMORY);
  }
  // Only a kind without priority table gives the empty picture; any other
  // failure fails the call, so no picture silently lacks a layer.
  error = SelectTopStatus(kind, record, codes);
  if (error == DEVSTAT_ERROR_NOT_FOUND) {
    error = ERROR_SUCCESS;
  } else if (error == ERROR_SUCCESS) {
    error = AddStatusLayers(kind, record, codes, set);
    if (error == ERROR_SUCCESS) error = AdjustStatusLayers(kind, record, set);
  }
  FreeRecordArray(codes);

  DWORD count = 0;
  bool failed = false;
  StatusLayer* layers = error == ERROR_SUCCESS ? BuildBitmapLayers(set, &count, &failed) : nullptr;
  FreeRecordArray(set);
  if (error != ERROR_SUCCESS || failed) return FailInfo(ERROR_NOT_ENOUGH_MEMORY);

  // GPTR memory is zero-filled; on a failed allocation the entry and the layer block are freed
  // before returning.
  auto* entry = static_cast<BitmapInfoEntry*>(GlobalAlloc(GPTR, sizeof(BitmapInfoEntry)));
  auto* info = entry ? static_cast<BitmapInfo*>(GlobalAlloc(GPTR, sizeof(BitmapInfo))) : nullptr;
  if (!info) {
    if (entry) GlobalFree(entry);
    if (layers) GlobalFree(layers);
    return FailInfo(ERROR_NOT_ENOUGH_MEMORY);
  }
  entry->magic = BITMAP_INFO_ENTRY_MAGIC;
  entry->layerCount = count;
  entry->layerSize = sizeof(StatusLayer);
  entry->layers = layers;
  info->magic = BITMAP_INFO_MAGIC;
  info->entryCount = 1;
  info->entrySize = sizeof(BitmapInfoEntry);
  info->entries = entry;
  SetLastError(ERROR_SUCCESS);
  return info;
}

// Accepts a whole BitmapInfo or a lone entry, told apart by the first byte read as a magic value;
// anything else is refused with 87 and nothing is freed.
extern "C" DEVSTAT_API int32_t VokDisposeBitmapInfo(void* object) {
  if (!object) return Fail(ERROR_INVALID_PARAMETER);
  BYTE magic = *static_cast<const BYTE*>(object);
  if (magic == BITMAP_INFO_ENTRY_MAGIC) {
    auto* entry = static_cast<BitmapInfoEntry*>(object);
    if (entry->layers) GlobalFree(entry->layers);
    GlobalFree(entry);
    return Succeed();
  }
  if (magic != BITMAP_INFO_MAGIC) return Fail(ERROR_INVALID_PARAMETER);
  auto* info = static_cast<BitmapInfo*>(object);
  // Every entry is checked before anything is freed, so a refused record
  // can be handed back again without a double free.
  for (DWORD i = 0; i < info->entryCount; ++i) {
    if (!info->entries || info->entries[i].magic != BITMAP_INFO_ENTRY_MAGIC) return Fail(ERROR_INVALID_PARAMETER);
  }
  for (DWORD i = 0; i < info->entryCount; ++i) {
    if (info->entries[i].layers) GlobalFree(info->entries[i].layers);
  }
  // The entries form one array, freed once after the layer blocks of all its entries.
  if (info->entries) GlobalFree(info->entries);
  GlobalFree(info);
  return Succeed();
}

// On failure the last error is left as LoadBitmapA set it.
extern "C" DEVSTAT_API void* VokLoadBitmap(const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = LoadBitmapA(ModuleHandle(), name);
  if (bitmap) SetLastError(ERROR_SUCCESS);
  return bitmap;
}

// Returns a pointer into the module's bitmap resource data, which the caller does not free; any
// failing step returns null with that step's last error.
extern "C" DEVSTAT_API const void* VokLoadDIBitmap(const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = ModuleHandle();
  HRSRC found = FindResourceA(module, name, RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data) SetLastError(ERROR_SUCCESS);
  return data;
}
