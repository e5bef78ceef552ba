// The application's own watermark (16), the watermark to print (17) and
// preset files (1) through the exports on the sample printer.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "api_fixture.h"
#include "model_fixture.h"
#include "services/ini_journal_test_hooks.h"
#include "services/ini_lock.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/devmode_history.h"
#include "settings/value_checks.h"
#include "status/watermark_statuses.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "zelmexc.h"
#include "zwin/loader.h"
#include "zwin/text.h"
#include "zwin/ustring.h"

namespace exc_api_test {
namespace {

void WriteFileBytes(const char16_t* path, const std::vector<BYTE>& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::vector<BYTE> Bitmap(DWORD headerSize) {
  std::vector<BYTE> b(64, 0);
  b[0] = 'B';
  b[1] = 'M';
  memcpy(b.data() + 14, &headerSize, 4);
  return b;
}

struct WmRecord {
  BYTE b[kWmRecordV3] = {};
  WmRecord(int version, int kind) {
    Put(0, version);
    Put(4, kind);
    Put(32, 50);  // density
    Put(36, kind == 2 ? 100 : 48);
  }
  void Put(size_t offset, int value) { memcpy(b + offset, &value, 4); }
  int At(size_t offset) const {
    int v = 0;
    memcpy(&v, b + offset, 4);
    return v;
  }
  void Text(size_t offset, const char* text) { memcpy(b + offset, text, strlen(text) + 1); }
  const char* TextAt(size_t offset) const { return reinterpret_cast<const char*>(b + offset); }
};

class WatermarkStatusTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.fontFaces = u"Arial;Courier New!;@MS Mincho;MS Mincho!";
    zwin::SetMachineProfile(p);
    WriteFileBytes(u"C:\\good.bmp", Bitmap(40));
    WriteFileBytes(u"C:\\core.bmp", Bitmap(12));
    WriteFileBytes(u"C:\\form.QPO", {'q', 'p', 'o'});
    WriteFileBytes(u"C:\\form.txt", {'q', 'p', 'o'});
  }
  int Set(void* record) { return ZELMDrvSetStatus(handle_, 16, record, nullptr, 0); }
  int Error() { return ZELMDrvGetLastError(handle_); }
  std::vector<BYTE> Areas() {
    const BYTE* block = GetItemAreas(ctx_)->bytes;
    return std::vector<BYTE>(block, block + sizeof(ItemAreas));
  }
  std::u16string Section256() {
    WCHAR section[kListSectionChars] = {};
    StampSectionFormat(section, 256, 0, ctx_);
    return section;
  }
  void RemoveSection256() { WritePrivateProfileStringW(Section256().c_str(), nullptr, nullptr, UserIniPath(ctx_)); }
};

TEST_F(WatermarkStatusTest, ColorTable) {
  EXPECT_EQ(kDrvWatermarkColorRowCount, 7);
  for (int i = 0; i < kDrvWatermarkColorRowCount; ++i) EXPECT_EQ(DrvWatermarkColorTable[i].index, i);
  EXPECT_EQ(DrvFindWatermarkColor(0x105)->red, 255);  // low byte 5: magenta
  EXPECT_EQ(DrvFindWatermarkColor(0x105)->green, 0);
  EXPECT_EQ(DrvFindWatermarkColor(7), nullptr);
}

TEST_F(WatermarkStatusTest, SetChecksEachFieldAndWritesOnlyEntry256) {
  struct Case {
    const char* name;
    int kind;
    const char* font;
    const char* path;
    int angle, position;
    int result, error;
  } const cases[] = {
      {"text", 1, "Arial", "", 0, 0, 0, 0},
      {"text at an angle, centred", 1, "Arial", "", 45, 0, 0, 0},
      {"text at an angle, off centre", 1, "Arial", "", 45, 1, -1, 7},
      {"raster face", 1, "Courier New", "", 0, 0, -1, 8},
      {"vertical face", 1, "@MS Mincho", "", 0, 0, -1, 8},
      {"no face", 1, "", "", 0, 0, -1, 8},
      {"bitmap", 2, "", "C:\\good.bmp", 0, 0, 0, 0},
      {"relative bitmap", 2, "", "good.bmp", 0, 0, -1, 10},
      {"core header", 2, "", "C:\\core.bmp", 0, 0, -1, 10},
      {"device form", 2, "", "\\\\.\\C:\\good.bmp", 0, 0, -1, 10},
      {"long device form", 2, "", "\\\\?\\C:\\good.bmp", 0, 0, -1, 10},
      {"stream", 2, "", "C:\\good.bmp:alt", 0, 0, -1, 10},
      {"device name", 3, "", "C:\\CON.qpo", 0, 0, -1, 10},
      {"overlay", 3, "", "C:\\form.QPO", 0, 0, 0, 0},
      {"not an overlay", 3, "", "C:\\form.txt", 0, 0, -1, 10},
      {"missing overlay", 3, "", "C:\\none.qpo", 0, 0, -1, 10},
      {"secret pattern: no model items", 128, "", "", 0, 0, -1, 7},
  };
  // The first set of an instance refreshes its derived fields once.
  int off[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(ZELMDrvSetStatus(handle_, 17, off, nullptr, 0), 0) << Error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmRecord r(3, c.kind);
    r.Text(44, c.kind == 1 ? "DRAFT" : "");
    r.Text(77, c.font);
    r.Text(109, c.path);
    r.Put(40, c.angle);
    r.Put(8, c.position);
    ItemSetUi(ctx_, 37, 255);  // every successful set leaves no preset chosen
    const std::vector<BYTE> before = Areas();
    const std::string iniBefore = ReadFileText(UserIniPath(ctx_));
    EXPECT_EQ(Set(r.b), c.result);
    if (c.result == -1) {
      EXPECT_EQ(Error(), c.error);
      EXPECT_EQ(ReadFileText(UserIniPath(ctx_)), iniBefore);
    }
    // Never the current settings.
    EXPECT_TRUE(Areas() == before);
    if (c.result == -1) continue;
    WmRecord got(3, 0);
    ASSERT_EQ(ZELMDrvGetStatus(handle_, 16, got.b, 3), static_cast<int>(kWmRecordV3)) << Error();
    EXPECT_EQ(got.At(4), c.kind);
    EXPECT_STREQ(got.TextAt(109), c.path);
    if (c.kind == 1) {
      EXPECT_STREQ(got.TextAt(44), "DRAFT");
      EXPECT_STREQ(got.TextAt(77), c.font);
      EXPECT_EQ(got.At(40), c.angle);
    }
  }
}

TEST_F(WatermarkStatusTest, VersionsLevelsAndBadRecords) {
  struct Case {
    int version, level, result;
  } const cases[] = {{1, 2, 0}, {2, 3, 0}, {2, 2, -1}, {3, 9, -1}, {3, 10, 0}, {0, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 100 + c.level);
    SetLevel(c.level);
    // The record ends exactly where its version does.
    const size_t size = c.version == 3 ? kWmRecordV3 : c.version == 2 ? kWmRecordV2 : kWmRecordV1;
    std::vector<BYTE> record(size, 0);
    WmRecord r(c.version, 1);
    r.Text(44, "COPY");
    r.Text(77, "Arial");
    memcpy(record.data(), r.b, size);
    EXPECT_EQ(Set(record.data()), c.result);
  }
  SetLevel(16);
  // Unterminated text, font and path fields: refused, nothing changed.
  for (size_t offset : {kWmTextOffset, kWmFontOffset, kWmPathOffset}) {
    WmRecord r(3, offset == kWmPathOffset ? 2 : 1);
    r.Text(44, "X");
    r.Text(77, "Arial");
    r.Text(109, "C:\\good.bmp");
    const size_t width = offset == kWmTextOffset ? kWmTextWidth : offset == kWmFontOffset ? kWmFontWidth : kWmPathWidth;
    memset(r.b + offset, 'A', width);
    const std::string iniBefore = ReadFileText(UserIniPath(ctx_));
    EXPECT_EQ(Set(r.b), -1) << offset;
    EXPECT_EQ(ReadFileText(UserIniPath(ctx_)), iniBefore) << offset;
  }
  // Gets: each version's size, 0 answered as 1, 4 refused.
  std::vector<BYTE> v1(kWmRecordV1, 0xEE);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, v1.data(), 1), static_cast<int>(kWmRecordV1));
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, v1.data(), 0), static_cast<int>(kWmRecordV1));
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, nullptr, 2), static_cast<int>(kWmRecordV2));
  std::vector<BYTE> v2(kWmRecordV2, 0xEE);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, v2.data(), 2), static_cast<int>(kWmRecordV2));
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, v2.data(), 4), -1);
  EXPECT_EQ(Error(), ZELM_ERR_VERSION);
}

