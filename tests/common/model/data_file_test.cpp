// The model description as a file: the driver's data-file path, mapping,
// compiling from the file and the version probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/mdl_compile.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"

namespace {

class MdlDataFileTest : public zwin_test::MachineTest {
 protected:
  // MachineTest::SetUp runs first, then every test in this fixture writes its model files under
  // C:\model.
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\model", nullptr));
  }

  // Put creates or truncates the file (CREATE_ALWAYS) and writes the whole string in one call; a
  // failing ASSERT here returns from Put only, not from the calling test.
  static void Put(const WCHAR* path, const std::string& content) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    // Empty content skips WriteFile and leaves a zero-length file, which the empty-file cases rely
    // on.
    if (!content.empty()) {
      ASSERT_TRUE(WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &put, nullptr));
    }
    CloseHandle(h);
  }
};

TEST_F(MdlDataFileTest, MapsWholeFilesOnly) {
  Put(u"C:\\model\\data.zmd", "*FileVersion: 9.00\n");
  Put(u"C:\\model\\empty.zmd", "");
  const void* view = nullptr;
  const BYTE* cursor = nullptr;
  DWORD size = 0;
  ASSERT_EQ(MapFileReadOnly(u"C:\\model\\data.zmd", &view, &cursor, &size), 1);
  // 19 is the byte count of "*FileVersion: 9.00\n": 13 for the keyword and colon, 5 for " 9.00"
  // and 1 for the line end.
  EXPECT_EQ(size, 19u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cursor), size), "*FileVersion: 9.00\n");
  // For this file the cursor starts at the first byte of the view, and the view is what the caller
  // later hands to UnmapViewOfFile.
  EXPECT_EQ(view, static_cast<const void*>(cursor));
  UnmapViewOfFile(view);
  // A zero-length file, a missing file and a null path each give 0.
  EXPECT_EQ(MapFileReadOnly(u"C:\\model\\empty.zmd", &view, &cursor, &size), 0);
  EXPECT_EQ(MapFileReadOnly(u"C:\\model\\missing.zmd", &view, &cursor, &size), 0);
  EXPECT_EQ(MapFileReadOnly(nullptr, &view, &cursor, &size), 0);
}

TEST_F(MdlDataFileTest, CompilesFromTheFile) {
  Put(u"C:\\model\\data.zmd",
      "*% model description\n*FileVersion: 9.00\n*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n*CloseUI:\n");
  MdlCompileState* state = MdlCompileDataFile(u"C:\\model\\data.zmd");
  ASSERT_NE(state, nullptr);
  // The header holds the FileVersion value as wide text, and the one OpenUI on ZVX_zdmJobBinder
  // yields a descriptor for item 704.
  EXPECT_EQ(std::u16string(state->header->fileVersion), u"9.00");
  ASSERT_NE(state->header->descriptors, nullptr);
  EXPECT_EQ(state->header->descriptors->item, 704);
  MdlCompileStateFree(state);
  // A missing file and an empty file both give null rather than a state.
  EXPECT_EQ(MdlCompileDataFile(u"C:\\model\\missing.zmd"), nullptr);
  Put(u"C:\\model\\empty.zmd", "");
  EXPECT_EQ(MdlCompileDataFile(u"C:\\model\\empty.zmd"), nullptr);
}

TEST_F(MdlDataFileTest, VersionProbe) {
  Put(u"C:\\model\\a.zmd", "*Judge 1: 1\n*Bad \n*FileVersion: 9.00\n*FileVersion: 8.00\n");
  Put(u"C:\\model\\b.zmd", "*Judge 1: 1\n");
  Put(u"C:\\model\\c.zmd", "*FileVersion: 123456789012345678\n");
  WCHAR buffer[16];
  // After this fill the buffer holds no NUL, so the comparison below shows that the call wrote a
  // terminator after "9.00"; the first FileVersion wins over the later 8.00, and the *Bad line
  // does not stop the search.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(MdlReadFileVersion(u"C:\\model\\a.zmd", buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"9.00");
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // With its last slot a NUL, the buffer reads as fifteen '#' whenever a call writes nothing.
  buffer[15] = 0;
  EXPECT_EQ(MdlReadFileVersion(u"C:\\model\\b.zmd", buffer), 1);
  EXPECT_EQ(std::u16string(buffer), std::u16string(15, u'#'));  // untouched
  // The result is 1 even for a missing file or a file without FileVersion, so only the buffer
  // tells whether a version was found.
  EXPECT_EQ(MdlReadFileVersion(u"C:\\model\\missing.zmd", buffer), 1);
  EXPECT_EQ(std::u16string(buffer), std::u16string(15, u'#'));
  EXPECT_EQ(MdlReadFileVersion(u"C:\\model\\c.zmd", buffer), 1);
  // The eighteen-digit version is cut to its first 14 characters in this 16-character buffer.
  EXPECT_EQ(std::u16string(buffer), u"12345678901234");
}

TEST_F(MdlDataFileTest, DriverDataFilePath) {
  std::string host = zwin_test::MakeTempFolder("zelm-mdl-driver-");
  for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll"}) std::ofstream(host + "/" + f) << "x";
  zwin::setup::DriverSpec driver;
  driver.name = u"ZELM Printer Driver";
  driver.hostFolder = host;
  driver.driverFile = u"zelmgr.dll";
  driver.dataFile = u"zelm.zmd";
  driver.configFile = u"zelmui.dll";
  zwin::setup::PrinterSpec printer;
  printer.name = u"Office";
  printer.driverName = driver.name;
  std::string message;
  ASSERT_EQ(zwin::setup::InstallDriverAndAddPrinter(driver, printer, &message), static_cast<DWORD>(ERROR_SUCCESS))
      << message;
  // The host folder is removed right after installing, so the data-file path checked below cannot
  // point into it.
  std::filesystem::remove_all(host);

  HANDLE handle = nullptr;
  std::u16string name = u"Office";
  ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
  // The caller frees the returned path with GlobalFree; a null printer handle gives a null path.
  WCHAR* path = GetDriverDataFilePath(handle);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::u16string(path), zwin::setup::DriverDirectory() + u"zelm.zmd");
  GlobalFree(path);
  ClosePrinter(handle);
  EXPECT_EQ(GetDriverDataFilePath(nullptr), nullptr);
}

}  // namespace
