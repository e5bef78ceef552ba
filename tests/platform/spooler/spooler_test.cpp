/*
 * Exercises the emulated print spooler end to end. It covers the records from GetPrinterW and
 * GetPrinterDriverW, printer data values and their case rules, access per profile, and setup's
 * installs and adds. It also covers how the on-disk store and the install lock react to damage,
 * races, forks and foreign files. SpoolerTest's SetUp installs the driver from five small files in
 * a temporary host folder, then adds three printers in the order later tests expect back from
 * PrinterNames. TwoCalls drives the size-query protocol of each record read here and returns the
 * filled block, whose embedded pointers ExpectInside checks. Tests that use Root() go behind the
 * API to plant links, FIFOs, leftovers or locks, then check the error and, where they put things
 * back, that the listing recovers.
 */
#include "zwin/spooler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/folder_swapper.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

// The three names are a local name, a server connection and a client-side name whose server part
// carries a bar, and the spooler reports a different server name for each.
// PrinterInfo2ComesInOneBlock opens each under another case and expects these spellings back.
constexpr char16_t kDriver[] = u"ZELM Test Driver";
constexpr char16_t kLocal[] = u"ZELM Printer";
constexpr char16_t kConnection[] = u"\\\\srvfull.corp.example\\ZELM Shared";
constexpr char16_t kCsr[] = u"\\\\CSR|srv2\\ZELM Client";

// Maps null to the text <null>, so a missing field shows up readably in a failing comparison
// instead of being read through null; an empty string stays empty.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Gives the raw bytes of a UTF-16 string, two per code unit, plus a trailing NUL unit when withNul
// is set: u"ab" gives 4 bytes, or 6 with the NUL.
std::vector<BYTE> Text(std::u16string s, bool withNul) {
  if (withNul) s.push_back(u'\0');
  const BYTE* b = reinterpret_cast<const BYTE*>(s.data());
  return std::vector<BYTE>(b, b + s.size() * 2);
}

class SpoolerTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    driverFolder_ = zwin_test::MakeTempFolder("zelm-driver-");
    // Each file's contents name the file, so later checks can tell that an installed copy is whole
    // and came from the right source.
    for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll", "zelm.hlp", "zelmdrv.ini"})
      std::ofstream(driverFolder_ + "/" + f) << "contents of " << f;
    std::string message;
    // Installs the driver with two dependent files; ReadsFollowEveryChange counts them before and
    // after a reinstall with one.
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(Driver({u"zelmdrv.ini", u"zelmgr.dll"}), &message))
        << message;

    // The device mode is a DEVMODEW header followed by 16 driver-private bytes, and dmSize and
    // dmDriverExtra must describe exactly that split;
    // AStoredDeviceModeLongerThanItsValueCountsAsNone later damages these two fields in the store.
    devMode_.assign(sizeof(DEVMODEW) + 16, 0);
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devMode_.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 16;
    dm->dmSpecVersion = 0x401;
    // A non-zero last byte makes the private tail differ from zero fill, so a comparison of the
    // stored device mode also shows whether all 16 extra bytes came back.
    devMode_.back() = 0x5A;
    // The add order here is the order PrinterNames reports in later tests; only the local printer
    // gets bidi and a device mode.
    AddPrinter(kLocal, PRINTER_ATTRIBUTE_ENABLE_BIDI, devMode_);
    AddPrinter(kConnection, 0, {});
    AddPrinter(kCsr, 0, {});
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(driverFolder_, ec);
    MachineTest::TearDown();
  }

  void AddPrinter(const char16_t* name, DWORD attributes, const std::vector<BYTE>& devMode) {
    zwin::setup::PrinterSpec p;
    p.name = name;
    p.driverName = kDriver;
    // Attributes are ORed into the spec's defaults rather than replacing them. An ASSERT failure
    // here ends only this helper, so the calling SetUp or test carries on after it.
    p.attributes |= attributes;
    p.devMode = devMode;
    p.portName = u"IP_10.0.0.5";
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(p, &message)) << message;
  }

  void SetAdmin(bool admin) {
    // Copies the whole profile and changes only isAdmin, so every other field stays as the machine
    // had it.
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.isAdmin = admin;
    zwin::SetMachineProfile(p);
  }

  HANDLE Open(const char16_t* name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    // Uses EXPECT rather than ASSERT: a failed open is reported, null comes back, and each caller
    // asserts on the handle itself.
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) << GetLastError();
    return h;
  }

  // A two-call answer: checks the rule and gives the filled block.
  template <typename Call>
  std::vector<BYTE> TwoCalls(Call call) {
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_GT(needed, 0u);
    // 64 guard bytes of 0xEE past the needed size catch writes beyond the end. The one-byte-short
    // call must still fail and must report the same size as the null-buffer query.
    std::vector<BYTE> block(needed + 64, 0xEE);
    DWORD again = 0;
    EXPECT_FALSE(call(block.data(), needed - 1, &again)) << "one byte short";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, again);
    // Refilling erases whatever the failed call wrote, so the guard check below sees only the
    // successful call's writes.
    std::fill(block.begin(), block.end(), 0xEE);
    EXPECT_TRUE(call(block.data(), needed, &again));
    for (size_t i = needed; i < block.size(); ++i) EXPECT_EQ(0xEE, block[i]) << "written past the block at " << i;
    // Shrinking does not reallocate, so the record's pointers into this storage stay valid, and
    // the returned vector keeps that same storage.
    block.resize(needed);
    return block;
  }

  // Every pointer of a record points into its own block.
  static void ExpectInside(const std::vector<BYTE>& block, const void* p, const char* what) {
    // Optional fields may be null; only non-null pointers must lie within the block's own bytes.
    if (!p) return;
    const BYTE* b = static_cast<const BYTE*>(p);
    EXPECT_TRUE(b >= block.data() && b < block.data() + block.size()) << what;
  }

  // The test driver's files in driverFolder_, with these dependent files.
  zwin::setup::DriverSpec Driver(std::vector<std::u16string> dependents) const {
    zwin::setup::DriverSpec driver;
    driver.name = kDriver;
    driver.hostFolder = driverFolder_;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    driver.helpFile = u"zelm.hlp";
    driver.dependentFiles = std::move(dependents);
    return driver;
  }

  std::string driverFolder_;
  std::vector<BYTE> devMode_;
};