TEST_F(WatermarkStatusTest, GetWithoutEntry256AndStatus17) {
  // Enable wrote entry 256; without it the get answers 9 and 256 cannot be chosen.
  RemoveSection256();
  WmRecord got(3, 0);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 16, got.b, 3), -1);
  EXPECT_EQ(Error(), ZELM_ERR_NO_WATERMARK);
  int choose[8] = {1, 256, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 17, choose, nullptr, 0), -1);
  WmRecord r(3, 1);
  r.Text(44, "DRAFT");
  r.Text(77, "Arial");
  ASSERT_EQ(Set(r.b), 0) << Error();
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 17, choose, nullptr, 0), 0) << Error();
  EXPECT_EQ(ItemGet(ctx_, 118, nullptr), 256u);
  EXPECT_EQ(ItemGet(ctx_, 60, nullptr), 1u);
  int read[8] = {1};
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 17, read, 1), 32);
  EXPECT_EQ(read[1], 256);
  EXPECT_EQ(read[7], 1);
  // The switch-off shortcut looks at nothing else.
  int off[8] = {1, 12345, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 17, off, nullptr, 0), 0) << Error();
  EXPECT_EQ(ItemGet(ctx_, 60, nullptr), 0u);
  // An id capability 32 does not list.
  int stored[8] = {1, 200, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 17, stored, nullptr, 0), -1);
}

