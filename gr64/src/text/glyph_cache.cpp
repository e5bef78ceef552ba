// The glyph cache: a mirror of the glyphs the printer holds on the page.
#include "pdev/pdev_ops.h"
#include "text/text.h"

BOOL GrGlyphCacheEmpty(GrPdev* device) {
  for (GrGlyphEntry*& bucket : device->glyphCache) {
    GrGlyphEntry* entry = bucket;
    bucket = nullptr;
    while (entry != nullptr) {
      GrGlyphEntry* next = entry->next;
      GrPoolFree(device->pool, entry);
      entry = next;
    }
  }
  // Nothing found before the emptying may be found after it.
  device->glyphCounter = static_cast<WORD>(device->glyphCounter + 1);
  return TRUE;
}

DWORD GrGlyphBucket(DWORD fontIdentity, WORD generation, WORD code) {
  return (fontIdentity + generation + code) & (GR_GLYPH_BUCKETS - 1);
}

int GrGlyphCacheFind(GrPdev* device, DWORD bucket, DWORD fontIdentity, WORD generation, WORD code, BYTE codeKind) {
  if (bucket >= GR_GLYPH_BUCKETS) return 0;
  for (const GrGlyphEntry* entry = device->glyphCache[bucket]; entry != nullptr; entry = entry->next) {
    if (entry->fontIdentity == fontIdentity && entry->generation == generation && entry->code == code &&
        entry->codeKind == codeKind) {
      return 1;
    }
  }
  return 0;
}

GrGlyphEntry* GrGlyphCacheAdd(GrPdev* device, DWORD bucket, DWORD fontIdentity, WORD generation, WORD code,
                              BYTE codeKind) {
  if (bucket >= GR_GLYPH_BUCKETS) return nullptr;
  auto* entry = static_cast<GrGlyphEntry*>(GrPoolAlloc(device->pool, sizeof(GrGlyphEntry)));
  if (entry == nullptr) return nullptr;
  entry->fontIdentity = fontIdentity;
  entry->generation = generation;
  entry->code = code;
  entry->codeKind = codeKind;
  entry->next = nullptr;
  // At the end of the chain: every entry before it stays findable.
  GrGlyphEntry** link = &device->glyphCache[bucket];
  while (*link != nullptr) link = &(*link)->next;
  *link = entry;
  return entry;
}
