// Spooler queries and the printer facts.
#include <string>

#include "common/settings/printer_fixture.h"
#include "services/memory.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "settings/context.h"

namespace {

// A name of the form \\server\share that the fixture registers as a second printer, so connection
// checks have a handle that is not local.
constexpr char16_t kConnection[] = u"\\\\srvfull.corp.example\\ZELM Shared";

class SpoolerQuery : public ctx_test::PrinterTest {
 protected:
  // Allocation failures are switched off before the base teardown, so its cleanup does not run
  // while allocations are made to fail.
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    PrinterTest::TearDown();
  }
  // A context with an empty work area, for the printer handle.
  struct Bare {
    // A zeroed work area leaves every cached fact unknown: attributesKnown and connectionState
    // both start at 0.
    ContextWorkArea work = {};
    // The context is a copy of the template, and only its handle and work area pointer are
    // replaced. The work area belongs to Bare, so the context may be used only while that Bare is
    // alive.
    SettingsContext context = *GetTemplateContext();
    explicit Bare(HANDLE printer) {
      context.printerHandle = printer;
      context.workArea = &work;
    }
  };
};

TEST_F(SpoolerQuery, TwoCallFetches) {
  // The returned block is allocated by the query and must be released with MemFree.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), info->pPrinterName);
  MemFree(info);
  auto* driver = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer_, 3));
  ASSERT_NE(nullptr, driver);
  EXPECT_EQ(std::u16string(ctx_test::kDriverName), driver->pName);
  EXPECT_EQ(DriverFile(ctx_test::kHelpFile), driver->pHelpFile);
  MemFree(driver);
  // A null handle or an unsupported level (7) gives null instead of a block.
  EXPECT_EQ(nullptr, GetPrinterInfoAlloc(nullptr, 2));
  EXPECT_EQ(nullptr, GetPrinterInfoAlloc(printer_, 7));
  EXPECT_EQ(nullptr, GetDriverInfoAlloc(nullptr, 3));
  // While allocations are made to fail, both queries return null rather than a partly filled
  // block.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(nullptr, GetPrinterInfoAlloc(printer_, 2));
  EXPECT_EQ(nullptr, GetDriverInfoAlloc(printer_, 3));
  // MemFree accepts null.
  MemFree(nullptr);
}

