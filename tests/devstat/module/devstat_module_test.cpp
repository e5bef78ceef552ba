// devstat64 as a status monitor uses it: installed into the machine, loaded
// by name, every call through GetProcAddress, records of exactly 404 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devstat.h"
#include "module_fixture.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

using namespace devstat_module_test;

namespace {

const std::string kUel = "\x1B%-12345X";

// The monitor frees every node it got, one block each.
void FreeTree(QueryInfo* node) {
  while (node) {
    FreeTree(node->firstChild);
    QueryInfo* next = node->nextSibling;
    EXPECT_EQ(GlobalFree(node), nullptr);
    node = next;
  }
}

PrnInfoEx* NewRecord(DWORD size = PRNINFOEX_MIN_SIZE) {
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, size));
  record->size = size;
  return record;
}

}  // namespace

TEST_F(DevstatModule, ExportsByNameAndOrdinal) {
  const struct {
    const char* name;
    WORD ordinal;
  } exports[] = {{"VokCreateBitmapInfo", 2},     {"VokDisposeBitmapInfo", 3},        {"VokLoadBitmap", 4},
                 {"VokGetStatusString", 5},      {"VokGetDeviceName", 6},            {"VokGetStatusHelpFileName", 15},
                 {"VokLoadDIBitmap", 16},        {"VokPMInfoToPrnInfoEx", 7},    {"VokPrnInfoExToPrnInfo", 8},       {"VokCreateQueryInfo", 9},
                 {"VokCreateEmulUniqQueryInfo", 10}, {"VokSetCentroDataTo", 11},      {"VokGetDllVersion", 12},
                 {"VokGetPeripheralProfile", 13}, {"VokSetLocale", 14},               {"VokGetPalette", 17}};
  for (const auto& e : exports) {
    FARPROC byName = GetProcAddress(module_, e.name);
    EXPECT_NE(byName, nullptr) << e.name;
    EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(e.ordinal))), byName) << e.name;
  }
  EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);
  EXPECT_NE(GetProcAddress(module_, "DllMain"), nullptr);
  // Nothing of the inside is reachable.
  for (const char* inner : {"NextPjlToken", "BuildPjlQuery", "NewByteBuffer", "PrnInfoExClear", "ParseDeviceId",
                            "DispatchPjlReply", "PmInfoToPrnInfoEx", "FillPrnInfo"}) {
    EXPECT_EQ(GetProcAddress(module_, inner), nullptr) << inner;
  }
}

TEST_F(DevstatModule, SetLocale) {
  const struct {
    const char* code;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"fi", TRUE, 0},  {"FI", TRUE, 0}, {"Jp", TRUE, 0}, {"no", TRUE, 0},
      {"xx", FALSE, DEVSTAT_ERROR_UNKNOWN_LANGUAGE},  {"", FALSE, DEVSTAT_ERROR_UNKNOWN_LANGUAGE},
      {"ENGLISH", FALSE, DEVSTAT_ERROR_UNKNOWN_LANGUAGE}, {nullptr, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(12345);
    EXPECT_EQ(x.setLocale(c.code), c.ok) << (c.code ? c.code : "(null)");
    EXPECT_EQ(GetLastError(), c.error) << (c.code ? c.code : "(null)");
  }
}

