/*
 * Turns a printer's answer tree into PrnInfoEx fields. VokSetCentroDataTo checks its arguments and
 * hands the tree to ParseCentroData. That function first runs CheckAnswerMatchesQuery, which looks
 * for the query copy among the answers and requires that every asked device ID and every asked PJL
 * category was answered. After that each PJL text child goes through DispatchPjlReply and each
 * device-ID child through ParseDeviceId. DispatchPjlReply tokenizes with the PJL scanner and keeps
 * a five-word path (command, category, line key, indent key, indent value). After each word it
 * runs every table row whose path equals the current one.
 */
#include "pjl_answer.h"

#include <cstring>

#include "device_id.h"
#include "frame.h"
#include "pjl_tokenizer.h"
#include "prninfoex_lists.h"
#include "query_tree.h"
#include "reply_handlers.h"

namespace devstat {

namespace {

// Token buffers of the answer check.
constexpr DWORD kCheckWordSize = 100;
// The emulation value the data of an emulation root must hold.
constexpr DWORD kEmulationZelm = 15;
// One word each for command, category, line key, indent key and indent value.
constexpr size_t kPathWords = 5;

// Whether the reply holds `category` as a category word with a form feed
// somewhere after it, read without a syntax error up to there.
bool ReplyAnswers(const char* reply, const char* category) {
  // Each call scans the reply again from its start, so checking a query with n categories reads
  // the reply n times.
  PjlScanner scanner;
  StartPjlScan(&scanner, reply);
  char token[kCheckWordSize];
  bool found = false;
  for (;;) {
    DWORD type = 0;
    if (NextPjlToken(&scanner, token, sizeof(token), &type) != ERROR_SUCCESS) return false;
    if (type == kPjlEnd) return false;
    if (!found) {
      // Once the category is seen, every later token is skipped until a form feed, which proves
      // the answer. If the text ends or breaks the grammar first, the category counts as
      // unanswered.
      found = type == kPjlCategory && std::strcmp(token, category) == 0;
    } else if (type == kPjlFormFeed) {
      return true;
    }
  }
}

using AnswerPath = char[kPathWords][kAnswerWordSize];

// All five words must be equal, empty ones included, so a row with empty trailing words matches
// only while those words are cleared.
bool PathMatches(const ReplyPathRow& row, const AnswerPath& path) {
  for (size_t i = 0; i < kPathWords; ++i) {
    if (std::strcmp(row.path[i], path[i]) != 0) return false;
  }
  return true;
}

// Every row is tested on its own, so one token can run several handlers.
void RunMatchingRows(std::span<const ReplyPathRow> rows, const AnswerPath& path, PjlScanner* scanner,
                     PrnInfoEx* record) {
  for (const ReplyPathRow& row : rows) {
    // Results do not matter here: a handler that stops early leaves the
    // rest of its block to the dispatcher.
    if (PathMatches(row, path)) RunReplyHandler(row.handler, scanner, record, row.value);
  }
}

}  // namespace

const char* QueryNodeText(const QueryInfo* node) {
  if (!node || node->dataSize == 0) return nullptr;
  const void* data = QUERY_INFO_DATA(const_cast<QueryInfo*>(node));
  // The terminator is searched only within dataSize bytes, so a text with no zero inside its data
  // is rejected, not read past.
  return std::memchr(data, '\0', node->dataSize) ? static_cast<const char*>(data) : nullptr;
}

DWORD CheckPjlCategories(const char* query, const char* reply) {
  PjlScanner scanner;
  StartPjlScan(&scanner, query);
  char category[kCheckWordSize];
  for (;;) {
    DWORD type = 0;
    // A category found missing earlier has returned already.
    if (NextPjlToken(&scanner, category, sizeof(category), &type) != ERROR_SUCCESS) return ERROR_INVALID_DATA;
    if (type == kPjlEnd) return ERROR_SUCCESS;
    if (type == kPjlCategory && !ReplyAnswers(reply, category)) return DEVSTAT_ERROR_ANSWER_MISMATCH;
  }
}

DWORD CheckAnswerMatchesQuery(QueryInfo* tree) {
  // Only answer roots and emulation roots hold answers.
  if (!tree || (tree->type != QUERY_NODE_ANSWER_ROOT && tree->type != QUERY_NODE_EMUL_ROOT)) {
    return ERROR_INVALID_PARAMETER;
  }
  QueryInfo* answers = FirstQueryChild(tree);
  // The query copy is one of the tree's own children.
  QueryInfo* query = FindQueryNode(answers, QUERY_NODE_QUERY_ROOT);
  if (!query) return ERROR_SUCCESS;  // nothing to check against
  // If the query asked for a device ID, the answers must hold a device-ID node with data.
  if (FindQueryNode(FirstQueryChild(query), QUERY_NODE_DEVICE_ID)) {
    QueryInfo* deviceId = FindQueryNode(answers, QUERY_NODE_DEVICE_ID);
    if (!deviceId || deviceId->dataSize == 0) return DEVSTAT_ERROR_ANSWER_MISMATCH;
  }
  QueryInfo* asked = FindQueryNode(FirstQueryChild(query), QUERY_NODE_PJL_TEXT);
  if (!asked) return ERROR_SUCCESS;
  QueryInfo* reply = FindQueryNode(answers, QUERY_NODE_PJL_TEXT);
  // A missing or empty reply fails even when the query text is empty, because this test comes
  // before the query text's size is looked at.
  if (!reply || reply->dataSize == 0) return DEVSTAT_ERROR_ANSWER_MISMATCH;
  if (asked->dataSize == 0) return ERROR_SUCCESS;  // no query text
  const char* queryText = QueryNodeText(asked);
  const char* replyText = QueryNodeText(reply);
  if (!queryText || !replyText) return ERROR_INVALID_PARAMETER;
  return CheckPjlCategories(queryText, replyText);
}

DWORD DispatchPjlReply(PrnInfoEx* record, std::span<const ReplyPathRow> specific, const char* reply) {
  PjlScanner scanner;
  StartPjlScan(&scanner, reply);
  AnswerPath path = {};
  char token[kAnswerWordSize];
  DWORD result = ERROR_SUCCESS;
  for (;;) {
    DWORD type = 0;
    if (NextPjlToken(&scanner, token, sizeof(token), &type) != ERROR_SUCCESS) {
      // The scanner is back looking for the next "@PJL": the broken block
      // is skipped and the later ones still count.
      result = ERROR_INVALID_DATA;
      continue;
    }
    int word = -1;
    switch (type) {
      case kPjlEnd:
        return result;
      case kPjlCommand:
        // A new command starts a new path, so words from the previous block never match.
        for (auto& w : path) w[0] = '\0';
        word = 0;
        break;
      case kPjlCategory:
        word = 1;
        break;
      case kPjlLineKey:
        word = 2;
        break;
      case kPjlIndentKey:
        word = 3;
        break;
      case kPjlIndentValue:
        word = 4;
        break;
      case kPjlLineEnd:
        // The end of a line clears only the indent words. An indented line under an answer line
        // therefore still matches with that line's key and category.
        path[3][0] = path[4][0] = '\0';
        break;
      default:
        break;
    }
    if (word < 0) continue;
    // Handlers run right after a path word is set, with the scanner just past it, so a handler can
    // read that word's value tokens itself.
    std::memcpy(path[word], token, sizeof(token));
    RunMatchingRows(specific, path, &scanner, record);
    // The specific rows run before the general ones for the same path.
    RunMatchingRows(kGeneralReplyPaths, path, &scanner, record);
  }
}

DWORD ParseCentroData(std::span<const ReplyPathRow> specific, QueryInfo* tree, PrnInfoEx* record) {
  // The tree's shape and answers are checked before anything is written to the record.
  if (DWORD error = CheckAnswerMatchesQuery(tree)) return error;
  if (tree->type == QUERY_NODE_EMUL_ROOT) {
    DWORD emulation = 0;
    // An emulation root must carry exactly kEmulationZelm as its data.
    if (!CopyQueryNodeData(tree, &emulation, sizeof(emulation)) || emulation != kEmulationZelm) {
      return ERROR_INVALID_PARAMETER;
    }
  }
  for (QueryInfo* child = FirstQueryChild(tree); child; child = NextQuerySibling(child)) {
    // Only PJL texts and device IDs are read; other children are skipped.
    if (child->type != QUERY_NODE_PJL_TEXT && child->type != QUERY_NODE_DEVICE_ID) continue;
    const char* text = QueryNodeText(child);
    if (!text) return ERROR_INVALID_PARAMETER;  // empty, or no terminator inside its data
    if (child->type == QUERY_NODE_PJL_TEXT) {
      // The dispatch result is not passed on, so a skipped malformed block does not fail the call.
      DispatchPjlReply(record, specific, text);
    } else if (DWORD error = ParseDeviceId(text, record)) {
      return error;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace devstat

using namespace devstat;

extern "C" DEVSTAT_API int32_t VokSetCentroDataTo(QueryInfo* answer, uint32_t /*unused*/, PrnInfoEx* record,
                                                  uint32_t version) {
  // Only the low byte of the version is compared.
  if (!answer || !record || !VersionByteIs(version, DEVSTAT_VERSION_QUERY)) return Fail(ERROR_INVALID_PARAMETER);
  if (answer->type != QUERY_NODE_ANSWER_ROOT && answer->type != QUERY_NODE_EMUL_ROOT) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!PrnInfoExSizeOk(record)) return Fail(ERROR_INVALID_PARAMETER);
  // Lives until the call returns, so every list append of the parse happens inside this scope.
  ListAppendScope appends(record);
  DWORD error = ParseCentroData(kSpecificReplyPaths, answer, record);
  return error ? Fail(error) : Succeed();
}
