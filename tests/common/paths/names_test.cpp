// Printer and driver names, the short-server rewrite, the client form, the
// ini paths, the driver directory and the language codes.
#include <string>

#include "paths_fixture.h"
#include "settings/data_folders.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/spooler_query.h"
#include "settings/item_access.h"

namespace {

using paths_test::Bytes;
using paths_test::ContextPtr;
using paths_test::PrinterTest;
using paths_test::Text;

class Names : public PrinterTest {
 protected:
  // Opens the printer by name and returns the name the library reports for it. The fixture keeps
  // the handle and closes it at teardown. EXPECT_NE does not stop the test, so a failed open still
  // reaches the call with a null handle. The returned pointer is copied into the std::u16string
  // while buffer is still in scope, so it may point into buffer.
  std::u16string NameOf(const std::u16string& printer) {
    HANDLE handle = Open(printer);
    EXPECT_NE(nullptr, handle);
    // 261 is the size given to the library: names of up to 260 characters fit with their NUL.
    WCHAR buffer[261] = {};
    return PrinterNameGetByHandle(handle, buffer, 261);
  }
};

// Three connections. P gets "DsSpooler" values but no short server name. Q gets the short server
// name "srv". R gets no "DsSpooler" values at all.
TEST_F(Names, ShortServerRewrite) {
  AddPrinter(u"\\\\srvfull.corp\\P");
  AddPrinter(u"\\\\srvfull\\Q", true, u"srv");
  AddPrinter(u"\\\\srvfull\\R", false);
  // The full name "\\srvfull.corp\P" is expected back without the server's ".corp" part.
  EXPECT_EQ(u"\\\\srvfull\\P", NameOf(u"\\\\srvfull.corp\\P"));
  EXPECT_EQ(u"\\\\srv\\Q", NameOf(u"\\\\srvfull\\Q"));
  // Both values must be there and not empty.
  EXPECT_EQ(u"\\\\srvfull\\R", NameOf(u"\\\\srvfull\\R"));
  // Only shortServerName is written and printerName is still absent, so the name stays unchanged.
  SetData(u"shortServerName", REG_SZ, Bytes(u"s", true), u"\\\\srvfull\\R", u"DsSpooler");
  EXPECT_EQ(u"\\\\srvfull\\R", NameOf(u"\\\\srvfull\\R"));
  // printerName is present but holds only its terminator, so it counts as empty and nothing
  // changes.
  SetData(u"printerName", REG_SZ, Bytes(u"", true), u"\\\\srvfull\\R", u"DsSpooler");
  EXPECT_EQ(u"\\\\srvfull\\R", NameOf(u"\\\\srvfull\\R"));
  // The value is written without a terminator and is still read as "Renamed". Once both values are
  // present, they replace the server part and the printer part.
  SetData(u"printerName", REG_SZ, Bytes(u"Renamed", false), u"\\\\srvfull\\R", u"DsSpooler");
  EXPECT_EQ(u"\\\\s\\Renamed", NameOf(u"\\\\srvfull\\R"));
  // A local name is never rewritten.
  EXPECT_EQ(paths_test::kPrinterName, NameOf(paths_test::kPrinterName));

  // The result must fit the limit with its NUL.
  HANDLE q = Open(u"\\\\srvfull\\Q");
  // The rewritten "\\srv\Q" has 7 characters, so it needs 8 with its NUL. At size 7 the name is
  // left as it was.
  WCHAR name[32] = u"\\\\srvfull\\Q";
  PrinterNameApplyShortServer(q, name, 7);
  EXPECT_EQ(u"\\\\srvfull\\Q", std::u16string(name));
  PrinterNameApplyShortServer(q, name, 8);
  EXPECT_EQ(u"\\\\srv\\Q", std::u16string(name));
  // A name shorter than the size is taken; a longer one is not.
  WCHAR buffer[12] = u"kept";
  // "\\srvfull\Q" has 11 characters, more than the size of 10, so buffer keeps "kept". The
  // rewritten name would have fitted, which shows the spooler's full name is what gets measured.
  EXPECT_EQ(u"kept", std::u16string(PrinterNameGetByHandle(q, buffer, 10)));

  // The context keeps the rewritten name and the spooler's name.
  ContextPtr context = Create(q);
  ASSERT_NE(nullptr, context);
  // PrinterNameGet gives the rewritten form and SpoolerPrinterNameGet the form the spooler knows.
  // Other calls choose whichever form they need.
  EXPECT_EQ(u"\\\\srv\\Q", Text(PrinterNameGet(context.get())));
  EXPECT_EQ(u"\\\\srvfull\\Q", Text(SpoolerPrinterNameGet(context.get())));

  // Before Vista nothing is rewritten.
  Profile([](zwin::MachineProfile& p) { p.osMajor = 5; });
  EXPECT_EQ(u"\\\\srvfull\\Q", NameOf(u"\\\\srvfull\\Q"));
}

// A "CSR|" connection. Its client form is the name without the "CSR|" marker.
TEST_F(Names, ClientFormOfAConnection) {
  AddPrinter(u"\\\\CSR|srvfull\\P", true, u"srv");
  AddPrinter(u"\\\\srvfull\\Q");
  HANDLE csr = Open(u"\\\\CSR|srvfull\\P");
  HANDLE plain = Open(u"\\\\srvfull\\Q");
  WCHAR buffer[64] = {};
  // On success the caller's buffer pointer is returned.
  EXPECT_EQ(buffer, PrinterNameClientFormBuild(csr, buffer, 64, nullptr));
  EXPECT_EQ(u"\\\\srvfull\\P", std::u16string(buffer));
  // buffer[0] is cleared first. "\\srvfull\P" has 11 characters and needs 12 with its NUL, so at
  // size 11 nothing may be written and the text stays empty.
  buffer[0] = 0;
  EXPECT_EQ(buffer, PrinterNameClientFormBuild(csr, buffer, 11, nullptr));
  EXPECT_EQ(u"", std::u16string(buffer));
  // A null buffer gives a null result rather than a write.
  EXPECT_EQ(nullptr, PrinterNameClientFormBuild(csr, nullptr, 64, nullptr));
  // Level-2 record from the library's allocator; it is released with MemFree.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(plain, 2));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(u"\\\\srvfull\\Q", std::u16string(PrinterNameGetClientForm(plain, buffer, 64, info)));
  MemFree(info);

  ContextPtr fromCsr = Create(csr);
  ContextPtr fromPlain = Create(plain);
  // With no handle, Create uses the fixture's local printer, whose plugin name is its own local
  // name.
  ContextPtr local = Create();
  EXPECT_EQ(u"\\\\srvfull\\P", Text(PluginPrinterNameGet(fromCsr.get())));
  EXPECT_EQ(u"\\\\srvfull\\Q", Text(PluginPrinterNameGet(fromPlain.get())));
  EXPECT_EQ(paths_test::kPrinterName, Text(PluginPrinterNameGet(local.get())));
}

TEST_F(Names, DriverName) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(paths_test::kDriverName, Text(DriverNameGet(context.get())));
  // This overload takes no size. The 260-character buffer matches the other buffers the tests
  // pass.
  WCHAR buffer[260];
  EXPECT_EQ(paths_test::kDriverName, Text(DriverNameGetByHandle(printer_, buffer)));
  // An empty driver name gives the profile's fallback.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  ASSERT_NE(nullptr, info);
  WCHAR empty[] = u"";
  info->pDriverName = empty;
  // SettingsContextCreate is called directly, rather than through Create, so that the altered
  // record is passed in.
  ContextPtr unnamed(SettingsContextCreate(printer_, printer_, CTXF_NOMUTEX, CTXK_UI, 0, info, nullptr));
  MemFree(info);
  ASSERT_NE(nullptr, unnamed);
  EXPECT_EQ(u"JP", Text(DriverNameGet(unnamed.get())));
}

