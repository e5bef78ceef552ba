#include <cstring>

#include "doc/doc.h"
#include "jobtext/job_text.h"
#include "records/job_format.h"
#include "stream/pool.h"
#include "stream/stream.h"

int GrWriteTextBlock(GrStream* stream, SettingsContext* settings, BYTE type, GrTextSource source) {
  DWORD length = 0;
  if (source(settings, 0, nullptr, &length) < 0) return 0;
  GrPool* pool = stream->device->pool;
  auto* block = static_cast<BYTE*>(GrPoolAlloc(pool, static_cast<SIZE_T>(length) + 12));
  if (block == nullptr) return 0;
  BlockHead head = {type, {0, 0, 0}, length};
  std::memcpy(block, &head, sizeof(head));
  DWORD filled = 0;
  // The fill walk must give the counted bytes exactly; anything else leaves
  // the block unwritten rather than sending bytes the head does not cover.
  int ok = length == 0 || (source(settings, length, block + sizeof(head), &filled) >= 0 && filled == length);
  if (ok) ok = GrWriteOutput(stream, block, length + sizeof(head));
  GrPoolFree(pool, block);
  return ok;
}

int GrWriteJobStartBlock(GrStream* stream, SettingsContext* settings) {
  return GrWriteTextBlock(stream, settings, GR_BLOCK_JOB_TEXT, GrJobStartText);
}

int GrWritePageStartBlock(GrStream* stream, SettingsContext* settings) {
  if (!GrWriteTextBlock(stream, settings, GR_BLOCK_PAGE_TEXT, GrPageStartText)) return 0;
  BlockHead empty = {GR_BLOCK_EMPTY, {0, 0, 0}, 0};
  return GrWriteOutput(stream, reinterpret_cast<const BYTE*>(&empty), sizeof(empty));
}

int GrWritePageEndBlock(GrStream* stream, SettingsContext* settings) {
  return GrWriteTextBlock(stream, settings, GR_BLOCK_PAGE_END, GrPageEndText);
}
