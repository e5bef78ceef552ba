// Records of statuses 47, 50, 55, 56, 59 and 60 in heap blocks of exactly
// their size (ASan sees any byte read or written past them), with fields
// that do not end inside their width: refused sets change nothing.
#include <cstring>
#include <memory>
#include <vector>

#include "api_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"

namespace exc_api_test {
namespace {

class ExactRecordsTest : public InstanceTest {
 protected:
  std::vector<BYTE> Areas() {
    const BYTE* block = GetItemAreas(ctx_)->bytes;
    return std::vector<BYTE>(block, block + sizeof(ItemAreas));
  }
};

// Copies the first `size` bytes of the record into a heap block of exactly that size, so ASan
// reports any access past the end; a smaller `size` (the header-footer version 1 size) cuts off
// the record's later fields.
template <typename Record>
std::unique_ptr<BYTE[]> Exact(const Record& r, size_t size = sizeof(Record)) {
  std::unique_ptr<BYTE[]> block(new BYTE[size]);
  memcpy(block.get(), &r, size);
  return block;
}

// Each record fills one text field to its full width with no terminator; the copy-protect case is
// tried twice, once with the unterminated text and once with the unterminated font name.
TEST_F(ExactRecordsTest, UnterminatedFieldsChangeNothing) {
  ZelmHeaderFooterRecord hf{};
  hf.version = 1;
  hf.elements = 1;
  memset(hf.fontName, 'A', sizeof hf.fontName);
  ZelmCopyProtectRecord cp{};
  cp.version = 1;
  cp.mode = 3;
  memset(cp.text, 'T', sizeof cp.text);
  strcpy(cp.fontName, "Arial");
  ZelmCopyProtectRecord face{};
  face.version = 1;
  face.mode = 3;
  strcpy(face.text, "COPY");
  memset(face.fontName, 'F', sizeof face.fontName);
  ZelmAuthUserRecord user{};
  user.version = 1;
  memset(user.userName, 'n', sizeof user.userName);
  memset(user.password, 'p', sizeof user.password);
  ZelmAuthKeyRecord key{};
  key.version = 1;
  key.mode = 2;
  memset(key.networkKey, 'k', sizeof key.networkKey);
  ZelmPresetRecord preset{};
  preset.version = 1;
  preset.number = 1;
  struct Case {
    int id;
    std::unique_ptr<BYTE[]> record;
  } cases[] = {
      {47, Exact(hf, ZELM_HEADER_FOOTER_V1_SIZE)},
      {55, Exact(cp)},
      {55, Exact(face)},
      {59, Exact(user)},
      {60, Exact(key)},
      {56, Exact(preset)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<BYTE> before = Areas();
    // Every one of these sets must fail, and the item areas must match the earlier snapshot byte
    // for byte.
    EXPECT_EQ(ZELMDrvSetStatus(handle_, c.id, c.record.get(), nullptr, 1), -1);
    EXPECT_TRUE(Areas() == before);
  }
}

TEST_F(ExactRecordsTest, GetsStayInsideTheirRecords) {
  struct Case {
    int id, version;
    size_t size;
  } const cases[] = {
      {47, 1, ZELM_HEADER_FOOTER_V1_SIZE}, {47, 2, sizeof(ZelmHeaderFooterRecord)},
      {55, 1, sizeof(ZelmCopyProtectRecord)}, {56, 2, sizeof(ZelmPresetRecord)},
      {59, 1, sizeof(ZelmAuthUserRecord)},    {60, 1, sizeof(ZelmAuthKeyRecord)},
  };
  // The version is written into the block's first 4 bytes, and the rest stays zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::unique_ptr<BYTE[]> block(new BYTE[c.size]);
    memset(block.get(), 0, c.size);
    memcpy(block.get(), &c.version, 4);
    if (c.id == 56) {
      const uint32_t one = 1;
      memcpy(block.get() + 816, &one, 4);
    }
    // A get answers the size of the record for that version, which is also the block's size, so it
    // is written without going past the block.
    EXPECT_EQ(ZELMDrvGetStatus(handle_, c.id, block.get(), c.version), static_cast<int>(c.size));
  }
  // Status 50: the tracking id and the versions end inside the record.
  for (int subId : {0, 246, 248, 249, 254, 256, 5}) {
    SCOPED_TRACE(subId);
    ZelmDriverInfoRecord r{};
    r.version = 1;
    r.subId = subId;
    memset(r.text, 'x', sizeof r.text);
    std::unique_ptr<BYTE[]> block = Exact(r);
    // Status 50 answers 300, its record size, for every sub-id, including an unknown one such as
    // 5.
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 50, block.get(), 1), 300);
    // Only the text sub-ids write +40; the others leave it as it was.
    if (subId == 0 || subId == 256)
      EXPECT_NE(memchr(block.get() + 40, 0, 260), nullptr);
    else
      EXPECT_EQ(block[40], 'x');
  }
}

}  // namespace
}  // namespace exc_api_test