TEST_F(Names, SettingsIniPath) {
  {
    ContextPtr context = Create();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(u"C:\\_zelm\\zelmcfg.ini", Text(UserIniPath(context.get())));
  }
  // On a terminal server, the ini moves into the per-user folder.
  MakeTerminalServer();
  ContextPtr terminal = Create(nullptr, CTXK_DEVCAPS);
  ASSERT_NE(nullptr, terminal);
  EXPECT_EQ(u"C:\\Users\\user\\_zelm\\zelmcfg.ini", Text(UserIniPath(terminal.get())));
  // Once kept, the per-user folder is the ini's folder.
  WCHAR folder[260];
  EXPECT_EQ(19, UserDataFolderGet(folder, 260, terminal.get()));
  ContextPtr withInfo = Create(nullptr, CTXK_DOCPROPS);
  EXPECT_EQ(u"C:\\Users\\user\\_zelm\\zelmcfg.ini", Text(UserIniPathWithInfo(withInfo.get(), nullptr, nullptr)));
  // Contexts created while a printer is initialised use the machine folder.
  g_initialising = 1;
  ContextPtr initialising = Create();
  g_initialising = 0;
  ASSERT_NE(nullptr, initialising);
  EXPECT_EQ(u"C:\\_zelm\\zelmcfg.ini", Text(UserIniPath(initialising.get())));

  WCHAR buffer[260];
  // At size 1 the call still reports 1 and writes the whole per-user path.
  EXPECT_EQ(1, UserIniPathByHandle(buffer, 1, printer_));
  EXPECT_EQ(u"C:\\Users\\user\\_zelm\\zelmcfg.ini", std::u16string(buffer));
  // With no record, the machine folder is used even on the terminal server.
  EXPECT_EQ(1, UserIniPathByInfo(buffer, 0, printer_, nullptr));
  EXPECT_EQ(u"C:\\_zelm\\zelmcfg.ini", std::u16string(buffer));
  EXPECT_EQ(0, UserIniPathByHandle(nullptr, 0, printer_));
}