TEST_F(SpoolerTest, PrinterInfo2ComesInOneBlock) {
  struct Case {
    const char16_t* open;  // the name opened (other case)
    const char16_t* name;
    const char16_t* server;
    DWORD kind;
    bool bidi, devMode;
  };
  // The server name is null for the local printer and the \\server part for both connections, in
  // its stored case; the local-or-network kind follows the same split.
  const Case cases[] = {
      {u"zelm PRINTER", kLocal, nullptr, PRINTER_ATTRIBUTE_LOCAL, true, true},
      {u"\\\\SRVFULL.corp.example\\zelm shared", kConnection, u"\\\\srvfull.corp.example", PRINTER_ATTRIBUTE_NETWORK,
       false, false},
      {u"\\\\csr|SRV2\\ZELM Client", kCsr, u"\\\\CSR|srv2", PRINTER_ATTRIBUTE_NETWORK, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    HANDLE h = Open(c.open, PRINTER_ACCESS_USE);
    ASSERT_NE(nullptr, h);
    std::vector<BYTE> block =
        TwoCalls([&](BYTE* buf, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, buf, size, needed); });
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    EXPECT_EQ(std::u16string(c.name), Str(info->pPrinterName));
    EXPECT_EQ(c.server ? std::u16string(c.server) : u"<null>", Str(info->pServerName));
    EXPECT_EQ(std::u16string(kDriver), Str(info->pDriverName));
    EXPECT_EQ(std::u16string(u"IP_10.0.0.5"), Str(info->pPortName));
    EXPECT_EQ(std::u16string(u"winprint"), Str(info->pPrintProcessor));
    EXPECT_EQ(c.kind, info->Attributes & (PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK));
    EXPECT_EQ(c.bidi, (info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0);
    for (const void* p : {static_cast<const void*>(info->pServerName), static_cast<const void*>(info->pPrinterName),
                          static_cast<const void*>(info->pShareName), static_cast<const void*>(info->pPortName),
                          static_cast<const void*>(info->pDriverName), static_cast<const void*>(info->pDevMode),
                          static_cast<const void*>(info->pDatatype), static_cast<const void*>(info->pParameters)})
      ExpectInside(block, p, "PRINTER_INFO_2W");
    if (c.devMode) {
      ASSERT_NE(nullptr, info->pDevMode);
      // Compares all of devMode_, header and 16 private bytes alike, then checks that its last
      // byte still lies inside the block.
      EXPECT_EQ(0, std::memcmp(info->pDevMode, devMode_.data(), devMode_.size()));
      ExpectInside(block, reinterpret_cast<const BYTE*>(info->pDevMode) + devMode_.size() - 1, "device mode end");
    } else {
      EXPECT_EQ(nullptr, info->pDevMode);
    }
    EXPECT_TRUE(ClosePrinter(h));
  }
}

TEST_F(SpoolerTest, DriverInfoComesInOneBlock) {
  std::u16string dir = zwin::setup::DriverDirectory();
  // The driver directory is the x64 version-3 folder under the emulated system root; each path
  // checked below is that folder plus a file name.
  EXPECT_EQ(std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"), dir);
  HANDLE h = Open(kLocal, PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  // A null environment and an environment name in another case both resolve to the installed
  // driver, which is reported as Windows x64.
  for (const WCHAR* env : {static_cast<const WCHAR*>(nullptr), static_cast<const WCHAR*>(u"windows X64")}) {
    std::vector<BYTE> two = TwoCalls([&](BYTE* buf, DWORD size, DWORD* needed) {
      return GetPrinterDriverW(h, const_cast<LPWSTR>(env), 2, buf, size, needed);
    });
    const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(two.data());
    EXPECT_EQ(3u, d2->cVersion);
    EXPECT_EQ(std::u16string(kDriver), Str(d2->pName));
    EXPECT_EQ(std::u16string(u"Windows x64"), Str(d2->pEnvironment));
    EXPECT_EQ(dir + u"zelm.zmd", Str(d2->pDataFile));
    ExpectInside(two, d2->pConfigFile, "DRIVER_INFO_2W");

    std::vector<BYTE> three = TwoCalls([&](BYTE* buf, DWORD size, DWORD* needed) {
      return GetPrinterDriverW(h, const_cast<LPWSTR>(env), 3, buf, size, needed);
    });
    const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(three.data());
    EXPECT_EQ(dir + u"zelmgr.dll", Str(d3->pDriverPath));
    EXPECT_EQ(dir + u"zelmui.dll", Str(d3->pConfigFile));
    EXPECT_EQ(dir + u"zelm.hlp", Str(d3->pHelpFile));
    ASSERT_NE(nullptr, d3->pDependentFiles);
    // Dependent files come as full paths, each ending in NUL, with one more NUL closing the list;
    // a compare length of expected.size() covers that closing NUL too.
    std::u16string expected = dir + u"zelmdrv.ini" + u'\0' + dir + u"zelmgr.dll" + u'\0' + u'\0';
    std::u16string list(d3->pDependentFiles, expected.size());
    EXPECT_EQ(expected, list);
    ExpectInside(three, d3->pDependentFiles + list.size() - 1, "end of the dependent files");
    EXPECT_EQ(nullptr, d3->pMonitorName);
  }
  // The files were copied into the driver directory of the machine root.
  for (const char16_t* f : {u"zelmgr.dll", u"ZELM.ZMD", u"zelmdrv.ini"})
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + f).c_str()));

  // An unknown environment name fails with ERROR_INVALID_ENVIRONMENT. A known one that the driver
  // was not installed for fails with ERROR_UNKNOWN_PRINTER_DRIVER instead.
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows 4.0"), 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT), GetLastError());
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows NT x86"), 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError()) << "not installed for x86";
  // With a null buffer the answer is ERROR_INVALID_LEVEL rather than ERROR_INSUFFICIENT_BUFFER, so
  // both calls check the level before they size anything.
  for (DWORD level : {1u, 4u, 8u}) {
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError()) << level;
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError()) << level;
  }
  ClosePrinter(h);
}

