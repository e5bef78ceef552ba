// Single-value statuses: the enumerated family with its dmFields bits, the
// job actions and their stored word, the user ID and the paper rotation with
// its record versions.
#include <cstring>
#include <string>
#include <vector>

#include "api/status_handlers.h"
#include "api/status_table.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "zwin/registry.h"

namespace exc_api_test {
namespace {

using StatusValuesTest = ModelTest;

// Copies the whole item-area block so that a call can be shown to change no byte of it.
std::vector<BYTE> Areas(SettingsContext* c) {
  const BYTE* block = GetItemAreas(c)->bytes;
  return std::vector<BYTE>(block, block + sizeof(ItemAreas));
}

// A reference to dmFields inside the context's device mode.
DWORD& Fields(SettingsContext* c) { return reinterpret_cast<DriverDevmode*>(GetItemAreas(c)->bytes)->pub.dmFields; }

struct Rec {
  // Word 0 is the version and word 1 the value. The other words stay zero, so text fields read as
  // empty.
  int v[98] = {};  // 392 bytes, the largest record here
  Rec(int version, int value) {
    v[0] = version;
    v[1] = value;
  }
};

// For each status, setting the current value must add back its dmFields bit, if any. An
// out-of-range value and a null record are refused, with the item unchanged. A get with or without
// a record answers 32 and puts the value in word 1.
TEST_F(StatusValuesTest, EnumeratedFamily) {
  struct Case {
    int id;
    WORD item;
    DWORD field;
  } const cases[] = {
      {2, 13, DM_DEFAULTSOURCE}, {3, 54, 0}, {4, 53, 0}, {5, 15, DM_COLOR}, {6, 7, DM_ORIENTATION}, {9, 12, DM_COPIES},
      {22, 183, 0}, {23, 184, 0}, {24, 187, 0}, {25, 201, 0}, {27, 173, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const DrvStatusRow* row = DrvFindStatusRowAt(c.id, 16);
    ASSERT_NE(row, nullptr);
    const LONG current = Item(ctx_, c.item);
    // The bit is cleared first, so the check proves that the set adds it. Rows with field 0 must
    // leave dmFields unchanged.
    Fields(ctx_) &= ~c.field;
    const DWORD fieldsBefore = Fields(ctx_);
    Rec same(1, current);
    if (IsItemValueValid(c.item, static_cast<ULONG>(current), ctx_) == kValueValid) {
      EXPECT_EQ(row->set(ctx_, c.id, same.v, nullptr, 0), 1);
      EXPECT_EQ(ZELMDrvSetStatus(handle_, c.id, same.v, nullptr, 0), 0);
      EXPECT_EQ(Fields(ctx_), fieldsBefore | c.field);
      EXPECT_EQ(row->afterSet(ctx_, c.id, same.v, nullptr, 0), 1);
    } else {
      // Not described by the sample: every value refused.
      EXPECT_EQ(row->set(ctx_, c.id, same.v, nullptr, 0), -1);
    }
    Rec bad(1, 0x7FFF1234);
    EXPECT_EQ(row->set(ctx_, c.id, bad.v, nullptr, 0), -1);
    EXPECT_EQ(Item(ctx_, c.item), current);
    EXPECT_EQ(row->afterSet(ctx_, c.id, bad.v, nullptr, 0), -1);
    EXPECT_EQ(row->set(ctx_, c.id, nullptr, nullptr, 0), -1);
    Rec out(0, -5);
    EXPECT_EQ(row->get(ctx_, c.id, out.v, 1), 32);
    EXPECT_EQ(out.v[1], current);
    EXPECT_EQ(row->get(ctx_, c.id, nullptr, 1), 32);
  }
}

// The job binder's registry value, written as an administrator.
void InstallJobBinder() {
  // The profile is administrator only around the registry write and is switched back afterwards.
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.isAdmin = true;
  zwin::SetMachineProfile(profile);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\QUELT\\Fundrix\\JobBinder", &key));
  DWORD count = 1;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4));
  RegCloseKey(key);
  profile.isAdmin = false;
  zwin::SetMachineProfile(profile);
}

// The model has only the two boolean items. Status 29 is refused and item 215 stays 0 until the
// binder value exists. Status 30 writes zdmAction= to the user ini, and 9 is refused as a boolean
// value.
TEST_F(StatusValuesTest, JobActionsStoreTheirWordAndMargeNeedsTheBinder) {
  UseModel(BooleanItem(215) + BooleanItem(212));
  Rec on(1, 1);
  EXPECT_EQ(DrvSetStatusActionMarge(ctx_, 29, on.v, nullptr, 0), -1);  // no job binder
  EXPECT_EQ(Item(ctx_, 215), 0);
  InstallJobBinder();
  EXPECT_EQ(DrvSetStatusActionMarge(ctx_, 29, on.v, nullptr, 0), 1);
  EXPECT_EQ(Item(ctx_, 215), 1);
  EXPECT_EQ(DrvCheckSetStatusActionMarge(ctx_, 29, on.v, nullptr, 0), 1);
  EXPECT_EQ(DrvSetStatusActionProof(ctx_, 30, on.v, nullptr, 0), 1);
  EXPECT_NE(ReadFileText(UserIniPath(ctx_)).find("zdmAction="), std::string::npos);
  Rec bad(1, 9);
  EXPECT_EQ(DrvSetStatusActionProof(ctx_, 30, bad.v, nullptr, 0), -1);
}

// The sample describes the action items: each action goes through the
// export and stores its word; a terminal-server device mode refuses them all
// with 1002 and changes nothing.
TEST_F(StatusValuesTest, JobActionsOnTheSampleAndTheTerminalServer) {
  // Each action status 29–33 is set to 1 through the export, stored in its item and read back.
  // With the terminal-server flag, every change to 0 is refused with ZELM_ERR_TERMINAL_DEVMODE,
  // and the items and ini stay as they were.
  InstallJobBinder();
  struct Case {
    int id;
    WORD item;
  } const cases[] = {{29, 215}, {30, 212}, {31, 211}, {32, 213}, {33, 217}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rec on(1, 1);
    ASSERT_EQ(ZELMDrvSetStatus(handle_, c.id, on.v, nullptr, 0), 0) << ZELMDrvGetLastError(handle_);
    EXPECT_EQ(Item(ctx_, c.item), 1);
    Rec out(1, 0);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, c.id, out.v, 1), 32);
    EXPECT_EQ(out.v[1], 1);
  }
  const std::string ini = ReadFileText(UserIniPath(ctx_));
  EXPECT_NE(ini.find("zdmAction="), std::string::npos);
  DmSetTerminalServerFlag(ctx_, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rec off(1, 0);
    EXPECT_EQ(ZELMDrvSetStatus(handle_, c.id, off.v, nullptr, 0), -1);
    EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_TERMINAL_DEVMODE);
    EXPECT_EQ(Item(ctx_, c.item), 1);
  }
  EXPECT_EQ(ReadFileText(UserIniPath(ctx_)), ini);
  // Other statuses pass that gate.
  Rec copies(1, 2);
  // Copies (status 9) are still accepted under the terminal-server flag.
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 9, copies.v, nullptr, 0), 0);
}

