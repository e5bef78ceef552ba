// Windows paths mapped into the machine root: drives, shares, separators,
// "." and "..", case, invalid names, the current folder.
#include <vector>

#include "files_fixture.h"
#include "zwin/machine.h"

namespace files_test {
namespace {

// Every test starts from FilesTest's root with a small C: tree, an empty D: and one server share,
// so the lookups that match by case and check existence have real entries to find.
class Paths : public FilesTest {
 protected:
  // The base SetUp runs first because MakeFile and MakeDir write under the machine root it
  // prepares. The stored spellings (File.TXT, Sub, Server1/Share) are mixed case, so the lookups
  // below can tell a match found on disk from an input passed straight through.
  void SetUp() override {
    FilesTest::SetUp();
    MakeFile("c/Data/File.TXT", "x");
    MakeDir("c/Data/Sub");
    // These names lie outside A to Z, so the table can check case-insensitive matching beyond
    // ASCII. The lookups below give them in another case and expect the stored spelling back.
    MakeFile("c/Data/\xC3\x84rger.txt", "x");                      // Ärger.txt
    MakeFile("c/Data/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2.ini", "x");  // Прив.ini
    MakeDir("d");
    // UNC paths map under "unc/<server>/<share>", so this is the only server and share there is.
    // Any other server gives ERROR_BAD_NETPATH below.
    MakeDir("unc/Server1/Share");
  }
};

// Each row maps one Windows path. A row with a host expects success and that host under the root;
// a row without one expects failure with the row's error. Hosts carry the stored spelling, so
// "c:\data\file.txt" giving "c/Data/File.TXT" shows that the match was made on disk.
TEST_F(Paths, MapsEveryFormToTheStoredSpelling) {
  struct Case {
    const char16_t* path;
    const char* host;  // relative to the root; null: fails
    // Only read when host is null; success rows leave it 0.
    DWORD error;
  } cases[] = {
      {u"C:\\Data\\File.TXT", "c/Data/File.TXT", 0},
      {u"c:\\data\\file.txt", "c/Data/File.TXT", 0},
      {u"C:/data//sub\\\\x.ini", "c/Data/Sub/x.ini", 0},  // missing last element keeps its spelling
      {u"C:\\data\\.\\sub\\..\\FILE.txt", "c/Data/File.TXT", 0},
      {u"C:\\..\\..\\data", "c/Data", 0},  // ".." stops at the drive root
      {u"C:\\Data\\file.txt.", "c/Data/File.TXT", 0},
      {u"C:\\Data\\file.txt  ", "c/Data/File.TXT", 0},
      {u"C:\\DATA\\\u00e4RGER.TXT", "c/Data/\xC3\x84rger.txt", 0},
      {u"C:\\data\\\u041f\u0420\u0418\u0412.INI", "c/Data/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2.ini", 0},
      {u"C:\\windows\\system32", "c/Windows/System32", 0},
      {u"C:", "c", 0},
      {u"D:\\x", "d/x", 0},
      {u"\\\\server1\\SHARE\\a.txt", "unc/Server1/Share/a.txt", 0},
      {u"//Server1/share/", "unc/Server1/Share", 0},
      {u"\\\\server1\\share\\..\\..\\a.txt", "unc/Server1/Share/a.txt", 0},  // nor above the share
      {u"\\\\?\\C:\\Data\\file.txt", "c/Data/File.TXT", 0},
      {u"\\\\?\\UNC\\server1\\share\\b", "unc/Server1/Share/b", 0},
      {u"data\\file.txt", "c/Data/File.TXT", 0},  // relative to C:\ (the default)
      {u"\\Data", "c/Data", 0},
      {u"E:\\x", nullptr, ERROR_PATH_NOT_FOUND},
      {u"\\\\nosuch\\share\\a", nullptr, ERROR_BAD_NETPATH},
      {u"\\\\server1", nullptr, ERROR_BAD_PATHNAME},
      // A share or server named "." or ".." never climbs out of the root.
      {u"\\\\..\\..\\x", nullptr, ERROR_BAD_NETPATH},
      {u"\\\\?\\UNC\\..\\..\\x", nullptr, ERROR_BAD_NETPATH},
      {u"//../c/Data", nullptr, ERROR_BAD_NETPATH},
      {u"\\\\server1\\..\\Share\\x", nullptr, ERROR_BAD_NETPATH},
      {u"C:\\missing\\x.txt", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\File.TXT\\x", nullptr, ERROR_PATH_NOT_FOUND},
      {u"", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\a<b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a>b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a:b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a\"b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a|b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a?b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Da*ta\\b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\Data\\a\x01", nullptr, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    // All rows share one test, so the trace names the row that failed.
    SCOPED_TRACE(Narrow(c.path));
    std::string host;
    // Starts at a value no row expects, so a failing MapPath that never writes the error cannot
    // pass by chance.
    DWORD error = 12345;
    bool ok = zwin::test::MapPath(c.path, &host, &error);
    if (c.host) {
      // On an unexpected failure the streamed code shows why.
      ASSERT_TRUE(ok) << error;
      // Host() joins the relative path to the fixture's root, so the whole host path is compared.
      EXPECT_EQ(host, Host(c.host));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, c.error);
    }
  }
}

// A path looked up before answers as the disk is now: after its file or a
// folder on the way is stored again in another case, removed, or replaced
// by a folder, and in another machine root.
TEST_F(Paths, RepeatedLookupsFollowTheDisk) {
  // Folds success and failure into one string so each check below is a single EXPECT_EQ. A failure
  // reads "error N".
  auto map = [](const char16_t* path) {
    std::string host;
    DWORD error = 0;
    return zwin::test::MapPath(path, &host, &error) ? host : "error " + std::to_string(error);
  };
  // A file under Sub lets the later rename of Sub test a folder on the way, not only the last
  // element.
  MakeFile("c/Data/Sub/x.ini", "x");
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), Host("c/Data/File.TXT"));
  EXPECT_EQ(map(u"C:\\Data\\Sub\\x.ini"), Host("c/Data/Sub/x.ini"));
  // These renames change only case. If MapPath reused answers from the lookups above, the next two
  // checks would still see the old spelling.
  std::filesystem::rename(Host("c/Data/File.TXT"), Host("c/Data/file.txt"));
  std::filesystem::rename(Host("c/Data/Sub"), Host("c/Data/SUB"));
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), Host("c/Data/file.txt"));
  EXPECT_EQ(map(u"C:\\Data\\Sub\\x.ini"), Host("c/Data/SUB/x.ini"));
  // With the file gone the last element is missing, so the mapping keeps the spelling given in the
  // path.
  std::filesystem::remove(Host("c/Data/file.txt"));
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), Host("c/Data/File.TXT"));  // missing: the spelling given
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\File.TXT"), INVALID_FILE_ATTRIBUTES);
  // The same name is now a folder, and the attributes must report it as one.
  MakeDir("c/Data/File.TXT");
  EXPECT_NE(GetFileAttributesW(u"C:\\Data\\File.TXT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Removing the whole Data tree leaves a missing folder in the middle. That fails with
  // ERROR_PATH_NOT_FOUND, unlike a missing last element, which keeps its given spelling.
  std::filesystem::remove_all(Host("c/Data"));
  EXPECT_EQ(map(u"C:\\Data\\Sub\\x.ini"), "error " + std::to_string(ERROR_PATH_NOT_FOUND));

  MakeFile("c/Data/File.TXT", "x");
  // Root() is the fixture's current machine root. A second root beside it uses lower-case
  // spellings, so each result shows which root answered.
  const std::string first = Root();
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), first + "/c/Data/File.TXT");
  const std::string second = first + "-second";
  std::filesystem::create_directories(second + "/c/data");
  std::ofstream(second + "/c/data/file.txt") << "y";
  // 0 means the switch succeeded. The next lookup must use the new root's spelling, not an answer
  // left from the first root.
  ASSERT_EQ(zwin::SetMachineRoot(second), 0u);
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), second + "/c/data/file.txt");
  // Switching back must bring back the first root's answers. It also returns the fixture to its
  // own root before the second one is deleted.
  ASSERT_EQ(zwin::SetMachineRoot(first), 0u);
  EXPECT_EQ(map(u"C:\\Data\\File.TXT"), first + "/c/Data/File.TXT");
  // The second root lies beside the fixture's root rather than inside it, so the test removes it
  // itself.
  std::filesystem::remove_all(second);
}