// Values are written as an administrator with full access and read back through a user's
// PRINTER_ACCESS_USE handle, so reading needs no write rights.
TEST_F(SpoolerTest, PrinterDataKeepsTypesAndBytes) {
  SetAdmin(true);
  HANDLE h = Open(kLocal, PRINTER_ALL_ACCESS);
  ASSERT_NE(nullptr, h);
  DWORD number = 64;
  const BYTE blob[] = {0, 0, 1, 2, 0};
  struct Case {
    const char16_t* key;  // null: SetPrinterDataW / GetPrinterDataW
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The cases cover a string stored without its NUL (22 bytes) and one with it (26), a DWORD,
  // binary with embedded zeros, an empty value, a multi-string in a named key, and a key path
  // three levels deep.
  const Case cases[] = {
      {nullptr, u"SPLUserModePrinterDriver", REG_SZ, Text(u"zelmspl.DLL", false)},
      {nullptr, u"ZELMPrinterName", REG_SZ, Text(u"ZELM Printer", true)},
      {nullptr, u"Permission", REG_DWORD,
       std::vector<BYTE>(reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number) + 4)},
      {nullptr, u"Fonts", REG_BINARY, std::vector<BYTE>(blob, blob + sizeof blob)},
      {nullptr, u"Nothing", REG_BINARY, {}},
      {u"DsDriver", u"printBinNames", REG_MULTI_SZ, Text(std::u16string(u"Tray 1\0Tray 2\0", 14), false)},
      {u"QUELT\\Nested\\Deep", u"Flag", REG_DWORD, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DWORD size = static_cast<DWORD>(c.data.size());
    LPBYTE data = const_cast<LPBYTE>(c.data.data());
    DWORD r = c.key ? SetPrinterDataExW(h, c.key, c.name, c.type, data, size)
                    : SetPrinterDataW(h, const_cast<LPWSTR>(c.name), c.type, data, size);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), r);
  }
  ClosePrinter(h);

  SetAdmin(false);
  h = Open(u"ZELM PRINTER", PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    std::u16string upper;
    // Raises only ASCII letters, by subtracting 32, which is enough for these names; each read
    // then also checks that value names compare without case.
    for (const char16_t* p = c.name; *p; ++p) upper += (*p >= u'a' && *p <= u'z') ? *p - 32 : *p;
    auto get = [&](DWORD* type, BYTE* data, DWORD size, DWORD* needed) {
      return c.key ? GetPrinterDataExW(h, c.key, upper.c_str(), type, data, size, needed)
                   : GetPrinterDataW(h, const_cast<LPWSTR>(upper.c_str()), type, data, size, needed);
    };
    DWORD type = 0, needed = 0;
    const DWORD need = static_cast<DWORD>(c.data.size());
    // An empty value skips the short-buffer checks, because need - 1 would wrap to 0xFFFFFFFF as a
    // DWORD.
    if (need > 0) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), get(&type, nullptr, 0, &needed));
      EXPECT_EQ(need, needed);
      // small holds need bytes but offers only need - 1, so an overrun of one byte stays inside
      // the allocation while the call must still refuse with ERROR_MORE_DATA.
      std::vector<BYTE> small(need - 1 + 1);
      EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), get(&type, small.data(), need - 1, &needed));
      EXPECT_EQ(need, needed);
    }
    // Eight spare bytes of 0xEE follow the value. After success, the byte just past the value must
    // be untouched, and needed must equal the stored size rather than the offered one.
    std::vector<BYTE> buffer(need + 8, 0xEE);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), get(&type, buffer.data(), need + 8, &needed));
    EXPECT_EQ(need, needed);
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, std::vector<BYTE>(buffer.begin(), buffer.begin() + need));
    EXPECT_EQ(0xEE, buffer[need]);
  }
  // The key of SetPrinterDataW is "PrinterDriverData"; key names compare without case too.
  DWORD type = 0, needed = 0, value = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetPrinterDataExW(h, u"printerdriverdata", u"Permission", &type,
                                                                 reinterpret_cast<BYTE*>(&value), 4, &needed));
  EXPECT_EQ(64u, value);
  // The nested key matches with each of its three parts in another case, and the value name
  // matches in lower case.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"quelt\\NESTED\\deep", u"flag", &type, reinterpret_cast<BYTE*>(&value), 4, &needed));
  ClosePrinter(h);
}

// A missing value and a missing key both answer ERROR_FILE_NOT_FOUND, and so does deleting a value
// that is not there.
TEST_F(SpoolerTest, MissingDataIsFileNotFound) {
  SetAdmin(true);
  HANDLE h = Open(kLocal, PRINTER_ALL_ACCESS);
  ASSERT_NE(nullptr, h);
  DWORD type = 0, needed = 0;
  BYTE buffer[8];
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"Absent"), &type, buffer, sizeof buffer, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataExW(h, u"NoSuchKey", u"Absent", &type, buffer, sizeof buffer, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), DeletePrinterDataW(h, const_cast<LPWSTR>(u"Absent")));
  DWORD one = 1;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(h, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
  // Deleting under an upper-case spelling removes the value set under mixed case; the read after
  // it shows the value is gone.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataW(h, const_cast<LPWSTR>(u"ADMINCHANGE")));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"AdminChange"), &type, buffer, sizeof buffer, &needed));
  // An empty key name and a null needed pointer are each ERROR_INVALID_PARAMETER, not a not-found
  // answer.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
            GetPrinterDataExW(h, u"", u"x", &type, buffer, sizeof buffer, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"x"), &type, buffer, sizeof buffer, nullptr));
  ClosePrinter(h);
}

// Reads through one handle see every change made since: through another
// handle, by setup, and by another writer of the spooler's file.
TEST_F(SpoolerTest, ReadsFollowEveryChange) {
  SetAdmin(true);
  HANDLE writer = Open(kLocal, PRINTER_ALL_ACCESS);
  HANDLE reader = Open(kLocal, PRINTER_ACCESS_USE);
  // other is a different printer, so its write of 7 must not reach the value seen through reader.
  HANDLE other = Open(kConnection, PRINTER_ALL_ACCESS);
  ASSERT_TRUE(writer && reader && other);
  auto set = [&](HANDLE h, const char16_t* name, DWORD value) {
    return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  };
  // The value read, or the error as a negative number.
  auto get = [&](HANDLE h, const char16_t* name) -> long {
    DWORD type = 0, needed = 0, value = 0;
    DWORD r = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return r == ERROR_SUCCESS ? static_cast<long>(value) : -static_cast<long>(r);
  };
  // kMissing is the negative of ERROR_FILE_NOT_FOUND, as get reports failures. The real values
  // here are small and non-negative, so a value and an error never compare equal.
  const long kMissing = -static_cast<long>(ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(writer, u"Count", 1));
  EXPECT_EQ(1, get(reader, u"COUNT"));
  // Writing under another case of the name replaces the one value rather than adding a second.
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(writer, u"count", 2));
  EXPECT_EQ(2, get(reader, u"Count"));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(other, u"Count", 7));
  EXPECT_EQ(2, get(reader, u"Count"));
  EXPECT_EQ(7, get(other, u"Count"));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataW(writer, const_cast<LPWSTR>(u"COUNT")));
  EXPECT_EQ(kMissing, get(reader, u"Count"));
  DWORD three = 3;
  // setup::SetPrinterData writes the store directly, bypassing every handle, and the open reader
  // must still see the change.
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            zwin::setup::SetPrinterData(kLocal, u"PrinterDriverData", u"Count", REG_DWORD,
                                        std::vector<BYTE>(reinterpret_cast<BYTE*>(&three),
                                                          reinterpret_cast<BYTE*>(&three) + 4)));
  EXPECT_EQ(3, get(reader, u"count"));

  // Another writer replaces the file with what it held before.
  const std::string store = zwin::MachineRoot() + "/spooler/spooler.hive";
  // before holds the store while Count is 3. After Count becomes 4, renaming a copy of before over
  // the store must bring 3 back to the reader.
  std::string before;
  {
    std::ifstream in(store, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(writer, u"Count", 4));
  EXPECT_EQ(4, get(reader, u"Count"));
  {
    std::ofstream out(store + ".other", std::ios::binary);
    out << before;
  }
  // rename replaces the store's name with a new file in one step, as a separate writer would.
  ASSERT_EQ(0, std::rename((store + ".other").c_str(), store.c_str()));
  EXPECT_EQ(3, get(reader, u"Count"));

  // The driver as installed last.
  const zwin::setup::DriverSpec driver = Driver({u"zelmdrv.ini"});
  // Walks the dependent file list string by string until the empty string that closes it: the
  // SetUp install gives 2, and the reinstall with one dependent gives 1.
  auto dependents = [&]() {
    std::vector<BYTE> block = TwoCalls([&](BYTE* b, DWORD n, DWORD* needed) {
      return GetPrinterDriverW(reader, nullptr, 3, b, n, needed);
    });
    size_t count = 0;
    for (const WCHAR* p = reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pDependentFiles; p && *p;
         p += std::char_traits<char16_t>::length(p) + 1)
      ++count;
    return count;
  };
  EXPECT_EQ(2u, dependents());
  std::string message;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
  EXPECT_EQ(1u, dependents());
  ClosePrinter(writer);
  ClosePrinter(reader);
  ClosePrinter(other);
}

