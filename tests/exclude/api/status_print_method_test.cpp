// Print method: the path and name checks, the overlay probe that never
// touches an existing file and refuses devices and streams, and the set and
// get of status 10 by method and flags, unterminated texts refused.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/status_handlers.h"
#include "model_fixture.h"
#include "api/api_test_hooks.h"
#include "api/status_table.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/value_checks.h"
#include "status/status_paths.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace exc_api_test {
namespace {

using StatusPrintMethodTest = ModelTest;
using PathChecksTest = ApiTest;

// Going by the cases, a file name rejects path separators, colons, '|' and '"', and the empty
// string passes. An option path needs a .qpo ending in any letter case, so ".qpox" fails. It
// accepts drive, UNC and "x:" forms but refuses ';' and '"'.
TEST(StatusPathRules, NamesAndOptionPaths) {
  struct Case {
    const char* text;
    int fileName, optionPath;
  } const cases[] = {
      {"merge.txt", 1, 0},        {"a|b.qpo", 0, 0},          {"FORM.QPO", 1, 1},        {"C:\\ovl\\form.qpo", 0, 1},
      {"C:\\ovl\\", 0, 0},        {"C:\\ovl\\form.txt", 0, 0}, {"x:y.qpo", 0, 1},        {"a\"b", 0, 0},
      {"C:\\o;l\\f.qpo", 0, 0},   {"f.qpox", 1, 0},            {"", 1, 0},               {"\\\\srv\\share\\f.Qpo", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidFileName(c.text), c.fileName) << c.text;
    EXPECT_EQ(IsValidOptionFilePath(c.text), c.optionPath) << c.text;
  }
}

// Under code page 932, byte 0x83 is a lead byte. The following 0x5C is therefore its trail byte,
// not a backslash, and both checks must skip the pair as one character.
TEST_F(PathChecksTest, DoubleBytePairSkippedWhole) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  const char name[] = {'\x83', '\x5C', '.', 'q', 'p', 'o', 0};  // trail byte 0x5C
  EXPECT_EQ(IsValidFileName(name), 1);
  EXPECT_EQ(IsValidOptionFilePath(name), 1);
  // Only the pair is skipped: the '|' after it is still seen and refused.
  const char bar[] = {'\x83', '\x5C', '|', 0};
  EXPECT_EQ(IsValidFileName(bar), 0);
}

