// Answer trees: the check that every PJL category asked was answered, and
// the dispatch of the answers into a PrnInfoEx.
#pragma once

#include <span>

#include "answer_tables.h"
#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// The text of an answer-text node (types 1000 and 1002): its data when they
// hold a terminating zero, else null. Nothing past the data is read.
const char* QueryNodeText(const QueryInfo* node);

// Checks the answer tree against the query copy under it, then reads every
// answer into the record: 0, 87 (tree of the wrong shape, an empty or
// unterminated answer text), 13 (the query copy is not PJL), 0x20000002 (a
// category asked was not answered) or the device-ID parser's error.
DWORD ParseCentroData(std::span<const ReplyPathRow> specific, QueryInfo* tree, PrnInfoEx* record);
// 0, 87, 13 or 0x20000002.
DWORD CheckAnswerMatchesQuery(QueryInfo* tree);
// Every category of the query text must be a category of the reply text,
// followed later by a form feed: 0, 13 (query not PJL) or 0x20000002.
DWORD CheckPjlCategories(const char* query, const char* reply);
// Walks the reply, keeps the answer path and runs the handlers of every row
// (of `specific`, then of the general table) whose path equals it. A block
// that breaks the grammar is skipped up to the next "@PJL"; the result is 13
// when one was, else 0.
DWORD DispatchPjlReply(PrnInfoEx* record, std::span<const ReplyPathRow> specific, const char* reply);

}  // namespace devstat