// A process outside the platform swaps a folder of the driver folder's path
// with a host link to a folder beside the root while the driver is installed
// again: nothing is written beside the root, and the driver's files stand
// whole in its folder whenever an install answered success.
TEST_F(SpoolerTest, ADriverInstalledAgainWithAFolderSwappedWritesNothingBesideTheRoot) {
  namespace fs = std::filesystem;
  // Three folders along the driver path are swapped in turn: the version folder itself, the
  // drivers folder, and System32.
  const std::string drivers = Root() + "/c/Windows/System32/spool/drivers";
  const std::string leaf = drivers + "/x64/3";
  ASSERT_TRUE(fs::exists(leaf + "/zelmgr.dll"));
  for (const std::string& swapped : {leaf, drivers, Root() + "/c/Windows/System32"}) {
    SCOPED_TRACE(swapped);
    const std::string beside = zwin_test::MakeTempFolder("zelm-beside-");
    // installed becomes true if any of the five installs during the swap answered success. A
    // failed install under the swap is allowed; a write that lands beside the root is not.
    bool installed = false;
    {
      zwin_test::FolderSwapper swapper(swapped, beside);
      ASSERT_TRUE(swapper.running());
      for (int i = 0; i < 5; ++i) installed |= zwin::setup::InstallDriver(Driver({u"zelmdrv.ini"})) == ERROR_SUCCESS;
    }
    // beside must be empty once the swapper's scope has ended: nothing the installs wrote may have
    // reached it through the host link.
    EXPECT_TRUE(fs::is_empty(beside)) << "written beside the root";
    fs::remove_all(beside);
    // With the folder back in place, an install answers success.
    if (!installed) {
      EXPECT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(Driver({u"zelmdrv.ini"})));
    }
    // Each installed file must hold exactly its source text, whichever install last landed it.
    for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll", "zelm.hlp", "zelmdrv.ini"}) {
      std::ifstream in(leaf + "/" + f);
      EXPECT_EQ(std::string("contents of ") + f, std::string(std::istreambuf_iterator<char>(in), {})) << f;
    }
    // No temporary named with .zwin- may remain in the version folder after the installs.
    for (const fs::directory_entry& e : fs::directory_iterator(leaf))
      EXPECT_EQ(std::string::npos, e.path().filename().string().find(".zwin-")) << "left behind: " << e.path();
  }
}

// What stands at a name an install once used for its new files, a file of
// someone else's or a link out of the root, is neither written nor moved,
// and the install puts the new files in place whole.
TEST_F(SpoolerTest, ADriverInstalledAgainLeavesFilesAtItsOldTemporaryNamesAlone) {
  namespace fs = std::filesystem;
  // Plants a regular file and a link to a file outside the root under the .zwin-new names of two
  // driver files, and gives both source files new contents.
  const std::string leaf = Root() + "/c/Windows/System32/spool/drivers/x64/3";
  const std::string outside = zwin_test::MakeTempFolder("zelm-outside-");
  std::ofstream(outside + "/target") << "outside";
  std::ofstream(leaf + "/zelmgr.dll.zwin-new") << "planted";
  fs::create_symlink(outside + "/target", leaf + "/zelmui.dll.zwin-new");
  for (const char* f : {"zelmgr.dll", "zelmui.dll"}) std::ofstream(driverFolder_ + "/" + f) << "new " << f;

  std::string message;
  EXPECT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(Driver({u"zelmdrv.ini"}), &message)) << message;
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The new contents land under the real names, while the planted file, the link and the outside
  // target all stay as they were.
  EXPECT_EQ("new zelmgr.dll", read(leaf + "/zelmgr.dll"));
  EXPECT_EQ("new zelmui.dll", read(leaf + "/zelmui.dll"));
  EXPECT_EQ("planted", read(leaf + "/zelmgr.dll.zwin-new"));
  EXPECT_TRUE(fs::is_symlink(leaf + "/zelmui.dll.zwin-new"));
  EXPECT_EQ("outside", read(outside + "/target"));
  fs::remove_all(outside);
}

// Temporaries that installs killed midway left, of the driver's files and
// of the stores, cost no room after the next install; what only looks like
// one, and links, stay.
TEST_F(SpoolerTest, AnInstallRemovesTheTemporariesThatKilledInstallsLeft) {
  namespace fs = std::filesystem;
  const std::string leaf = Root() + "/c/Windows/System32/spool/drivers/x64/3";
  const std::string outside = zwin_test::MakeTempFolder("zelm-outside-");
  std::ofstream(outside + "/target") << "outside";
  // Each leftover has a 16-hex-digit suffix after .zwin- or .tmp. and holds 4096 bytes. The
  // install must remove all four, in the driver folder and beside both hive stores.
  const std::vector<std::string> leftovers = {leaf + "/zelmgr.dll.zwin-0123456789abcdef",
                                              leaf + "/zelm.zmd.zwin-fedcba9876543210",
                                              Root() + "/spooler/spooler.hive.tmp.00112233aabbccdd",
                                              Root() + "/registry/machine.hive.tmp.00112233aabbccdd"};
  for (const std::string& f : leftovers) std::ofstream(f) << std::string(4096, 'x');
  // These only look like leftovers and must survive: one suffix has four digits, and the other
  // ends in g and is on a name that belongs to no driver file.
  const std::vector<std::string> kept = {leaf + "/zelmgr.dll.zwin-0123", leaf + "/notes.zwin-0123456789abcdeg"};
  for (const std::string& f : kept) std::ofstream(f) << "kept";
  // A link with a well-formed suffix must survive too, and the file it points to outside the root
  // must keep its contents.
  fs::create_symlink(outside + "/target", leaf + "/zelmui.dll.zwin-00000000ffffffff");

  std::string message;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(Driver({u"zelmdrv.ini"}), &message)) << message;
  for (const std::string& f : leftovers) EXPECT_FALSE(fs::exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::is_symlink(leaf + "/zelmui.dll.zwin-00000000ffffffff"));
  std::ifstream in(outside + "/target");
  EXPECT_EQ("outside", std::string(std::istreambuf_iterator<char>(in), {}));
  fs::remove_all(outside);
}

