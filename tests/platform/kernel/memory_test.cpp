#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zwin/kernel.h"

namespace {

struct AllocFamily {
  const char* name;
  HGLOBAL (*alloc)(UINT, SIZE_T);
  HGLOBAL (*realloc)(HGLOBAL, SIZE_T, UINT);
  HGLOBAL (*free)(HGLOBAL);
  LPVOID (*lock)(HGLOBAL);
  BOOL (*unlock)(HGLOBAL);
  SIZE_T (*size)(HGLOBAL);
};

const AllocFamily kFamilies[] = {
    {"Global", GlobalAlloc, GlobalReAlloc, GlobalFree, GlobalLock, GlobalUnlock, GlobalSize},
    {"Local", LocalAlloc, LocalReAlloc, LocalFree, LocalLock, LocalUnlock, LocalSize},
};

class HookOff {
 public:
  ~HookOff() { zwin::test::StopFailingAllocations(); }
};

bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(KernelMemory, ZeroFillFlagsForBothFamilies) {
  struct Case {
    UINT flags;
    bool moveable;
  } cases[] = {{GPTR, false}, {GHND, true}, {LPTR, false}, {LHND, true}};
  for (const AllocFamily& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << " flags " << c.flags);
      // Dirty the heap first so that a missing zero-fill shows.
      void* dirty = malloc(4096);
      memset(dirty, 0xCD, 4096);
      free(dirty);
      HGLOBAL h = f.alloc(c.flags, 4000);
      ASSERT_NE(h, nullptr);
      void* p = f.lock(h);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(c.moveable, p != h);
      EXPECT_TRUE(AllZero(p, 4000));
      EXPECT_EQ(f.size(h), 4000u);
      f.unlock(h);
      EXPECT_EQ(f.free(h), nullptr);
    }
  }
}

TEST(KernelMemory, FreeingNullIsAllowedAndABadHandleFails) {
  SetLastError(0);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 0u);

  HLOCAL h = LocalAlloc(LMEM_FIXED, 16);
  ASSERT_EQ(LocalFree(h), nullptr);
  // Freed twice: the handle comes back as the failure answer.
  EXPECT_EQ(LocalFree(h), h);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  int onStack = 0;
  EXPECT_EQ(GlobalFree(&onStack), &onStack);
  EXPECT_EQ(GlobalSize(&onStack), 0u);
  EXPECT_EQ(GlobalLock(&onStack), nullptr);
  EXPECT_EQ(GlobalReAlloc(&onStack, 8, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(KernelMemory, ReAllocMovingRules) {
  struct Case {
    const char* what;
    UINT allocFlags;
    bool locked;
    SIZE_T newSize;
    UINT reallocFlags;
    bool succeeds;
    bool sameHandle;
  } cases[] = {
      {"fixed shrinks in place", GMEM_FIXED, false, 32, 0, true, true},
      {"fixed grows without MOVEABLE", GMEM_FIXED, false, 4096, 0, false, true},
      {"fixed grows with MOVEABLE", GMEM_FIXED, false, 4096, GMEM_MOVEABLE, true, false},
      {"fixed grows zero-filled", GMEM_FIXED, false, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT, true, false},
      {"moveable grows, handle stays", GMEM_MOVEABLE, false, 4096, 0, true, true},
      {"locked moveable grows without MOVEABLE", GMEM_MOVEABLE, true, 4096, 0, false, true},
      {"locked moveable grows with MOVEABLE", GMEM_MOVEABLE, true, 4096, GMEM_MOVEABLE, true, true},
  };
  for (const AllocFamily& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << ": " << c.what);
      HGLOBAL h = f.alloc(c.allocFlags, 64);
      ASSERT_NE(h, nullptr);
      unsigned char* p = static_cast<unsigned char*>(f.lock(h));
      for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i + 1);
      if (!c.locked) f.unlock(h);
      SetLastError(0);
      HGLOBAL r = f.realloc(h, c.newSize, c.reallocFlags);
      if (!c.succeeds) {
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
        // The old block is untouched.
        EXPECT_EQ(f.size(h), 64u);
        EXPECT_EQ(static_cast<unsigned char*>(f.lock(h))[63], 64);
        if (c.locked) f.unlock(h);
        f.unlock(h);
        EXPECT_EQ(f.free(h), nullptr);
        continue;
      }
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(c.sameHandle, r == h);
      EXPECT_EQ(f.size(r), c.newSize);
      unsigned char* q = static_cast<unsigned char*>(f.lock(r));
      size_t kept = c.newSize < 64 ? c.newSize : 64;
      for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], i + 1) << i;
      if (c.reallocFlags & GMEM_ZEROINIT) {
        EXPECT_TRUE(AllZero(q + 64, c.newSize - 64));
      }
      if (!c.sameHandle) {
        EXPECT_EQ(f.free(h), h);  // the old fixed block is gone
      }
      EXPECT_EQ(f.free(r), nullptr);
    }
  }
}

TEST(KernelMemory, ZeroFillOnGrowCoversOnlyTheNewBytesAfterAShrink) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 64);
  memset(h, 0xAB, 64);
  ASSERT_EQ(GlobalReAlloc(h, 16, 0), h);
  // Grows back in place within the block it already has.
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_ZEROINIT), h);
  EXPECT_EQ(static_cast<unsigned char*>(h)[15], 0xAB);
  EXPECT_TRUE(AllZero(static_cast<char*>(h) + 16, 48));
  GlobalFree(h);
}

TEST(KernelMemory, MoveableLockCountsAndDiscard) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  void* p = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  // Reallocating an unlocked moveable block to 0 discards it; the handle lives.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, (UINT)GMEM_DISCARDED);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_TRUE(AllZero(GlobalLock(h), 20));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(KernelMemory, FailureHookModes) {
  HookOff off;
  zwin::test::FailAllocations(0);
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(LocalAlloc(LHND, 8), nullptr);

  // Two succeed, then every one fails.
  zwin::test::FailAllocations(2);
  HGLOBAL a = GlobalAlloc(GPTR, 8), b = LocalAlloc(LPTR, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  // A block that must move to grow is an allocation too; the old one survives.
  EXPECT_EQ(GlobalReAlloc(a, 1000, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(a), 8u);

  // Only the third fails.
  zwin::test::FailAllocations(2, true);
  std::vector<HGLOBAL> got;
  for (int i = 0; i < 5; ++i) got.push_back(GlobalAlloc(GMEM_FIXED, 4));
  EXPECT_EQ(zwin::test::AllocationCalls(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i] == nullptr, i == 2) << i;

  zwin::test::StopFailingAllocations();
  HGLOBAL c = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_NE(c, nullptr);
  for (HGLOBAL h : got) GlobalFree(h);
  GlobalFree(a);
  GlobalFree(b);
  GlobalFree(c);
}

TEST(KernelMemory, ModifyTurnsAFixedBlockMoveable) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 32);
  ASSERT_NE(fixed, nullptr);
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(moveable, nullptr);
  EXPECT_NE(moveable, fixed);
  EXPECT_EQ(GlobalSize(moveable), 32u) << "the size argument is ignored";
  EXPECT_EQ(GlobalLock(moveable), fixed) << "the data stays where it was";
  EXPECT_EQ(GlobalHandle(fixed), moveable);
  EXPECT_EQ(GlobalFree(fixed), fixed) << "the address is no longer a handle";
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

TEST(KernelMemory, ZeroSizedBlocks) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(moveable, nullptr);
  EXPECT_EQ(GlobalLock(moveable), nullptr);  // born discarded
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

}  // namespace
