// The driver's printer-data values, its registry values, the wrappers and
// the printer's default device mode.
#include <cstring>
#include <string>
#include <vector>

#include "paths_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/devmode_layout.h"
#include "zwin/profile.h"

namespace {

using paths_test::Bytes;
using paths_test::ContextPtr;
using paths_test::PrinterTest;

// HKLM subkey that the print-log settings write and that the tests read back through RegText and
// ReadHklmValue.
const char16_t kPrintLogKey[] = u"Software\\QUELT\\PrintLog";

// Adds two readers to PrinterTest: Stored reads one printer-data value through GetPrinterDataW,
// and RegText reads text under HKLM through HklmTextRead.
class DriverValues : public PrinterTest {
 protected:
  // The stored value's size in bytes (0 when missing) and its text.
  DWORD Stored(const char16_t* name, std::u16string* text = nullptr, HANDLE printer = nullptr) {
    // A value larger than these 1024 bytes makes GetPrinterDataW fail, so Stored then returns 0,
    // the same as for a missing value.
    BYTE data[1024] = {};
    DWORD type = 0;
    DWORD needed = 0;
    // GetPrinterDataW takes a non-const name, so the name is copied into a writable string first.
    std::u16string copy = name;
    if (GetPrinterDataW(printer ? printer : printer_, copy.data(), &type, data, sizeof(data), &needed) !=
        ERROR_SUCCESS)
      return 0;
    // Converts needed/2 units, so a stored NUL stays in the text: 22 bytes give eleven units, e.g.
    // "zelmgr.dll" plus its NUL.
    if (text) *text = std::u16string(reinterpret_cast<const char16_t*>(data), needed / 2);
    return needed;
  }
  static std::u16string RegText(const char16_t* subkey, const char16_t* value) {
    // The buffer is zero-filled, so the returned string ends at the first NUL even if the read
    // leaves the buffer untouched.
    WCHAR buffer[300] = {};
    HklmTextRead(subkey, value, buffer, 300, 598);
    return buffer;
  }
};

TEST_F(DriverValues, DriverFileNames) {
  // Names the ED library in the driver ini, where DrvWriteDriverFileNames takes it from.
  ASSERT_TRUE(WritePrivateProfileStringW(u"DriversFileName", u"DriverEDFileName", u"zelmed.dll",
                                         DriverFile(u"zelmdrv.ini").c_str()));
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(1, DrvWriteDriverFileNames(printer_, context.get()));
  // The output library's and the settings ini's names go without their NUL.
  std::u16string text;
  const std::u16string library = context->profile->outputLibraryName;
  // Stored without a NUL: the byte count is exactly two per character.
  EXPECT_EQ(library.size() * 2, Stored(u"SPLUserModePrinterDriver", &text));
  EXPECT_EQ(library, text);
  EXPECT_EQ(22u, Stored(u"DriverIniFileName", &text));
  EXPECT_EQ(u"zelmcfg.ini", text);
  // "zelmgr.dll" has ten characters, so 22 bytes means it carries its NUL, unlike the ini name
  // above.
  EXPECT_EQ(22u, Stored(u"DriverGRFileName", &text));
  EXPECT_EQ(std::u16string(u"zelmgr.dll\0", 11), text);
  EXPECT_EQ(22u, Stored(u"DriverEDFileName", &text));
  EXPECT_EQ(std::u16string(u"zelmed.dll\0", 11), text);

  // Read back, a value without NUL ends after its bytes.
  WCHAR buffer[16];
  // The 0x55 fill shows whether the reader adds a terminator to a value stored without one.
  std::memset(buffer, 0x55, sizeof(buffer));
  EXPECT_EQ(1, PrinterDataTextRead(printer_, nullptr, u"DriverIniFileName", buffer, 12, 22));
  EXPECT_EQ(u"zelmcfg.ini", std::u16string(buffer));
  // Eleven characters do not fit eleven with a NUL.
  EXPECT_EQ(0, PrinterDataTextRead(printer_, nullptr, u"DriverIniFileName", buffer, 11, 22));
  EXPECT_EQ(u"", std::u16string(buffer));
  // The call fails with 20 as its last argument even though the buffer has 16 units, so that
  // argument, not the buffer, bounds the read.
  EXPECT_EQ(0, PrinterDataTextRead(printer_, nullptr, u"DriverIniFileName", buffer, 16, 20));

  // Without the driver ini the name is written empty.
  DeleteFileW(DriverFile(u"zelmdrv.ini").c_str());
  EXPECT_EQ(1, DrvWriteEdFileName(context.get()));
  // Two bytes: only the NUL is stored.
  EXPECT_EQ(2u, Stored(u"DriverEDFileName"));
}

TEST_F(DriverValues, NamesHelpAndPermission) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  // "ZELM Paths" has ten characters: 22 bytes with its NUL.
  EXPECT_EQ(1, DrvWritePrinterNameValue(printer_, nullptr));
  EXPECT_EQ(22u, Stored(u"ZELMPrinterName"));
  EXPECT_EQ(1, DrvWriteDriverNameValue(printer_, nullptr));
  std::u16string text;
  Stored(u"DriverName", &text);
  EXPECT_EQ(std::u16string(paths_test::kDriverName) + u'\0', text);