// Version 3 of a text watermark under edit kind 1 (capability 77) takes no
// colour: the caller's index is written back as 0. Version 2 keeps it.
TEST_F(WatermarkStatusTest, ColourIndexUnderEditKindOne) {
  std::vector<int> kinds(static_cast<size_t>(std::max(DrvCapWatermarkEditKinds(ctx_, 77, nullptr), 0)));
  if (!kinds.empty()) DrvCapWatermarkEditKinds(ctx_, 77, kinds.data());
  ASSERT_NE(std::find(kinds.begin(), kinds.end(), 1), kinds.end()) << "the sample offers edit kind 1";
  LONG colour = 0;
  for (LONG v = 1; v < 16 && !colour; ++v)
    if (IsItemValueValid(947, static_cast<ULONG>(v), ctx_) == kValueValid) colour = v;
  ASSERT_NE(colour, 0);
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    WmRecord r(version, 1);
    r.Text(44, "DRAFT");
    r.Text(77, "Arial");
    r.Put(28, colour);
    ASSERT_EQ(Set(r.b), 0) << Error();
    const LONG expected = version == 3 ? 0 : colour;
    EXPECT_EQ(r.At(28), expected);
    WmRecord got(3, 0);
    ASSERT_EQ(ZELMDrvGetStatus(handle_, 16, got.b, 3), static_cast<int>(kWmRecordV3)) << Error();
    EXPECT_EQ(got.At(28), expected);
  }
}

// Status 17 by stored id: every id capability 32 lists is chosen as id - 1
// and read back as id; the id after the last is refused.
TEST_F(WatermarkStatusTest, StoredIdsFromTheList) {
  DevmodeHistoryPush(ctx_);
  const char16_t* const names[] = {u"One", u"Two", u"Three"};
  for (int i = 0; i < 3; ++i) {
    ItemSet(ctx_, 117, 1);
    ItemSetString(ctx_, ItemFind(ctx_, 931), names[i]);
    ASSERT_EQ(1, StampSaveByIndex(ctx_, i));
  }
  DevmodeHistoryPop(ctx_, 1);
  std::vector<int> ids(static_cast<size_t>(std::max(DrvCapWatermarkIds(ctx_, 32, nullptr), 0)));
  if (!ids.empty()) DrvCapWatermarkIds(ctx_, 32, ids.data());
  int last = 0;
  for (int id : ids)
    if (id != 256) last = std::max(last, id);
  ASSERT_GE(last, 4);  // three stored and the driver's own after them
  for (int id = 1; id <= last; ++id) {
    SCOPED_TRACE(id);
    int choose[8] = {1, id, 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(ZELMDrvSetStatus(handle_, 17, choose, nullptr, 0), 0) << Error();
    EXPECT_EQ(ItemGet(ctx_, 118, nullptr), static_cast<ULONGLONG>(id - 1));
    EXPECT_EQ(ItemGet(ctx_, 60, nullptr), 1u);
    int read[8] = {1};
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 17, read, 1), 32);
    EXPECT_EQ(read[1], id);
  }
  int beyond[8] = {1, last + 1, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 17, beyond, nullptr, 0), -1);
  EXPECT_EQ(ItemGet(ctx_, 118, nullptr), static_cast<ULONGLONG>(last - 1));
}

struct PresetRecord {
  BYTE b[824] = {};
  explicit PresetRecord(const char* path) {
    const int version = 1;
    memcpy(b, &version, 4);
    memcpy(b + 4, path, strlen(path) + 1);
  }
  const char* Name() const { return reinterpret_cast<const char*>(b + 264); }
  const char* Comment() const { return reinterpret_cast<const char*>(b + 301); }
};