// The probe accepts a path whose parent is at most one missing directory below an existing one. So
// "sub" passes and "a\\b" fails. Device names, the "\\\\.\\" and "\\\\?\\" prefixes, alternate
// streams and wildcards are refused, and a bare relative name is accepted.
TEST_F(PathChecksTest, OverlayProbeLeavesNothingAndTouchesNoExistingFile) {
  CreateDirectoryW(u"C:\\ovl", nullptr);
  struct Case {
    const char* path;
    int answer;
  } const cases[] = {
      {"C:\\ovl\\new.qpo", 1},        {"C:\\ovl\\sub\\new.qpo", 1}, {"C:\\ovl\\a\\b\\new.qpo", 0},
      {"\\\\.\\COM1.qpo", 0},          {"NUL.qpo", 0},               {"C:\\ovl\\com1.qpo", 0},
      {"C:\\ovl\\f.qpo:stream", 0},    {"\\\\?\\C:\\ovl\\f.qpo", 0}, {"C:\\ovl\\*.qpo", 0},
      {"new.qpo", 1},
  };
  for (const Case& c : cases) {
    // A MAX_PATH-sized buffer receives the full name.
    char full[260] = {};
    EXPECT_EQ(PathFullNameForNewFile(c.path, full), c.answer) << c.path;
  }
  // Nothing left behind.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ovl\\new.qpo"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ovl\\sub"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ovl\\a"), INVALID_FILE_ATTRIBUTES);
  // An existing file is usable and keeps its bytes.
  HANDLE file = CreateFileW(u"C:\\ovl\\kept.qpo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "data", 4, &written, nullptr);
  CloseHandle(file);
  char full[260] = {};
  EXPECT_EQ(PathFullNameForNewFile("C:\\ovl\\kept.qpo", full), 1);
  EXPECT_STREQ(full, "C:\\ovl\\kept.qpo");
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\ovl\\kept.qpo", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 4u);
}

// A print-method record of the largest version.
struct Rec {
  // 484 bytes is the version-3 size that the get test confirms. Words 0, 4 and 8 hold the version,
  // method and flags. Texts go at fixed offsets: user ID at 12, then 21, 26, 31, 48, 65, 130, 390
  // and 399.
  std::vector<char> bytes = std::vector<char>(484, 0);
  Rec(int version, int method, int flags) {
    memcpy(bytes.data(), &version, 4);
    memcpy(bytes.data() + 4, &method, 4);
    memcpy(bytes.data() + 8, &flags, 4);
  }
  // Copies the text with its terminator and returns the record so calls can be chained.
  Rec& Text(size_t offset, const char* text) {
    memcpy(bytes.data() + offset, text, strlen(text) + 1);
    return *this;
  }
  void* data() { return bytes.data(); }
};

// Only the methods 0–10 that item 209 accepts on the sample are collected. Cases that expect
// success are skipped for methods not offered, while refusals are checked for every method.
TEST_F(StatusPrintMethodTest, MethodsAndFlags) {
  std::vector<LONG> methods;
  for (LONG m = 0; m <= 10; ++m)
    if (IsItemValueValid(209, static_cast<ULONG>(m), ctx_) == kValueValid) methods.push_back(m);
  auto offered = [&](LONG m) { return std::find(methods.begin(), methods.end(), m) != methods.end(); };
  struct Case {
    int version, method, flags;
    std::vector<std::pair<size_t, const char*>> texts;
    int answer;
    WORD item;
    const char* stored;
  } const cases[] = {
      {1, 0, 0x1, {{12, "USER1"}}, 1, 202, "USER1"},
      {1, 0, 0x1, {{12, "US-R"}}, -1, 0, nullptr},
      {1, 1, 0x3, {{12, "U1"}, {21, "123"}}, -1, 0, nullptr},  // 3 digits
      {1, 1, 0x3, {{12, "U1"}, {21, "1234"}}, 1, 207, "1234"},
      {2, 1, 0x81, {{12, "U1"}, {390, "123456"}}, -1, 0, nullptr},  // 6 digits while the length is 4
      {2, 1, 0x81, {{12, "U1"}, {390, "4321"}}, 1, 207, "4321"},
      {1, 3, 0x19, {{12, "U1"}, {31, "ow\"ner"}, {48, "doc"}}, -1, 0, nullptr},
      {1, 3, 0x19, {{12, "U1"}, {31, "owner"}, {48, "doc"}}, 1, 204, "owner"},
      {1, 5, 0x20, {{65, "a|b.txt"}}, -1, 0, nullptr},
      {1, 5, 0x20, {{65, "merge.txt"}}, 1, 205, "merge.txt"},
      {1, 4, 0, {}, -1, 0, nullptr},
      {1, 6, 0, {}, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + "/" + std::to_string(c.flags) + (c.texts.empty() ? "" : c.texts.back().second));
    if (c.answer == 1 && !offered(c.method)) continue;
    // Each case starts from the first offered method, so a refused set can be seen leaving a known
    // value.
    ItemSet(ctx_, 209, static_cast<ULONG>(methods.empty() ? 0 : methods[0]));
    Rec r(c.version, c.method, c.flags);
    for (const auto& t : c.texts) r.Text(t.first, t.second);
    // Example: method 1 with flags 0x3 needs exactly four digits at offset 21. "123" is refused,
    // while "1234" is stored in item 207 and then passes the after-set check.
    EXPECT_EQ(DrvSetStatusPrintMethod(ctx_, 10, r.data(), nullptr, 0), c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(Item(ctx_, 209), c.method);
      EXPECT_EQ(ItemText(ctx_, c.item), c.stored);
      // The after-set check must accept the same record that the set just stored.
      EXPECT_EQ(DrvCheckSetStatusPrintMethod(ctx_, 10, r.data(), nullptr, 0), 1);
    }
  }
}

// Stored printing on a custom paper raises the sample's alert 10075: refused
// with 7 through the export, the method as it was.
TEST_F(StatusPrintMethodTest, StoredPrintRefusedOnCustomPaper) {
  // Pairs of item 8 (paper) and item 46 (output paper). The pairs with 256, 384, 448 or 393 are
  // refused, except 256 with output 9. The pairs 9/1024 and 256/9 are accepted.
  struct Case {
    LONG paper, outPaper;
    int answer;
  } const cases[] = {{256, 1024, -1}, {384, 1024, -1}, {9, 448, -1}, {9, 393, -1}, {9, 1024, 0}, {256, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.paper) + "/" + std::to_string(c.outPaper));
    ItemSet(ctx_, 209, 0);
    ItemSet(ctx_, 8, static_cast<ULONG>(c.paper));
    ItemSet(ctx_, 46, static_cast<ULONG>(c.outPaper));
    Rec r(1, 3, 0x19);
    r.Text(12, "U1").Text(31, "owner").Text(48, "doc");
    // The last error is streamed into the failure message to show why an unexpected answer came
    // back.
    EXPECT_EQ(ZELMDrvSetStatus(handle_, 10, r.data(), nullptr, 0), c.answer) << ZELMDrvGetLastError(handle_);
    if (c.answer == -1) {
      EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_REFUSED);
    }
    // A refused set must leave item 209 at 0. An accepted one stores method 3.
    EXPECT_EQ(Item(ctx_, 209), c.answer == 0 ? 3 : 0);
  }
}

