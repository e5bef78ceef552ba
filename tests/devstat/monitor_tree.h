// The monitor's side of query and answer trees. The library builds query
// trees only; answer trees are the monitor's, so the tests build them here as
// a monitor does: every node one GlobalAlloc block of exactly 48 bytes plus
// its data, so a read past a node's data fails under AddressSanitizer.
// Uses only the public header: the module tests share it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat_test {

QueryInfo* MonitorNode(LONG type, const void* data = nullptr, DWORD size = 0);
// A text node: the text and its terminating zero.
QueryInfo* MonitorText(LONG type, const std::string& text);
// Links `child` as the last child of `parent`; returns the child.
QueryInfo* AddChild(QueryInfo* parent, QueryInfo* child);
// A deep copy of a tree the library built, in monitor nodes.
QueryInfo* CopyTree(const QueryInfo* node);
// Frees a node, its children and their descendants, one block each.
void FreeTree(QueryInfo* root);

struct TreeDeleter {
  void operator()(QueryInfo* root) const { FreeTree(root); }
};
using Tree = std::unique_ptr<QueryInfo, TreeDeleter>;

// The data of a node as a string (for checks).
std::string NodeData(const QueryInfo* node);

// What the monitor puts under an answer root.
struct AnswerShape {
  LONG rootType = QUERY_NODE_ANSWER_ROOT;
  std::optional<std::string> rootData = {};  // raw bytes of the root's data
  const QueryInfo* query = nullptr;          // the tree that was sent, copied under the root
  std::optional<std::string> reply = {};     // PJL reply text (a terminator is added)
  std::optional<std::string> deviceId = {};  // device-ID text (a terminator is added)
};
Tree BuildAnswer(const AnswerShape& shape);

// A query tree as the library would send it, built by hand (for answer
// trees whose query copy is tampered with).
Tree HandQuery(const std::optional<std::string>& pjlText, bool deviceId);

// A status tree: a root of type 10 (with `rootDataSize` bytes of data) and
// a node per record in order, each holding the 8-byte record pointer.
struct StatusNode {
  LONG type;
  const PrnInfoEx* record;
};
Tree StatusTree(const std::vector<StatusNode>& nodes, DWORD rootDataSize = 0);
// The usual shape: the common record (type 2) and the kind-1 record (type 1).
inline Tree StatusTree(const PrnInfoEx* common, const PrnInfoEx* engine) {
  return StatusTree({{STATUS_NODE_COMMON, common}, {STATUS_NODE_ENGINE, engine}});
}

}  // namespace devstat_test
