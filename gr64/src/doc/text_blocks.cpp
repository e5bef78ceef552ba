#include <cstring>

#include "doc/doc.h"
#include "jobtext/job_text.h"
#include "records/job_format.h"
#include "stream/pool.h"
#include "stream/stream.h"
#include "zwin/errors.h"

namespace {
constexpr int kTextBlockAttempts = 4;
}  // namespace

int GrWriteTextBlock(GrStream* stream, SettingsContext* settings, BYTE type, GrTextSource source) {
  GrPool* pool = stream->device->pool;
  // The count and the fill read printer data apart; a value replaced between
  // them (a re-install beside the print) gives another length, so both are
  // taken again until they agree on one state.
  for (int attempt = 0; attempt < kTextBlockAttempts; ++attempt) {
    DWORD length = 0;
    if (source(settings, 0, nullptr, &length) < 0) return 0;
    auto* block = static_cast<BYTE*>(GrPoolAlloc(pool, static_cast<SIZE_T>(length) + 12));
    if (block == nullptr) return 0;
    BlockHead head = {type, {0, 0, 0}, length};
    std::memcpy(block, &head, sizeof(head));
    DWORD filled = 0;
    int result = length == 0 ? 0 : source(settings, length, block + sizeof(head), &filled);
    // A fill that fails or gives other than the counted bytes met another value.
    if (result >= 0 && filled == length) {
      int ok = GrWriteOutput(stream, block, length + sizeof(head));
      GrPoolFree(pool, block);
      return ok;
    }
    GrPoolFree(pool, block);
  }
  // Never the counted bytes: no block rather than bytes its head does not cover.
  SetLastError(ERROR_INVALID_DATA);
  return 0;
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
