// Statuses 54, 59 and 60. The model database has no identifier for items
// 10354, 10355 and 1112-1114, so on the sample printer the statuses' sets are
// refused while their gets report the mode from printer data; the rest runs
// on a model image whose slots get descriptors for them in memory.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/status_handlers.h"
#include "model/mdl_image.h"
#include "model_fixture.h"
#include "services/printer_data.h"
#include "settings/item_access.h"
#include "store/item_store.h"
#include "zwin/spooler.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace exc_api_test {
namespace {

// Printer-data value names for the authentication mode and the secure mode; AuthTest assigns them
// to items 10354 and 10355.
constexpr char16_t kModeValue[] = u"zdmPrnFuncAuthenticationMode";
constexpr char16_t kSecureValue[] = u"zdmPrnFuncAuthenticationSecureMode";

// Both LONGs are stored as their 4 in-memory bytes, as REG_BINARY under the sample printer's
// PrinterDriverData.
void WriteMode(LONG mode, LONG secure) {
  const std::vector<BYTE> first(reinterpret_cast<BYTE*>(&mode), reinterpret_cast<BYTE*>(&mode) + 4);
  const std::vector<BYTE> second(reinterpret_cast<BYTE*>(&secure), reinterpret_cast<BYTE*>(&secure) + 4);
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetPrinterData(u"ZELM Sample", u"PrinterDriverData", kModeValue, REG_BINARY, first));
  ASSERT_EQ(ERROR_SUCCESS,
            zwin::setup::SetPrinterData(u"ZELM Sample", u"PrinterDriverData", kSecureValue, REG_BINARY, second));
}

// Switches the machine profile's admin flag; NetworkKeyAndMode turns it off to get a key set
// refused with error 14.
void Admin(bool on) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.isAdmin = on;
  zwin::SetMachineProfile(p);
}

// The item rows of the two mode items carry no printer-data value name in
// this database; the tests give them one, so that the mode is stored.
class AuthTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Admin(true);
    // The session printer is reopened as admin with PRINTER_ALL_ACCESS, so the set path's
    // printer-data writes and Stored's reads use this handle.
    DrvCloseSessionPrinter(ctx_, &session_);
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(DrvOpenSessionPrinterWith(ctx_, &session_, &full));
    ItemFind(ctx_, 10354)->valueName = kModeValue;
    ItemFind(ctx_, 10355)->valueName = kSecureValue;
  }
  // Reads 4 bytes through the session handle; a read that fails leaves -1.
  LONG Stored(const char16_t* name) {
    LONG value = -1;
    DWORD type = 0, needed = 0;
    GetPrinterDataW(session_.printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return value;
  }
};

// The reported mode is 0 whenever mode is 0, even with secure set as in {0, 1, 0}. It is 1 for
// mode alone and 2 when both are 1.
TEST_F(AuthTest, SetsRefusedOnTheSampleGetsReportTheMode) {
  struct Case {
    LONG mode, secure, reported;
  } const cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    WriteMode(c.mode, c.secure);
    // Reloads the stored items into ctx_, so the gets see the values just written.
    DrvLoadStoredItems(session_.printer, 2, ctx_);
    ZelmStatusRecord mode{};
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 54, &mode, 1), -1);
    ZelmAuthUserRecord user{};
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 59, &user, 1), 524);
    EXPECT_EQ(user.mode, c.reported);
    ZelmAuthKeyRecord key{};
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 60, &key, 1), 44);
    EXPECT_EQ(key.mode, c.reported);
    user = ZelmAuthUserRecord{1, 0, "name", "pass"};
    // Both sets are refused, and the stored mode keeps the value WriteMode wrote.
    EXPECT_EQ(ZELMDrvSetStatus(handle_, 59, &user, nullptr, 1), -1);
    key = ZelmAuthKeyRecord{1, 0, ""};
    EXPECT_EQ(ZELMDrvSetStatus(handle_, 60, &key, nullptr, 1), -1);
    EXPECT_EQ(Stored(kModeValue), c.mode);
  }
}