TEST_F(SpoolerQuery, ConnectionsAndLocalPrinters) {
  AddPrinter(kConnection, PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE connection = Open(kConnection);
  ASSERT_NE(nullptr, connection);
  EXPECT_EQ(1, IsConnectionHandle(connection));
  EXPECT_EQ(0, IsLocalPrinterHandle(connection));
  EXPECT_EQ(0, IsConnectionHandle(printer_));
  EXPECT_EQ(1, IsLocalPrinterHandle(printer_));
  // A null handle or a null info is classed as local, not as a connection.
  EXPECT_EQ(0, IsConnectionHandle(nullptr));
  EXPECT_EQ(1, IsLocalPrinterHandle(nullptr));
  EXPECT_EQ(0, IsConnectionInfo(nullptr));
  EXPECT_EQ(1, IsLocalPrinterInfo(nullptr));

  Bare bare(connection);
  EXPECT_EQ(1, IsPrinterConnection(&bare.context));
  EXPECT_EQ(1u, bare.work.connectionState);
  EXPECT_EQ(1, IsPrinterBidiEnabled(&bare.context));
  // Asking about the connection also caches the spooler's name for the printer.
  EXPECT_EQ(std::u16string(kConnection), bare.work.spoolerPrinterName);
  EXPECT_EQ(1, QueryPrinterConnection(&bare.context));

  Bare local(printer_);
  EXPECT_EQ(0, IsPrinterBidiEnabled(&local.context));
  // The bidi query caches printerAttributes and sets attributesKnown, so later attribute checks
  // read the work area.
  EXPECT_EQ(1u, local.work.attributesKnown);
  EXPECT_EQ(0, IsPrinterConnection(&local.context));
  EXPECT_EQ(2u, local.work.connectionState);
  // A fact once known is not asked again.
  local.work.printerAttributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  // The bit was added by hand, and it is reported because attributesKnown is 1, which shows the
  // spooler is not asked again.
  EXPECT_EQ(1, IsPrinterAttributeSet(PRINTER_ATTRIBUTE_ENABLE_BIDI, &local.context));
  Bare nothing(nullptr);
  // With no handle the answer is 0, and attributesKnown stays 0 so a later call can still try.
  EXPECT_EQ(0, IsPrinterAttributeSet(PRINTER_ATTRIBUTE_LOCAL, &nothing.context));
  EXPECT_EQ(0u, nothing.work.attributesKnown);
  EXPECT_EQ(0, IsPrinterConnection(&nothing.context));
  EXPECT_EQ(0u, nothing.work.connectionState);
}

TEST_F(SpoolerQuery, CachePrinterFactsFillsOnlyEmptyFacts) {
  Bare bare(printer_);
  WCHAR server[] = u"\\\\srv";
  WCHAR name[] = u"First";
  WCHAR driver[] = u"Driver One";
  PRINTER_INFO_2W info = {};
  info.pServerName = server;
  info.pPrinterName = name;
  info.pDriverName = driver;
  info.Attributes = 0x40;
  // The server name marks a connection (state 1). The printer name fills both printerName and
  // spoolerPrinterName, and the driver and the 0x40 attributes are copied.
  CachePrinterFacts(&info, &bare.context);
  EXPECT_EQ(1u, bare.work.connectionState);
  EXPECT_EQ(std::u16string(u"First"), bare.work.printerName);
  EXPECT_EQ(std::u16string(u"First"), bare.work.spoolerPrinterName);
  EXPECT_EQ(std::u16string(u"Driver One"), bare.work.driverName);
  EXPECT_EQ(0x40u, bare.work.printerAttributes);
  WCHAR other[] = u"Second";
  info.pServerName = nullptr;
  info.pPrinterName = other;
  info.Attributes = 0x800;
  // Every fact is already filled, so the second call changes nothing. The state stays 1 although
  // there is no server name now, the name stays "First" and the attributes stay 0x40.
  CachePrinterFacts(&info, &bare.context);
  EXPECT_EQ(1u, bare.work.connectionState);
  EXPECT_EQ(std::u16string(u"First"), bare.work.printerName);
  EXPECT_EQ(0x40u, bare.work.printerAttributes);
  // A null info or a null context is ignored.
  CachePrinterFacts(nullptr, &bare.context);
  CachePrinterFacts(&info, nullptr);
}

TEST_F(SpoolerQuery, PrinterNameChanged) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  ASSERT_NE(nullptr, info);
  // Each case stores ZELMPrinterName printer data and compares it with the current name. A missing
  // value counts as changed, and case is ignored. A value without a terminator still matches, but
  // a longer name that begins the same does not.
  struct Case {
    const char* what;
    bool store;
    std::u16string stored;
    bool withTerminator;
    int changed;
  } cases[] = {
      {"missing", false, u"", true, 1},
      {"same", true, ctx_test::kPrinterName, true, 0},
      {"same but case", true, u"zelm TEST", true, 0},
      {"stored without terminator", true, ctx_test::kPrinterName, false, 0},
      {"another name", true, u"ZELM Old", true, 1},
      {"a longer name that begins the same", true, std::u16string(ctx_test::kPrinterName) + u"2", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The value is deleted first so that one case's stored name cannot leak into the next.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZELMPrinterName"));
    if (c.store) SetPrinterData(u"ZELMPrinterName", REG_SZ, ctx_test::WideBytes(c.stored, c.withTerminator));
    EXPECT_EQ(c.changed, IsPrinterNameChanged(printer_, info));
  }
  // A client name or a connection: never changed.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZELMPrinterName"));
  SetPrinterData(u"ClientName", REG_SZ, ctx_test::WideBytes(u"CLIENT7", true));
  EXPECT_EQ(0, IsPrinterNameChanged(printer_, info));
  SetPrinterData(u"ClientName", REG_SZ, ctx_test::WideBytes(u"", true));
  EXPECT_EQ(1, IsPrinterNameChanged(printer_, info));
  WCHAR server[] = u"\\\\srv";
  info->pServerName = server;
  // A server name in the info marks a connection, which is never reported as changed.
  EXPECT_EQ(0, IsPrinterNameChanged(printer_, info));
  EXPECT_EQ(0, IsPrinterNameChanged(printer_, nullptr));
  MemFree(info);
}

TEST_F(SpoolerQuery, PrinterDataTextEndsAfterTheBytesReturned) {
  WCHAR buffer[5];
  struct Case {
    std::u16string value;
    bool withTerminator;
    DWORD error;
    std::u16string text;
  } cases[] = {
      {u"abcd", false, ERROR_SUCCESS, u"abcd"},  // fills the buffer exactly
      {u"abc", true, ERROR_SUCCESS, u"abc"},
      {u"abcde", false, ERROR_MORE_DATA, u""},
      {u"ab", false, ERROR_SUCCESS, u"ab"},
  };
  for (const Case& c : cases) {
    SetPrinterData(u"ClientName", REG_SZ, ctx_test::WideBytes(c.value, c.withTerminator));
    // The buffer is filled with '#' so that a missing terminator would show as trailing '#' in the
    // read text.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // For "abcde" without a terminator, the 10 bytes would take all five cells and leave no room
    // for one. The call therefore reports ERROR_MORE_DATA and leaves an empty string. For "ab",
    // the 4 bytes are ended at cell 2.
    EXPECT_EQ(c.error, PrinterDataReadText(printer_, u"ClientName", buffer, 5));
    EXPECT_EQ(c.text, std::u16string(buffer));
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), PrinterDataReadText(printer_, u"Absent", buffer, 5));
  // A full 520-byte client name still counts.
  SetPrinterData(u"ClientName", REG_SZ, ctx_test::WideBytes(std::u16string(260, u'c'), false));
  EXPECT_EQ(1, PrinterHasClientName(printer_));
  SetPrinterData(u"ClientName", REG_SZ, ctx_test::WideBytes(std::u16string(261, u'c'), false));
  EXPECT_EQ(0, PrinterHasClientName(printer_));
}

TEST_F(SpoolerQuery, AdminChange) {
  DWORD value = 99;
  // An absent value returns 0 and leaves the output untouched at 99.
  EXPECT_EQ(0, IsAdminChangeSet(printer_, &value));
  EXPECT_EQ(99u, value);
  SetPrinterData(u"AdminChange", REG_DWORD, {0, 0, 0, 0});
  // A stored zero is written out but returns 0. Only a nonzero value returns 1.
  EXPECT_EQ(0, IsAdminChangeSet(printer_, &value));
  EXPECT_EQ(0u, value);
  SetPrinterData(u"AdminChange", REG_DWORD, {7, 0, 0, 0});
  EXPECT_EQ(1, IsAdminChangeSet(printer_, &value));
  EXPECT_EQ(7u, value);
  // A one-byte binary value is accepted too and read as 1.
  SetPrinterData(u"AdminChange", REG_BINARY, {1});
  EXPECT_EQ(1, IsAdminChangeSet(printer_, &value));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(0, IsAdminChangeSet(printer_, nullptr));
}

}  // namespace