// A store writer that does not finish (a process stopped inside an update)
// holds the store's lock: a change beside it fails with a sharing
// violation, where it used to wait for ever, and changes nothing.
TEST_F(SpoolerTest, AStoreChangeBesideAHolderThatDoesNotFinishFails) {
  // Opens the lock file directly so that HoldOwnLock can hold the store's lock from outside the
  // store code, the way a stalled writer would.
  const int held = ::open((Root() + "/spooler/spooler.hive.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(zwin_test::HoldOwnLock(held));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            zwin::setup::SetPrinterData(kLocal, u"PrinterDriverData", u"Stalled", REG_DWORD, {1, 0, 0, 0}));
  ::close(held);
  // Once the holder is gone the value must be absent; a null buffer of size 0 answers
  // ERROR_FILE_NOT_FOUND here, not ERROR_MORE_DATA.
  HANDLE h = Open(kLocal, PRINTER_ACCESS_USE);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataExW(h, u"PrinterDriverData", u"Stalled", &type, nullptr, 0, &needed));
  ClosePrinter(h);
}

// Installs of one driver at once, from two packages: each answers success,
// and every installed file is one package's file whole.
TEST_F(SpoolerTest, DriverInstallsAtOnceEachSucceedAndLeaveWholeFiles) {
  namespace fs = std::filesystem;
  const std::string leaf = Root() + "/c/Windows/System32/spool/drivers/x64/3";
  // Each package fills every file with 1 MiB of one letter, a for the first and b for the second,
  // so a torn or mixed copy shows up as a second letter.
  const size_t size = 1 << 20;
  std::string folders[2];
  for (int t = 0; t < 2; ++t) {
    folders[t] = zwin_test::MakeTempFolder("zelm-package-");
    for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll", "zelm.hlp", "zelmdrv.ini"})
      std::ofstream(folders[t] + "/" + f, std::ios::binary) << std::string(size, static_cast<char>('a' + t));
  }
  DWORD answers[2][4];
  std::string messages[2];
  std::thread installs[2];
  for (int t = 0; t < 2; ++t)
    installs[t] = std::thread([&, t] {
      zwin::setup::DriverSpec driver = Driver({u"zelmdrv.ini"});
      driver.hostFolder = folders[t];
      // Runs four installs per thread, each racing the other thread's four.
      for (DWORD& answer : answers[t]) answer = zwin::setup::InstallDriver(driver, &messages[t]);
    });
  for (std::thread& t : installs) t.join();
  for (int t = 0; t < 2; ++t)
    for (DWORD answer : answers[t]) EXPECT_EQ(ERROR_SUCCESS, answer) << messages[t];
  for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll", "zelm.hlp", "zelmdrv.ini"}) {
    std::ifstream in(leaf + "/" + f, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Checks the size first so that bytes[0] exists, then requires every byte to equal the first.
    // Different files may come from different packages, but each file must be whole.
    ASSERT_EQ(size, bytes.size()) << f;
    EXPECT_EQ(std::string::npos, bytes.find_first_not_of(bytes[0])) << f << " mixes the packages";
  }
  for (const std::string& folder : folders) fs::remove_all(folder);
}

// Many values in one key, names beyond ASCII among them: each is found under
// any spelling of its case, and nothing else is.
TEST_F(SpoolerTest, ValueNamesCompareWithoutCase) {
  SetAdmin(true);
  HANDLE h = Open(kLocal, PRINTER_ALL_ACCESS);
  ASSERT_NE(nullptr, h);
  std::vector<std::u16string> names;
  // 150 ASCII names, Item0 to Item149, fill the key well past a handful of values, followed by
  // three non-ASCII names; each value is its index.
  for (int i = 0; i < 150; ++i) {
    std::string n = "Item" + std::to_string(i);
    names.emplace_back(n.begin(), n.end());
  }
  names.push_back(u"\u00c4rger");          // Latin-1
  names.push_back(u"\u0421\u0435\u0442\u044c");  // Cyrillic
  names.push_back(u"Stra\u00dfe");         // sharp s has no upper case here
  for (size_t i = 0; i < names.size(); ++i) {
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetPrinterDataExW(h, u"Many", names[i].c_str(), REG_DWORD,
                                                                   reinterpret_cast<BYTE*>(&v), 4));
  }
  auto get = [&](const std::u16string& name) -> long {
    DWORD type = 0, needed = 0, value = 0;
    // Reads the key as MANY, so each read compares both the key name and the value name without
    // case.
    DWORD r = GetPrinterDataExW(h, u"MANY", name.c_str(), &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return r == ERROR_SUCCESS ? static_cast<long>(value) : -static_cast<long>(r);
  };
  // Swaps case by a 0x20 shift within the ASCII, Latin-1 and Cyrillic ranges. Item12 becomes
  // iTEM12, and Straße becomes sTRAßE, because its sharp s lies outside both Latin-1 ranges.
  auto flip = [](std::u16string s) {
    for (char16_t& c : s) {
      if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
        c = static_cast<char16_t>(c - 0x20);
      else if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        c = static_cast<char16_t>(c + 0x20);
    }
    return s;
  };
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(static_cast<long>(i), get(names[i]));
    EXPECT_EQ(static_cast<long>(i), get(flip(names[i])));
  }
  const long kMissing = -static_cast<long>(ERROR_FILE_NOT_FOUND);
  // Each miss differs from every stored name: a number past 149, a prefix, a trailing space, a
  // shortened non-ASCII name, ss for sharp s, and the empty name.
  for (const char16_t* absent : {u"Item150", u"Item", u"Item1 ", u"\u00c4rge", u"Strasse", u""})
    EXPECT_EQ(kMissing, get(absent));
  ClosePrinter(h);
}

