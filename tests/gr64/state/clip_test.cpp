// The clip records: sent when the clip changes, the one-entry cache, and
// the failures that must not count as a clip sent.
#include "state_fixture.h"

namespace gr_state_test {
namespace {

class ClipTest : public StateTest {
 protected:
  void TearDown() override {
    for (CLIPOBJ* clip : clips_) zwin::gdi::DeleteClip(clip);
    StateTest::TearDown();
  }
  CLIPOBJ* Clip(BYTE complexity, RECTL rect, ULONG iUniq = 0) {
    CLIPOBJ* clip = zwin::gdi::CreateClip(complexity, &rect, 1, iUniq);
    EXPECT_NE(clip, nullptr);
    clips_.push_back(clip);
    return clip;
  }
  std::vector<CLIPOBJ*> clips_;
};

TEST_F(ClipTest, SentOnlyWhenItChanges) {
  StartJob();
  RECTL area = {10, 20, 300, 400};
  CLIPOBJ* trivial = Clip(DC_TRIVIAL, area);
  EXPECT_EQ(0, GrSetClip(pdev(), trivial));  // fresh page: nothing
  EXPECT_EQ(0, GrSetClip(pdev(), nullptr));
  LONG_PTR token = GrSetClip(pdev(), Clip(DC_RECT, area, 11));
  EXPECT_NE(0, token);
  EXPECT_NE(-1, token);
  // Equal bounds, another identifier: nothing sent, the same token.
  EXPECT_EQ(token, GrSetClip(pdev(), Clip(DC_RECT, area, 12)));
  EXPECT_EQ(0, GrSetClip(pdev(), trivial));  // 0x37
  EXPECT_EQ(0, GrSetClip(pdev(), trivial));  // nothing
  RECTL other = {0, 0, 50, 60};
  EXPECT_GT(GrSetClip(pdev(), Clip(DC_RECT, other, 13)), 0);
  NextPage();
  // The first trivial clip after a clipped page resets once more.
  EXPECT_EQ(0, GrSetClip(pdev(), trivial));
  EXPECT_EQ(0, GrSetClip(pdev(), trivial));
  // The page start emptied the cache: the same rectangle goes out again.
  EXPECT_GT(GrSetClip(pdev(), Clip(DC_RECT, other, 13)), 0);
  EXPECT_GT(GrSetClip(pdev(), Clip(DC_RECT, area, 13)), 0);
  // Any other complexity is a reset.
  CLIPOBJ* odd = Clip(DC_RECT, area);
  odd->iDComplexity = 2;
  EXPECT_EQ(0, GrSetClip(pdev(), odd));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("10 37 10", Opcodes(records, 1));
  EXPECT_EQ("37 10 10 37", Opcodes(records, 2));
  ASSERT_GE(records.size(), 1u);
  const char expected[24] = {0x10, 0, 5, 0, 24, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 44, 1, 0, 0, (char)0x90, 1, 0, 0};
  EXPECT_EQ(std::string(expected, 24), records[0].bytes);
}

TEST_F(ClipTest, FailuresAnswerMinusOneAndLeaveTheCache) {
  StartJob();
  RECTL area = {0, 0, 100, 100};
  ULONG paths = zwin::test::LivePathCount();
  RECTL two[2] = {{0, 0, 10, 10}, {20, 20, 40, 40}};
  CLIPOBJ* complex = zwin::gdi::CreateClip(DC_COMPLEX, two, 2, 77);
  ASSERT_NE(complex, nullptr);
  clips_.push_back(complex);
  // The path record cannot be reserved: -1, the path freed.
  {
    NoRoom full(pdev());
    EXPECT_EQ(-1, GrSetClip(pdev(), complex));
  }
  EXPECT_EQ(paths, zwin::test::LivePathCount());
  zwin::test::FailClipPath(true);
  EXPECT_EQ(-1, GrSetClip(pdev(), complex));
  zwin::test::FailClipPath(false);
  EXPECT_EQ(paths, zwin::test::LivePathCount());
  CLIPOBJ* rect = Clip(DC_RECT, area, 5);
  {
    NoRoom full(pdev());
    EXPECT_EQ(-1, GrSetClip(pdev(), rect));
  }
  EXPECT_EQ(0, GrSetClip(pdev(), nullptr));  // still no clip in force: nothing
  EXPECT_GT(GrSetClip(pdev(), rect), 0);
  {
    NoRoom full(pdev());
    EXPECT_EQ(-1, GrSetClip(pdev(), nullptr));
  }
  EXPECT_EQ(0, GrSetClip(pdev(), nullptr));  // the reset is still owed
  EXPECT_EQ("10 37", Opcodes(EndJob()));
}

// A flush between two clips puts the second record where the first one was:
// the tokens still tell the clips apart.
TEST_F(ClipTest, TokensOutliveTheStreamBlock) {
  StartJob();
  RECTL two[2] = {{0, 0, 10, 10}, {20, 20, 40, 40}};
  RECTL three[3] = {{0, 0, 10, 10}, {20, 20, 40, 40}, {50, 50, 60, 60}};
  CLIPOBJ* first = zwin::gdi::CreateClip(DC_COMPLEX, two, 2, 21);
  CLIPOBJ* second = zwin::gdi::CreateClip(DC_COMPLEX, three, 3, 22);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  clips_ = {first, second};
  std::vector<LONG_PTR> tokens;
  for (CLIPOBJ* clip : {first, second, first}) {
    ASSERT_EQ(1, GrFlushStream(&pdev()->stream));
    tokens.push_back(GrSetClip(pdev(), clip));
    EXPECT_GT(tokens.back(), 0);
  }
  EXPECT_NE(tokens[0], tokens[1]);
  EXPECT_NE(tokens[1], tokens[2]);
  EXPECT_EQ(tokens[2], GrSetClip(pdev(), first));  // cached: the same token
  EndJob();
}

}  // namespace
}  // namespace gr_state_test
