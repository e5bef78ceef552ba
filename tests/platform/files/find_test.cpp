// FindFirstFileW patterns.
#include <algorithm>
#include <vector>

#include "files_fixture.h"

namespace files_test {
namespace {

// Every test starts from the host folder c/Dir, seen through the platform as C:\Dir, with seven
// files and the empty folder Sub.
class Find : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Each file holds the four bytes "0123", the size EntryData expects; B.TXT is upper case, so
    // matches must ignore case yet report names as stored.
    for (const char* f : {"a.txt", "B.TXT", "readme", "data.ini", "data.ini.bak", "x.y.z", "ab"})
      MakeFile(std::string("c/Dir/") + f, "0123");
    MakeDir("c/Dir/Sub");
  }
};

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  // Names are separated by single spaces; an empty list gives an empty string.
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// Every name a search yields, in order; "!<error>" when the first call fails.
std::string Search(const WCHAR* pattern) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return "!" + std::to_string(GetLastError());
  std::vector<std::string> names;
  // A do-while, because FindFirstFileW has already filled data with the first match.
  do names.push_back(Narrow(data.cFileName));
  while (FindNextFileW(h, &data));
  // The loop stops on any FindNextFileW failure, so this checks that it stopped because the
  // entries ran out.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return Joined(names);
}

// Each expected list is the exact order Search returns, alphabetical without regard to case
// (a.txt, ab, B.TXT); "!2", "!3" and "!123" are the Win32 codes for file not found, path not found
// and invalid name.
TEST_F(Find, Patterns) {
  struct Case {
    const char16_t* pattern;
    const char* names;
  } cases[] = {
      {u"C:\\Dir\\*", ". .. a.txt ab B.TXT data.ini data.ini.bak readme Sub x.y.z"},
      {u"C:\\Dir\\*.*", ". .. a.txt ab B.TXT data.ini data.ini.bak readme Sub x.y.z"},  // names without a dot too
      {u"c:\\dir\\*.txt", "a.txt B.TXT"},
      {u"C:\\Dir\\?.txt", "a.txt B.TXT"},
      {u"C:\\Dir\\a?", "ab"},
      {u"C:\\Dir\\a??", "ab"},  // a trailing '?' also matches nothing
      {u"C:\\Dir\\data.*", "data.ini data.ini.bak"},
      {u"C:\\Dir\\*.ini", "data.ini"},
      {u"C:\\Dir\\*.", ". .. ab readme Sub"},  // names without an extension
      {u"C:\\Dir\\r?adme", "readme"},
      {u"C:\\Dir\\*y*", "x.y.z"},
      {u"C:\\Dir\\README", "readme"},  // no wildcard: that one entry, as stored
      {u"C:\\dir\\sub", "Sub"},
      {u"C:\\Dir\\readme.", "readme"},  // without wildcards the name is trimmed as any path
      {u"C:\\Dir", "Dir"},
      {u"C:\\*", "Dir Windows"},  // a drive root lists no "." and ".."
      {u"C:\\Dir\\nomatch*", "!2"},
      {u"C:\\Dir\\none.txt", "!2"},
      {u"C:\\Dir\\", "!2"},  // a trailing backslash never finds anything
      {u"C:\\", "!2"},
      {u"C:\\NoDir\\*", "!3"},
      {u"C:\\Dir\\a.txt\\*", "!3"},
      {u"C:\\Dir\\<*", "!123"},
  };
  for (const auto& c : cases) {
    // Labels any failure with its pattern while the loop goes on through every case.
    SCOPED_TRACE(Narrow(c.pattern));
    EXPECT_EQ(Search(c.pattern), c.names);
  }
}

TEST_F(Find, EntryData) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Dir\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\Dir\\A.TXT", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Exactly the hidden bit, with no other attribute added alongside it.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // No short name is reported.
  EXPECT_EQ(data.cAlternateFileName[0], 0);
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  // After the first close the handle is gone, so a second close fails.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  h = FindFirstFileW(u"C:\\Dir\\S*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  HANDLE file = Open(u"C:\\Dir\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(FindClose(file));  // not a search handle
  CloseHandle(file);
}

TEST_F(Find, EntriesRemovedDuringTheSearchAreSkipped) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\Dir\\*.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Narrow(data.cFileName), "a.txt");
  // The search keeps no list taken at its start: B.TXT, deleted after the first result, is not
  // returned.
  ASSERT_TRUE(DeleteFileW(u"C:\\Dir\\B.TXT"));
  EXPECT_FALSE(FindNextFileW(h, &data));
  FindClose(h);
}

TEST_F(Find, AnsiSearch) {
  MakeFile("c/Dir/caf\xC3\xA9.txt", "x");
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\Dir\\caf*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The two-byte UTF-8 character of the host name comes back as a single byte in the ANSI result.
  EXPECT_STREQ(data.cFileName, "caf\xE9.txt");
  EXPECT_FALSE(FindNextFileA(h, &data));
  FindClose(h);
}

}  // namespace
}  // namespace files_test
