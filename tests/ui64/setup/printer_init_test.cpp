// Printer initialisation in its types, the removal of the default data
// folder, and the carry-over of a renamed printer's state.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "services/memory.h"
#include "settings/data_folder_security.h"
#include "settings/names.h"
#include "settings/spooler_query.h"
#include "setup/printer_init.h"
#include "zwin/devmode.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::Bytes;
using paths_test::PrinterTest;

class Init : public PrinterTest {
 protected:
  std::u16string Data(const char16_t* name, HANDLE printer = nullptr) {
    DWORD type = 0, needed = 0;
    BYTE buffer[1024] = {};
    if (GetPrinterDataW(printer ? printer : printer_, const_cast<LPWSTR>(name), &type, buffer, sizeof buffer - 2,
                        &needed) != ERROR_SUCCESS)
      return u"<none>";
    if (type == REG_SZ) return reinterpret_cast<const char16_t*>(buffer);
    return u"<" + std::u16string(1, static_cast<char16_t>(u'0' + needed)) + u" bytes>";
  }
};

TEST_F(Init, TypesWriteWhatTheirRowSays) {
  DEVMODEW* output = static_cast<DEVMODEW*>(MemAlloc(4096));
  ASSERT_EQ(1, DrvInitializePrinter(printer_, output, kInitConvertDefault, nullptr, nullptr));
  EXPECT_EQ(Data(u"ZELMPrinterName"), u"ZELM Paths");
  EXPECT_NE(Data(u"LogFileName"), u"<none>");
  EXPECT_EQ(Data(u"BidiFlag"), u"<4 bytes>");
  EXPECT_EQ(output->dmSize, sizeof(DEVMODEW));
  MemFree(output);
}

}  // namespace