  WCHAR name[kWorkNameChars];
  EXPECT_EQ(1, DrvReadPrinterNameValueTo(printer_, name));
  EXPECT_EQ(u"ZELM Paths", std::u16string(name));
  EXPECT_EQ(0, DrvReadPrinterNameValueTo(printer_, nullptr));
  // Presetting "old" proves that DrvReadPrinterNameValue overwrites the work area's name.
  lstrcpynW(context->workArea->printerName, u"old", kWorkNameChars);
  EXPECT_EQ(1, DrvReadPrinterNameValue(printer_, nullptr, context.get()));
  EXPECT_EQ(u"ZELM Paths", std::u16string(context->workArea->printerName));

  EXPECT_EQ(1, DrvWriteHelpFileName(context.get()));
  WCHAR help[16];
  EXPECT_EQ(1, DrvReadHelpFileName(help, 22, printer_));
  EXPECT_EQ(u"zelmfr.hlp", std::u16string(help));
  EXPECT_EQ(1, DrvReadHelpFileNameCtx(help, 32, context.get()));
  // 20 cannot hold the stored 22 bytes of "zelmfr.hlp" and its NUL.
  EXPECT_EQ(0, DrvReadHelpFileName(help, 20, printer_));
  EXPECT_EQ(0, DrvReadHelpFileName(nullptr, 20, printer_));
  // Stored without its NUL, a name that fills the buffer does not fit.
  SetData(u"HelpFileName", REG_SZ, Bytes(u"zelmjp.hlp", false));
  EXPECT_EQ(0, DrvReadHelpFileName(help, 20, printer_));
  EXPECT_EQ(1, DrvReadHelpFileName(help, 22, printer_));
  EXPECT_EQ(u"zelmjp.hlp", std::u16string(help));

  DWORD permission = 7;
  EXPECT_EQ(1, DrvWritePermission(printer_, &permission, sizeof(permission)));
  DWORD read = 0;
  EXPECT_EQ(1, PrinterDataGet(printer_, &read, sizeof(read), u"Permission"));
  EXPECT_EQ(7u, read);
  // A zero size, a null name or null data makes the call fail with 0.
  EXPECT_EQ(0, PrinterDataGet(printer_, &read, 0, u"Permission"));
  EXPECT_EQ(0, PrinterDataGet(printer_, &read, sizeof(read), nullptr));
  EXPECT_EQ(0, PrinterDataSetBinary(printer_, nullptr, 4, u"X"));

  WCHAR file[16];
  // Here the size counts characters: 11 holds "zelmgr.dll" and its NUL, and 10 does not.
  EXPECT_EQ(1, DriverFileNameGet(nullptr, file, 11, context.get()));
  EXPECT_EQ(u"zelmgr.dll", std::u16string(file));
  EXPECT_EQ(0, DriverFileNameGet(nullptr, file, 10, context.get()));
  EXPECT_EQ(1, DriverHelpFileNameGet(nullptr, file, 16, context.get()));
  EXPECT_EQ(u"zelmfr.hlp", std::u16string(file));
}