TEST_F(DevstatModule, DllVersionOfTheLibrary) {
  BYTE bytes[40];
  std::memset(bytes, 0xAA, sizeof(bytes));
  auto* record = reinterpret_cast<DllVersionRecord*>(bytes);
  record->size = 40;
  SetLastError(12345);
  ASSERT_TRUE(x.getDllVersion(record)) << GetLastError();
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(record->size, 40u);
  EXPECT_EQ(record->fileVersion, 0x01000000u);  // 1.0.0.0 in devstat64.rc
  EXPECT_EQ(record->interface1, 0x02000100u);
  EXPECT_EQ(record->interface2, 0x03060000u);
  for (int i = 16; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 32; i < 40; ++i) EXPECT_EQ(bytes[i], 0xAA) << i;  // only 32 bytes are the record's

  std::memset(bytes, 0xAA, sizeof(bytes));
  record->size = 31;
  EXPECT_FALSE(x.getDllVersion(record));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  for (int i = 4; i < 40; ++i) EXPECT_EQ(bytes[i], 0xAA) << i;  // nothing written
  EXPECT_FALSE(x.getDllVersion(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// The same library built with other version resources, loaded from its own
// file: the version is read from the file the module was loaded from.
TEST_F(DevstatModule, DllVersionRecords) {
  const struct {
    const char* built;
    BOOL ok;
    DWORD error;
    DWORD fileVersion;
    DWORD interface1;
  } cases[] = {
      {"devstat64-v1120.dll", TRUE, 0, 0x01010200, 0x02000100},
      {"devstat64-spill.dll", TRUE, 0, 0x01032C04, 0x02000100},  // 1.2.300.4: 300 spills into the minor byte
      {"devstat64-noversion.dll", FALSE, ERROR_RESOURCE_TYPE_NOT_FOUND, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.built);
    ASSERT_TRUE(Install(c.built, c.built));
    std::u16string path = systemDir_;
    for (const char* p = c.built; *p; ++p) path += static_cast<char16_t>(*p);
    other_ = LoadLibraryW(path.c_str());
    ASSERT_NE(other_, nullptr) << GetLastError();
    Exports e{};
    ASSERT_TRUE(Resolve(other_, &e));
    BYTE bytes[32];
    std::memset(bytes, 0xAA, sizeof(bytes));
    auto* record = reinterpret_cast<DllVersionRecord*>(bytes);
    record->size = 32;
    EXPECT_EQ(e.getDllVersion(record), c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(record->size, 32u);
    EXPECT_EQ(record->fileVersion, c.fileVersion);
    EXPECT_EQ(record->interface1, c.interface1);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(FreeLibrary(other_));
    other_ = nullptr;
  }
}

TEST_F(DevstatModule, PeripheralProfile) {
  const DWORD engine[5] = {0x00020000, 3, 3, 2, 0};
  const DWORD peripheral[5] = {0x00020000, 3, 64, 0, 0};
  const struct {
    DWORD kind;
    DWORD size;
    bool withProfile;
    BOOL ok;
    DWORD error;
    const DWORD* values;
  } cases[] = {
      {1, 20, true, TRUE, 0, engine},
      {0x80000001, 24, true, TRUE, 0, engine},
      {0x8000, 20, true, TRUE, 0, peripheral},
      {0xFFFF8000, 20, true, TRUE, 0, peripheral},  // the 16-bit kind is what counts
      {1, 19, true, FALSE, ERROR_INSUFFICIENT_BUFFER, nullptr},
      {1, 0, false, FALSE, ERROR_INSUFFICIENT_BUFFER, nullptr},  // asking for the size
      {1, 20, false, FALSE, ERROR_INVALID_PARAMETER, nullptr},
      {2, 20, true, FALSE, ERROR_INVALID_PARAMETER, nullptr},
      {0x10000, 20, true, FALSE, ERROR_INVALID_PARAMETER, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.kind << " size " << std::dec << c.size);
    PeripheralProfile profile;
    std::memset(&profile, 0xAA, sizeof(profile));
    uint32_t size = c.size;
    EXPECT_EQ(x.getPeripheralProfile(c.kind, c.withProfile ? &profile : nullptr, &size), c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(size, 20u);
    if (c.values) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(profile.value[i], c.values[i]) << i;
    } else {
      EXPECT_EQ(profile.value[0], 0xAAAAAAAAu);
    }
  }
  PeripheralProfile profile;
  EXPECT_FALSE(x.getPeripheralProfile(1, &profile, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(DevstatModule, Palette) {
  BYTE palette[64];
  const struct {
    bool withBuffer;
    DWORD size;
    DWORD error;
  } cases[] = {
      {true, sizeof(palette), DEVSTAT_ERROR_NO_PALETTE},
      {true, 0, DEVSTAT_ERROR_NO_PALETTE},
      {false, 0, DEVSTAT_ERROR_NO_PALETTE},
      {false, 5, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    uint32_t size = c.size;
    EXPECT_FALSE(x.getPalette(c.withBuffer ? palette : nullptr, &size));
    EXPECT_EQ(GetLastError(), c.error) << c.withBuffer << " " << c.size;
    EXPECT_EQ(size, c.size);
  }
  EXPECT_FALSE(x.getPalette(palette, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(DevstatModule, QueriesForARecord) {
  PrnInfoEx* record = NewRecord();
  // Trays as the monitor lists them: the LCT before tray 1.
  auto* lct = static_cast<TrayInfoItem*>(GlobalAlloc(GPTR, sizeof(TrayInfoItem)));
  auto* tray1 = static_cast<TrayInfoItem*>(GlobalAlloc(GPTR, sizeof(TrayInfoItem)));
  lct->size = tray1->size = sizeof(TrayInfoItem);
  lct->key = 11;
  tray1->key = 3;
  lct->next = tray1;
  record->pTrayInfo = lct;
  record->trayInfoCount = 2;

  QueryInfo* root = x.createQueryInfo(record, 2, 0x2 | 0x4 | 0x8 | 0x10);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(root->type, QUERY_NODE_QUERY_ROOT);
  QueryInfo* deviceId = root->firstChild;
  ASSERT_NE(deviceId, nullptr);
  EXPECT_EQ(deviceId->type, QUERY_NODE_DEVICE_ID);
  EXPECT_EQ(deviceId->dataSize, 0u);
  QueryInfo* text = deviceId->nextSibling;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(root->lastChild, text);
  EXPECT_EQ(text->type, QUERY_NODE_PJL_TEXT);
  EXPECT_EQ(text->parent, root);
  const std::string expected = kUel +
                               "@PJL\r\n@PJL INFO CONFIG\r\n"
                               "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n"
                               "@PJL INQUIRE CHAPTERPRINTTRAY1\r\n"
                               "@PJL INQUIRE INTRAYLCTSIZE\r\n@PJL INQUIRE INTRAYLCTQUANT\r\n"
                               "@PJL INQUIRE INTRAYLCTMEDIA\r\n@PJL INQUIRE INTRAYLCT\r\n"
                               "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n"
                               "@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n"
                               "@PJL INFO OUTBINSTATUS\r\n" +
                               kUel;
  ASSERT_EQ(text->dataSize, expected.size() + 1);
  EXPECT_EQ(GlobalSize(text), sizeof(QueryInfo) + expected.size() + 1);
  EXPECT_STREQ(static_cast<const char*>(QUERY_INFO_DATA(text)), expected.c_str());
  FreeTree(root);

  // The record is only read.
  EXPECT_EQ(record->pTrayInfo, lct);
  EXPECT_EQ(record->trayInfoCount, 2u);

  root = x.createQueryInfo(record, 2, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->firstChild, nullptr);
  FreeTree(root);

  PrnInfoEx* small = NewRecord(403);
  for (const auto& [r, version] : {std::pair<const PrnInfoEx*, DWORD>{small, 2}, {record, 3}, {nullptr, 2}}) {
    SetLastError(0);
    EXPECT_EQ(x.createQueryInfo(r, version, 0x1E), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  GlobalFree(small);
  GlobalFree(tray1);
  GlobalFree(lct);
  GlobalFree(record);
}

TEST_F(DevstatModule, EmulationUniqueQuery) {
  int any = 0;
  QueryInfo* root = x.createEmulUniqQueryInfo(&any, 0x7702, 15, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_EQ(root->firstChild->type, QUERY_NODE_PJL_TEXT);
  EXPECT_STREQ(static_cast<const char*>(QUERY_INFO_DATA(root->firstChild)),
               (kUel + "@PJL\r\n@PJL INFO ZELM\r\n" + kUel).c_str());
  FreeTree(root);
  EXPECT_EQ(x.createEmulUniqQueryInfo(&any, 2, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(DevstatModule, QueryAllocationFailure) {
  PrnInfoEx* record = NewRecord();
  bool succeeded = false;
  for (unsigned long n = 0; !succeeded && n < 50; ++n) {
    zwin::test::FailAllocations(n, true);
    QueryInfo* root = x.createQueryInfo(record, 2, 0x1E);
    DWORD error = GetLastError();
    zwin::test::StopFailingAllocations();
    if (root) {
      succeeded = true;
      ASSERT_NE(root->firstChild, nullptr);
      EXPECT_EQ(root->firstChild->nextSibling, root->lastChild);  // device ID and text, never one alone
      FreeTree(root);
    } else {
      EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY) << n;
    }
  }
  EXPECT_TRUE(succeeded);
  GlobalFree(record);
}