TEST_F(StatusPrintMethodTest, UnterminatedTextsRefusedUnchanged) {
  // The fields are contiguous: 12+9=21, 21+5=26, and so on up to 399+9=408, the version-2 size. A
  // text missing its terminator would therefore run into the next field.
  struct Field {
    size_t offset, width;
    int method, flags;
  } const fields[] = {
      {12, 9, 0, 0x1}, {21, 5, 1, 0x3}, {26, 5, 3, 0x4}, {31, 17, 3, 0x8}, {48, 17, 3, 0x10},
      {65, 65, 5, 0x20}, {130, 260, 7, 0x40}, {390, 9, 1, 0x81}, {399, 9, 3, 0x100},
  };
  ItemSet(ctx_, 60, 0);
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    const std::string before = ItemText(ctx_, 202) + "|" + ItemText(ctx_, 953);
    Rec r(3, f.method, f.flags);
    r.Text(12, "USER");
    // Filling the whole width means the only terminator lies beyond the field. The set must refuse
    // the record and leave items 202 and 953 as they were.
    memset(r.bytes.data() + f.offset, '7', f.width);  // no terminator inside the field
    EXPECT_EQ(DrvSetStatusPrintMethod(ctx_, 10, r.data(), nullptr, 0), -1);
    EXPECT_EQ(ItemText(ctx_, 202) + "|" + ItemText(ctx_, 953), before);
  }
}

// Each version answers its own size, both with a null record and with a buffer of exactly that
// size. The flags word changes with the version, for example 0x7F for version 1 and 0x7FF9 for
// version 3.
TEST_F(StatusPrintMethodTest, GetFillsOnlyItsVersionAndWhatFits) {
  ItemSetString(ctx_, ItemFind(ctx_, 202), u"ABCDEFGH");
  ItemSetString(ctx_, ItemFind(ctx_, 953), u"C:\\ovl\\form.qpo");
  struct Case {
    int version;
    int size;
    LONG flags;
  } const cases[] = {{1, 392, 0x7F}, {2, 408, 0x1F9}, {3, 484, 0x7FF9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<char> out(static_cast<size_t>(c.size), 'z');  // exact size: ASan sees any write past it
    EXPECT_EQ(DrvGetStatusPrintMethod(ctx_, 10, nullptr, c.version), c.size);
    EXPECT_EQ(DrvGetStatusPrintMethod(ctx_, 10, out.data(), c.version), c.size);
    LONG flags = 0;
    memcpy(&flags, out.data() + 8, 4);
    EXPECT_EQ(flags, c.flags);
    EXPECT_STREQ(out.data() + 12, "ABCDEFGH");
    EXPECT_STREQ(out.data() + 130, "C:\\ovl\\form.qpo");
  }
  // Version 0 reads as 1 and fits the version-1 record.
  std::vector<char> v1(392, 'z');
  // Version 0 is filled as version 1, so it writes only 392 bytes.
  EXPECT_EQ(DrvGetStatusPrintMethod(ctx_, 10, v1.data(), 0), 392);
  // Level 9 refuses a version-2 get with ZELM_ERR_VERSION.
  SetLevel(9);
  std::vector<char> v2(408, 0);
  EXPECT_EQ(DrvGetStatusPrintMethod(ctx_, 10, v2.data(), 2), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_VERSION);
}

}  // namespace
}  // namespace exc_api_test

namespace exc_api_test {
namespace {

// Always fails, so it can replace the after-set check of row 10 and make the set fail after the
// handler has run.
int RefuseAfterSet(SettingsContext*, int, void*, BYTE*, int) { return -1; }

// A set that fails in its after-set check must restore item 209 and leave the user ini file byte
// for byte. Once the table row is restored, the same record succeeds and writes PrnMethod=.
TEST_F(StatusPrintMethodTest, FailedCallPutsTheStoredMethodBack) {
  const LONG current = Item(ctx_, 209);
  LONG method = -1;
  // Picks method 0 or 2 when it differs from the current one and the sample accepts it, so the
  // failed set would otherwise have changed something.
  for (LONG m : {0, 2})
    if (m != current && IsItemValueValid(209, static_cast<ULONG>(m), ctx_) == kValueValid) method = m;
  ASSERT_GE(method, 0) << "the sample offers a second plain method";
  Rec r(1, method, 0x1);
  r.Text(12, "USER1");
  const std::u16string ini = UserIniPath(ctx_);
  const std::string before = ReadFileText(ini);
  // A copy of row 10 at level 16 is edited and installed. Passing nullptr to DrvTestSwapStatusRow
  // later restores the table's own row.
  DrvStatusRow row = *DrvFindStatusRowAt(10, 16);
  row.afterSet = RefuseAfterSet;
  DrvTestSwapStatusRow(&row);
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 10, r.data(), nullptr, 0), -1);
  EXPECT_EQ(ReadFileText(ini), before);
  EXPECT_EQ(Item(ctx_, 209), current);
  DrvTestSwapStatusRow(nullptr);
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 10, r.data(), nullptr, 0), 0);
  EXPECT_NE(ReadFileText(ini).find("PrnMethod=" + std::to_string(method)), std::string::npos) << ReadFileText(ini);
}

}  // namespace
}  // namespace exc_api_test