// A model whose slots describe the authentication items.
class AuthModelTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    // Switches to a model image and puts descriptors in the five items' slots, then starts every
    // test in secure mode (1, 1).
    UseModel("");
    Describe(10354, MDL_TYPE_BOOLEAN, nullptr);
    Describe(10355, MDL_TYPE_BOOLEAN, nullptr);
    Describe(1112, MDL_TYPE_STRING, &name_);
    Describe(1113, MDL_TYPE_STRING, &password_);
    Describe(1114, MDL_TYPE_STRING, &key_);
    SetMode(1, 1);
  }
  // The descriptor is zeroed, then hung in the image slot MdlSlotIndex(item). descriptors_ owns it
  // for the test's life; descriptors_[1] is item 10355.
  void Describe(WORD item, WORD type, void* values) {
    auto d = std::make_unique<ItemDescriptor>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(ItemDescriptor));
    d->item = item;
    d->type = type;
    d->values = values;
    image_->header.slots[MdlSlotIndex(item)] = d.get();
    descriptors_.push_back(std::move(d));
  }
  void SetMode(int mode, int secure) {
    ItemSet(ctx_, 10354, static_cast<ULONGLONG>(mode));
    ItemSet(ctx_, 10355, static_cast<ULONGLONG>(secure));
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  std::string Text(WORD item) {
    WCHAR wide[260] = {};
    ItemGetString(ctx_, ItemFind(ctx_, item), wide, 260);
    std::string out;
    for (const WCHAR* p = wide; *p; ++p) out += static_cast<char>(*p);
    return out;
  }
  int SetUser(const char* name, const char* password) {
    ZelmAuthUserRecord r{};
    r.version = 1;
    strcpy(r.userName, name);
    strcpy(r.password, password);
    return DrvSetStatusAuthenticationUser(ctx_, 59, &r, nullptr, 1);
  }
  // The key is copied without a terminator, up to the field's size. The check step runs only when
  // the set returns 1, so a result of 1 means both passed.
  int SetKey(LONG mode, const char* key) {
    ZelmAuthKeyRecord r{};
    r.version = 1;
    r.mode = mode;
    memcpy(r.networkKey, key, strnlen(key, sizeof r.networkKey));
    const int result = DrvSetStatusAuthenticationKey(ctx_, 60, &r, nullptr, 1);
    return result == 1 ? DrvCheckSetStatusAuthenticationKey(ctx_, 60, &r, nullptr, 1) : result;
  }
  int Error() { return ZELMDrvGetLastError(handle_); }
  // Zeroes the instance's lastError, so Error() reports only the next call.
  void ClearError() { DrvApiStateOf(ctx_)->lastError = 0; }

  // The second value is the model's maximum length: 128 for the name, 192 for the password, 32 for
  // the key, which the boundary checks below meet exactly.
  StringFormat name_{0, 128, 0, 0};
  StringFormat password_{0, 192, 0, 0};
  StringFormat key_{0, 32, 0, 0};
  std::vector<std::unique_ptr<ItemDescriptor>> descriptors_;
};

TEST_F(AuthModelTest, ModeAndCapabilities) {
  ZelmStatusRecord r{};
  // With (1, 1) the mode reads 2; after SetMode(1, 0) it reads 1.
  EXPECT_EQ(DrvGetStatusAuthenticationMode(ctx_, 54, &r, 1), 32);
  EXPECT_EQ(r.value, 2);
  SetMode(1, 0);
  EXPECT_EQ(DrvGetStatusAuthenticationMode(ctx_, 54, &r, 1), 32);
  EXPECT_EQ(r.value, 1);
}

// A name with a colon, a quote, byte 0x81 or nothing is refused, while the password accepts a
// colon and a quote. Only the empty name is refused without error 11, and an empty password is
// accepted.
TEST_F(AuthModelTest, UserNameAndPassword) {
  struct Case {
    const char* name;
    const char* password;
    int result, error;
  } const cases[] = {
      {"user", "pa:ss\"word", 1, 0},
      {"us:er", "x", -1, 11},
      {"us\"er", "x", -1, 11},
      {"us\x81" "er", "x", -1, 11},  // not a plain character
      {"", "x", -1, 0},
      {"user", "p\x7F", -1, 11},
      {"user", "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearError();
    EXPECT_EQ(SetUser(c.name, c.password), c.result);
    EXPECT_EQ(Error(), c.error);
  }
  // The last accepted row, {"user", ""}, left "user" in item 1112.
  EXPECT_EQ(Text(1112), "user");
  // Too long for the model's maximum, the item or the field.
  std::string name(129, 'n');
  EXPECT_EQ(SetUser(name.c_str(), "x"), -1);
  name.resize(128);
  EXPECT_EQ(SetUser(name.c_str(), "x"), 1);
  EXPECT_EQ(Text(1112), name);
  std::string password(193, 'p');
  EXPECT_EQ(SetUser("user", password.c_str()), -1);
  password.resize(192);
  EXPECT_EQ(SetUser("user", password.c_str()), 1);
  // The model's maximum below the item's.
  name_.maxLength = 4;
  EXPECT_EQ(SetUser("users", "x"), -1);
  EXPECT_EQ(SetUser("user", "x"), 1);
}

// Under code page 932 the bytes 0x82 0xA0 form a double-byte character, and both the name and the
// key refuse it with error 11.
TEST_F(AuthModelTest, LeadBytesUnderADoubleByteCodePage) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  zwin::SetMachineProfile(p);
  ClearError();
  EXPECT_EQ(SetUser("us\x82\xA0", "x"), -1);
  EXPECT_EQ(Error(), 11);
  ClearError();
  EXPECT_EQ(SetKey(2, "k\x82\xA0"), -1);
  EXPECT_EQ(Error(), 11);
}

