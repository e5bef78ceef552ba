// The glyph cache: a mirror of the glyphs the printer holds on the page.
#include "pdev/pdev_ops.h"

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