class PresetFileStatusTest : public WatermarkStatusTest {
 protected:
  void TearDown() override {
    zelm::test::SetIniMomentHook(nullptr);
    WatermarkStatusTest::TearDown();
  }
  int SetFile(PresetRecord* r) { return ZELMDrvSetStatus(handle_, 1, r->b, nullptr, 0); }
  int GetFile(PresetRecord* r) { return ZELMDrvGetStatus(handle_, 1, r->b, 1); }
  // A preset file of the current settings at path, with a name and comment.
  void SavePreset(const char16_t* path, const char16_t* comment) {
    ASSERT_EQ(DrvSaveSettingsFile(ctx_->printerHandle, path, 0, ctx_), 1);
    WritePrivateProfileStringW(PrinterNameGet(ctx_), u"wdmPresetName", u"Office", path);
    WritePrivateProfileStringW(PrinterNameGet(ctx_), u"wdmPresetComment", comment, path);
  }
  // A preset file of another model: every header names machine 999, so a
  // set or get refuses it with error 1001.
  void SaveForeignPreset(const char16_t* path) {
    SavePreset(path, u"x");
    std::string text = ReadFileText(path);
    for (size_t at = text.find("QstMachine="); at != std::string::npos; at = text.find("QstMachine=", at + 1))
      text.replace(at + 11, text.find('\r', at) - at - 11, "999");
    WriteFileBytes(path, std::vector<BYTE>(text.begin(), text.end()));
  }
};

TEST_F(PresetFileStatusTest, PathsAreReadOnlyAndChecked) {
  SavePreset(u"C:\\preset.qst", u"x");
  const char* const bad[] = {"preset.qst", "C:\\missing.qst", "\\\\.\\C:\\preset.qst", "\\\\?\\C:\\preset.qst",
                             "C:\\CON", "\\\\server\\share\\none.qst"};
  for (const char* path : bad) {
    SCOPED_TRACE(path);
    PresetRecord r(path);
    EXPECT_EQ(SetFile(&r), -1);
    EXPECT_EQ(Error(), ZELM_ERR_BAD_PATH);
    EXPECT_EQ(GetFile(&r), -1);
    EXPECT_EQ(Error(), ZELM_ERR_BAD_PATH);
    EXPECT_EQ(ReadFileText(u"C:\\missing.qst"), "<none>");
  }
  // A path without terminator inside its field.
  PresetRecord open("");
  memset(open.b + 4, 'A', 260);
  EXPECT_EQ(SetFile(&open), -1);
  EXPECT_EQ(Error(), ZELM_ERR_BAD_PATH);
}

TEST_F(PresetFileStatusTest, AppliesAFileAndReadsNameAndComment) {
  const ULONGLONG copies = ItemGet(ctx_, 12, nullptr);
  SavePreset(u"C:\\preset.any", u"line one\\nline two");
  ItemSet(ctx_, 12, copies + 4);
  const std::vector<BYTE> before = Areas();
  const std::string ini = ProfileText(UserIniPath(ctx_));
  PresetRecord r("C:\\preset.any");
  ASSERT_EQ(GetFile(&r), 824) << Error();
  EXPECT_STREQ(r.Name(), "Office");
  EXPECT_STREQ(r.Comment(), "line one\r\nline two");
  EXPECT_TRUE(Areas() == before);  // a get changes nothing
  EXPECT_EQ(ProfileText(UserIniPath(ctx_)), ini);
  const std::string file = ReadFileText(u"C:\\preset.any");
  ASSERT_EQ(SetFile(&r), 0) << Error();
  EXPECT_EQ(ItemGet(ctx_, 12, nullptr), copies);
  EXPECT_EQ(ItemGet(ctx_, 37, nullptr) & 0xFF, 255u);
  EXPECT_EQ(ReadFileText(u"C:\\preset.any"), file);  // only read
}