// An empty password is refused only at level 12 in secure mode; level 13, or secure mode off,
// accepts it.
TEST_F(AuthModelTest, EmptyPasswordInSecureModeAtLevel12) {
  SetMode(1, 1);
  SetLevel(12);
  EXPECT_EQ(SetUser("user", ""), -1);
  SetLevel(13);
  EXPECT_EQ(SetUser("user", ""), 1);
  SetLevel(12);
  SetMode(1, 0);
  EXPECT_EQ(SetUser("user", ""), 1);
}

// Without admin rights the key set fails with 14. Modes 3 and -1 are out of range, and DEL or
// bytes from 0x80 give 11.
TEST_F(AuthModelTest, NetworkKeyAndMode) {
  Admin(false);
  ClearError();
  EXPECT_EQ(SetKey(1, ""), -1);
  EXPECT_EQ(Error(), 14);
  Admin(true);
  EXPECT_EQ(SetKey(3, ""), -1);
  EXPECT_EQ(SetKey(-1, ""), -1);
  for (const char* bad : {"ke\x7Fy", "ke\x80y", "k\xFF"}) {
    ClearError();
    EXPECT_EQ(SetKey(2, bad), -1) << bad;
    EXPECT_EQ(Error(), 11) << bad;
  }
  EXPECT_EQ(SetKey(2, std::string(33, 'k').c_str()), -1);
  EXPECT_EQ(SetKey(2, std::string(32, 'k').c_str()), 1);
  EXPECT_EQ(Text(1114), std::string(32, 'k'));
  // Key mode 2 is stored as mode 1 with secure 1.
  EXPECT_EQ(Stored(kModeValue), 1);
  EXPECT_EQ(Stored(kSecureValue), 1);
  // Mode 1 leaves the key.
  EXPECT_EQ(SetKey(1, "other"), 1);
  EXPECT_EQ(Text(1114), std::string(32, 'k'));
  EXPECT_EQ(Item(10354), 1);
  EXPECT_EQ(Item(10355), 0);
  EXPECT_EQ(Stored(kSecureValue), 0);
  EXPECT_EQ(SetKey(0, ""), 1);
  EXPECT_EQ(Stored(kModeValue), 0);
  // Mode 2 while the secure mode is not offered (capability 82 answers 1).
  descriptors_[1]->type = MDL_TYPE_BOOLEAN | MDL_TYPE_UNKNOWN;
  EXPECT_EQ(SetKey(2, "k"), -1);
  EXPECT_EQ(SetKey(1, "k"), 1);
}

TEST_F(AuthModelTest, RefusedPrinterDataWritesPutTheModeBack) {
  ASSERT_EQ(SetKey(0, ""), 1);
  // Whether the first or the second printer-data write is refused, both mode items return to 0 and
  // the key stays empty.
  for (unsigned long nth : {1ul, 2ul}) {
    SCOPED_TRACE(nth);
    zwin::test::RefusePrinterDataWritesFrom(ERROR_WRITE_FAULT, nth);
    EXPECT_EQ(SetKey(2, "key"), -1);
    zwin::test::RefusePrinterDataWrites(0);
    EXPECT_EQ(Item(10354), 0);
    EXPECT_EQ(Item(10355), 0);
    EXPECT_EQ(Stored(kSecureValue), 0);
    EXPECT_EQ(Text(1114), "");
  }
  // Through the exports: the undo of the first write is refused as well, so
  // the set pipeline writes the stored value back before its next call.
  zwin::test::RefusePrinterDataWritesFrom(ERROR_WRITE_FAULT, 2);
  ZelmAuthKeyRecord r{1, 1, ""};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 60, &r, nullptr, 1), -1);
  zwin::test::RefusePrinterDataWrites(0);
  // The refused undo leaves 1 stored while item 10354 is already back to 0.
  EXPECT_EQ(Stored(kModeValue), 1);
  EXPECT_EQ(Item(10354), 0);
  r.mode = 3;  // refused, after the write-back
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 60, &r, nullptr, 1), -1);
  // The refused set still wrote the item's 0 back to printer data first.
  EXPECT_EQ(Stored(kModeValue), 0);
}

}  // namespace
}  // namespace exc_api_test