TEST_F(DriverValues, PrintLogDefaultsAndLogFileName) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(1, DrvWriteLogSettings(1, context.get()));
  std::u16string text;
  Stored(u"LogFileName", &text);
  // The log name follows the driver file: zelmgr.dll gives zelmgr.log, stored with its NUL.
  EXPECT_EQ(std::u16string(u"zelmgr.log\0", 11), text);
  EXPECT_EQ(u"C:\\Windows\\temp\\PrintLog", RegText(kPrintLogKey, u"LogFileDirectory"));
  DWORD size = 0;
  EXPECT_EQ(1, ReadHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size)));
  EXPECT_EQ(64u, size);

  // Present values stay, even 0; a directory of 260 characters stored without
  // its NUL is read whole and kept.
  const std::u16string folder = u"D:\\" + std::u16string(257, u'l');
  // Stored without a NUL, so 260 characters make 520 bytes.
  SetHklm(kPrintLogKey, u"LogFileDirectory", REG_SZ, Bytes(folder, false));
  DWORD zero = 0;
  SetHklm(kPrintLogKey, u"MaxLogFileSize", REG_DWORD,
          std::vector<BYTE>(reinterpret_cast<BYTE*>(&zero), reinterpret_cast<BYTE*>(&zero) + 4));
  EXPECT_EQ(1, EnsurePrintLogDefaults(context.get()));
  EXPECT_EQ(folder, RegText(kPrintLogKey, u"LogFileDirectory"));
  EXPECT_EQ(1, ReadHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size)));
  EXPECT_EQ(0u, size);
  // An empty directory is replaced.
  SetHklm(kPrintLogKey, u"LogFileDirectory", REG_SZ, Bytes(u"", true));
  EXPECT_EQ(1, DrvWriteLogSettings(0, context.get()));
  EXPECT_EQ(u"C:\\Windows\\temp\\PrintLog", RegText(kPrintLogKey, u"LogFileDirectory"));
}

TEST_F(DriverValues, LogFileNameOfADriverFileWithoutExtension) {
  // A file named zelmgr with no extension, which InstallDriver needs to find in the host folder.
  std::ofstream(driverFolder_ + "/zelmgr") << "driver";
  zwin::setup::DriverSpec driver;
  driver.name = u"ZELM NoExt";
  driver.hostFolder = driverFolder_;
  driver.driverFile = u"zelmgr";
  driver.dataFile = u"zelm.zmd";
  driver.configFile = u"zelmui.dll";
  std::string message;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
  zwin::setup::PrinterSpec spec;
  spec.name = u"NoExt";
  spec.driverName = u"ZELM NoExt";
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
  HANDLE printer = Open(u"NoExt");
  ContextPtr context = Create(printer);
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(1, DrvWriteLogSettings(1, context.get()));
  std::u16string text;
  Stored(u"LogFileName", &text, printer);
  // With no extension to replace, only "log" and its NUL are stored.
  EXPECT_EQ(std::u16string(u"log\0", 4), text);
}

TEST_F(DriverValues, RegistrySwitches) {
  const char16_t* setup = u"Software\\QUELT\\ZelmDrvCustomSetup";
  auto dword = [](DWORD value) {
    return std::vector<BYTE>(reinterpret_cast<BYTE*>(&value), reinterpret_cast<BYTE*>(&value) + 4);
  };
  EXPECT_EQ(0, IsSaveDeviceSetupOn(nullptr));
  SetHklm(setup, u"SaveDeviceSetup", REG_DWORD, dword(1));
  EXPECT_EQ(1, IsSaveDeviceSetupOn(nullptr));
  // 0x10001 counts as on, the same as 1.
  SetHklm(setup, u"SaveDeviceSetup", REG_DWORD, dword(0x10001));
  EXPECT_EQ(1, IsSaveDeviceSetupOn(nullptr));
  // A REG_SZ "1" does not count: the value must be a DWORD.
  SetHklm(setup, u"SaveDeviceSetup", REG_SZ, Bytes(u"1", true));
  EXPECT_EQ(0, IsSaveDeviceSetupOn(nullptr));

  EXPECT_EQ(0, IsCompanionToolInstalled(kCompanionJobBinder, nullptr));
  SetHklm(u"Software\\QUELT\\Fundrix\\JobBinder", u"INSTALL_COUNT", REG_DWORD, dword(3));
  EXPECT_EQ(1, IsCompanionToolInstalled(kCompanionJobBinder, nullptr));
  SetHklm(u"Software\\QUELT\\Fundrix\\Preview", u"VERSION", REG_DWORD, dword(0));
  EXPECT_EQ(0, IsCompanionToolInstalled(kCompanionPreview, nullptr));
  // An 8-byte binary VERSION is not accepted as a version, and neither is a DWORD of 0.
  SetHklm(u"Software\\QUELT\\Fundrix\\Preview", u"VERSION", REG_BINARY, std::vector<BYTE>(8, 1));
  EXPECT_EQ(0, IsCompanionToolInstalled(kCompanionPreview, nullptr));
  SetHklm(u"Software\\QUELT\\Fundrix\\Preview", u"VERSION", REG_DWORD, dword(2));
  EXPECT_EQ(1, IsCompanionToolInstalled(kCompanionPreview, nullptr));
  // Another kind number, 5, gives 0.
  EXPECT_EQ(0, IsCompanionToolInstalled(5, nullptr));

  const std::u16string value = u"E:\\folder";
  // "E:\\folder" has nine characters, so 18 bytes are written with no NUL.
  EXPECT_EQ(1, DriverKeyWriteString(u"_ZELMDirectory", value.c_str(), static_cast<DWORD>(value.size() * 2)));
  WCHAR buffer[16];
  // 20 bytes hold the nine characters plus a NUL; 18 leave no room for the NUL, so that read
  // fails.
  EXPECT_EQ(1, DriverKeyRead(u"_ZELMDirectory", buffer, 20));
  EXPECT_EQ(value, std::u16string(buffer));
  EXPECT_EQ(0, DriverKeyRead(u"_ZELMDirectory", buffer, 18));
  EXPECT_EQ(0, DriverKeyRead(u"Missing", buffer, 32));
}