// What a user who is not an administrator may open and write.
TEST_F(SpoolerTest, AccessFollowsTheProfile) {
  struct Case {
    const char* what;
    bool nullDefaults;
    ACCESS_MASK access;
    bool userOpens, adminOpens;
    bool writes;  // SetPrinterDataW on the handle works (when it opens)
  };
  // A user opens with null defaults, no rights, USE, READ and MAXIMUM_ALLOWED; the three
  // administer-level masks open only for an administrator. MAXIMUM_ALLOWED opens for both but
  // writes only for an administrator.
  const Case cases[] = {
      {"null defaults", true, 0, true, true, false},
      {"no rights asked", false, 0, true, true, false},
      {"PRINTER_ACCESS_USE", false, PRINTER_ACCESS_USE, true, true, false},
      {"PRINTER_READ", false, PRINTER_READ, true, true, false},
      {"PRINTER_ALL_ACCESS", false, PRINTER_ALL_ACCESS, false, true, true},
      {"PRINTER_ACCESS_ADMINISTER", false, PRINTER_ACCESS_ADMINISTER, false, true, true},
      {"GENERIC_ALL", false, GENERIC_ALL, false, true, true},
      {"MAXIMUM_ALLOWED", false, MAXIMUM_ALLOWED, true, true, true},
  };
  for (bool admin : {false, true}) {
    SetAdmin(admin);
    // The same rules must hold for the local printer and for the connection.
    for (const char16_t* printer : {kLocal, kConnection}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (admin ? " (admin)" : " (user)"));
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.access};
        HANDLE h = nullptr;
        BOOL opened = OpenPrinterW(const_cast<LPWSTR>(printer), &h, c.nullDefaults ? nullptr : &defaults);
        bool expected = admin ? c.adminOpens : c.userOpens;
        ASSERT_EQ(expected ? TRUE : FALSE, opened);
        // A refused open answers ERROR_ACCESS_DENIED and leaves the handle null; the remaining
        // checks need a handle, so the case ends here.
        if (!opened) {
          EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
          EXPECT_EQ(nullptr, h);
          continue;
        }
        DWORD one = 1;
        DWORD r = SetPrinterDataW(h, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
        // For example, a user's MAXIMUM_ALLOWED handle opens but gets writes false, while an
        // administrator's gets writes true.
        bool writes = c.writes && (admin || c.access != MAXIMUM_ALLOWED);
        EXPECT_EQ(writes ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, static_cast<LONG>(r));
        // Deletes follow the write rule. The user pass runs first and has written no value in this
        // test, so its ACCESS_DENIED shows that the access check comes before the lookup.
        EXPECT_EQ(writes ? ERROR_SUCCESS : ERROR_ACCESS_DENIED,
                  static_cast<LONG>(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Permission"))));
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed)) << "reads work on every handle";
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        EXPECT_TRUE(ClosePrinter(h));
      }
    }
  }
}

TEST_F(SpoolerTest, TheSpoolerKeepsDsSpoolerValues) {
  // The spec's shortServerName, srv, is what the DsSpooler key keeps for this printer.
  zwin::setup::PrinterSpec named;
  named.name = u"\\\\srvfull\\P";
  named.driverName = kDriver;
  named.shortServerName = u"srv";
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(named));
  struct Case {
    const char16_t* printer;
    const char16_t* shortServer;
    const char16_t* printerName;
  };
  // The short server name is the connection's server up to its first dot, or the client-side
  // name's server after the bar. printerName is the part after the server, or the whole name for
  // the local printer.
  const Case cases[] = {
      {kConnection, u"srvfull", u"ZELM Shared"},
      {kCsr, u"srv2", u"ZELM Client"},
      {u"\\\\srvfull\\P", u"srv", u"P"},
      {kLocal, u"ZELMPC", kLocal},
  };
  for (const Case& c : cases) {
    HANDLE h = Open(c.printer, PRINTER_ACCESS_USE);
    ASSERT_NE(nullptr, h);
    for (auto [value, expected] :
         {std::pair{u"shortServerName", c.shortServer}, std::pair{u"printerName", c.printerName}}) {
      // 130 WCHARs are exactly the 260 bytes offered, so the string read fits with its NUL and
      // text can be compared as a string.
      WCHAR text[130];
      DWORD type = 0, needed = 0;
      ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                GetPrinterDataExW(h, u"DsSpooler", value, &type, reinterpret_cast<BYTE*>(text), 260, &needed));
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
      EXPECT_EQ(std::u16string(expected), std::u16string(text));
      EXPECT_EQ((std::char_traits<char16_t>::length(expected) + 1) * 2, needed) << "kept with its terminator";
    }
    ClosePrinter(h);
  }
  // A printer added without them reads as missing.
  zwin::setup::PrinterSpec bare;
  bare.name = u"\\\\srvfull\\Bare";
  bare.driverName = kDriver;
  // writeDsSpooler set to false adds the printer without the DsSpooler values; the read below also
  // shows that a null type pointer is accepted.
  bare.writeDsSpooler = false;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(bare));
  HANDLE h = Open(u"\\\\srvfull\\Bare", PRINTER_ACCESS_USE);
  BYTE text[260];
  DWORD needed = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataExW(h, u"DsSpooler", u"printerName", nullptr, text, sizeof text, &needed));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, BadHandlesAndNamesFailCleanly) {
  HANDLE h = nullptr;
  // An unknown name is ERROR_INVALID_PRINTER_NAME; a null name only has to fail, and a null handle
  // pointer is ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &h, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  EXPECT_FALSE(OpenPrinterW(nullptr, &h, nullptr));
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kLocal), nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  DWORD needed = 0, type = 0;
  BYTE buffer[16];
  // Null and closed handles answer ERROR_INVALID_HANDLE from each call shown; a live handle with a
  // null needed pointer gets ERROR_INVALID_PARAMETER instead.
  EXPECT_FALSE(ClosePrinter(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(GetPrinterW(nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kLocal), &h, nullptr));
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  ASSERT_TRUE(ClosePrinter(h));
  // h still holds the value it had while open, so these calls pass a closed handle, not null.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"x"), &type, buffer, sizeof buffer, &needed));
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

  // A printer deleted while a handle is open.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kCsr), &h, nullptr));
  // Deleting the printer leaves the open handle closable, but reads through it fail with
  // ERROR_INVALID_PRINTER_NAME.
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::DeletePrinter(kCsr));
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerTest, RefusedWritesLeaveTheDataAlone) {
  SetAdmin(true);
  HANDLE h = Open(kLocal, PRINTER_ALL_ACCESS);
  DWORD one = 1, type = 0, needed = 0;
  // The hook makes each data write answer the given error; after it is set back to 0, the read
  // shows that the refused write stored nothing.
  zwin::test::RefusePrinterDataWrites(ERROR_WRITE_FAULT);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT),
            SetPrinterDataW(h, const_cast<LPWSTR>(u"x"), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
  zwin::test::RefusePrinterDataWrites(0);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"x"), &type, nullptr, 0, &needed));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, RefusalFromTheNthWrite) {
  SetAdmin(true);
  HANDLE h = Open(kLocal, PRINTER_ALL_ACCESS);
  DWORD one = 1, type = 0, needed = 0;
  auto set = [&](const char16_t* name) {
    return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  };
  // Refusal starts at the second write and persists: a is stored, while b and c are refused, and b
  // is absent afterwards.
  zwin::test::RefusePrinterDataWritesFrom(ERROR_WRITE_FAULT, 2);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(u"a"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), set(u"b"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), set(u"c"));
  // n = 1 refuses at once; 0 turns the hook off.
  zwin::test::RefusePrinterDataWritesFrom(ERROR_WRITE_FAULT, 1);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), set(u"d"));
  zwin::test::RefusePrinterDataWrites(0);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set(u"e"));
  DWORD value = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"a"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetPrinterDataW(h, const_cast<LPWSTR>(u"b"), &type, nullptr, 0, &needed));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AStoredDeviceModeLongerThanItsValueCountsAsNone) {
  const std::string path = zwin::MachineRoot() + "/spooler/spooler.hive";
  std::vector<BYTE> file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The device mode is stored byte for byte in the hive, so searching for devMode_'s bytes finds
  // the header to damage.
  auto at = std::search(file.begin(), file.end(), devMode_.begin(), devMode_.end());
  ASSERT_NE(at, file.end());
  const size_t base = static_cast<size_t>(at - file.begin());
  struct Case {
    const char* what;
    WORD size, extra;
  };
  // Each case breaks the size split: 17 extra bytes claim one more than the 16 stored, 0xFFFF
  // claims far more, and 8 is smaller than the header.
  const Case cases[] = {
      {"extra one past the value", sizeof(DEVMODEW), 17},
      {"size past the value", 0xFFFF, 0},
      {"size shorter than the header", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the undamaged copy, so only one field pair is wrong at a time.
    std::vector<BYTE> damaged = file;
    std::memcpy(&damaged[base + offsetof(DEVMODEW, dmSize)], &c.size, 2);
    std::memcpy(&damaged[base + offsetof(DEVMODEW, dmDriverExtra)], &c.extra, 2);
    {
      std::ofstream out(path + ".new", std::ios::binary);
      out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    std::filesystem::rename(path + ".new", path);  // a new file, not the cached one
    HANDLE h = Open(kLocal, PRINTER_ACCESS_USE);
    ASSERT_NE(nullptr, h);
    std::vector<BYTE> block =
        TwoCalls([&](BYTE* buf, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, buf, size, needed); });
    // The record still comes back in full through the size protocol; only its device mode pointer
    // is null.
    EXPECT_EQ(nullptr, reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode);
    EXPECT_TRUE(ClosePrinter(h));
  }
}

TEST_F(SpoolerTest, SetupRefusesWhatCannotWork) {
  zwin::setup::PrinterSpec p;
  p.driverName = u"Not Installed";
  p.name = u"Another";
  std::string message;
  // A driver that was never installed is ERROR_UNKNOWN_PRINTER_DRIVER, and the message is filled
  // in.
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), zwin::setup::AddPrinter(p, &message));
  EXPECT_FALSE(message.empty());
  p.driverName = kDriver;
  // The refused names are: empty, a backslash in a local name, a server with no printer part, a
  // server with an empty printer part, and a comma.
  for (const char16_t* bad : {u"", u"a\\b", u"\\\\server", u"\\\\server\\", u"x,y"}) {
    p.name = bad;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), zwin::setup::AddPrinter(p));
  }
  p.name = u"Bad Devmode";
  p.devMode.assign(100, 0);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), zwin::setup::AddPrinter(p));

  zwin::setup::DriverSpec d;
  d.name = u"Lacking";
  d.driverFile = u"missing.dll";
  d.dataFile = u"zelm.zmd";
  d.configFile = u"zelmui.dll";
  // d has no hostFolder. A missing driver file answers ERROR_FILE_NOT_FOUND, a path climbing with
  // .. is ERROR_INVALID_PARAMETER, and an unknown environment is ERROR_INVALID_ENVIRONMENT.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), zwin::setup::InstallDriver(d, &message));
  d.driverFile = u"..\\up.dll";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), zwin::setup::InstallDriver(d));
  d.driverFile = u"zelmgr.dll";
  d.environment = u"Windows 95";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT), zwin::setup::InstallDriver(d));

  // Adding a printer again replaces it and keeps the order of the others.
  AddPrinter(kLocal, 0, {});
  // Replacing kLocal leaves it first in the list rather than moving it behind the other two.
  EXPECT_EQ((std::vector<std::u16string>{kLocal, kConnection, kCsr}), zwin::setup::PrinterNames());
}