TEST_F(Names, DriverDirectoryAndItsFiles) {
  const std::u16string dir = zwin::setup::DriverDirectory();
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(dir, Text(DriverDirGet(context.get())));
  EXPECT_EQ(dir + u"zelmdrv.ini", Text(DriverIniPath(context.get())));
  EXPECT_EQ(dir + u"zelminst.INI", Text(InstallIniPath(context.get())));
  EXPECT_EQ(dir + u"x.dat", Text(DriverDirFilePath(context.get(), u"x.dat")));
  WCHAR buffer[260];
  EXPECT_EQ(dir + u"zelmdrv.ini", Text(DriverIniPathByHandle(printer_, buffer)));
  EXPECT_EQ(dir + u"y.dat", Text(DriverDirFilePathByHandle(printer_, buffer, u"y.dat")));
  // Together with the directory, the name makes 300 characters, more than the 260-character
  // buffer, so the result is empty.
  EXPECT_EQ(u"", Text(DriverDirFilePathByHandle(printer_, buffer, std::u16string(300 - dir.size(), u'n').c_str())));
  // Without a driver path: the old system folder of drivers.
  DRIVER_INFO_3W info{};
  WCHAR none[] = u"";
  info.pDriverPath = none;
  // An empty driver path falls back to this fixed system folder.
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\2\\", Text(DriverDirGetByInfo(printer_, buffer, &info)));
  EXPECT_EQ(nullptr, DriverDirGetByHandle(printer_, nullptr));

  // The help file: printer data "HelpFileName", else the resource library's
  // name with "hlp".
  EXPECT_EQ(dir + u"zelmui_us.hlp", Text(HelpFilePath(context.get())));
  SetData(u"HelpFileName", REG_SZ, Bytes(u"zelmgm.hlp", true));
  // The same context picks up data written after it was created, so the help file name is read
  // when the path is asked for.
  EXPECT_EQ(dir + u"zelmgm.hlp", Text(HelpFilePath(context.get())));
}

TEST_F(Names, LanguageCodes) {
  SetData(u"HelpFileName", REG_SZ, Bytes(u"zelmgm.hlp", true));
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  // At creation: the language of the printer's help file.
  EXPECT_EQ(u"gm", std::u16string(context->workArea->displayLanguage));
  ItemSet(context.get(), 169, 0);
  // Setting item 169 to 0 gives "jp" and setting it to 6 gives "fr". The help language stays "gm"
  // throughout.
  EXPECT_EQ(u"jp", Text(LanguageCodeCopy(context.get())));
  ItemSet(context.get(), 169, 6);
  EXPECT_EQ(u"fr", Text(LanguageCodeCopy(context.get())));
  EXPECT_EQ(u"gm", Text(HelpLanguageCodeCopy(context.get())));
  EXPECT_EQ(nullptr, LanguageCodeCopy(nullptr));
}

}  // namespace
