/*
 * Each node is one GlobalAlloc block: a QueryInfo head followed directly by its data, reached
 * through QUERY_INFO_DATA. Children form a sibling chain, and the parent keeps both the first and
 * last child, so an append takes constant time. Readers hand out or copy data only when the caller
 * names its exact size.
 */
#include "query_tree.h"

#include <cstring>

namespace devstat {

QueryInfo* NewQueryNode(QueryInfo* parent, LONG type, const void* data, DWORD size) {
  if (!data && size != 0) return nullptr;
  // The sum is computed in SIZE_T rather than DWORD.
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GMEM_FIXED, sizeof(QueryInfo) + SIZE_T{size}));
  if (!node) return nullptr;
  // Only the head is zeroed; the data area is filled by the copy below.
  std::memset(node, 0, sizeof(QueryInfo));
  node->type = type;
  node->dataSize = size;
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  if (parent) AppendQueryNode(parent, node);
  return node;
}

int AppendQueryNode(QueryInfo* parent, QueryInfo* node) {
  // Refusing a node that is already linked keeps each node in a single chain.
  if (!parent || !node || node->parent || node->nextSibling) return 0;
  node->parent = parent;
  if (parent->lastChild) {
    parent->lastChild->nextSibling = node;
  } else {
    parent->firstChild = node;
  }
  parent->lastChild = node;
  return 1;
}

QueryInfo* FirstQueryChild(const QueryInfo* node) { return node ? node->firstChild : nullptr; }

QueryInfo* NextQuerySibling(const QueryInfo* node) { return node ? node->nextSibling : nullptr; }

QueryInfo* FindQueryNode(QueryInfo* node, LONG type) {
  for (; node; node = node->nextSibling) {
    if (node->type == type) return node;
  }
  return nullptr;
}

bool QueryNodeInfo(const QueryInfo* node, LONG* type, DWORD* size) {
  if (!node) return false;
  if (type) *type = node->type;
  if (size) *size = node->dataSize;
  return true;
}

void* QueryNodeData(QueryInfo* node, DWORD size) {
  if (!node || node->dataSize != size) return nullptr;
  return QUERY_INFO_DATA(node);
}

bool CopyQueryNodeData(const QueryInfo* node, void* destination, DWORD size) {
  if (!node || node->dataSize != size || (!destination && size != 0)) return false;
  if (size) std::memcpy(destination, QUERY_INFO_DATA(const_cast<QueryInfo*>(node)), size);
  return true;
}

void FreeQueryTree(QueryInfo* root) {
  // Depth first without recursion: descend to a leaf, free it, go on with its
  // sibling or climb to its parent.
  QueryInfo* node = root;
  while (node) {
    if (node->firstChild) {
      QueryInfo* child = node->firstChild;
      // Clearing firstChild before descending marks the subtree as done, so when the walk climbs
      // back the parent is freed as a leaf.
      node->firstChild = nullptr;
      node = child;
      continue;
    }
    // The root's own sibling and parent are never followed, so freeing a subtree leaves the rest
    // of its tree intact. For root R with children A and B: A is freed, then B, then the walk
    // climbs to R, which is freed last.
    QueryInfo* next = node == root ? nullptr : (node->nextSibling ? node->nextSibling : node->parent);
    GlobalFree(node);
    node = next;
  }
}

}  // namespace devstat
