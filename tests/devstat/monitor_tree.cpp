/*
 * Builds, copies and frees monitor-side trees in which each node is a single GlobalAlloc block:
 * the QueryInfo header followed directly by its data. MonitorNode makes every node; AddChild
 * appends through lastChild, so children keep the order they were added; CopyTree and FreeTree
 * recurse over the firstChild/nextSibling chains. BuildAnswer, HandQuery and StatusTree assemble
 * whole trees and return them as Tree, whose deleter calls FreeTree on the root.
 */
#include "monitor_tree.h"

#include <cstring>

namespace devstat_test {

QueryInfo* MonitorNode(LONG type, const void* data, DWORD size) {
  // The data lives in the same block right after the header with no slack, so reading past
  // dataSize leaves the allocation; SIZE_T{size} widens before the addition.
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GMEM_FIXED, sizeof(QueryInfo) + SIZE_T{size}));
  if (!node) return nullptr;
  // Only the header is cleared, which nulls every link; the data bytes are overwritten by the copy
  // below.
  std::memset(node, 0, sizeof(QueryInfo));
  node->type = type;
  node->dataSize = size;
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  return node;
}

QueryInfo* MonitorText(LONG type, const std::string& text) {
  // The size counts the terminator: "ab" gives dataSize 3.
  return MonitorNode(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

QueryInfo* AddChild(QueryInfo* parent, QueryInfo* child) {
  child->parent = parent;
  // Appending at lastChild keeps children in call order without walking the sibling list.
  if (parent->lastChild) {
    parent->lastChild->nextSibling = child;
  } else {
    parent->firstChild = child;
  }
  parent->lastChild = child;
  return child;
}

QueryInfo* CopyTree(const QueryInfo* node) {
  QueryInfo* copy = MonitorNode(node->type, QUERY_INFO_DATA(const_cast<QueryInfo*>(node)), node->dataSize);
  for (const QueryInfo* child = node->firstChild; child; child = child->nextSibling) {
    AddChild(copy, CopyTree(child));
  }
  return copy;
}

void FreeTree(QueryInfo* root) {
  if (!root) return;
  QueryInfo* child = root->firstChild;
  while (child) {
    // The next link is read first because freeing the child releases the block that holds it.
    QueryInfo* next = child->nextSibling;
    FreeTree(child);
    child = next;
  }
  GlobalFree(root);
}

std::string NodeData(const QueryInfo* node) {
  // Any stored terminator is kept: a MonitorText node for "ab" yields a three-character string
  // ending in '\0'.
  return std::string(static_cast<const char*>(QUERY_INFO_DATA(const_cast<QueryInfo*>(node))), node->dataSize);
}

Tree BuildAnswer(const AnswerShape& shape) {
  // A missing rootData gives the root zero bytes of data.
  const std::string data = shape.rootData.value_or("");
  Tree root(MonitorNode(shape.rootType, data.data(), static_cast<DWORD>(data.size())));
  if (shape.query) AddChild(root.get(), CopyTree(shape.query));
  if (shape.reply) AddChild(root.get(), MonitorText(QUERY_NODE_PJL_TEXT, *shape.reply));
  if (shape.deviceId) AddChild(root.get(), MonitorText(QUERY_NODE_DEVICE_ID, *shape.deviceId));
  return root;
}

Tree HandQuery(const std::optional<std::string>& pjlText, bool deviceId) {
  Tree root(MonitorNode(QUERY_NODE_QUERY_ROOT));
  if (deviceId) AddChild(root.get(), MonitorNode(QUERY_NODE_DEVICE_ID));
  if (pjlText) AddChild(root.get(), MonitorText(QUERY_NODE_PJL_TEXT, *pjlText));
  return root;
}

Tree StatusTree(const std::vector<StatusNode>& nodes, DWORD rootDataSize) {
  // Root data is that many zero bytes.
  std::string rootData(rootDataSize, '\0');
  Tree root(MonitorNode(QUERY_NODE_STATUS_ROOT, rootData.data(), rootDataSize));
  // The node stores the pointer value itself, sizeof a pointer, not the record it points to.
  for (const StatusNode& node : nodes) AddChild(root.get(), MonitorNode(node.type, &node.record, sizeof(node.record)));
  return root;
}

}  // namespace devstat_test