TEST_F(PresetFileStatusTest, RefusedHeaderChangesNothing) {
  SavePreset(u"C:\\other.qst", u"x");
  // Another model's file: every header names machine 999.
  std::string text = ReadFileText(u"C:\\other.qst");
  for (size_t at = text.find("QstMachine="); at != std::string::npos; at = text.find("QstMachine=", at + 1))
    text.replace(at + 11, text.find('\r', at) - at - 11, "999");
  WriteFileBytes(u"C:\\other.qst", std::vector<BYTE>(text.begin(), text.end()));
  ItemSet(ctx_, 12, ItemGet(ctx_, 12, nullptr) + 2);
  const std::vector<BYTE> before = Areas();
  const std::string ini = ProfileText(UserIniPath(ctx_));
  ASSERT_NE(ini, "<none>");
  PresetRecord r("C:\\other.qst");
  EXPECT_EQ(SetFile(&r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
  EXPECT_TRUE(Areas() == before);
  // The settings ini keeps every key and value.
  EXPECT_EQ(ProfileText(UserIniPath(ctx_)), ini);
  EXPECT_EQ(GetFile(&r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
  EXPECT_EQ(ProfileText(UserIniPath(ctx_)), ini);
}

// A full disk: the process may write no file beyond 4,096 bytes. The get and a
// refused set put the settings ini back; neither may cut it.
TEST_F(PresetFileStatusTest, FullDiskLeavesTheSettingsIniWhole) {
  SavePreset(u"C:\\preset.qst", u"x");
  SavePreset(u"C:\\other.qst", u"x");
  std::string text = ReadFileText(u"C:\\other.qst");
  for (size_t at = text.find("QstMachine="); at != std::string::npos; at = text.find("QstMachine=", at + 1))
    text.replace(at + 11, text.find('\r', at) - at - 11, "999");
  WriteFileBytes(u"C:\\other.qst", std::vector<BYTE>(text.begin(), text.end()));
  const std::string ini = ReadFileText(UserIniPath(ctx_));
  ASSERT_GT(ini.size(), 4096u);
  struct Case {
    const char* what;
    const char* path;
    int get;
  } cases[] = {{"get", "C:\\preset.qst", 1}, {"refused set", "C:\\other.qst", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      PresetRecord r(c.path);
      _exit(c.get ? GetFile(&r) == 824 : SetFile(&r) == -1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(ReadFileText(UserIniPath(ctx_)), ini);
  }
}

// Another handle on the settings ini: a writer that shares it is no reason to
// take the file for absent, and one that keeps readers out fails the call
// before anything is written. The file keeps every key and value either
// way, its bytes when nothing was written.
TEST_F(PresetFileStatusTest, RefusalBesideAnotherHandleKeepsTheSettingsIni) {
  SaveForeignPreset(u"C:\\bad.qsr");
  ItemSet(ctx_, 12, ItemGet(ctx_, 12, nullptr) + 2);
  const std::u16string iniPath = UserIniPath(ctx_);
  const std::string ini = ReadFileText(iniPath);
  ASSERT_NE(ini, "<none>");
  const std::string view = ProfileText(iniPath);
  struct Case {
    const char* name;
    DWORD share;
    int get;
    int error;
  } const cases[] = {
      {"set, a writer sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
       ZELM_ERR_FILE_MODEL},
      {"set, a writer sharing reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, 0, ZELM_ERR_FILE_MODEL},
      {"set, a handle that keeps readers out", FILE_SHARE_WRITE, 0, ZELM_ERR_INTERNAL},
      {"set, a handle that shares nothing", 0, 0, ZELM_ERR_INTERNAL},
      {"get, a writer sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1,
       ZELM_ERR_FILE_MODEL},
      {"get, a handle that keeps readers out", FILE_SHARE_WRITE, 1, ZELM_ERR_INTERNAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(iniPath.c_str(), std::vector<BYTE>(ini.begin(), ini.end()));
    HANDLE holder = CreateFileW(iniPath.c_str(), GENERIC_WRITE, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    PresetRecord r("C:\\bad.qsr");
    EXPECT_EQ(c.get ? GetFile(&r) : SetFile(&r), -1);
    EXPECT_EQ(Error(), c.error);
    CloseHandle(holder);
    if (c.error == ZELM_ERR_INTERNAL)
      EXPECT_EQ(ReadFileText(iniPath), ini);
    else
      EXPECT_EQ(ProfileText(iniPath), view);
  }
}

struct OtherWriter {
  std::u16string ini;
  std::u16string section;  // one the refused restore writes
} g_other;

// Another writer's keys land between the restore's writes and the call's
// write-back.
void OtherWrites(const char16_t* ini) {
  WritePrivateProfileStringW(u"Other Writer", u"Key", u"1", ini);
  WritePrivateProfileStringW(g_other.section.c_str(), u"OtherKey", u"2", ini);
}

int RestoreThenAnotherWrites(SettingsContext* c, int id, void* r, BYTE* changed, int mode) {
  const int result = DrvSetStatusPresetFile(c, id, r, changed, mode);
  OtherWrites(g_other.ini.c_str());
  return result;
}

TEST_F(PresetFileStatusTest, RefusedSetKeepsAnotherWritersKeys) {
  SaveForeignPreset(u"C:\\bad.qsr");
  g_other.ini = UserIniPath(ctx_);
  // The chosen watermark's section, which the refused restore saves again.
  const LONG watermark = GetSelectedWatermark(ctx_);
  ASSERT_GE(watermark, 0);
  WCHAR section[kListSectionChars] = {};
  g_other.section = StampSectionFormat(section, watermark, 0, ctx_);
  const std::string ini = ReadFileText(g_other.ini);
  ASSERT_NE(ini, "<none>");
  // What the file holds when only the other writer wrote.
  WriteFileBytes(u"C:\\expected.ini", std::vector<BYTE>(ini.begin(), ini.end()));
  OtherWrites(u"C:\\expected.ini");
  DrvStatusRow row = *DrvFindStatusRowAt(1, 16);
  row.set = RestoreThenAnotherWrites;
  DrvTestSwapStatusRow(&row);
  PresetRecord r("C:\\bad.qsr");
  EXPECT_EQ(SetFile(&r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
  DrvTestSwapStatusRow(nullptr);
  EXPECT_EQ(ProfileText(g_other.ini), ProfileText(u"C:\\expected.ini"));
}

// Refused sets run back to back while a second writer, a thread and then a
// process of its own, adds keys to a section of its own: every key it wrote
// is there afterwards, and every section the file had (the printer's too)
// reads as before.
TEST_F(PresetFileStatusTest, RefusedSetsBesideAnotherWriterLoseNoKey) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelminiwriter.exe", u"C:\\Tools\\zelminiwriter.exe"));
  SaveForeignPreset(u"C:\\bad.qsr");
  const std::u16string ini = UserIniPath(ctx_);
  const std::string bytes = ReadFileText(ini);
  ASSERT_NE(bytes, "<none>");
  const ProfileView before = ViewOf(ini);
  ASSERT_EQ(before.count(Folded(PrinterNameGet(ctx_))), 1u);
  constexpr int kKeys = 40;
  constexpr int kMostRounds = 400;
  for (const bool process : {false, true}) {
    SCOPED_TRACE(process ? "a writer process" : "a writer thread");
    WriteFileBytes(ini.c_str(), std::vector<BYTE>(bytes.begin(), bytes.end()));
    std::atomic<bool> running{true};
    std::atomic<int> failed{0};
    std::atomic<int> setsDone{0};
    std::atomic<bool> setsOver{false};
    std::thread thread;
    PROCESS_INFORMATION pi{};
    if (process) {
      std::u16string command = u"zelminiwriter.exe " + zwin::Utf8ToUtf16(std::to_string(kKeys)) + u" " + ini;
      STARTUPINFOW si{};
      si.cb = sizeof si;
      ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\zelminiwriter.exe", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi));
    } else {
      // Each write waits for a set to end after it, so the sets run beside
      // the writes however fast either side is.
      thread = std::thread([&] {
        for (int i = 0; i < kKeys; ++i) {
          const std::u16string key = u"key" + zwin::Utf8ToUtf16(std::to_string(i));
          const std::u16string value = u"value" + zwin::Utf8ToUtf16(std::to_string(i));
          const int seen = setsDone.load();
          if (!WritePrivateProfileStringW(u"Other writer", key.c_str(), value.c_str(), ini.c_str())) ++failed;
          Sleep(1);
          while (setsDone.load() == seen && !setsOver.load()) Sleep(1);
        }
        running = false;
      });
    }
    auto writing = [&] { return process ? WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT : running.load(); };
    PresetRecord r("C:\\bad.qsr");
    int rounds = 0;
    for (; rounds < kMostRounds && (rounds < 2 || writing()); ++rounds) {
      const int set = SetFile(&r);
      const int error = Error();
      ++setsDone;
      if (set != -1 || error != ZELM_ERR_FILE_MODEL) setsOver = true;
      ASSERT_EQ(set, -1);
      ASSERT_EQ(error, ZELM_ERR_FILE_MODEL);
    }
    setsOver = true;
    if (process) {
      ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      failed = static_cast<int>(code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    } else {
      thread.join();
    }
    EXPECT_GT(rounds, 1);
    EXPECT_EQ(failed.load(), 0);
    ProfileView after = ViewOf(ini);
    std::map<std::u16string, std::u16string> expected;
    for (int i = 0; i < kKeys; ++i)
      expected[u"key" + zwin::Utf8ToUtf16(std::to_string(i))] = u"value" + zwin::Utf8ToUtf16(std::to_string(i));
    EXPECT_TRUE(after[u"other writer"] == expected) << Shown(after);
    after.erase(u"other writer");
    EXPECT_EQ(Shown(after), Shown(before));
  }
}

// Another writer's write at each moment of a refused set where one can come
// in (just before each of the set's writes of the settings ini, and just
// before its write-back): into a section of its own, into a key of the
// printer's section the set does not write, and as a new key of that
// section. The write is still there when the set has put its keys back.
struct MomentWrite {
  std::u16string ini;
  std::u16string section;
  const char16_t* key = nullptr;
  const char16_t* value = nullptr;
  int at = -1;
  int seen = 0;
} g_moment;

void WriteAtMoment(const WCHAR* path) {
  if (path && lstrcmpiW(path, g_moment.ini.c_str()) != 0) return;
  if (g_moment.seen++ == g_moment.at)
    WritePrivateProfileStringW(g_moment.section.c_str(), g_moment.key, g_moment.value, g_moment.ini.c_str());
}

TEST_F(PresetFileStatusTest, AnotherWriterAtEachMomentOfARefusedSetKeepsItsWrite) {
  SaveForeignPreset(u"C:\\bad.qsr");
  const std::u16string ini = UserIniPath(ctx_);
  const std::u16string printer = PrinterNameGet(ctx_);
  // A key of the printer's section that the set has no reason to write.
  ASSERT_TRUE(WritePrivateProfileStringW(printer.c_str(), u"ForeignMark", u"0", ini.c_str()));
  const std::string bytes = ReadFileText(ini);
  struct Foreign {
    const char* name;
    std::u16string section;
    const char16_t* key;
  } const foreign[] = {
      {"another section", u"Other writer", u"tick"},
      {"an untouched key of the printer's section", printer, u"ForeignMark"},
      {"a new key of the printer's section", printer, u"ForeignNew"},
  };
  PresetRecord r("C:\\bad.qsr");
  auto run = [&](const Foreign& f, int at) {
    WriteFileBytes(ini.c_str(), std::vector<BYTE>(bytes.begin(), bytes.end()));
    g_moment = MomentWrite{ini, f.section, f.key, u"1", at, 0};
    EXPECT_EQ(SetFile(&r), -1);
    EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
    return g_moment.seen;
  };
  const ProfileView before = ViewOf(ini);
  zelm::test::SetIniMomentHook(WriteAtMoment);
  const int moments = run(foreign[0], -1);
  EXPECT_GT(moments, 1);
  for (const Foreign& f : foreign) {
    SCOPED_TRACE(f.name);
    ProfileView expected = before;
    expected[Folded(f.section)][Folded(f.key)] = u"1";
    for (int at = 0; at < moments; ++at) {
      SCOPED_TRACE(at);
      run(f, at);
      EXPECT_EQ(Shown(ViewOf(ini)), Shown(expected));
    }
  }
}

// The keys of the chosen watermark's section, which a refused preset set
// writes and puts back.
std::vector<std::u16string> StampKeys(const std::u16string& ini, const std::u16string& section) {
  std::vector<std::u16string> keys;
  WCHAR names[8192] = {};
  const DWORD got = GetPrivateProfileStringW(section.c_str(), nullptr, nullptr, names, 8192, ini.c_str());
  for (DWORD i = 0; i < got; i += static_cast<DWORD>(zwin_wcslen(names + i)) + 1) keys.push_back(names + i);
  return keys;
}

// The first refused set after an enable, and refused sets of two instances
// at once (threads, then processes): the settings ini keeps its bytes, the
// watermark's section too.
TEST_F(PresetFileStatusTest, RefusedSetsOfTwoInstancesAtOnceLeaveTheIniBytes) {
  SaveForeignPreset(u"C:\\bad.qsr");
  const std::u16string ini = UserIniPath(ctx_);
  const std::string bytes = ReadFileText(ini);
  ASSERT_NE(bytes, "<none>");
  PresetRecord first("C:\\bad.qsr");
  EXPECT_EQ(SetFile(&first), -1);
  EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
  EXPECT_EQ(ReadFileText(ini), bytes);
  ZELMDRVHANDLE other = Open();
  ASSERT_NE(other, 0u);
  constexpr int kRounds = 6;
  auto sets = [](ZELMDRVHANDLE handle) {
    int refused = 0;
    for (int i = 0; i < kRounds; ++i) {
      PresetRecord r("C:\\bad.qsr");
      refused += ZELMDrvSetStatus(handle, 1, r.b, nullptr, 0) == -1 && ZELMDrvGetLastError(handle) == ZELM_ERR_FILE_MODEL;
    }
    return refused;
  };
  {
    SCOPED_TRACE("two threads");
    int refused = 0;
    std::thread thread([&] { refused = sets(other); });
    EXPECT_EQ(sets(handle_), kRounds);
    thread.join();
    EXPECT_EQ(refused, kRounds);
    EXPECT_EQ(ReadFileText(ini), bytes);
  }
  {
    SCOPED_TRACE("two processes");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(sets(other) == kRounds ? 0 : 1);
    EXPECT_EQ(sets(handle_), kRounds);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(ini), bytes);
  }
  ZELMDrvDisable(other);
}

// A writer of the very keys a refused set writes, through the driver's
// wrappers and then with the profile functions alone (a writer outside the
// driver), beside refused sets of another instance: each write still stands
// when the writer comes back to that key, and at the end.
TEST_F(PresetFileStatusTest, AWriterOfTheSetsKeysKeepsItsWrites) {
  SaveForeignPreset(u"C:\\bad.qsr");
  const std::u16string ini = UserIniPath(ctx_);
  const LONG watermark = GetSelectedWatermark(ctx_);
  ASSERT_GE(watermark, 0);
  WCHAR name[kListSectionChars] = {};
  const std::u16string section = StampSectionFormat(name, watermark, 0, ctx_);
  const std::vector<std::u16string> keys = StampKeys(ini, section);
  ASSERT_GT(keys.size(), 4u);
  constexpr int kRounds = 12;
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "profile functions alone" : "the driver's wrappers");
    std::atomic<bool> running{true};
    std::atomic<int> failed{0}, putBack{0};
    std::thread writer([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const std::u16string& key : keys) {
          const std::u16string value = u"w" + zwin::Utf8ToUtf16(std::to_string(round));
          if (round > 1) {
            // An earlier round's value is one a write-back put back; the
            // set's own value may stand for a moment, until its write-back.
            WCHAR now[64] = {};
            GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", now, 64, ini.c_str());
            for (int older = 0; older < round - 1; ++older)
              if (std::u16string(now) == u"w" + zwin::Utf8ToUtf16(std::to_string(older))) ++putBack;
          }
          const BOOL written = outside ? WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini.c_str())
                                       : IniWriteString(section.c_str(), key.c_str(), value.c_str(), ini.c_str());
          if (!written) ++failed;
        }
      running = false;
    });
    PresetRecord r("C:\\bad.qsr");
    int sets = 0;
    while (running.load()) {
      EXPECT_EQ(SetFile(&r), -1);
      ++sets;
    }
    writer.join();
    EXPECT_GT(sets, 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(putBack.load(), 0);
    const std::u16string last = u"w" + zwin::Utf8ToUtf16(std::to_string(kRounds - 1));
    for (const std::u16string& key : keys) {
      WCHAR value[64] = {};
      GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 64, ini.c_str());
      EXPECT_EQ(std::u16string(value), last) << zwin::Utf16ToUtf8(key);
    }
  }
}

// A caller that keeps the settings ini's lock keeps a set and a wrapper
// write out for no longer than the bound: both fail, and nothing is written.
TEST_F(PresetFileStatusTest, AHeldIniLockFailsASetAfterTheBound) {
  SaveForeignPreset(u"C:\\bad.qsr");
  const std::u16string ini = UserIniPath(ctx_);
  const std::string bytes = ReadFileText(ini);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    IniLock lock;
    ASSERT_EQ(IniLockTake(ini.c_str(), &lock), 1);
    stage = 1;
    while (stage.load() != 2) Sleep(1);
  });
  while (stage.load() != 1) Sleep(1);
  const DWORD bound = IniLockSetWaitBound(20);
  PresetRecord r("C:\\bad.qsr");
  EXPECT_EQ(SetFile(&r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_INTERNAL);
  SetLastError(0);
  EXPECT_FALSE(IniWriteString(u"Other writer", u"k", u"1", ini.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  IniLockSetWaitBound(bound);
  stage = 2;
  holder.join();
  EXPECT_EQ(ReadFileText(ini), bytes);
  EXPECT_EQ(SetFile(&r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_FILE_MODEL);
}

TEST_F(PresetFileStatusTest, CommentKeepsDoubleByteCharacters) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  zwin::SetMachineProfile(p);
  // U+8868 is 0x95 0x5C under code page 932: its trail byte and the 'n'
  // after it are no line break.
  SavePreset(u"C:\\dbcs.qst", u"\u8868n\\n");
  PresetRecord r("C:\\dbcs.qst");
  ASSERT_EQ(GetFile(&r), 824) << Error();
  EXPECT_STREQ(r.Comment(), "\x95\x5Cn\r\n");
}

TEST_F(PresetFileStatusTest, PrintMethodsThatRefuse) {
  SavePreset(u"C:\\preset.qst", u"x");
  PresetRecord r("C:\\preset.qst");
  for (ULONGLONG method : {3u, 5u, 7u}) {
    ItemSet(ctx_, 209, method);
    EXPECT_EQ(DrvSetStatusPresetFile(ctx_, 1, r.b, nullptr, 0), -1) << method;
  }
}

}  // namespace
}  // namespace exc_api_test
