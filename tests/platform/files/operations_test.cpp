// Copy, move, delete, and folders, with the attributes and times they carry.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files_fixture.h"

namespace files_test {
namespace {

using Operations = FilesTest;

// Tests copying, moving, deleting and folder calls on drives backed by host folders, checking
// attributes, last-write times, errors and the names left on disk. WriteTimeOf and SetWriteTime
// read and set a file's last-write time, so copies can be checked against a fixed earlier time.
// One test hooks the file layer's step named "copied" to disturb a copy after its bytes are
// written, either by locking the host guard file or by moving the target's folder, and checks that
// no file is left. Drive paths match whatever their case, while the host keeps the case last
// given.
FILETIME WriteTimeOf(const WCHAR* path) {
  // Zeroed, so a failed lookup returns a zero time.
  WIN32_FILE_ATTRIBUTE_DATA info{};
  GetFileAttributesExW(path, GetFileExInfoStandard, &info);
  return info.ftLastWriteTime;
}

void SetWriteTime(const WCHAR* path, FILETIME t) {
  // FILE_WRITE_ATTRIBUTES is enough for SetFileTime; the null arguments leave the creation and
  // access times as they are.
  HANDLE h = Open(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
}

TEST_F(Operations, CopyCarriesAttributesAndLastWriteTime) {
  const FILETIME old = {0x5A5A0000u, 0x01C50000u};
  struct Case {
    DWORD source;  // attributes set on the source
    DWORD copy;    // what the copy answers
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Each round clears read-only first so that the delete and the rewrite can succeed.
    SetFileAttributesW(u"C:\\dst.txt", FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(u"C:\\dst.txt");
    SetFileAttributesW(u"C:\\src.txt", FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(PutFile(u"C:\\src.txt", "payload"));
    SetWriteTime(u"C:\\src.txt", old);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\src.txt", c.source));
    // The source is named in a different case, and failIfExists can be TRUE because dst.txt was
    // deleted above.
    ASSERT_TRUE(CopyFileW(u"C:\\SRC.txt", u"C:\\dst.txt", TRUE));
    // Every copy gains FILE_ATTRIBUTE_ARCHIVE on top of the source's attributes.
    EXPECT_EQ(GetFileAttributesW(u"C:\\dst.txt"), c.copy);
    FILETIME t = WriteTimeOf(u"C:\\dst.txt");
    // The copy keeps the source's last-write time, not the time of copying.
    EXPECT_EQ(CompareFileTime(&t, &old), 0);
    EXPECT_EQ(GetFile(u"C:\\dst.txt"), "payload");
  }
}

TEST_F(Operations, CopyRefusals) {
  ASSERT_TRUE(PutFile(u"C:\\src.txt", "new"));
  ASSERT_TRUE(PutFile(u"C:\\dst.txt", "old"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
  struct Case {
    const char* what;
    DWORD targetAttributes;
    const WCHAR* from;
    const WCHAR* to;
    BOOL failIfExists;
    DWORD error;  // 0: succeeds
  } cases[] = {
      {"fail if exists", FILE_ATTRIBUTE_NORMAL, u"C:\\src.txt", u"C:\\dst.txt", TRUE, ERROR_FILE_EXISTS},
      {"read-only target", FILE_ATTRIBUTE_READONLY, u"C:\\src.txt", u"C:\\dst.txt", FALSE, ERROR_ACCESS_DENIED},
      {"hidden target", FILE_ATTRIBUTE_HIDDEN, u"C:\\src.txt", u"C:\\dst.txt", FALSE, ERROR_ACCESS_DENIED},
      {"folder source", FILE_ATTRIBUTE_NORMAL, u"C:\\dir", u"C:\\x.txt", FALSE, ERROR_ACCESS_DENIED},
      {"folder target", FILE_ATTRIBUTE_NORMAL, u"C:\\src.txt", u"C:\\dir", FALSE, ERROR_ACCESS_DENIED},
      {"missing source", FILE_ATTRIBUTE_NORMAL, u"C:\\none.txt", u"C:\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
      {"missing folder", FILE_ATTRIBUTE_NORMAL, u"C:\\src.txt", u"C:\\no\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {"onto itself", FILE_ATTRIBUTE_NORMAL, u"C:\\src.txt", u"C:\\SRC.TXT", FALSE, ERROR_SHARING_VIOLATION},
      {"overwrite", FILE_ATTRIBUTE_ARCHIVE, u"C:\\src.txt", u"C:\\dst.txt", FALSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Target attributes are set on each round, including the folder cases that never touch
    // dst.txt.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\dst.txt", c.targetAttributes));
    BOOL ok = CopyFileW(c.from, c.to, c.failIfExists);
    EXPECT_EQ(ok != FALSE, c.error == 0);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GetFile(u"C:\\dst.txt"), c.error ? "old" : "new");
    EXPECT_EQ(GetFile(u"C:\\src.txt"), "new");
  }
}

// The bytes are copied without the name guard. A copy that cannot have the
// guard again afterwards, or whose target no longer names the file it wrote
// (its folder moved meanwhile), fails and leaves no file of its own making.
TEST_F(Operations, ACopyThatCannotFinishLeavesNoFileOfItsMaking) {
  // Statics, because the case lambdas and the hook are captureless and cannot carry state.
  static int guardHolder;
  static std::string guardFile;
  struct Case {
    const char* what;
    void (*meanwhile)();
    DWORD error;
  } const cases[] = {
      {"guard held elsewhere",
       [] {
         // The whole guard file, locked as a process outside the platform could.
         guardHolder = ::open(guardFile.c_str(), O_RDWR | O_CLOEXEC);
         // A zeroed flock with l_len 0 covers the whole file.
         struct flock fl {};
         fl.l_type = F_WRLCK;
         fl.l_whence = SEEK_SET;
         // F_OFD_SETLK does not wait; if the lock is refused, the descriptor is closed and
         // guardHolder returns to -1.
         if (guardHolder >= 0 && ::fcntl(guardHolder, F_OFD_SETLK, &fl) != 0) {
           ::close(guardHolder);
           guardHolder = -1;
         }
       },
       ERROR_SHARING_VIOLATION},
      {"target folder moved", [] { MoveFileExW(u"C:\\cp", u"C:\\cp2", 0); }, ERROR_SHARING_VIOLATION},
  };
  static void (*meanwhile)();
  // The host file that the platform locks while it guards names.
  guardFile = Host("meta/share.lock");
  ASSERT_TRUE(PutFile(u"C:\\src.txt", "bytes"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made again each round because the second case moves it away and the cleanup removes both
    // folders.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\cp", nullptr));
    guardHolder = -1;
    meanwhile = c.meanwhile;
    zwin::test::SetFileStepHook([](const char* step) {
      // Runs the case's action once, at the step after the bytes are written, then clears it.
      if (meanwhile && std::string(step) == "copied") {
        meanwhile();
        meanwhile = nullptr;
      }
    });
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\cp\\t.txt", FALSE));
    EXPECT_EQ(GetLastError(), c.error);
    zwin::test::SetFileStepHook(nullptr);
    // Releases the lock held by the first case.
    if (guardHolder >= 0) ::close(guardHolder);
    // Still set would mean the hook never reached the "copied" step.
    EXPECT_EQ(meanwhile, nullptr);
    EXPECT_FALSE(HostExists("c/cp/t.txt"));
    EXPECT_FALSE(HostExists("c/cp2/t.txt"));
    std::filesystem::remove_all(Host("c/cp"));
    std::filesystem::remove_all(Host("c/cp2"));
  }
}

TEST_F(Operations, MoveRenamesAndCarriesAttributes) {
  ASSERT_TRUE(PutFile(u"C:\\a.txt", "a"));
  ASSERT_TRUE(PutFile(u"C:\\b.txt", "b"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\a.txt", FILE_ATTRIBUTE_READONLY));
  // MoveFileW does not replace, so the existing b.txt stops it.
  EXPECT_FALSE(MoveFileW(u"C:\\a.txt", u"C:\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));  // a read-only source moves
  EXPECT_EQ(GetFile(u"C:\\b.txt"), "a");
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.txt"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\a.txt"), INVALID_FILE_ATTRIBUTES);

  // A rename that changes only case changes the name on the host.
  ASSERT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\B.TXT"));  // case only
  EXPECT_TRUE(HostExists("c/B.TXT"));
  EXPECT_FALSE(HostExists("c/b.txt"));
  // The lookup ignores case and the attributes stay with the file.
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.txt"), FILE_ATTRIBUTE_READONLY);

  // A folder moves with what is inside it and their attributes.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Old", nullptr));
  ASSERT_TRUE(PutFile(u"C:\\Old\\in.txt", "in"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Old\\in.txt", FILE_ATTRIBUTE_HIDDEN));
  // The source is named in a different case from the one it was made with.
  ASSERT_TRUE(MoveFileW(u"C:\\old", u"C:\\New"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\New\\in.txt"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFile(u"C:\\new\\IN.txt"), "in");

  // Another drive: files only when copying is allowed, folders never.
  MakeDir("d");
  // Flags 0 do not allow copying, so a move to another drive fails.
  EXPECT_FALSE(MoveFileExW(u"C:\\B.TXT", u"D:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_FALSE(MoveFileW(u"C:\\New", u"D:\\New"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  // MoveFileW allows copying for a file, and the attributes travel with it.
  EXPECT_TRUE(MoveFileW(u"C:\\B.TXT", u"D:\\b.txt"));
  EXPECT_EQ(GetFileAttributesW(u"D:\\b.txt"), FILE_ATTRIBUTE_READONLY);

  EXPECT_FALSE(MoveFileW(u"C:\\none", u"C:\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Operations, DeleteFile) {
  ASSERT_TRUE(PutFile(u"C:\\x.txt", "x"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\x.txt", FILE_ATTRIBUTE_HIDDEN));
  // A hidden file can be deleted, and the name matches whatever its case.
  ASSERT_TRUE(DeleteFileW(u"C:\\X.TXT"));
  EXPECT_FALSE(DeleteFileW(u"C:\\x.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A new file of the same name starts with fresh attributes.
  ASSERT_TRUE(PutFile(u"C:\\x.txt", "y"));
  // Only ARCHIVE, with no HIDDEN left over from the deleted file.
  EXPECT_EQ(GetFileAttributesW(u"C:\\x.txt"), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\D", nullptr));
  // A folder cannot be deleted as a file.
  EXPECT_FALSE(DeleteFileW(u"C:\\D"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\none\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Operations, Folders) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Top", nullptr));
  // The same name in a different case already exists.
  EXPECT_FALSE(CreateDirectoryW(u"c:\\TOP", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Sub", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(PutFile(u"C:\\Top\\f.txt", "f"));
  // A file already holds the name.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Top\\f.txt", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA("C:\\Top\\f.txt", nullptr));

  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top\\f.txt"));
  // ERROR_DIRECTORY when the name is a file, not a folder.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  ASSERT_TRUE(DeleteFileW(u"C:\\Top\\f.txt"));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Top"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top"));  // the process's current folder
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  // A read-only folder refuses removal until the attribute is cleared.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Top", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Top", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\top"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\top"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The drive root can never be removed.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A folder made again has none of the old folder's attributes.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Top", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Top"), FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace files_test
