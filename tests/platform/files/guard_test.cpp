// The name guard: a guard another holds, or a guard file that cannot be had,
// fails the call rather than stall it or let it go on unguarded; the guard
// follows its file's name; a fork while a thread holds it leaves the child
// free to make file calls; a call inside another takes its own folder's
// guard; every spelling of a file meets the same turn and guard.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "files_fixture.h"
#include "zwin/profile.h"

namespace files_test {
namespace {

class Guard : public FilesTest {
 protected:
  std::string GuardFile() const { return Host("meta/share.lock"); }

  // Locks the whole guard file through a description of its own, as a
  // process that is no part of the platform could.
  int LockWholeGuardFile() const {
    const int fd = ::open(GuardFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
};

// Each kind of call, with the guard held elsewhere, fails as a sharing
// violation instead of waiting for it; once it is free the same call works.
TEST_F(Guard, AGuardHeldElsewhereFailsTheCallAndItsReleaseLetsItThrough) {
  ASSERT_TRUE(PutFile(u"C:\\a.txt", "a"));
  const int holder = LockWholeGuardFile();
  ASSERT_GE(holder, 0);
  HANDLE h = Open(u"C:\\b.txt", GENERIC_WRITE, 0, CREATE_NEW);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(u"C:\\a.txt", u"C:\\c.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(u"C:\\a.txt"));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\d", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\x.ini"));
  EXPECT_FALSE(HostExists("c/b.txt"));
  EXPECT_FALSE(HostExists("c/d"));
  EXPECT_FALSE(HostExists("c/x.ini"));
  ::close(holder);
  h = Open(u"C:\\b.txt", GENERIC_WRITE, 0, CREATE_NEW);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(MoveFileW(u"C:\\a.txt", u"C:\\c.txt"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\x.ini"));
}

// A guard file that cannot be opened fails the call; one removed or
// replaced is followed to the file its name now stands for, made for the
// root's owner alone.
TEST_F(Guard, TheGuardFollowsItsFileAndNeverGoesWithoutOne) {
  ASSERT_TRUE(PutFile(u"C:\\a.txt", "a"));
  std::filesystem::remove(GuardFile());
  std::filesystem::create_directory(GuardFile());  // a folder in its place
  EXPECT_FALSE(PutFile(u"C:\\b.txt", "b"));
  EXPECT_FALSE(HostExists("c/b.txt"));
  std::filesystem::remove(GuardFile());

  ::umask(022);
  ASSERT_TRUE(PutFile(u"C:\\b.txt", "b"));
  struct stat st;
  ASSERT_EQ(::stat(GuardFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new file at the name, locked: this process locks that one, not the
  // file it had open.
  std::filesystem::remove(GuardFile());
  const int holder = LockWholeGuardFile();
  ASSERT_GE(holder, 0);
  EXPECT_FALSE(PutFile(u"C:\\c.txt", "c"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ::close(holder);
  EXPECT_TRUE(PutFile(u"C:\\c.txt", "c"));
}

std::atomic<int> g_stage{0};
std::thread::id g_worker;

// Holds the worker inside its file call, guard taken, until the test has
// forked.
void HoldInsideTheCall(const char* step) {
  if (std::this_thread::get_id() != g_worker || std::string(step) != "checked") return;
  g_stage = 1;
  while (g_stage.load() == 1) std::this_thread::yield();
}

// Children forked while another thread is inside a file call, holding the
// guard of its folder, make their own file calls in another folder (in the
// parent's folder they would rightly wait for the parent's call).
TEST_F(Guard, ChildrenForkedDuringAFileCallMakeTheirOwn) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\sub", nullptr));
  g_stage = 0;
  zwin::test::SetFileStepHook(&HoldInsideTheCall);
  std::thread worker([] {
    g_worker = std::this_thread::get_id();
    HANDLE h = Open(u"C:\\w.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  });
  while (g_stage.load() != 1) std::this_thread::yield();
  int hung = 0, failed = 0;
  for (int i = 0; i < 8; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(60);  // a hang ends the child rather than the test
      const std::u16string name = u"C:\\sub\\child" + std::u16string(1, static_cast<WCHAR>(u'0' + i)) + u".txt";
      _exit(PutFile(name.c_str(), "c") && WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\sub\\c.ini") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status)) {
      ++hung;
    } else if (WEXITSTATUS(status) != 0) {
      ++failed;
    }
  }
  g_stage = 2;
  worker.join();
  zwin::test::SetFileStepHook(nullptr);
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(HostExists("c/sub/child7.txt"));
}

// A process of its own that runs `hold` (60 s at most), once `hold` has
// written a byte to the descriptor it is given to say it holds what it
// holds: its pid, or -1 when it never said so.
pid_t StartHolder(void (*hold)(int ready)) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t holder = fork();
  if (holder == 0) {
    ::alarm(60);
    ::close(ready[0]);
    hold(ready[1]);
    _exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool said = holder > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (holder > 0 && !said) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
  return said ? holder : -1;
}

void StopHolder(pid_t holder) {
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

// Holds the guard of its call's folder for good, once the parent hears of it.
int g_heldFd = -1;
void StayInsideTheCall(const char* step) {
  if (std::string(step) != "checked") return;
  if (::write(g_heldFd, "x", 1) != 1) _exit(3);
  for (;;) ::pause();
}

// What a file call in C:\third, made from inside a call in C:\first, answered.
enum class Inner { kSameThread, kForkedChild };
Inner g_inner;
bool g_innerDone;
BOOL g_innerResult;
DWORD g_innerError;
void CallInThird(const char* step) {
  if (std::string(step) != "checked" || g_innerDone) return;
  g_innerDone = true;
  if (g_inner == Inner::kSameThread) {
    g_innerResult = PutFile(u"C:\\third\\inner.txt", "i");
    g_innerError = GetLastError();
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    ::alarm(60);
    const BOOL made = PutFile(u"C:\\third\\inner.txt", "i");
    _exit(made ? 0 : GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 2);
  }
  int status = 0;
  g_innerResult = TRUE;
  g_innerError = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    g_innerResult = FALSE;
    g_innerError = WEXITSTATUS(status) == 1 ? ERROR_SHARING_VIOLATION : ERROR_GEN_FAILURE;
  }
}

// A call made inside another call, or by a child forked inside one, in a
// folder of its own takes that folder's guard: with another process inside
// a call there, it fails rather than go on unguarded.
TEST_F(Guard, ACallInsideAnotherCallTakesItsOwnFoldersGuard) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\first", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\third", nullptr));
  const pid_t holder = StartHolder([](int ready) {
    g_heldFd = ready;
    zwin::test::SetFileStepHook(&StayInsideTheCall);
    PutFile(u"C:\\third\\held.txt", "h");
  });
  ASSERT_GT(holder, 0);
  for (Inner inner : {Inner::kSameThread, Inner::kForkedChild}) {
    SCOPED_TRACE(inner == Inner::kSameThread ? "same thread" : "forked child");
    g_inner = inner;
    g_innerDone = false;
    zwin::test::SetFileStepHook(&CallInThird);
    EXPECT_TRUE(PutFile(u"C:\\first\\outer.txt", "o"));
    zwin::test::SetFileStepHook(nullptr);
    ASSERT_TRUE(g_innerDone);
    EXPECT_FALSE(g_innerResult);
    EXPECT_EQ(g_innerError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(HostExists("c/third/inner.txt"));
  }
  StopHolder(holder);
  EXPECT_TRUE(PutFile(u"C:\\third\\inner.txt", "i"));
}

// Other spellings of C:\longfolder\cfg.ini: through a folder link, the
// folder's short name, another case, the long-path prefix and a relative
// step.
struct Spelling {
  const char* what;
  const WCHAR* name;
};
const Spelling kSpellings[] = {
    {"folder link", u"C:\\lk\\cfg.ini"},
    {"short name", u"C:\\LONGFO~1\\cfg.ini"},
    {"other case", u"c:\\LONGFOLDER\\CFG.INI"},
    {"long-path prefix", u"\\\\?\\C:\\longfolder\\cfg.ini"},
    {"relative step", u"C:\\lk\\..\\longfolder\\.\\cfg.ini"},
};

class GuardKeys : public Guard {
 protected:
  void SetUp() override {
    Guard::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\longfolder", nullptr));
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\lk", u"C:\\longfolder", SYMBOLIC_LINK_FLAG_DIRECTORY));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"x", u"1", kIni));
  }
  static constexpr const WCHAR* kIni = u"C:\\longfolder\\cfg.ini";
};

std::u16string Number(int i) {
  std::u16string s;
  for (char c : std::to_string(i)) s.push_back(static_cast<WCHAR>(c));
  return s;
}

// A writer's turn held by the file's name keeps out a profile write by any
// other spelling of it, which fails and writes nothing.
TEST_F(GuardKeys, AWritersTurnIsMetByEverySpellingOfItsFile) {
  for (const Spelling& c : kSpellings) {
    SCOPED_TRACE(c.what);
    void* turn = nullptr;
    ASSERT_EQ(zwin::TakeProfileWriterTurn(kIni, &turn), 0u);
    BOOL written = TRUE;
    DWORD error = 0;
    std::thread other([&] {
      written = WritePrivateProfileStringW(u"s", u"k", u"v", c.name);
      error = GetLastError();
    });
    other.join();
    zwin::ReleaseProfileWriterTurn(turn);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    WCHAR value[8] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", value, 8, kIni);
    EXPECT_EQ(std::u16string(value), u"");
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", c.name));
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", nullptr, kIni));
  }
}

// Two processes write keys of one ini, one by its name and one by another
// spelling, and each reads its key back after every write: no write that
// answered success is undone by the other's.
TEST_F(GuardKeys, TwoWritersOfOneIniBySpellingsLoseNothing) {
  constexpr int kWrites = 200;
  for (const Spelling& c : {kSpellings[0], kSpellings[1]}) {
    SCOPED_TRACE(c.what);
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
      children[w] = fork();
      ASSERT_GE(children[w], 0);
      if (children[w] != 0) continue;
      ::alarm(60);
      const WCHAR* name = w == 0 ? kIni : c.name;
      const WCHAR* key = w == 0 ? u"a" : u"b";
      int lost = 0;
      for (int i = 0; i < kWrites; ++i) {
        const std::u16string v = Number(i);
        if (!WritePrivateProfileStringW(u"s", key, v.c_str(), name)) _exit(2);
        ::usleep(1000);  // room for the other writer's rename
        WCHAR got[16] = {};
        GetPrivateProfileStringW(u"s", key, u"", got, 16, name);
        if (v != got) ++lost;
      }
      _exit(lost ? 1 : 0);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const WCHAR* key : {u"a", u"b"}) {
      WCHAR got[16] = {};
      GetPrivateProfileStringW(u"s", key, u"", got, 16, kIni);
      EXPECT_EQ(std::u16string(got), Number(kWrites - 1));
    }
  }
}

// A process that takes a file's writer turn again as soon as it lets go
// keeps another process's writes waiting one hold at most: each write has
// the turn at the next release, and every one goes through.
TEST_F(Guard, AWriterTurnKeptBackToBackLetsAnotherProcessWriteInTurn) {
  static constexpr const WCHAR* kFair = u"C:\\fair.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"x", u"1", kFair));
  const pid_t holder = StartHolder([](int ready) {
    for (bool told = false;;) {  // until killed
      void* turn = nullptr;
      if (zwin::TakeProfileWriterTurn(kFair, &turn) != 0) continue;
      WritePrivateProfileStringW(u"holder", u"n", u"1", kFair);
      if (!told) told = ::write(ready, "x", 1) == 1;
      ::usleep(100000);
      zwin::ReleaseProfileWriterTurn(turn);
    }
  });
  ASSERT_GT(holder, 0);
  constexpr int kWrites = 16;
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_TRUE(WritePrivateProfileStringW(u"other", Number(i).c_str(), u"v", kFair))
        << "write " << i << ": error " << GetLastError();
    ::usleep(1000);
  }
  StopHolder(holder);
  for (int i = 0; i < kWrites; ++i) {
    WCHAR got[8] = {};
    GetPrivateProfileStringW(u"other", Number(i).c_str(), u"", got, 8, kFair);
    EXPECT_EQ(std::u16string(got), u"v") << i;
  }
}

}  // namespace
}  // namespace files_test
