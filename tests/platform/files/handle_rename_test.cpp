// Folders held without delete sharing, a file renamed or marked for deletion
// through its handle, a profile write to a held file, and the hook that runs
// before each change to the disk.
#include <string>
#include <vector>

#include "files_fixture.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace files_test {
namespace {

class HeldFiles : public FilesTest {};

bool RenameTo(HANDLE h, const std::u16string& name, bool replace) {
  std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->u.ReplaceIfExists = replace ? 1 : 0;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  for (size_t i = 0; i < name.size(); ++i) info->FileName[i] = name[i];
  return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

TEST_F(HeldFiles, AFolderHeldWithoutDeleteSharingStaysWhereItIs) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\d", nullptr));
  HANDLE held = Open(u"C:\\d", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileExW(u"C:\\d", u"C:\\e", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\d"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Entries inside still come and go.
  EXPECT_TRUE(PutFile(u"C:\\d\\f.txt", "f"));
  EXPECT_TRUE(DeleteFileW(u"C:\\d\\f.txt"));
  CloseHandle(held);
  EXPECT_TRUE(MoveFileExW(u"C:\\d", u"C:\\e", 0));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\e"));
}

// A folder renamed through its own handle stays where it is while an entry
// below it is held without delete sharing, at any depth, as with MoveFileExW.
TEST_F(HeldFiles, AFolderRenamedThroughItsHandleStaysWhileAnEntryBelowIsHeld) {
  ASSERT_TRUE(MakeNestedFile());
  struct Case {
    const char* what;
    DWORD share;
    bool stays;
  } const cases[] = {
      {"held without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"held with delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE held = Open(u"C:\\hm\\a\\b\\f", GENERIC_READ, c.share, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const char16_t* folder : {u"C:\\hm\\a", u"C:\\hm"}) {
      const std::u16string moved = std::u16string(folder) + u"-moved";
      HANDLE dir = Open(folder, DELETE | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
      ASSERT_NE(dir, INVALID_HANDLE_VALUE);
      if (c.stays) {
        EXPECT_FALSE(RenameTo(dir, moved, false)) << Narrow(folder);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      } else {
        EXPECT_TRUE(RenameTo(dir, moved, false)) << Narrow(folder);
        EXPECT_TRUE(RenameTo(dir, folder, false)) << Narrow(folder);
      }
      CloseHandle(dir);
      EXPECT_TRUE(HostExists("c/hm/a/b/f"));
      EXPECT_FALSE(HostExists("c/hm-moved"));
      EXPECT_FALSE(HostExists("c/hm/a-moved"));
    }
    CloseHandle(held);
  }
  // Nothing held: the folder moves, with what is below it.
  HANDLE dir = Open(u"C:\\hm\\a", DELETE | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(RenameTo(dir, u"C:\\hm\\z", false));
  CloseHandle(dir);
  EXPECT_EQ(HostText("c/hm/z/b/f"), "f");
}

TEST_F(HeldFiles, ARenameThroughTheHandleReplacesALinkAndNeverFollowsIt) {
  ASSERT_TRUE(PutFile(u"C:\\outside.txt", "outside"));
  struct Case {
    const char* what;
    bool (*plant)();
  } const cases[] = {
      {"symbolic link", [] { return CreateSymbolicLinkW(u"C:\\name.txt", u"C:\\outside.txt", 0) != 0; }},
      {"second name", [] { return CreateHardLinkW(u"C:\\name.txt", u"C:\\outside.txt", nullptr) != FALSE; }},
      {"plain file", [] { return PutFile(u"C:\\name.txt", "old"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant());
    HANDLE h = Open(u"C:\\new.tmp", GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteText(h, "mine"));
    EXPECT_FALSE(RenameTo(h, u"C:\\name.txt", false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(RenameTo(h, u"C:\\name.txt", true));
    CloseHandle(h);
    EXPECT_EQ(HostText("c/name.txt"), "mine");
    EXPECT_EQ(HostText("c/outside.txt"), "outside");
    EXPECT_FALSE(HostExists("c/new.tmp"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\name.txt") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    ASSERT_TRUE(DeleteFileW(u"C:\\name.txt"));
  }
  // Without DELETE access the handle may neither rename nor delete.
  HANDLE h = Open(u"C:\\outside.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(RenameTo(h, u"C:\\other.txt", true));
  FILE_DISPOSITION_INFO gone{1};
  EXPECT_FALSE(SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone));
  CloseHandle(h);
  // A file held without delete sharing is not replaced.
  HANDLE held = Open(u"C:\\outside.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  h = Open(u"C:\\new.tmp", GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW);
  EXPECT_FALSE(RenameTo(h, u"C:\\outside.txt", true));
  EXPECT_TRUE(SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone));
  CloseHandle(h);
  CloseHandle(held);
  EXPECT_FALSE(HostExists("c/new.tmp"));
  EXPECT_EQ(HostText("c/outside.txt"), "outside");
}

// A profile write to a file someone holds without delete sharing changes
// that file in place, as a rename over it would be refused.
TEST_F(HeldFiles, AProfileWriteToAHeldFileChangesThatFile) {
  ASSERT_TRUE(PutFile(u"C:\\p.ini", "[s]\r\na=1\r\n"));
  HANDLE held = Open(u"C:\\p.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"b", u"2", u"C:\\p.ini"));
  EXPECT_EQ(ReadAll(held), "[s]\r\na=1\r\nb=2\r\n");
  EXPECT_TRUE(GetFileAttributesW(u"C:\\p.ini") & FILE_ATTRIBUTE_ARCHIVE);
  CloseHandle(held);
}

struct Seen {
  std::vector<std::u16string> paths;
};

void Record(const WCHAR* path, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->paths.push_back(path);
  // The hook's own calls do not run it again.
  PutFile(u"C:\\hook.txt", "x");
}

TEST_F(HeldFiles, TheChangeHookRunsBeforeEachChangeWithItsPath) {
  ASSERT_TRUE(PutFile(u"C:\\a.txt", "a"));
  Seen seen;
  zwin::test::SetFileChangeHook(&Record, &seen);
  HANDLE h = Open(u"C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);  // a read: no change
  CloseHandle(h);
  CopyFileW(u"C:\\a.txt", u"C:\\b.txt", FALSE);
  SetFileAttributesW(u"C:\\b.txt", FILE_ATTRIBUTE_NORMAL);
  WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\c.ini");
  MoveFileExW(u"C:\\b.txt", u"C:\\d.txt", 0);
  DeleteFileW(u"C:\\d.txt");
  zwin::test::SetFileChangeHook(nullptr, nullptr);
  EXPECT_EQ(seen.paths, (std::vector<std::u16string>{u"C:\\b.txt", u"C:\\b.txt", u"C:\\c.ini", u"C:\\d.txt",
                                                      u"C:\\d.txt"}));
}

}  // namespace
}  // namespace files_test
