/*
 * Checks the query tree nodes. Each node is one GlobalAlloc block: a 48-byte header followed by a
 * copy of its data. A node made with a parent is linked as that parent's last child, and siblings
 * keep their creation order. The accessors give the type, size and data only to callers who pass
 * the right node and size, and FreeQueryTree on a root releases the root and everything below it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "query_tree.h"

using namespace devstat;

TEST(QueryTree, NodesAreOneBlockWithTheirData) {
  // Type 1000 is accepted later with data, so the refusal here comes from a size of 4 with no
  // data.
  EXPECT_EQ(NewQueryNode(nullptr, 1000, nullptr, 4), nullptr);
  QueryInfo* root = NewQueryNode(nullptr, QUERY_NODE_ANSWER_ROOT, nullptr, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GlobalSize(root), 48u);
  const char text[] = "@PJL INFO CONFIG";
  QueryInfo* child = NewQueryNode(root, QUERY_NODE_PJL_TEXT, text, sizeof(text));
  ASSERT_NE(child, nullptr);
  // "@PJL INFO CONFIG" is 16 characters plus the zero, so the block is 48 + 17 = 65 bytes.
  EXPECT_EQ(GlobalSize(child), 48u + sizeof(text));
  EXPECT_EQ(child->parent, root);
  EXPECT_EQ(FirstQueryChild(root), child);
  EXPECT_EQ(root->lastChild, child);

  LONG type = 0;
  DWORD size = 0;
  ASSERT_TRUE(QueryNodeInfo(child, &type, &size));
  EXPECT_EQ(type, QUERY_NODE_PJL_TEXT);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_FALSE(QueryNodeInfo(nullptr, &type, &size));
  // Data only for the caller who knows its exact size.
  EXPECT_STREQ(static_cast<char*>(QueryNodeData(child, sizeof(text))), text);
  // One byte short of the stored size, the data is refused, not cut.
  EXPECT_EQ(QueryNodeData(child, sizeof(text) - 1), nullptr);
  char copy[sizeof(text)] = {};
  // A size one too large is refused, and the buffer stays all zero.
  EXPECT_FALSE(CopyQueryNodeData(child, copy, sizeof(text) + 1));
  EXPECT_STREQ(copy, "");
  EXPECT_TRUE(CopyQueryNodeData(child, copy, sizeof(text)));
  EXPECT_STREQ(copy, text);
  FreeQueryTree(root);
}

TEST(QueryTree, AppendKeepsOrderAndRefusesLinkedNodes) {
  // Tree a gets three children of types 1, 1000 and 1002 plus a grandchild under the first child;
  // tree b stays empty.
  QueryInfo* a = NewQueryNode(nullptr, 2, nullptr, 0);
  QueryInfo* b = NewQueryNode(nullptr, 2, nullptr, 0);
  QueryInfo* first = NewQueryNode(a, 1, nullptr, 0);
  QueryInfo* second = NewQueryNode(a, 1000, "x", 2);
  QueryInfo* third = NewQueryNode(a, 1002, nullptr, 0);
  QueryInfo* grandchild = NewQueryNode(first, 1000, "q", 2);
  ASSERT_TRUE(a && b && first && second && third && grandchild);
  EXPECT_EQ(NextQuerySibling(first), second);
  EXPECT_EQ(NextQuerySibling(third), nullptr);
  // The search walks siblings from the given node and compares types.
  EXPECT_EQ(FindQueryNode(FirstQueryChild(a), 1002), third);
  EXPECT_EQ(FindQueryNode(second, 1), nullptr);  // searches from the given node on
  EXPECT_EQ(FindQueryNode(first, 1), first);      // inclusive

  // A node that has a parent stays where it is; both trees are unchanged.
  EXPECT_EQ(AppendQueryNode(b, second), 0);
  EXPECT_EQ(second->parent, a);
  EXPECT_EQ(first->nextSibling, second);
  EXPECT_EQ(b->firstChild, nullptr);
  EXPECT_EQ(b->lastChild, nullptr);
  // So does a root with a sibling, and null arguments.
  QueryInfo* loose = NewQueryNode(nullptr, 1, nullptr, 0);
  QueryInfo* looseSibling = NewQueryNode(nullptr, 1, nullptr, 0);
  loose->nextSibling = looseSibling;
  EXPECT_EQ(AppendQueryNode(b, loose), 0);
  // The sibling link is cut before the sibling is freed, which lets loose be appended below;
  // looseSibling is in no tree, so it is freed by hand.
  loose->nextSibling = nullptr;
  GlobalFree(looseSibling);
  EXPECT_EQ(AppendQueryNode(nullptr, loose), 0);
  EXPECT_EQ(AppendQueryNode(b, nullptr), 0);
  // A parentless node with no sibling is accepted and becomes both the first and the last child of
  // b.
  EXPECT_EQ(AppendQueryNode(b, loose), 1);
  EXPECT_EQ(b->firstChild, loose);
  EXPECT_EQ(b->lastChild, loose);

  FreeQueryTree(a);  // every node of both trees goes (LeakSanitizer)
  FreeQueryTree(b);
}
