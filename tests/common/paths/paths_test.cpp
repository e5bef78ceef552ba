// Path builders, path names, the system folder macros and the file
// operations.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "paths_fixture.h"
#include "settings/names.h"
#include "settings/paths.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// 19 characters; the builders' sizes below are counted from this.
const std::u16string kSystem = u"C:\\Windows\\System32";
// Base of the file times the tests set, in FILETIME units of 100 ns. SetTime adds whole seconds to
// it.
constexpr ULONGLONG kEpoch = 132000000000000000ULL;

class Paths : public PrinterTest {
 protected:
  // CREATE_ALWAYS truncates any existing file. The global ::WriteFile names the Win32 call, not
  // this member.
  static void WriteFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }
  // Only the last-write time is set; the creation and access times are passed as null.
  static void SetTime(const std::u16string& path, ULONGLONG seconds) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ULONGLONG ticks = kEpoch + seconds * 10000000ULL;  // seconds after a time in 2019
    // The 64-bit tick count is split into the low and high DWORDs of a FILETIME.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
  }
  // Returns at most 256 bytes. An absent file gives the "<missing>" text the tests compare
  // against.
  static std::string Read(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256];
    DWORD read = 0;
    // The result is not checked. If the read fails, read stays 0 and the text is empty.
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
  }
};

TEST_F(Paths, BuildersFillExactlyToTheLimitAndNeverCut) {
  // "C:\Windows\System32" is 19 characters; "\ab" makes 23 with the NUL.
  WCHAR buffer[64];
  // 19 characters plus "\ab" make 22, so 23 with the NUL. One less gives an empty result.
  EXPECT_EQ(kSystem + u"\\ab", std::u16string(SystemDirPath(buffer, 23, u"ab")));
  EXPECT_EQ(u"", std::u16string(SystemDirPath(buffer, 22, u"ab")));
  // "\x" makes 21 characters, which needs 22 with the NUL, more than 20.
  EXPECT_EQ(u"", std::u16string(SystemDirPath(buffer, 20, u"x")));
  EXPECT_EQ(u"", std::u16string(SystemDirPath(buffer, 19, u"")));
  // "C:\Windows\win.ini" has 18 characters, so it needs 19 with its NUL.
  EXPECT_EQ(u"C:\\Windows\\win.ini", std::u16string(WindowsDirPath(buffer, 19, u"win.ini")));
  EXPECT_EQ(u"", std::u16string(WindowsDirPath(buffer, 18, u"win.ini")));
  // Nothing to build with: the buffer is left as it was.
  buffer[0] = u'#';
  // A zero size or a null name returns the buffer without writing to it.
  EXPECT_EQ(buffer, SystemDirPath(buffer, 0, u"x"));
  EXPECT_EQ(buffer, SystemDirPath(buffer, 64, nullptr));
  EXPECT_EQ(u'#', buffer[0]);
  EXPECT_EQ(nullptr, SystemDirPath(nullptr, 64, u"x"));

  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  // "C:\_zelm\zelmcfg.ini" has 20 characters, so it needs 21 with its NUL.
  EXPECT_EQ(u"C:\\_zelm\\zelmcfg.ini", std::u16string(DataFolderPath(buffer, 21, u"zelmcfg.ini", context.get())));
  EXPECT_EQ(u"", std::u16string(DataFolderPath(buffer, 20, u"zelmcfg.ini", context.get())));
}

TEST_F(Paths, DriverDirectoryBuilders) {
  const std::u16string dir = zwin::setup::DriverDirectory();
  WCHAR buffer[260] = u"untouched";
  EXPECT_EQ(dir + u"zelm.ini", std::u16string(DriverDirPath(buffer, 260, u"zelm.ini", printer_)));
  // "zelm.ini" is 8 characters; adding the NUL makes 9.
  UINT exact = static_cast<UINT>(dir.size() + 9);
  EXPECT_EQ(dir + u"zelm.ini", std::u16string(DriverDirPathFromInfo(buffer, exact, u"zelm.ini", printer_, nullptr)));
  EXPECT_EQ(u"", std::u16string(DriverDirPathFromInfo(buffer, exact - 1, u"zelm.ini", printer_, nullptr)));
  // A record without a driver path leaves the caller's buffer alone.
  DRIVER_INFO_3W info{};
  // The previous call left "" in the buffer, so the marker is restored.
  lstrcpynW(buffer, u"untouched", 260);
  EXPECT_EQ(u"untouched", std::u16string(DriverDirPathFromInfo(buffer, 260, u"x", printer_, &info)));
  WCHAR path[] = u"D:\\drivers\\zelmgr.dll";
  info.pDriverPath = path;
  // A driver path in the record makes the folder of that file the base.
  EXPECT_EQ(u"D:\\drivers\\x", std::u16string(DriverDirPathFromInfo(buffer, 260, u"x", printer_, &info)));
}