// Mode 2 with a record newer than the row answers the row's version and
// changes nothing; an older record is set as in mode 0.
TEST_F(StatusValuesTest, ModeTwoAnswersTheRowsVersion) {
  // The top field is each row's highest version. Example: status 28 has top 3, so a version-4
  // record in mode 2 answers 3 and leaves the whole item-area block byte-equal. A version-1 record
  // then sets the value and answers 0.
  struct Case {
    int id;
    WORD item;
    int top;
    LONG value;
  } const cases[] = {{22, 183, 1, 1}, {27, 173, 1, 2}, {28, 194, 3, 1}, {9, 12, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const LONG before = Item(ctx_, c.item);
    const std::vector<BYTE> areas = Areas(ctx_);
    Rec newer(c.top + 1, c.value);
    EXPECT_EQ(ZELMDrvSetStatus(handle_, c.id, newer.v, nullptr, 2), c.top);
    EXPECT_EQ(Item(ctx_, c.item), before);
    EXPECT_TRUE(Areas(ctx_) == areas);
    Rec current(1, c.value);
    EXPECT_EQ(ZELMDrvSetStatus(handle_, c.id, current.v, nullptr, 2), 0) << ZELMDrvGetLastError(handle_);
    EXPECT_EQ(Item(ctx_, c.item), c.value);
  }
}

// The method in item 209 decides what is allowed. An empty ID passes only for method 0, a '-' is
// refused, and eight digits pass for method 1.
TEST_F(StatusValuesTest, UserIdTexts) {
  ItemSet(ctx_, 209, 0);
  struct Case {
    const char* text;
    LONG method;
    int answer;
  } const cases[] = {
      {"AB12", 0, 1}, {"", 0, 1}, {"", 1, -1}, {"", 2, -1}, {"AB-1", 0, -1}, {"12345678", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ItemSet(ctx_, 209, static_cast<ULONG>(c.method));
    Rec r(1, 0);
    // The text starts at byte 12, the user ID field.
    strcpy(reinterpret_cast<char*>(r.v) + 12, c.text);
    EXPECT_EQ(DrvSetStatusUserId(ctx_, 26, r.v, nullptr, 0), c.answer);
  }
  Rec out(1, 0);
  // Bytes 8 to 27 are filled with 'z' so that any write outside the flags word and the 9-byte
  // field shows. Byte 21 must remain 'z'.
  memset(reinterpret_cast<char*>(out.v) + 8, 'z', 20);
  EXPECT_EQ(DrvGetStatusUserId(ctx_, 26, out.v, 1), 392);
  EXPECT_EQ(out.v[2], 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out.v) + 12, "12345678");
  EXPECT_EQ(reinterpret_cast<char*>(out.v)[21], 'z');  // nothing past the field
  EXPECT_EQ(DrvGetStatusUserId(ctx_, 26, nullptr, 1), 392);
  // Nine characters without a terminator would run into the password fields.
  ItemSet(ctx_, 209, 0);
  // Nine 'A's fill the field without a terminator, and digits follow at 21. The set must refuse
  // rather than read on into them.
  Rec run(1, 0);
  memset(reinterpret_cast<char*>(run.v) + 12, 'A', 9);
  memset(reinterpret_cast<char*>(run.v) + 21, '1', 4);
  EXPECT_EQ(DrvSetStatusUserId(ctx_, 26, run.v, nullptr, 0), -1);
}

TEST_F(StatusValuesTest, UserIdAtTheEndOfAnExactBuffer) {
  // Eight 'B's end at byte 20, where the zero-filled buffer supplies the terminator. Get and set
  // both work on a buffer of exactly 392 bytes.
  std::vector<char> block(392, 0);
  block[0] = 1;
  memset(block.data() + 12, 'B', 8);
  ItemSet(ctx_, 209, 0);
  EXPECT_EQ(DrvSetStatusUserId(ctx_, 26, block.data(), nullptr, 0), 1);
  std::vector<char> out(392, 0);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 26, out.data(), 1), 392);
}