// A store the stand-in refuses (a second name, as a root copied with cp -al
// has; a link; a FIFO) is an error naming the file and why, never a machine
// without printers; so is the install lock with a second name.
TEST_F(SpoolerTest, ARefusedStoreIsAnErrorThatSaysWhy) {
  const std::string store = Root() + "/spooler/spooler.hive";
  const std::string aside = Root() + "/spooler.hive.aside";
  struct Case {
    const char* what;
    bool (*plant)(const char* store, const char* aside);
    const char* why;
  };
  // Three ways to plant: a hard link leaves the store in place with a second name, while the other
  // two move it to aside and put a symbolic link or a FIFO at its name.
  const Case cases[] = {
      {"a second name", [](const char* s, const char* a) { return ::link(s, a) == 0; }, "has 2 names"},
      {"a link to the store",
       [](const char* s, const char* a) { return ::rename(s, a) == 0 && ::symlink(a, s) == 0; }, "symbolic link"},
      {"a FIFO", [](const char* s, const char* a) { return ::rename(s, a) == 0 && ::mkfifo(s, 0600) == 0; }, "FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant(store.c_str(), aside.c_str()));
    // names starts non-empty, so the check below shows that a failed listing clears it.
    std::vector<std::u16string> names{u"stale"};
    std::string message;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::PrinterNames(&names, &message));
    EXPECT_TRUE(names.empty());
    EXPECT_NE(message.find(store), std::string::npos) << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    HANDLE h = nullptr;
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kLocal), &h, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError()) << "the store's error, not 1801";
    // Unlinking the store's name removes the extra name, link or FIFO, and renaming aside back
    // returns the original file, so the listing works again.
    ASSERT_EQ(0, ::unlink(store.c_str()));
    ASSERT_EQ(0, ::rename(aside.c_str(), store.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), zwin::setup::PrinterNames(&names, &message));
    EXPECT_EQ((std::vector<std::u16string>{kLocal, kConnection, kCsr}), names);
  }

  const std::string lock = Root() + "/spooler/install.lock";
  // A second name on the install lock refuses installs the same way, and the message names the
  // lock's path.
  ASSERT_EQ(0, ::link(lock.c_str(), aside.c_str()));
  std::string message;
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::InstallDriver(Driver({}), &message));
  EXPECT_NE(message.find(lock + ": it has 2 names"), std::string::npos) << message;
}

