// CreateFileW dispositions and share modes, directories, and the functions
// on an open file.
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "files_fixture.h"

namespace files_test {
namespace {

using Handles = FilesTest;

// Every share bit at once, so an open made with it leaves every kind of access to other handles
// and is refused only by claims that others already hold.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each case starts from a fresh state: the file is deleted, then recreated with "old" only when
// the case wants it to exist. After that the open's success, its last error and the content left
// behind are checked.
TEST_F(Handles, DispositionsOnMissingAndExistingFiles) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;          // last error after the call
    // An empty string means the file exists but is empty afterwards, as after a create or a
    // truncation.
    const char* content;  // content afterwards (null: no file)
  } cases[] = {
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    DeleteFileW(u"C:\\d.txt");
    if (c.exists) {
      ASSERT_TRUE(PutFile(u"C:\\d.txt", "old"));
    }
    // The 999 is a stale value set on purpose. The cases that expect 0 then prove that a
    // successful open clears the last error instead of leaving the old value.
    SetLastError(999);
    HANDLE h = Open(u"C:\\d.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.content) {
      EXPECT_EQ(GetFile(u"C:\\d.txt"), c.content);
    } else {
      EXPECT_EQ(GetFileAttributesW(u"C:\\d.txt"), INVALID_FILE_ATTRIBUTES);
    }
  }
  // A missing parent folder is reported as a path error, not a file error, even when the
  // disposition would create the file.
  EXPECT_EQ(Open(u"C:\\nodir\\d.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A disposition of 0 is not one of the five valid values, so the open is refused before the disk
  // is touched.
  EXPECT_EQ(Open(u"C:\\x.txt", GENERIC_WRITE, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Open(u"C:\\d.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));  // truncation needs write access
}

TEST_F(Handles, ShareModesWithinTheProcess) {
  // Short names keep the table readable. A second open succeeds only when each handle's access is
  // allowed by the other's share mode. For example, {R, sR, W, sR|sW} fails because the first
  // shares only reading and the second wants to write.
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, A = FILE_READ_ATTRIBUTES;
  const DWORD sR = FILE_SHARE_READ, sW = FILE_SHARE_WRITE, sD = FILE_SHARE_DELETE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {R, sR, R, sR, true},
      {R, sR, W, sR | sW, false},  // the first does not share writing
      {R, sR | sW, W, sR, true},
      {R, sR | sW, W, sW, false},  // the second denies reading, which the first does
      {W, 0, R, kShareAll, false},
      {W, sR, R, sR | sW, true},
      {W, sR, R, sR, false},   // the second denies writing, which the first does
      {A, 0, R | W, 0, true},  // attribute-only opens do not take part
      {R | W, 0, A, 0, true},
      {R, sR | sD, DELETE, kShareAll, true},
      {R, sR, DELETE, kShareAll, false},
  };
  ASSERT_TRUE(PutFile(u"C:\\s.txt", "data"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                    << c.share2);
    // The upper-case name in the second open also checks that claims are matched without regard to
    // case.
    HANDLE first = Open(u"C:\\s.txt", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open(u"C:\\S.TXT", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second);
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
    // Closing ends the claim.
    HANDLE again = Open(u"C:\\s.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }
}

// Deleting or moving a name counts as delete access. A handle that withholds FILE_SHARE_DELETE
// blocks both, but the same handle with that bit allows the delete.
TEST_F(Handles, DeleteAndMoveNeedDeleteSharing) {
  ASSERT_TRUE(PutFile(u"C:\\k.txt", "x"));
  HANDLE h = Open(u"C:\\k.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(DeleteFileW(u"C:\\k.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(u"C:\\k.txt", u"C:\\k2.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  h = Open(u"C:\\k.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileW(u"C:\\k.txt"));
  CloseHandle(h);
}

TEST_F(Handles, ShareModesAcrossProcesses) {
  ASSERT_TRUE(PutFile(u"C:\\p.txt", "data"));
  // The two pipes order the processes. The child opens with no sharing and reports 'y' on ready,
  // then blocks reading done. So the parent's attempt at 309 happens while the child's claim is
  // certainly alive.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child exits with _exit so that it skips the test framework's teardown in the forked copy.
  if (child == 0) {
    HANDLE h = Open(u"C:\\p.txt", GENERIC_READ, 0, OPEN_EXISTING);
    char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // Even asking for every share bit fails, because the child's handle shares nothing. Claims
  // therefore reach across processes, not only across handles.
  EXPECT_EQ(Open(u"C:\\p.txt", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  // The child never closes its handle. Success here shows that a claim is released when its
  // process ends.
  HANDLE h = Open(u"C:\\p.txt", GENERIC_READ, kShareAll, OPEN_EXISTING);  // the claim died with the child
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(Handles, DirectoriesNeedBackupSemantics) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
  // The folder was created as "Dir" and is opened as "dir". Without FILE_FLAG_BACKUP_SEMANTICS a
  // folder cannot be opened at all.
  EXPECT_EQ(Open(u"C:\\dir", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE h = Open(u"C:\\dir", GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4];
  DWORD got;
  // A folder handle opened for reading still cannot read data.
  EXPECT_FALSE(ReadFile(h, buf, 4, &got, nullptr));
  // Any nonzero time will do. The check is only that the value written through a folder handle
  // reads back unchanged.
  FILETIME t = {0x12345600u, 0x01D00000u};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  FILETIME back;
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
  EXPECT_EQ(CompareFileTime(&t, &back), 0);
  CloseHandle(h);
  // CREATE_ALWAYS cannot replace an existing folder, even with backup semantics.
  EXPECT_EQ(Open(u"C:\\dir", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Handles, ReadWriteAndFilePointer) {
  HANDLE h = Open(u"C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteText(h, "hello world"));
  // high is preset to 7 so the check proves that GetFileSize writes 0 into it rather than leaving
  // it alone.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 11);

  // The file is 11 bytes long, so 5 back from the end lands at 11 - 5 = 6, the start of "world".
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "world");
  // got is preset to 9 to prove that a read at the end sets it to 0.
  DWORD got = 9;
  char buf[8];
  EXPECT_TRUE(ReadFile(h, buf, 8, &got, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(got, 0u);
  OVERLAPPED ov{};
  // Offset 11 equals the file size. An explicit offset at the end is an error, unlike the plain
  // read above.
  ov.u.s.Offset = 11;
  EXPECT_FALSE(ReadFile(h, buf, 8, &got, &ov));  // with an offset: end-of-file error
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  ov.u.s.Offset = 2;
  EXPECT_TRUE(ReadFile(h, buf, 3, &got, &ov));
  EXPECT_EQ(std::string(buf, got), "llo");

  // The pointer is at most 11 here, so moving back 20 would go below 0. The move fails instead of
  // clamping.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LONG hi = 0;
  // Passing hi makes this a 64-bit position. Setting the end at 5 truncates the file to "hello".
  EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  LARGE_INTEGER to, now;
  to.QuadPart = 1;
  ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 1);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_EQ(GetFile(u"C:\\rw.bin"), "hello");

  h = Open(u"C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteText(h, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);

  // With FILE_APPEND_DATA as the only access, each write goes to the end. The pointer moved to 0
  // is ignored, and "!" lands after "hello".
  h = Open(u"C:\\rw.bin", FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteText(h, "!"));
  CloseHandle(h);
  EXPECT_EQ(GetFile(u"C:\\rw.bin"), "hello!");

  // h was closed above. A stale handle value must fail with ERROR_INVALID_HANDLE, and closing it a
  // second time must also fail.
  EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));  // closed
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(h));
}

// An end moved out takes its room at once: where the file cannot grow (a
// file-size limit, the host's full disk for it) SetEndOfFile fails as a
// disk-full and the file keeps its size; a write past the limit fails the
// same way.
TEST_F(Handles, AnEndMovedOutWithoutRoomFailsAsADiskFull) {
  ASSERT_TRUE(PutFile(u"C:\\grow.bin", std::string(1000, 'a')));
  // The lambda's result becomes the exit code checked at 419. Bit 1 means moving the end to 8192
  // did not fail as a disk-full, bit 2 means the 200-byte write at 4000 did not, and 9 means the
  // open failed. The limit of 4096 is below both 8192 and 4000 + 200 = 4200.
  const int failed = zwin_test::ExitCodeUnderFileSizeLimit(4096, [] {
    HANDLE h = CreateFileW(u"C:\\grow.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 9;
    int code = 0;
    LARGE_INTEGER to{};
    to.QuadPart = 8192;
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || SetEndOfFile(h) || GetLastError() != ERROR_DISK_FULL)
      code |= 1;
    to.QuadPart = 4000;
    DWORD put = 0;
    const std::string bytes(200, 'b');
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) ||
        (WriteFile(h, bytes.data(), 200, &put, nullptr) && put == 200) || GetLastError() != ERROR_DISK_FULL)
      code |= 2;
    CloseHandle(h);
    return code;
  });
  EXPECT_EQ(failed, 0);
  // The original 1000 bytes must survive. The size may grow up to the limit during the failed
  // write, but it must never reach the refused 8192.
  const std::string left = GetFile(u"C:\\grow.bin");
  EXPECT_EQ(left.substr(0, 1000), std::string(1000, 'a'));
  EXPECT_LE(left.size(), 4096u);
  EXPECT_NE(left.size(), 8192u);
}

// Where the host cannot reserve room (no such call, or a file system that
// refuses it), an end moved out still takes its room: it grows the file with
// zeros, and without room it fails as a disk-full and the file keeps its size.
TEST_F(Handles, AnEndMovedOutTakesRoomWhereTheHostCannotReserveIt) {
  // Each errno is a way for fallocate to refuse. The end must still take its room through the
  // fallback for all three.
  for (int err : {ENOSYS, EINVAL, EOPNOTSUPP}) {
    SCOPED_TRACE(err);
    ASSERT_TRUE(PutFile(u"C:\\grow.bin", std::string(1000, 'a')));
    const int code = zwin_test::ExitCodeWithCallRefused(SYS_fallocate, err, [] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{12000, 12000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      HANDLE h = CreateFileW(u"C:\\grow.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return 9;
      int result = 0;
      LARGE_INTEGER to{};
      to.QuadPart = 8192;
      // 8192 is under the 12000 limit, so growing to it must succeed. 16384 is over the limit and
      // must fail, leaving the size at 8192 (bit 4 checks this).
      if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) result |= 1;
      to.QuadPart = 16384;
      if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || SetEndOfFile(h) || GetLastError() != ERROR_DISK_FULL)
        result |= 2;
      if (GetFileSize(h, nullptr) != 8192) result |= 4;
      CloseHandle(h);
      return result;
    });
    EXPECT_EQ(code, 0);
    // A worked size: the 1000 original bytes plus 8192 - 1000 = 7192 zero bytes from the
    // successful growth, and nothing from the failed one.
    EXPECT_EQ(GetFile(u"C:\\grow.bin"), std::string(1000, 'a') + std::string(7192, '\0'));
  }
}

// A FIFO or a device put at a name by a process outside the platform is
// refused at once by every call that would open it (a FIFO's open waits for
// a writer, a device reads without end), and the calls beside it in its
// folder go on. It can still be moved and deleted.
TEST_F(Handles, AFifoOrADeviceAtANameIsRefusedWithoutWaiting) {
  struct Call {
    const char* what;
    // act returns true only when the call behaved as required. It is false both for a wrong
    // success and for a wrong error.
    std::function<bool()> act;  // true when the call failed as it should
  };
  auto refused = [](HANDLE h, DWORD error) {
    // The last error is read before CloseHandle, which could otherwise overwrite it when the open
    // wrongly succeeded.
    const DWORD e = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return h == INVALID_HANDLE_VALUE && e == error;
  };
  // Every open targets the special name with no sharing.
  auto opened = [](DWORD access, DWORD disposition) { return Open(u"C:\\k\\x", access, 0, disposition); };
  auto copyDenied = [](const WCHAR* from, const WCHAR* to) {
    return !CopyFileW(from, to, FALSE) && GetLastError() == ERROR_ACCESS_DENIED;
  };
  // The order matters. The calls that must be refused run first, then "move" puts x back where it
  // was, and "delete" removes it last, so the checks at 498 expect x to be gone.
  const std::vector<Call> calls = {
      {"open to read", [&] { return refused(opened(GENERIC_READ, OPEN_EXISTING), ERROR_ACCESS_DENIED); }},
      {"open to write", [&] { return refused(opened(GENERIC_WRITE, OPEN_ALWAYS), ERROR_ACCESS_DENIED); }},
      {"truncate", [&] { return refused(opened(GENERIC_WRITE, TRUNCATE_EXISTING), ERROR_ACCESS_DENIED); }},
      {"replace", [&] { return refused(opened(GENERIC_WRITE, CREATE_ALWAYS), ERROR_ACCESS_DENIED); }},
      {"create new", [&] { return refused(opened(GENERIC_WRITE, CREATE_NEW), ERROR_FILE_EXISTS); }},
      {"copy from", [&] { return copyDenied(u"C:\\k\\x", u"C:\\k\\copy"); }},
      {"copy onto", [&] { return copyDenied(u"C:\\k\\plain", u"C:\\k\\x"); }},
      {"open beside", [] { return PutFile(u"C:\\k\\beside", "beside") && GetFile(u"C:\\k\\beside") == "beside"; }},
      {"move", [] { return MoveFileExW(u"C:\\k\\x", u"C:\\k\\y", 0) && MoveFileExW(u"C:\\k\\y", u"C:\\k\\x", 0); }},
      {"delete", [] { return DeleteFileW(u"C:\\k\\x") != FALSE; }},
  };
  // Each kind gets a freshly built C:\k, removed at the end of the iteration, so the device round
  // does not see leftovers from the FIFO round.
  for (Special kind : {Special::kFifo, Special::kDevice}) {
    SCOPED_TRACE(SpecialName(kind));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\k", nullptr));
    ASSERT_TRUE(PutFile(u"C:\\k\\plain", "plain"));
    if (!MakeSpecial(Host("c/k/x"), kind)) {
      ASSERT_EQ(kind, Special::kDevice);
      std::filesystem::remove_all(Host("c/k"));
      continue;  // no privilege to make a device here
    }
    for (const Call& c : calls) {
      SCOPED_TRACE(c.what);
      // Each call runs through ExitCodeWithin. A call that blocks on the FIFO, or reads a device
      // without end, then fails this check instead of stalling the whole test.
      EXPECT_EQ(ExitCodeWithin(5, [&] { return c.act() ? 0 : 1; }), 0);
    }
    EXPECT_FALSE(HostExists("c/k/x"));
    // A refused copy must not leave a partial destination file behind.
    EXPECT_FALSE(HostExists("c/k/copy"));
    EXPECT_EQ(HostText("c/k/plain"), "plain");
    std::filesystem::remove_all(Host("c/k"));
  }
}

TEST_F(Handles, DeleteOnClose) {
  // DELETE access is requested together with FILE_FLAG_DELETE_ON_CLOSE. The name stays visible
  // while the handle is open and disappears when it closes.
  HANDLE h = Open(u"C:\\gone.tmp", GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetFileAttributesW(u"C:\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Handles, AttributesAreKeptPerPath) {
  ASSERT_TRUE(PutFile(u"C:\\a.txt", "x"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Folder", nullptr));
  // The same value is applied to a file and to a folder, and both are read back through names that
  // differ only in case.
  struct Case {
    DWORD set;
    DWORD file;    // what a file answers afterwards
    DWORD folder;  // what a folder answers afterwards
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY},
      {0, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
  };
  // A newly written file starts with the archive bit set.
  EXPECT_EQ(GetFileAttributesW(u"C:\\a.txt"), FILE_ATTRIBUTE_ARCHIVE);  // a new file
  EXPECT_EQ(GetFileAttributesW(u"C:\\folder"), FILE_ATTRIBUTE_DIRECTORY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\A.TXT", c.set));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\folder", c.set));
    EXPECT_EQ(GetFileAttributesW(u"c:\\a.txt"), c.file);
    EXPECT_EQ(GetFileAttributesW(u"C:\\FOLDER"), c.folder);
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, while a missing last element gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(u"C:\\none\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetFileAttributesW(u"C:\\none.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\a.txt", GetFileExInfoStandard, &info));
  EXPECT_EQ(info.nFileSizeLow, 1u);
  // The last case set 0, so the file now reads back as NORMAL.
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // GetFileExMaxInfoLevel marks the end of the levels and is not itself a valid level.
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\a.txt", GetFileExMaxInfoLevel, &info));
}

// Each attempt changes or removes the read-only file and must fail with ERROR_ACCESS_DENIED.
// Clearing the attribute is what makes the final delete succeed.
TEST_F(Handles, ReadOnlyFilesRefuseWritesAndDeletes) {
  ASSERT_TRUE(PutFile(u"C:\\ro.txt", "keep"));
  ASSERT_TRUE(PutFile(u"C:\\other.txt", "other"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* what;
    bool (*attempt)();
  } cases[] = {
      {"open for writing", [] { return Open(u"C:\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"create always", [] { return Open(u"C:\\ro.txt", GENERIC_READ, 0, CREATE_ALWAYS) != INVALID_HANDLE_VALUE; }},
      {"open for delete", [] { return Open(u"C:\\ro.txt", DELETE, 0, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"delete", [] { return DeleteFileW(u"C:\\ro.txt") != FALSE; }},
      {"replace by move",
       [] { return MoveFileExW(u"C:\\other.txt", u"C:\\ro.txt", MOVEFILE_REPLACE_EXISTING) != FALSE; }},
      {"copy over", [] { return CopyFileW(u"C:\\other.txt", u"C:\\ro.txt", FALSE) != FALSE; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.attempt());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(GetFile(u"C:\\ro.txt"), "keep");  // reading is fine
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
}

// Replacing a hidden file with CREATE_ALWAYS must repeat the hidden bit. Asking for NORMAL is
// refused. Asking for HIDDEN succeeds, and the replacement also gains ARCHIVE.
TEST_F(Handles, CreateAlwaysKeepsHiddenAndSystemUnlessAsked) {
  ASSERT_TRUE(PutFile(u"C:\\h.txt", "x"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\h.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Open(u"C:\\h.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE h = Open(u"C:\\h.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\h.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(Handles, FileTimes) {
  HANDLE h = Open(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME created = {0x11111111u, 0x01C00000u}, written = {0x22222222u, 0x01D00000u};
  ASSERT_TRUE(SetFileTime(h, &created, nullptr, &written));
  FILETIME c, a, w;
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(CompareFileTime(&c, &created), 0);
  EXPECT_EQ(CompareFileTime(&w, &written), 0);
  FILETIME zero = {0, 0};
  // A zero FILETIME means "leave as it is", so both times keep the values set at 593.
  ASSERT_TRUE(SetFileTime(h, &zero, nullptr, &zero));  // zero: leave as it is
  ASSERT_TRUE(GetFileTime(h, &c, nullptr, &w));
  EXPECT_EQ(CompareFileTime(&c, &created), 0);
  EXPECT_EQ(CompareFileTime(&w, &written), 0);
  CloseHandle(h);
  h = Open(u"C:\\t.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Setting a time needs write access, so a read-only handle is refused.
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  struct Case {
    FILETIME a, b;
    LONG result;
  } cases[] = {
      {{1, 0}, {2, 0}, -1},          {{2, 0}, {1, 0}, 1},
      {{5, 1}, {5, 1}, 0},           {{0xFFFFFFFFu, 0}, {0, 1}, -1},  // the high part decides
      {{0, 0x80000000u}, {0, 1}, 1},                                  // unsigned, not signed
  };
  // A worked comparison: {0xFFFFFFFF, 0} against {0, 1} compares the high parts first, 0 < 1, so
  // the result is -1 despite the larger low part. 0x80000000 against 1 compares as unsigned, so it
  // is larger and the result is 1.
  for (const auto& k : cases) EXPECT_EQ(CompareFileTime(&k.a, &k.b), k.result);
}

TEST_F(Handles, AnsiNamesGoThroughTheCodePage) {
  // The byte in the narrow name passes through the ANSI code page before it reaches the host, so
  // the host name at 624 is made of different bytes.
  HANDLE h = CreateFileA("C:\\caf\xE9.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);  // 1252 é
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(HostExists("c/caf\xC3\xA9.txt"));
  // The upper-case narrow spelling finds the same file. Case folding therefore also applies to the
  // converted character.
  EXPECT_NE(GetFileAttributesA("C:\\CAF\xC9.TXT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFileA("c:\\caf\xE9.txt"));
}

}  // namespace
}  // namespace files_test
