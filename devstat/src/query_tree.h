// Query, answer and status trees: QueryInfo nodes, each one GlobalAlloc block
// (48-byte head and its data). The monitor builds answer and status trees
// with the same layout and frees every tree itself.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// A node of `type` holding a copy of `size` bytes of data, appended to
// `parent` when one is given. Null for null data with a non-zero size or when
// the block cannot be allocated.
QueryInfo* NewQueryNode(QueryInfo* parent, LONG type, const void* data, DWORD size);
// 0 for a null parent or node, or a node that already has a parent or a next
// sibling; else links it after the parent's last child and answers 1.
int AppendQueryNode(QueryInfo* parent, QueryInfo* node);
QueryInfo* FirstQueryChild(const QueryInfo* node);
QueryInfo* NextQuerySibling(const QueryInfo* node);
// The first node of the sibling chain from `node` (inclusive) of `type`.
QueryInfo* FindQueryNode(QueryInfo* node, LONG type);
bool QueryNodeInfo(const QueryInfo* node, LONG* type, DWORD* size);
// The data, only when `size` equals the node's data size.
void* QueryNodeData(QueryInfo* node, DWORD size);
bool CopyQueryNodeData(const QueryInfo* node, void* destination, DWORD size);
// Frees a tree the library built (the node, its children and their
// descendants); used when building fails half way.
void FreeQueryTree(QueryInfo* root);

}  // namespace devstat