// A spooler folder that is no folder (a file or a FIFO at its name) is a
// store that cannot be read, never a machine without printers: the listing,
// an open, an install and every add fail naming it and why.
TEST_F(SpoolerTest, AStoreFolderThatIsNoFolderIsAnErrorThatSaysWhy) {
  const std::string folder = Root() + "/spooler";
  const std::string aside = Root() + "/spooler.aside";
  struct Case {
    const char* what;
    bool (*plant)(const char* folder);
    const char* why;
  };
  // A regular file or a FIFO takes the spooler folder's name while the real folder sits aside.
  const Case cases[] = {
      {"a file", [](const char* f) { return static_cast<bool>(std::ofstream(f) << "no folder"); },
       "the folder spooler is a file, not a folder"},
      {"a FIFO", [](const char* f) { return ::mkfifo(f, 0600) == 0; }, "the folder spooler is a FIFO, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, ::rename(folder.c_str(), aside.c_str()));
    ASSERT_TRUE(c.plant(folder.c_str()));
    std::vector<std::u16string> names{u"stale"};
    std::string message;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::PrinterNames(&names, &message));
    EXPECT_TRUE(names.empty());
    // The listing's message names the store file inside the folder; the install's message names
    // install.lock with the same reason.
    EXPECT_NE(message.find(folder + "/spooler.hive cannot be read: " + c.why), std::string::npos) << message;
    HANDLE h = nullptr;
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kLocal), &h, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError()) << "the store's error, not 1801";
    message.clear();
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::InstallDriver(Driver({}), &message));
    EXPECT_NE(message.find(folder + "/install.lock: " + c.why), std::string::npos) << message;
    zwin::setup::PrinterSpec p;
    p.name = u"ZELM New";
    p.driverName = kDriver;
    // The raw add and the add with the driver's events must fail the same way.
    for (bool raw : {false, true}) {
      p.raw = raw;
      message.clear();
      EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::AddPrinter(p, &message)) << raw;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
    // Removes the planted file or FIFO before the folder is renamed back.
    ASSERT_EQ(0, ::unlink(folder.c_str()));
    ASSERT_EQ(0, ::rename(aside.c_str(), folder.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), zwin::setup::PrinterNames(&names, &message));
    EXPECT_EQ((std::vector<std::u16string>{kLocal, kConnection, kCsr}), names);
  }
}

// Every add takes the install lock, a raw one too, so that none replaces a
// printer under an upgrade's changes: with the lock refused, each fails
// naming it and the printer stays as it was.
TEST_F(SpoolerTest, EveryAddTakesTheInstallLock) {
  const std::string lock = Root() + "/spooler/install.lock";
  const std::string aside = Root() + "/install.lock.aside";
  // A second name on install.lock makes setup refuse the lock; the extra name is removed before
  // the printer is read back.
  ASSERT_EQ(0, ::link(lock.c_str(), aside.c_str()));
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "with the driver's events");
    zwin::setup::PrinterSpec p;
    p.name = kLocal;
    p.driverName = kDriver;
    p.comment = u"added again";
    p.raw = raw;
    std::string message;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), zwin::setup::AddPrinter(p, &message));
    EXPECT_NE(message.find(lock + ": it has 2 names"), std::string::npos) << message;
  }
  ASSERT_EQ(0, ::unlink(aside.c_str()));
  HANDLE h = Open(kLocal, PRINTER_ACCESS_USE);
  const std::vector<BYTE> block =
      TwoCalls([&](BYTE* b, DWORD n, DWORD* needed) { return GetPrinterW(h, 2, b, n, needed); });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
  // The comment and the port still match SetUp's add, so neither refused add changed the printer.
  EXPECT_NE(u"added again", Str(info->pComment));
  EXPECT_EQ(u"IP_10.0.0.5", Str(info->pPortName));
  ClosePrinter(h);
}

// A child forked in a driver's upgrade call that returns into the upgrade,
// as one that does not exec: it first writes a value as another process
// would, on the printer upgraded first (the first added), and the parent
// waits for it.
struct ForkOnce {
  // done makes the hook fork only once, though it runs on each watched data write. status holds
  // the child's wait status, or stays -1 if no child was waited for.
  bool done = false;
  int status = -1;
};

void ForkAChildThatReturns(void* context) {
  auto* f = static_cast<ForkOnce*>(context);
  if (f->done) return;
  f->done = true;
  // Saves the last error and puts it back, so the hook leaves the write call's error state as it
  // found it.
  const DWORD error = GetLastError();
  const pid_t child = ::fork();
  if (child == 0) {
    // The child writes as an outside process would and exits with 2 if that fails. Otherwise it
    // returns into the upgrade and carries on with a copy of the parent's state.
    if (zwin::setup::SetPrinterData(kLocal, u"PrinterDriverData", u"ByOthers", REG_DWORD, {7, 0, 0, 0}) != 0)
      ::_exit(2);
  } else if (child > 0) {
    ::waitpid(child, &f->status, 0);
  }
  SetLastError(error);
}

// The child holds no staging: its upgrade fails and lands nothing, so what
// it wrote stands beside what the parent's upgrade call wrote, and the
// parent's upgrade succeeds.
TEST_F(SpoolerTest, AChildForkedInAnUpgradeCallLandsNothing) {
  namespace fs = std::filesystem;
  // The module's DrvUpgradePrinter opens the printer named in its level-1 info with full access
  // and writes Upgraded = 1 through SetPrinterDataW, the write that the test's hook watches.
  fs::copy_file(zwin::test::BuiltModulePath("zst_upgrade.dll"), driverFolder_ + "/zst_upgrade.dll");
  zwin::setup::DriverSpec driver = Driver({});
  driver.configFile = u"zst_upgrade.dll";
  driver.raw = true;  // the calls' file in place, no calls yet
  std::string message;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
  driver.raw = false;

  ForkOnce fork;
  const pid_t parent = ::getpid();
  zwin::test::SetPrinterDataWriteHook(&ForkAChildThatReturns, &fork);
  const DWORD upgraded = zwin::setup::InstallDriver(driver, &message);
  // Only the child reaches this with another pid. It leaves through _exit, skipping the test
  // framework's teardown, and exits 0 exactly when its install answered ERROR_NOT_OWNER.
  if (::getpid() != parent) ::_exit(upgraded == ERROR_NOT_OWNER ? 0 : 1);
  zwin::test::SetPrinterDataWriteHook(nullptr, nullptr);
  EXPECT_EQ(ERROR_SUCCESS, upgraded) << message;
  // An exit code of 0 means the child's write worked and its upgrade was refused; 2 means its
  // write failed, and 1 means its install gave another answer.
  ASSERT_TRUE(fork.done);
  EXPECT_TRUE(WIFEXITED(fork.status) && WEXITSTATUS(fork.status) == 0)
      << "the child's upgrade did not fail with 288: " << fork.status;

  HANDLE h = Open(kLocal, PRINTER_ACCESS_USE);
  const struct {
    const char16_t* name;
    DWORD data;
  } values[] = {{u"ByOthers", 7}, {u"Upgraded", 1}};
  // Both values must stand side by side: ByOthers = 7 from the child and Upgraded = 1 from the
  // parent's upgrade call.
  for (const auto& v : values) {
    DWORD type = 0, data = 0, needed = 0;
    EXPECT_EQ(ERROR_SUCCESS, GetPrinterDataW(h, const_cast<LPWSTR>(v.name), &type, reinterpret_cast<BYTE*>(&data),
                                             sizeof data, &needed))
        << zwin::Utf16ToUtf8(v.name);
    EXPECT_EQ(v.data, data) << zwin::Utf16ToUtf8(v.name);
  }
  ClosePrinter(h);
  // The child's failed upgrade leaves the printer list as SetUp made it.
  EXPECT_EQ((std::vector<std::u16string>{kLocal, kConnection, kCsr}), zwin::setup::PrinterNames());
}

}  // namespace
