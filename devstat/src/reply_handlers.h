// The handlers the answer dispatcher runs where an answer path matches a
// table row. Each reads the tokens it needs from the dispatcher's scanner and
// updates the record.
#pragma once

#include "answer_tables.h"
#include "devstat.h"
#include "pjl_tokenizer.h"
#include "zwin/kernel.h"

namespace devstat {

// Token buffers of the answer handling: words of at most 32 characters.
constexpr DWORD kAnswerWordSize = 33;

// Runs the handler `id` with the row's value. 0 or an error code (87 an
// answer of the wrong shape, 8 no memory, 13 a syntax error); the dispatcher
// does not look at it.
DWORD RunReplyHandler(ReplyHandlerId id, PjlScanner* scanner, PrnInfoEx* record, DWORD value);

}  // namespace devstat