TEST_F(StatusValuesTest, PaperRotationVersions) {
  const std::string model = BooleanItem(194) + PickOneItem(602, {0, 1, 2}) + PickOneItem(679, {0, 1});
  UseModel(model);
  // Without identifiers 602 and 679 would be refused on every model: the
  // cases below need the model to describe them.
  const bool described = IsItemValueValid(602, 2, ctx_) == kValueValid;
  // Finds the first two values that item 194 accepts, scanning below 0x1000. Both rotations then
  // come from the model.
  std::vector<LONG> raw;
  for (LONG v = 0; v < 0x1000 && raw.size() < 2; ++v)
    if (IsItemValueValid(194, static_cast<ULONG>(v), ctx_) == kValueValid) raw.push_back(v);
  ASSERT_EQ(raw.size(), 2u);
  const LONG r0 = raw[0], r1 = raw[1];
  struct Case {
    int version;
    LONG rotation;
    int mode, nup, level;
    int answer;
    LONG item194, item602, item679;
  } const cases[] = {
      {1, r1, 0, 0, 16, 1, r1, 0, 0},
      {0, r1, 0, 0, 16, 1, r1, 0, 0},  // version 0 reads as 1
      {2, r1, 2, 0, 12, 1, r1, 2, 0},
      {2, r1, 2, 0, 11, -1, r0, 0, 0},  // version 2 needs level 12
      {3, r0, 1, 1, 14, 1, r0, 1, 1},
      {4, r0, 1, 1, 16, 1, r0, 1, 1},  // newer reads as 3
      {3, r1, 0, 0, 16, 1, r0, 0, 0},  // rotation mode 0 changes nothing
      {3, r1, 1, 1, 13, -1, r0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 100 + c.level);
    // Cases that need item 602 or 679 are skipped when the model does not describe them.
    if (c.version >= 2 && !described) continue;
    SetLevel(c.level);
    // Each case starts from r0 and zeros, so the expected item values hold regardless of the case
    // before.
    ItemSet(ctx_, 194, static_cast<ULONG>(r0));
    ItemSet(ctx_, 602, 0);
    ItemSet(ctx_, 679, 0);
    Rec r(c.version, c.rotation);
    r.v[2] = c.mode;
    r.v[3] = c.nup;
    EXPECT_EQ(DrvSetStatusPaperRotation(ctx_, 28, r.v, nullptr, 0), c.answer);
    EXPECT_EQ(Item(ctx_, 194), c.item194);
    EXPECT_EQ(Item(ctx_, 602), c.item602);
    EXPECT_EQ(Item(ctx_, 679), c.item679);
    if (c.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusPaperRotation(ctx_, 28, r.v, nullptr, 0), 1);
    }
  }
  SetLevel(16);
  Rec bad(1, 0x7777);
  EXPECT_EQ(DrvSetStatusPaperRotation(ctx_, 28, bad.v, nullptr, 0), -1);
  // Get: the version word follows the version filled; a level below it is error 6.
  ItemSet(ctx_, 194, static_cast<ULONG>(r1));
  // Version 0 reports 1 in word 0. Versions 0 and 1 leave word 2 at -1 because it lies outside
  // their filled part.
  for (int version : {0, 1, 3}) {
    Rec out(-1, -1);
    out.v[2] = -1;
    EXPECT_EQ(DrvGetStatusPaperRotation(ctx_, 28, out.v, version), 32) << version;
    EXPECT_EQ(out.v[0], version == 0 ? 1 : version);
    EXPECT_EQ(out.v[1], r1);
    if (version < 2) {
      EXPECT_EQ(out.v[2], -1);
    }
  }
  // At level 13 a version-3 get is refused with ZELM_ERR_VERSION.
  SetLevel(13);
  Rec out(0, 0);
  EXPECT_EQ(DrvGetStatusPaperRotation(ctx_, 28, out.v, 3), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_VERSION);
}

TEST_F(StatusValuesTest, SampleRefusesRotationModeWithoutIdentifier) {
  // 602, 679 and 680 have no identifier: no model describes them.
  Rec r(2, 0);
  r.v[2] = 2;
  // On the default sample, value 2 of item 602 is judged 2 rather than kValueValid, so the mode-2
  // record is refused.
  EXPECT_EQ(IsItemValueValid(602, 2, ctx_), 2);
  EXPECT_EQ(DrvSetStatusPaperRotation(ctx_, 28, r.v, nullptr, 0), -1);
}

}  // namespace
}  // namespace exc_api_test
