// Symbolic links keep their Windows meaning wherever they are moved: a
// target counts from the link's folder and its ".." stop at the drive's (or
// share's) root, so no link, moved or not, reaches a host file beside the
// drive folders: the machine's own state, the metadata store among it.
#include <string>
#include <vector>

#include "files_fixture.h"
#include "zwin/profile.h"

namespace files_test {
namespace {

class LinksRoot : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // What a link read by the host's rules would reach.
    MakeFile("x.txt", kOutside);
    MakeFile("meta/x.ini", kOutside);
    MakeFile("unc/Srv/x.txt", kOutside);
    MakeDir("unc/Srv/Share");
  }

  static constexpr const char* kOutside = "[outside]\nkeep=1\n";
};

std::string Mapped(const WCHAR* path) {
  std::string host;
  DWORD error = 0;
  return zwin::test::MapPath(path, &host, &error) ? host : "<error " + std::to_string(error) + ">";
}

std::u16string ProfileValue(const WCHAR* file) {
  WCHAR value[32] = {};
  GetPrivateProfileStringW(u"s", u"k", u"", value, 32, file);
  return value;
}

TEST_F(LinksRoot, MovedLinksKeepTheirMeaningOnTheirVolume) {
  struct Case {
    const char* what;
    std::vector<const WCHAR*> folders;
    const WCHAR* made;
    const WCHAR* target;
    const WCHAR* moved;
    const WCHAR* meant;  // what the moved link names on Windows
    const char* hostReach;  // where the host would take it, relative to the root
    const WCHAR* hard;
  };
  const Case cases[] = {
      {"one folder up", {u"C:\\a1"}, u"C:\\a1\\l", u"C:\\x.txt", u"C:\\l", u"C:\\x.txt", "x.txt", u"C:\\hard"},
      {"two folders up", {u"C:\\a2", u"C:\\a2\\b"}, u"C:\\a2\\b\\l", u"C:\\x.txt", u"C:\\a2\\l", u"C:\\x.txt",
       "x.txt", u"C:\\hard"},
      {"four folders up, onto the metadata store",
       {u"C:\\meta", u"C:\\a3", u"C:\\a3\\b", u"C:\\a3\\b\\c", u"C:\\a3\\b\\c\\d"},
       u"C:\\a3\\b\\c\\d\\l",
       u"C:\\meta\\x.ini",
       u"C:\\a3\\b\\c\\l",
       u"C:\\meta\\x.ini",
       "meta/x.ini",
       u"C:\\hard"},
      {"a share's root", {u"\\\\Srv\\Share\\a"}, u"\\\\Srv\\Share\\a\\l", u"\\\\Srv\\Share\\x.txt",
       u"\\\\Srv\\Share\\l", u"\\\\Srv\\Share\\x.txt", "unc/Srv/x.txt", u"\\\\Srv\\Share\\hard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const WCHAR* folder : c.folders) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    ASSERT_TRUE(PutFile(c.meant, "inside"));
    ASSERT_TRUE(CreateSymbolicLinkW(c.made, c.target, 0));
    ASSERT_TRUE(MoveFileExW(c.made, c.moved, 0));
    ASSERT_TRUE(DeleteFileW(c.meant));

    // What the link names is gone: opening it finds nothing.
    HANDLE h = Open(c.moved, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
      WriteText(h, "written");
      CloseHandle(h);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    h = Open(c.moved, GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (h != INVALID_HANDLE_VALUE) {
      WriteText(h, "written");
      CloseHandle(h);
      EXPECT_EQ(GetFile(c.meant), "written");
      ASSERT_TRUE(DeleteFileW(c.meant));
    }
    EXPECT_EQ(HostText(c.hostReach), kOutside);

    // A profile write through the link lands in what it names.
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", c.moved));
    EXPECT_EQ(ProfileValue(c.meant), u"v");
    EXPECT_EQ(HostText(c.hostReach), kOutside);

    // A second name made from the link is a name of what the link names.
    ASSERT_TRUE(CreateHardLinkW(c.hard, c.moved, nullptr));
    ASSERT_TRUE(PutFile(c.hard, "through the second name"));
    EXPECT_EQ(GetFile(c.meant), "through the second name");
    EXPECT_EQ(HostText(c.hostReach), kOutside);

    ASSERT_TRUE(DeleteFileW(c.hard));
    ASSERT_TRUE(DeleteFileW(c.moved));
    ASSERT_TRUE(DeleteFileW(c.meant));
  }
}

TEST_F(LinksRoot, FolderMovedShallowerKeepsTheLinksInsideOnTheDrive) {
  for (const WCHAR* folder : {u"C:\\meta", u"C:\\a", u"C:\\a\\b", u"C:\\a\\b\\c"})
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  // Three folders up from C:\a\b\c: the drive's root.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\a\\b\\c\\m", u"C:\\meta", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(MoveFileExW(u"C:\\a\\b", u"C:\\b", 0));
  // Now three folders up from C:\b\c climb past the drive's root, where the
  // host would take them into the metadata store.
  ASSERT_TRUE(PutFile(u"C:\\b\\c\\m\\f.txt", "data"));
  EXPECT_EQ(GetFile(u"C:\\meta\\f.txt"), "data");
  EXPECT_EQ(Mapped(u"C:\\b\\c\\m\\f.txt"), Host("c/meta/f.txt"));
  EXPECT_FALSE(HostExists("meta/f.txt"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\b\\c\\m\\p.ini"));
  EXPECT_EQ(ProfileValue(u"C:\\meta\\p.ini"), u"v");
  EXPECT_FALSE(HostExists("meta/p.ini"));
  EXPECT_EQ(HostText("meta/x.ini"), kOutside);
}

TEST_F(LinksRoot, LinksAmongTheFoldersAreResolvedToTheirTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\t", nullptr));
  ASSERT_TRUE(PutFile(u"C:\\t\\f.txt", "target"));
  for (const WCHAR* folder : {u"C:\\x", u"C:\\x\\y"}) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\x\\lnk", u"C:\\t", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\x\\y\\up", u"..\\..\\..", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\chain", u"C:\\x\\lnk", SYMBOLIC_LINK_FLAG_DIRECTORY));
  struct Case {
    const WCHAR* path;
    const char* host;  // relative to the root
  };
  const Case cases[] = {
      {u"C:\\x\\lnk\\f.txt", "c/t/f.txt"},
      {u"c:\\X\\LNK\\F.TXT", "c/t/f.txt"},  // looked up without case
      {u"C:\\chain\\f.txt", "c/t/f.txt"},   // a link to a link
      {u"C:\\x\\y\\up\\t\\f.txt", "c/t/f.txt"},
      {u"C:\\x\\y\\up\\x\\lnk\\f.txt", "c/t/f.txt"},
      {u"C:\\x\\lnk\\new.txt", "c/t/new.txt"},  // a new name in a linked folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(Mapped(c.path), Host(c.host));
  }
  EXPECT_EQ(GetFile(u"C:\\chain\\f.txt"), "target");
  ASSERT_TRUE(PutFile(u"C:\\x\\y\\up\\x\\lnk\\new.txt", "new"));
  EXPECT_EQ(GetFile(u"C:\\t\\new.txt"), "new");
  // A link that is the last element stays itself.
  EXPECT_EQ(Mapped(u"C:\\x\\lnk"), Host("c/x/lnk"));
  EXPECT_TRUE(GetFileAttributesW(u"C:\\x\\lnk") & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(LinksRoot, ARememberedPathIsNotHandedBackThroughALinkPutInItsWay) {
  for (const WCHAR* folder : {u"C:\\a", u"C:\\new"}) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  ASSERT_TRUE(PutFile(u"C:\\a\\f.txt", "old"));
  ASSERT_TRUE(PutFile(u"C:\\new\\f.txt", "new"));
  EXPECT_EQ(GetFile(u"C:\\a\\f.txt"), "old");
  EXPECT_EQ(Mapped(u"C:\\a\\f.txt"), Host("c/a/f.txt"));
  ASSERT_TRUE(MoveFileExW(u"C:\\a", u"C:\\old", 0));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\a", u"C:\\new", SYMBOLIC_LINK_FLAG_DIRECTORY));
  EXPECT_EQ(Mapped(u"C:\\a\\f.txt"), Host("c/new/f.txt"));
  EXPECT_EQ(GetFile(u"C:\\a\\f.txt"), "new");
  // And back: the folder again in the link's place.
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\a"));
  ASSERT_TRUE(MoveFileExW(u"C:\\old", u"C:\\a", 0));
  EXPECT_EQ(Mapped(u"C:\\a\\f.txt"), Host("c/a/f.txt"));
  EXPECT_EQ(GetFile(u"C:\\a\\f.txt"), "old");
}

TEST_F(LinksRoot, LinkLoopsFailCleanly) {
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\loop1", u"C:\\loop2", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\loop2", u"C:\\loop1", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\self", u"C:\\self", 0));
  for (const WCHAR* path : {u"C:\\loop1\\f.txt", u"C:\\self\\f.txt"}) {
    SCOPED_TRACE(Narrow(path));
    EXPECT_FALSE(PutFile(path, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  }
  for (const WCHAR* path : {u"C:\\loop1", u"C:\\self"}) {
    SCOPED_TRACE(Narrow(path));
    // Written through, a loop leads nowhere; the link stays as it was.
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", path));
    EXPECT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  ASSERT_TRUE(DeleteFileW(u"C:\\self"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\self"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace files_test