// Each "..\" climbs one folder up from C:\Windows\System32. A third climb would pass the root and
// gives "". A name without the prefix also gives "".
TEST_F(Paths, SystemDirRelativePath) {
  struct Case {
    const char16_t* name;
    UINT size;
    const char16_t* expected;
  } cases[] = {
      {u"..\\x.dat", 260, u"C:\\Windows\\x.dat"},
      {u"..\\..\\x.dat", 260, u"C:\\x.dat"},
      {u"..\\..\\..\\x.dat", 260, u""},
      {u"x.dat", 260, u""},
      {u"..\\sub\\x.dat", 21, u"C:\\Windows\\sub\\x.dat"},
      {u"..\\sub\\x.dat", 20, u""},
  };
  for (const Case& c : cases) {
    WCHAR buffer[260];
    EXPECT_EQ(std::u16string(c.expected), std::u16string(SystemDirRelativePath(buffer, c.size, c.name)))
        << std::u16string(c.name).size();
  }
}

TEST_F(Paths, SystemPathMacrosInAnyCase) {
  ContextPtr context = Create();
  struct Case {
    const char16_t* path;
    UINT size;
    int result;
    const char16_t* expected;
  } cases[] = {
      {u"%SYSTEMDRIVE%\\dir\\x", 260, 1, u"C:\\\\dir\\x"},
      {u"%systemdrive%\\x", 260, 1, u"C:\\\\x"},
      {u"%SystemRoot%\\temp", 260, 1, u"C:\\Windows\\\\temp"},
      {u"%SYSTEMROOT%", 260, 1, u"C:\\Windows\\"},
      {u"%SYSTEMDRIVE%\\x", 5, 0, u""},
      {u"%SYSTEMDRIVE%\\x", 6, 1, u"C:\\\\x"},
      {u"D:\\kept", 260, 1, u"D:\\kept"},
      {u"subdir\\x", 260, 0, u"subdir\\x"},
      {u"%WINDIR%\\x", 260, 0, u"%WINDIR%\\x"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[300];
    lstrcpynW(buffer, c.path, 300);
    // The size passed is the case's own limit. The 300-character buffer only holds the copy.
    EXPECT_EQ(c.result, ExpandSystemPathMacro(buffer, c.size, context.get())) << std::u16string(c.path).size();
    EXPECT_EQ(std::u16string(c.expected), std::u16string(buffer));
  }
  // 260 characters or more: left as it was.
  std::u16string longPath = u"%SYSTEMROOT%" + std::u16string(248, u'a');
  std::u16string copy = longPath;
  // Padding with NULs gives room for a 300-character buffer while keeping the text terminated.
  copy.resize(300);
  EXPECT_EQ(0, ExpandSystemPathMacro(copy.data(), 300, context.get()));
  EXPECT_EQ(longPath, std::u16string(copy.c_str()));

  WCHAR buffer[16];
  // "C:\rest" has 7 characters and needs 8 with its NUL.
  EXPECT_EQ(u"C:\\rest", std::u16string(SystemDrivePath(buffer, 8, u"rest")));
  EXPECT_EQ(u"", std::u16string(SystemDrivePath(buffer, 7, u"rest")));
}

TEST(PathNames, FileBaseAndExtension) {
  struct Case {
    const char16_t* path;
    int nameOffset;
    int baseCount;
    int shortExtension;
  } cases[] = {
      {u"C:\\a.b\\c", 7, 1, 0},    {u"a.qst", 0, 1, 1},      {u".qst", 0, 0, 0},  {u"a.html", 0, 1, 0},
      {u"C:\\d\\x.y.qsq", 5, 1, 1}, {u"C:\\dir\\", 0, 0, 0},   {u"", 0, 0, 0},      {u"noext", 0, 5, 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(c.path + c.nameOffset, PathGetFileName(c.path)) << std::u16string(c.path).size();
    EXPECT_EQ(c.path + c.nameOffset, PathGetBaseName(c.path, &count));
    EXPECT_EQ(c.baseCount, count);
    EXPECT_EQ(c.shortExtension, PathHasShortExtension(c.path));
  }
  EXPECT_EQ(nullptr, PathGetFileName(nullptr));
}

TEST(PathNames, ChangeExtension) {
  WCHAR buffer[32];
  // The ".qst" extension becomes ".qsq".
  EXPECT_EQ(1, ChangeExtToQualityData(buffer, 32, u"C:\\a.b\\preset.qst"));
  EXPECT_EQ(u"C:\\a.b\\preset.qsq", std::u16string(buffer));
  // With no dot in the name, the extension is appended.
  EXPECT_EQ(1, PathChangeExtension(buffer, 32, u"C:\\a.b\\noext", u"qsr"));
  EXPECT_EQ(u"C:\\a.b\\noext.qsr", std::u16string(buffer));
  // Only the text after the last dot is replaced. "x.y.abc" has 7 characters and needs 8, so size
  // 10 succeeds and size 7 fails.
  EXPECT_EQ(1, PathChangeExtension(buffer, 10, u"x.y.zzzz", u"abc"));
  EXPECT_EQ(u"x.y.abc", std::u16string(buffer));
  EXPECT_EQ(0, PathChangeExtension(buffer, 7, u"x.y.zzzz", u"abc"));
  EXPECT_EQ(0, PathChangeExtension(buffer, 32, u"", u"abc"));
  EXPECT_EQ(0, PathChangeExtension(buffer, 32, nullptr, u"abc"));
}

TEST_F(Paths, UserPresetCopyPath) {
  ContextPtr context = Create();
  WCHAR buffer[64];
  // The file's base name is put in the data folder with ".qsr". "C:\_zelm\draft.qsr" has 18
  // characters, so size 18 leaves no room for the NUL.
  EXPECT_EQ(1, UserPresetCopyPath(buffer, u"C:\\presets\\draft.qst", 64, context.get()));
  EXPECT_EQ(u"C:\\_zelm\\draft.qsr", std::u16string(buffer));
  EXPECT_EQ(0, UserPresetCopyPath(buffer, u"C:\\presets\\draft.qst", 18, context.get()));
}

TEST_F(Paths, FileOperations) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\f", nullptr));
  WriteFile(u"C:\\f\\a.txt", "first");
  EXPECT_EQ(1, CheckFileExists(u"C:\\f\\a.txt"));
  EXPECT_EQ(0, CheckFileExists(u"C:\\f\\none.txt"));
  EXPECT_EQ(0, CheckFileExists(nullptr));

  // A read-only copy loses its attribute; the copy ends with the archive bit.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\f\\a.txt", FILE_ATTRIBUTE_READONLY));
  // With TRUE, copying onto the existing b.txt returns 0, as the next call shows.
  EXPECT_EQ(1, FileCopy(u"C:\\f\\a.txt", u"C:\\f\\b.txt", TRUE));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\f\\b.txt"));
  EXPECT_EQ(0, FileCopy(u"C:\\f\\a.txt", u"C:\\f\\b.txt", TRUE));
  EXPECT_EQ(1, FileClearReadOnly(u"C:\\f\\a.txt"));
  EXPECT_EQ(0u, GetFileAttributesW(u"C:\\f\\a.txt") & FILE_ATTRIBUTE_READONLY);
  // A missing file still reports 1.
  EXPECT_EQ(1, FileClearReadOnly(u"C:\\f\\none.txt"));

  ASSERT_TRUE(SetFileAttributesW(u"C:\\f\\b.txt", FILE_ATTRIBUTE_READONLY));
  // The read-only attribute does not stop the delete. Deleting the file a second time reports 0.
  EXPECT_EQ(1, FileDelete(u"C:\\f\\b.txt"));
  EXPECT_EQ(0, CheckFileExists(u"C:\\f\\b.txt"));
  EXPECT_EQ(0, FileDelete(u"C:\\f\\b.txt"));

  EXPECT_EQ(1, DirectoryCreate(u"C:\\f\\sub"));
  // An existing folder reports 1. A file in the way, or a missing parent, reports 0, so parents
  // are not created.
  EXPECT_EQ(1, DirectoryCreate(u"C:\\f\\sub"));
  EXPECT_EQ(0, DirectoryCreate(u"C:\\f\\a.txt"));
  EXPECT_EQ(0, DirectoryCreate(u"C:\\missing\\sub"));

  WriteFile(u"C:\\f\\x1.tmp", "1");
  WriteFile(u"C:\\f\\x2.tmp", "2");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\f\\x2.tmp", FILE_ATTRIBUTE_READONLY));
  // The read-only match is removed too. A pattern that matches nothing reports 0.
  EXPECT_EQ(1, FileDeleteMatching(u"C:\\f\\x*.tmp"));
  EXPECT_EQ(0, CheckFileExists(u"C:\\f\\x1.tmp") + CheckFileExists(u"C:\\f\\x2.tmp"));
  EXPECT_EQ(1, CheckFileExists(u"C:\\f\\a.txt"));
  EXPECT_EQ(0, FileDeleteMatching(u"C:\\f\\x*.tmp"));
}

TEST_F(Paths, TimesAndBlockReads) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\f", nullptr));
  WriteFile(u"C:\\f\\old", "old");
  WriteFile(u"C:\\f\\new", "new");
  SetTime(u"C:\\f\\old", 100);
  SetTime(u"C:\\f\\new", 200);
  // Mode 0 reports 1 only for equal times. Mode 1 reports 1 when the first file is older than the
  // second. Mode 2 gives 0 even for the same file, and a missing file gives 0.
  EXPECT_EQ(0, FileTimesCompare(u"C:\\f\\old", u"C:\\f\\new", 0));
  EXPECT_EQ(1, FileTimesCompare(u"C:\\f\\old", u"C:\\f\\new", 1));
  EXPECT_EQ(0, FileTimesCompare(u"C:\\f\\new", u"C:\\f\\old", 1));
  EXPECT_EQ(1, FileTimesCompare(u"C:\\f\\old", u"C:\\f\\old", 0));
  EXPECT_EQ(0, FileTimesCompare(u"C:\\f\\old", u"C:\\f\\old", 2));
  EXPECT_EQ(0, FileTimesCompare(u"C:\\f\\old", u"C:\\f\\missing", 1));

  HANDLE file = CreateFileW(u"C:\\f\\old", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  char buffer[16];
  // A short read reports what was read.
  EXPECT_EQ(3, FileReadBlock(file, buffer, sizeof(buffer)));
  EXPECT_EQ(0, FileReadBlock(file, buffer, sizeof(buffer)));
  CloseHandle(file);
  EXPECT_EQ(-1, FileReadBlock(INVALID_HANDLE_VALUE, buffer, sizeof(buffer)));
}

TEST_F(Paths, CopyIfChanged) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\f", nullptr));
  WriteFile(u"C:\\f\\src", "source");
  SetTime(u"C:\\f\\src", 500);
  // Relative paths touch nothing.
  EXPECT_EQ(0, FileCopyIfChanged(u"f\\dst", u"C:\\f\\src", 0));
  EXPECT_EQ(0, FileCopyIfChanged(u"C:\\f\\dst", u"f\\src", 0));
  EXPECT_EQ(0, FileCopyIfChanged(u"", u"C:\\f\\src", 0));
  // A target naming the source in another case reports 1 without copying anything.
  EXPECT_EQ(1, FileCopyIfChanged(u"c:\\F\\SRC", u"C:\\f\\src", 0));
  EXPECT_EQ("<missing>", Read(u"C:\\f\\dst"));

  EXPECT_EQ(1, FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\src", 1));
  EXPECT_EQ("source", Read(u"C:\\f\\dst"));
  WriteFile(u"C:\\f\\dst", "changed");
  EXPECT_EQ(1, FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\src", 1));  // mode 1 keeps a present target
  EXPECT_EQ("changed", Read(u"C:\\f\\dst"));
  // Mode 0 copies because the target's write time differs from the source's.
  EXPECT_EQ(1, FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\src", 0));
  EXPECT_EQ("source", Read(u"C:\\f\\dst"));
  SetTime(u"C:\\f\\dst", 500);
  WriteFile(u"C:\\f\\src", "again");
  SetTime(u"C:\\f\\src", 500);
  // With equal times, mode 0 reports 0 and keeps the target, even though the contents differ.
  EXPECT_EQ(0, FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\src", 0));  // same time: current
  EXPECT_EQ("source", Read(u"C:\\f\\dst"));
  EXPECT_EQ(0, FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\none", 0));
}

// A full disk: the process may write no file beyond 4,096 bytes. A copy
// over a file that is there, and the bytes put in place of one, leave the
// old file whole when they cannot be written.
TEST_F(Paths, ReplacementsThatCannotBeWrittenLeaveTheOldFile) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\f", nullptr));
  // Reads up to 16384 bytes, enough for the 6000-byte files.
  auto readAll = [](const char16_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string("<missing>");
    std::string text(16384, 0);
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
  };
  // Both texts are longer than the 4,096-byte limit set in the child.
  const std::string old(6000, 'o');
  const std::string fresh(6000, 'n');
  WriteFile(u"C:\\f\\src", fresh);
  SetTime(u"C:\\f\\src", 500);
  struct Case {
    const char* what;
    int (*replace)(const std::string& bytes);
  } cases[] = {
      {"copy", [](const std::string&) { return FileCopyIfChanged(u"C:\\f\\dst", u"C:\\f\\src", 0); }},
      {"bytes",
       [](const std::string& bytes) {
         return FileReplaceBytes(u"C:\\f\\dst", reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(u"C:\\f\\dst", old);
    // The old target gets an earlier time, so a mode-0 copy sees a change.
    SetTime(u"C:\\f\\dst", 100);
    // The size limit is set only in the forked child, so the parent's own writes and checks are
    // not limited.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
      // child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      // _exit skips the test framework's exit handlers in the child. A return of 0 from the
      // replacement becomes exit status 0.
      _exit(c.replace(fresh) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // the failure is reported
    // == is used so that a failure prints only the size, not 6000 bytes.
    EXPECT_TRUE(readAll(u"C:\\f\\dst") == old) << readAll(u"C:\\f\\dst").size();
    // Without the limit the replacement goes through.
    EXPECT_EQ(c.replace(fresh), 1);
    EXPECT_TRUE(readAll(u"C:\\f\\dst") == fresh) << readAll(u"C:\\f\\dst").size();
  }
  EXPECT_TRUE(FileHoldsBytes(u"C:\\f\\dst", reinterpret_cast<const BYTE*>(fresh.data()), 6000));
  EXPECT_FALSE(FileHoldsBytes(u"C:\\f\\dst", reinterpret_cast<const BYTE*>(old.data()), 6000));
  // A length one byte short does not match, so the file must hold exactly the given bytes.
  EXPECT_FALSE(FileHoldsBytes(u"C:\\f\\dst", reinterpret_cast<const BYTE*>(fresh.data()), 5999));
}

TEST_F(Paths, DriverFilesIntoPlace) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\t", nullptr));
  const std::u16string source = DriverFile(u"zelmfr.hlp");
  // The source gets a fixed time so the comparisons below are deterministic.
  SetTime(source, 300);
  // An absolute target takes the driver file of its own name.
  EXPECT_EQ(1, DriverFileInstallIfChanged(u"C:\\t\\zelmfr.hlp", nullptr, 0, context.get()));
  EXPECT_EQ("contents of zelmfr.hlp", Read(u"C:\\t\\zelmfr.hlp"));
  // Compare mode 1: a target at least as new as the source is current (0).
  SetTime(u"C:\\t\\zelmfr.hlp", 400);
  // The target's time of 400 is later than the source's 300, so mode 1 reports it current. Mode 0
  // copies because the times differ.
  EXPECT_EQ(0, DriverFileInstallByMode(u"C:\\t\\zelmfr.hlp", nullptr, 0, context.get(), 1));
  EXPECT_EQ(1, DriverFileInstallByMode(u"C:\\t\\zelmfr.hlp", nullptr, 0, context.get(), 0));
  // A named source file takes the place of the target's own name.
  EXPECT_EQ(1, DriverFileInstall(u"C:\\t\\other.bin", u"zelmgr.dll", 1, context.get(), 0));
  EXPECT_EQ("contents of zelmgr.dll", Read(u"C:\\t\\other.bin"));
  // No driver file is called "none", so 0 is reported.
  EXPECT_EQ(0, DriverFileInstall(u"C:\\t\\none", nullptr, 0, context.get(), 0));
  EXPECT_EQ(1, DriverFileInstall(source.c_str(), nullptr, 0, context.get(), 0));  // source is target

  // A bare name goes to the system directory while the copy there is missing
  // or older.
  EXPECT_EQ(1, DriverFileInstall(u"zelmfr.hlp", nullptr, 0, context.get(), 0));
  EXPECT_EQ("contents of zelmfr.hlp", Read(kSystem + u"\\zelmfr.hlp"));
  SetTime(kSystem + u"\\zelmfr.hlp", 300);
  // An equal time of 300 reports 0, while an older 200 brings a fresh copy.
  EXPECT_EQ(0, DriverFileInstallToSystem(u"zelmfr.hlp", nullptr, 0, context.get()));
  SetTime(kSystem + u"\\zelmfr.hlp", 200);
  EXPECT_EQ(1, DriverFileInstallToSystem(u"zelmfr.hlp", nullptr, 0, context.get()));
  EXPECT_EQ(1, DriverFileInstallToSystem(u"copy.dll", u"zelmgr.dll", 1, context.get()));
  EXPECT_EQ("contents of zelmgr.dll", Read(kSystem + u"\\copy.dll"));
}

}  // namespace
