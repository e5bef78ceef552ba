// The shared record rules of the status handlers: texts end inside their
// field and fit their item, numbers never become addresses, versions 0 and
// newer ones read as the table says, get copies stay inside their field.
#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "settings/item_access.h"
#include "status/status_records.h"

namespace exc_api_test {
namespace {

using StatusRecordsTest = ModelTest;

TEST(StatusRecordsRules, TextLengthNeedsTerminatorInsideWidth) {
  const char field[] = {'a', 'b', 'c', 0, 'x'};
  EXPECT_EQ(StatusTextLength(field, 0, 5), 3);
  EXPECT_EQ(StatusTextLength(field, 0, 4), 3);
  EXPECT_EQ(StatusTextLength(field, 0, 3), -1);
  EXPECT_EQ(StatusTextLength(field, 3, 1), 0);
  EXPECT_EQ(StatusTextLength(nullptr, 0, 4), -1);
}

TEST(StatusRecordsRules, WorkVersionsAndSizes) {
  struct Case {
    int id, version, work;
    DWORD size;
  } const cases[] = {
      {7, 0, 1, 32},  {7, 2, 2, 32},  {7, 9, 2, 32},   {10, 0, 1, 392}, {10, 2, 2, 408},
      {10, 4, 3, 484}, {28, 0, 1, 32}, {28, 4, 3, 32},  {2, 0, 1, 0},    {2, 7, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusWorkVersion(c.id, c.version), c.work) << c.id << " v" << c.version;
    EXPECT_EQ(StatusVersionSize(c.id, c.version), c.size) << c.id << " v" << c.version;
  }
  EXPECT_EQ(StatusWorkVersion(10, -1), -1);
}

TEST_F(StatusRecordsTest, TextIntoItemOnlyWhenTerminatedAndFitting) {
  ASSERT_EQ(1, StatusSetTextItem(ctx_, 202, "ABC12", 0, 9));
  EXPECT_EQ(ItemText(ctx_, 202), "ABC12");
  // Nine bytes without a terminator (user ID field), and a ten-byte text the
  // 9-byte item cannot hold whole: refused, the item unchanged.
  struct Case {
    std::vector<char> bytes;
    size_t width;
  } const cases[] = {
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9', 'x', 0}, 9},
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0}, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(-1, StatusSetTextItem(ctx_, 202, c.bytes.data(), 0, c.width)) << c.width;
    EXPECT_EQ(0, StatusTextFits(ctx_, 202, c.bytes.data(), 0, c.width)) << c.width;
    EXPECT_EQ(ItemText(ctx_, 202), "ABC12");
  }
  // An item that holds no text refuses any field.
  EXPECT_EQ(-1, StatusSetTextItem(ctx_, 12, "1", 0, 2));
  EXPECT_EQ(1, StatusSetTextItem(ctx_, 202, "", 0, 1));
  EXPECT_EQ(ItemText(ctx_, 202), "");
}

TEST_F(StatusRecordsTest, LongPathFieldCopiesOnlyItsOwnBytes) {
  // A 260-byte field at the very end of a heap block, as a record would be.
  std::vector<char> block(260, 'p');
  block[259] = 0;
  ASSERT_EQ(1, StatusSetTextItem(ctx_, 953, block.data(), 0, block.size()));
  EXPECT_EQ(ItemText(ctx_, 953).size(), 259u);
  block[259] = 'p';
  EXPECT_EQ(-1, StatusSetTextItem(ctx_, 953, block.data(), 0, block.size()));
}

TEST_F(StatusRecordsTest, NumbersGoInThroughTheNumericSetter) {
  EXPECT_EQ(1, StatusSetNumberItem(ctx_, 12, 3));
  EXPECT_EQ(ItemGet(ctx_, 12, nullptr), 3u);
  EXPECT_EQ(-1, StatusSetNumberItem(ctx_, 953, 0x1000));
}

TEST_F(StatusRecordsTest, GetCopiesOnlyWhatFitsTheField) {
  ASSERT_EQ(1, StatusSetTextItem(ctx_, 204, "OWNERNAME", 0, 17));
  char out[12];
  memset(out, 'z', sizeof out);
  EXPECT_EQ(0, StatusPutItemText(ctx_, 204, out, 2, 9, 1));  // 9 bytes cannot hold it with a terminator
  EXPECT_EQ(out[2], 'z');
  EXPECT_EQ(1, StatusPutItemText(ctx_, 204, out, 1, 10, 1));
  EXPECT_STREQ(out + 1, "OWNERNAME");
  EXPECT_EQ(out[11], 'z');
  ASSERT_EQ(1, StatusSetTextItem(ctx_, 204, "", 0, 1));
  EXPECT_EQ(0, StatusPutItemText(ctx_, 204, out, 0, 10, 1));
  EXPECT_EQ(1, StatusPutItemText(ctx_, 204, out, 0, 10, 0));
  EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace exc_api_test