// host is also passed as null, so the call must report ERROR_INVALID_PARAMETER for the null path
// without needing an output string.
TEST_F(Paths, NullPathIsAnError) {
  DWORD error = 0;
  EXPECT_FALSE(zwin::test::MapPath(nullptr, nullptr, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A fresh root already holds C:\Windows\System32, both through the API and on the host side. That
// is why the mapping table can expect "c/Windows/System32" without creating it.
TEST_F(Paths, SystemFoldersExistOnAFreshRoot) {
  DWORD a = GetFileAttributesW(u"C:\\Windows\\System32");
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(HostExists("c/Windows/System32"));
}

// WindowsPathOf maps host paths back. It resolves "." and "..", drops a trailing separator, keeps
// the backslash of a drive root, and gives an empty string for any host path outside a drive or
// share folder, the root itself included.
TEST_F(Paths, WindowsPathOfHostPaths) {
  struct Case {
    std::string host;
    const char16_t* windows;
  } cases[] = {
      {Host("c/Windows/System32/x.dll"), u"C:\\Windows\\System32\\x.dll"},
      {Host("c"), u"C:\\"},
      {Host("c/Data/./Sub/../File.TXT"), u"C:\\Data\\File.TXT"},
      {Host("d/x/"), u"D:\\x"},
      {Host("unc/Server1/Share/a"), u"\\\\Server1\\Share\\a"},
      {Host("c/Data/\xC3\x84rger.txt"), u"C:\\Data\\\u00c4rger.txt"},
      {Host("registry/x"), u""},
      {Root(), u""},
      {"/tmp/elsewhere", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(zwin::test::WindowsPathOf(c.host), std::u16string(c.windows));
  }
}

// The current folder starts at C:\. The count 3 is its length without the NUL.
TEST_F(Paths, CurrentFolderDrivesRelativePaths) {
  WCHAR buf[MAX_PATH];
  ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 3u);
  EXPECT_EQ(std::u16string(buf), u"C:\\");

  // The path is set in lower case. The result below has an upper-case drive letter but keeps
  // "data\SUB" as given, not the stored spelling.
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\data\\SUB"));
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
  EXPECT_EQ(std::u16string(buf), u"C:\\data\\SUB");
  EXPECT_EQ(n, 11u);
  // 5 characters cannot hold "C:\data\SUB", so the call returns 12: the 11 characters plus the
  // NUL.
  EXPECT_EQ(GetCurrentDirectoryW(5, buf), 12u);  // too small: the size needed

  std::string host;
  DWORD error;
  // ".." from C:\data\SUB leads to C:\Data, and file.txt then matches the stored File.TXT.
  ASSERT_TRUE(zwin::test::MapPath(u"..\\file.txt", &host, &error));
  EXPECT_EQ(host, Host("c/Data/File.TXT"));
  // C: is the current drive, so "C:new.ini" resolves against the current folder. The missing file
  // keeps its given spelling under the stored "Sub".
  ASSERT_TRUE(zwin::test::MapPath(u"C:new.ini", &host, &error));  // drive-relative on the current drive
  EXPECT_EQ(host, Host("c/Data/Sub/new.ini"));
  ASSERT_TRUE(zwin::test::MapPath(u"D:y", &host, &error));  // another drive: its root
  EXPECT_EQ(host, Host("d/y"));

  // A file cannot be the current folder (ERROR_DIRECTORY); a missing path gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Data\\File.TXT"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nothing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// C:\Work is created only so that SetCurrentDirectoryW succeeds. None of the inputs below need to
// exist, and the wildcard in "*.txt" passes through unchanged.
TEST_F(Paths, FullPathNamesAreLexical) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
  struct Case {
    const char16_t* in;
    const char16_t* full;
    const char16_t* filePart;  // null: none
  } cases[] = {
      {u"a.txt", u"C:\\Work\\a.txt", u"a.txt"},
      {u"..\\b", u"C:\\b", u"b"},
      {u"C:\\x\\y\\", u"C:\\x\\y\\", nullptr},
      {u"c:/x//y/./z", u"c:\\x\\y\\z", u"z"},
      {u"\\\\s\\sh\\..\\x", u"\\\\s\\sh\\x", u"x"},
      {u"C:\\a\\*.txt", u"C:\\a\\*.txt", u"*.txt"},
      {u"\\top", u"C:\\top", u"top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.in));
    WCHAR buf[MAX_PATH];
    LPWSTR part = nullptr;
    // part points into buf at the last element, or stays null when the result ends in a separator,
    // as with "C:\x\y\".
    DWORD n = GetFullPathNameW(c.in, MAX_PATH, buf, &part);
    std::u16string full(c.full);
    // Drive letters keep the spelling they were given.
    if (full.size() > 1 && full[1] == u':') full[0] = buf[0];
    EXPECT_EQ(std::u16string(buf), full);
    // On success the count excludes the NUL.
    EXPECT_EQ(n, full.size());
    if (c.filePart) {
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(std::u16string(part), std::u16string(c.filePart));
    } else {
      EXPECT_EQ(part, nullptr);
    }
  }
  WCHAR small[4];
  EXPECT_EQ(GetFullPathNameW(u"abc", 4, small, nullptr), 12u);  // "C:\Work\abc" + NUL
}

TEST_F(Paths, NamesThatFitAreTheirOwnShortNames) {
  WCHAR buf[MAX_PATH];
  // A name that already fits comes back unchanged, lower case included. 16 is its length without
  // the NUL.
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\file.txt", buf, MAX_PATH), 16u);
  EXPECT_EQ(std::u16string(buf), u"C:\\data\\file.txt");
  // A 3-character buffer is too small, so the call returns 17: the needed size with the NUL.
  EXPECT_EQ(GetLongPathNameW(u"C:\\data\\file.txt", buf, 3), 17u);
  EXPECT_EQ(GetLongPathNameW(u"C:\\data\\none.txt", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Paths, LongNamesAnswerToTheirShortAliases) {
  MakeFile("c/Long Folder/My Preset.qst", "1");
  MakeFile("c/Long Folder/My Presets 2.qst", "2");
  MakeFile("c/Long Folder/MYPRES~3.QST", "3");  // a real name the numbering steps over
  MakeFile("c/Long Folder/My Presetz.qst", "4");
  MakeFile("c/Long Folder/report.document", "5");
  MakeFile("c/Long Folder/a.b.c", "6");
  // short.txt fits, so it has no alias and keeps its lower-case spelling, while its folder still
  // shows as LONGFO~1.
  MakeFile("c/Long Folder/short.txt", "7");
  struct Case {
    const char16_t* longPath;
    const char16_t* shortPath;
    const char16_t* alias;  // cAlternateFileName; empty when the name fits
    const char* content;
  } cases[] = {
      {u"C:\\Long Folder\\My Preset.qst", u"C:\\LONGFO~1\\MYPRES~1.QST", u"MYPRES~1.QST", "1"},
      {u"C:\\Long Folder\\My Presets 2.qst", u"C:\\LONGFO~1\\MYPRES~2.QST", u"MYPRES~2.QST", "2"},
      {u"C:\\Long Folder\\MYPRES~3.QST", u"C:\\LONGFO~1\\MYPRES~3.QST", u"", "3"},
      {u"C:\\Long Folder\\My Presetz.qst", u"C:\\LONGFO~1\\MYPRES~4.QST", u"MYPRES~4.QST", "4"},
      {u"C:\\Long Folder\\report.document", u"C:\\LONGFO~1\\REPORT~1.DOC", u"REPORT~1.DOC", "5"},
      {u"C:\\Long Folder\\a.b.c", u"C:\\LONGFO~1\\AB~1.C", u"AB~1.C", "6"},
      {u"C:\\Long Folder\\short.txt", u"C:\\LONGFO~1\\short.txt", u"", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.longPath)));
    WCHAR buf[MAX_PATH];
    // Long to short and back again must give the exact stored spellings.
    ASSERT_GT(GetShortPathNameW(c.longPath, buf, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buf), c.shortPath);
    ASSERT_GT(GetLongPathNameW(c.shortPath, buf, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buf), c.longPath);
    // The alias opens the file, in any case.
    std::u16string lower = c.shortPath;
    // Lowers only 'A' to 'Z' by adding 32. '~', '\' and the digits stay as they are.
    for (auto& ch : lower) ch = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    HANDLE f = CreateFileW(lower.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Each file has its own content, so reading it proves the alias reached the right one of these
    // similar names.
    EXPECT_EQ(ReadAll(f), c.content);
    CloseHandle(f);
    WIN32_FIND_DATAW fd;
    // A search for the exact long path returns that entry, with its alias in cAlternateFileName.
    HANDLE find = FindFirstFileW(c.longPath, &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cAlternateFileName), c.alias);
    FindClose(find);
  }
  // A listing carries the aliases too.
  WIN32_FIND_DATAW fd;
  // This wildcard search is expected to return "My Preset.qst" first, together with its alias.
  HANDLE find = FindFirstFileW(u"C:\\Long Folder\\*.qst", &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(fd.cFileName), u"My Preset.qst");
  EXPECT_EQ(std::u16string(fd.cAlternateFileName), u"MYPRES~1.QST");
  FindClose(find);
  WCHAR buf[MAX_PATH];
  // No file holds ~9, so the lookup fails on the last element with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetLongPathNameW(u"C:\\LONGFO~1\\MYPRES~9.QST", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // LONGFO~2 matches no folder, so the failure lies in the path and the error is
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetShortPathNameW(u"C:\\LONGFO~2\\x", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Paths, TemporaryFolderAndNames) {
  WCHAR dir[MAX_PATH];
  // The temp folder must be longer than a bare drive root, end in a backslash and exist as a
  // directory.
  DWORD n = GetTempPathW(MAX_PATH, dir);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(dir[n - 1], u'\\');
  EXPECT_NE(GetFileAttributesW(dir) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A 2-character buffer is too small, so the call returns the length plus the NUL.
  EXPECT_EQ(GetTempPathW(2, dir), n + 1);

  WCHAR name[MAX_PATH];
  // With unique 0 a new name is picked and the file is created. Only the first three characters of
  // "zelm" go into the name, hence the 11-character check "C:\Data\zel".
  UINT unique = GetTempFileNameW(u"C:\\Data", u"zelm", 0, name);
  ASSERT_NE(unique, 0u);
  std::u16string s(name);
  EXPECT_EQ(s.substr(0, 11), u"C:\\Data\\zel");
  EXPECT_EQ(s.substr(s.size() - 4), u".TMP");
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // created

  // A non-zero unique keeps only its low 16 bits: 0x12a3f becomes 0x2a3f. That value is returned
  // and written as upper-case hex after the prefix, giving "ab2A3F.TMP". No file is created.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Data", u"ab", 0x12a3f, name), 0x2a3fu);
  EXPECT_EQ(std::u16string(name), u"C:\\Data\\ab2A3F.TMP");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // only named

  // The folder does not exist, so the call returns 0 and sets ERROR_DIRECTORY.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Nowhere", u"ab", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
}  // namespace files_test