TEST_F(DriverValues, PrinterDefaultDevmode) {
  // 1236 bytes are the 220-byte public part plus 1016 driver-extra bytes.
  std::vector<BYTE> own(1236);
  DmWriteHeader(own.data(), nullptr);
  reinterpret_cast<DEVMODEW*>(own.data())->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(own.data())->dmDriverExtra = 1016;
  const ModelProfile* profile = GetTemplateContext()->profile;
  // Stamps the template profile's model codes so that DmIsOwnDevmodeAnyVersion accepts this
  // devmode as its own.
  own[DM_OFF_MACHINE_ID] = static_cast<BYTE>(profile->modelCode);
  own[DM_OFF_DRIVER_TYPE] = static_cast<BYTE>(profile->subModelCode);
  ASSERT_EQ(1, DmIsOwnDevmodeAnyVersion(reinterpret_cast<const DEVMODEW*>(own.data())));
  // A marker byte that shows whether the devmode's bytes reach the context's item areas.
  own[300] = 0x5A;
  std::vector<BYTE> foreign(1236);
  auto* dm = reinterpret_cast<DEVMODEW*>(foreign.data());
  dm->dmSize = 220;
  dm->dmDriverExtra = 1016;
  std::vector<BYTE> wrongSize = foreign;
  // Drops the extra to 1000 and the buffer to 1220 bytes, so the sizes no longer match 1236.
  reinterpret_cast<DEVMODEW*>(wrongSize.data())->dmDriverExtra = 1000;
  wrongSize.resize(1220);
  struct Case {
    const char16_t* name;
    std::vector<BYTE> devmode;
    int has, copied, taken;
  } cases[] = {{u"Own", own, 1, 1, 1}, {u"Foreign", foreign, 1, 1, 0}, {u"Wrong", wrongSize, 1, 0, 0}};
  for (const Case& c : cases) {
    // The name's length stands in for the name, since gtest cannot print a u16string.
    SCOPED_TRACE(std::u16string(c.name).size());
    zwin::setup::PrinterSpec spec;
    spec.name = c.name;
    spec.driverName = paths_test::kDriverName;
    spec.devMode = c.devmode;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
    HANDLE printer = Open(c.name);
    EXPECT_EQ(c.has, PrinterHasDefaultDevmode(printer));
    ContextPtr context = Create(printer);
    ASSERT_NE(nullptr, context);
    BYTE* areas = reinterpret_cast<BYTE*>(context->itemAreas);
    // Clears the marker so that only TakePrinterDefaultDevmode can set it.
    areas[300] = 0;
    EXPECT_EQ(c.taken, TakePrinterDefaultDevmode(context.get()));
    // Only the own devmode carries 0x5A to offset 300 of the item areas.
    EXPECT_EQ(c.copied && c.name == std::u16string(u"Own") ? 0x5A : 0, areas[300]);
    EXPECT_EQ(c.copied, CopyPrinterDefaultDevmode(context.get()));
  }
  // The fixture's printer, added without a devmode, reports none.
  EXPECT_EQ(0, PrinterHasDefaultDevmode(printer_));
}

}  // namespace
