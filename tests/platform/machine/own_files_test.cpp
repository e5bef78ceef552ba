// The files the stand-in keeps for itself under the machine root: a link
// planted at one of their names is never written through, whether its
// target is there or not, and a root of another host user is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/registry.h"
#include "zwin/sync.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSecret[] = "bytes of a file outside the root";

bool PutFile(const WCHAR *name) {
  HANDLE h =
      CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  CloseHandle(h);
  return true;
}

bool FileCall() { return PutFile(u"C:\\b.txt"); }

bool MakeMutex(const WCHAR *name) {
  HANDLE h = CreateMutexW(nullptr, TRUE, name);
  if (!h)
    return false;
  ReleaseMutex(h);
  CloseHandle(h);
  return true;
}

bool NamedMutex() { return MakeMutex(u"Global\\ZelmOwnFiles"); }
bool AnotherNamedMutex() { return MakeMutex(u"Global\\ZelmOwnFilesToo"); }
bool SetAttributes() {
  return SetFileAttributesW(u"C:\\a.txt", FILE_ATTRIBUTE_HIDDEN) != FALSE;
}

bool WriteProfile() {
  zwin::SetMachineProfile(zwin::GetMachineProfile());
  return true;
}

// A file locked in place (the guards, a named object's file) is refused
// with ERROR_ACCESS_DENIED while a link stands at its name; one written by
// replacement (a path record, the machine profile) replaces the link.
struct Case {
  const char *what;
  const char *rel;
  bool (*call)();
  bool refused;
};

const Case kCases[] = {
    {"the share guard", "meta/share.lock", FileCall, true},
    {"a named mutex's file", "kernel-objects/global/ZelmOwnFiles.mutex",
     NamedMutex, true},
    {"the named objects' guard", "kernel-objects/global/.guard",
     AnotherNamedMutex, true},
    {"a path record", "meta/c/a.txt:zm", SetAttributes, false},
    {"the machine profile", "machine-profile.txt", WriteProfile, false},
};

class OwnFiles : public zwin_test::MachineTest {
protected:
  void SetUp() override {
    zwin_test::MachineTest::SetUp();
    outside_ = zwin_test::MakeTempFolder("zelm-outside-");
    ASSERT_FALSE(outside_.empty());
    ASSERT_TRUE(PutFile(u"C:\\a.txt"));
    HANDLE h = CreateMutexW(
        nullptr, FALSE,
        u"Global\\ZelmOwnFilesSetUp"); // makes the namespace folder
    ASSERT_NE(h, nullptr);
    CloseHandle(h);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(outside_, ec);
    zwin_test::MachineTest::TearDown();
  }

  std::string Target() const { return outside_ + "/target"; }

  void PlantLink(const char *rel) const {
    const std::string at = Root() + "/" + rel;
    fs::create_directories(fs::path(at).parent_path());
    std::error_code ec;
    fs::remove(at, ec);
    ASSERT_EQ(::symlink(Target().c_str(), at.c_str()), 0) << at;
  }

  std::string outside_;
};

TEST_F(OwnFiles, ALinkAtAnOwnFileNeverReachesItsTarget) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
      fs::remove(Target());
      if (!dangling) {
        std::ofstream(Target(), std::ios::binary) << kSecret;
        ASSERT_EQ(::chmod(Target().c_str(), 0600), 0);
      }
      PlantLink(c.rel);
      SetLastError(0);
      const bool worked = c.call();
      if (c.refused) {
        EXPECT_FALSE(worked);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      } else {
        EXPECT_TRUE(worked);
        struct stat st;
        ASSERT_EQ(::lstat((Root() + "/" + c.rel).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)); // the link was replaced
      }
      struct stat st;
      if (dangling) {
        EXPECT_NE(::lstat(Target().c_str(), &st), 0);
      } else {
        ASSERT_EQ(::lstat(Target().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::ifstream in(Target(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), kSecret);
      }
      fs::remove(Root() + "/" + c.rel);
      EXPECT_TRUE(c.call()); // with the link gone the call works
    }
  }
}

// The guard is made for this user alone; one already there keeps its mode,
// and one with a second name is refused.
TEST_F(OwnFiles, TheGuardIsTheRootOwnersAndAModeIsSetOnlyOnAFileMadeHere) {
  const std::string guard = Root() + "/meta/share.lock";
  struct stat st;
  ASSERT_EQ(::stat(guard.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  fs::remove(guard);
  std::ofstream(guard).flush();
  ASSERT_EQ(::chmod(guard.c_str(), 0640), 0);
  ASSERT_TRUE(FileCall());
  ASSERT_EQ(::stat(guard.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::remove(guard);
  std::ofstream(Target()).flush();
  ASSERT_EQ(::link(Target().c_str(), guard.c_str()), 0);
  EXPECT_FALSE(FileCall());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A root belongs to the host user who owns its folder: any other user,
// the superuser included, is refused at its first call.
TEST_F(OwnFiles, ARootOfAnotherUserIsRefused) {
  if (::geteuid() != 0) {
    // A user that cannot hand its root away is given a folder of the
    // superuser's: even a read there is refused, where a missing file would
    // answer 2.
    ASSERT_EQ(zwin::SetMachineRoot("/usr"), static_cast<DWORD>(ERROR_SUCCESS));
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(u"C:\\a.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(zwin::SetMachineRoot(Root()), static_cast<DWORD>(ERROR_SUCCESS));
    return;
  }
  ASSERT_EQ(::chown(Root().c_str(), 65534, 65534), 0);
  SetLastError(0);
  EXPECT_FALSE(PutFile(u"C:\\c.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs::exists(Root() + "/c/c.txt"));
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\ZelmOwnFilesOther"),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetAttributes());
  EXPECT_EQ(GetFileAttributesW(u"C:\\a.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zelm", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(::chown(Root().c_str(), 0, 0), 0);
  EXPECT_TRUE(PutFile(u"C:\\c.txt"));
}

} // namespace

namespace {

// A store rewritten by a rename meets readers that opened its old file: each
// reader opens the name again and reads one whole store, never a refusal.
TEST_F(OwnFiles, AStoreReplacedUnderAReaderIsReadAgain) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZelmOwnFiles", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const auto put = [&](DWORD value) {
    return RegSetValueExW(key, u"Value", 0, REG_DWORD,
                          reinterpret_cast<const BYTE *>(&value), sizeof value);
  };
  ASSERT_EQ(put(0), ERROR_SUCCESS);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (DWORD i = 1; i <= 400; ++i)
      if (put(i) != ERROR_SUCCESS)
        ::_exit(1);
    ::_exit(0);
  }
  int failed = 0, reads = 0;
  int status = 0;
  for (;;) {
    const bool ended = ::waitpid(writer, &status, WNOHANG) == writer;
    DWORD value = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"Value", nullptr, nullptr,
                         reinterpret_cast<BYTE *>(&value),
                         &size) != ERROR_SUCCESS)
      ++failed;
    ++reads;
    if (ended)
      break;
  }
  RegCloseKey(key);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failed, 0) << "of " << reads << " reads";
}

} // namespace

namespace {

// Something other than a folder where one of the stand-in's folders stands
// is refused with why, never taken for a missing folder (which a create
// would go on to make, and a store read as empty).
TEST_F(OwnFiles, ANonFolderAtAnOwnFolderIsRefusedWithWhy) {
  struct NonFolder {
    const char *what;
    bool (*plant)(const std::string &at);
  };
  const NonFolder kNonFolders[] = {
      {"a file",
       [](const std::string &at) {
         return static_cast<bool>(std::ofstream(at) << "not a folder");
       }},
      {"a FIFO",
       [](const std::string &at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
  };
  const std::string folder = Root() + "/kernel-objects/global";
  for (const NonFolder &n : kNonFolders) {
    SCOPED_TRACE(n.what);
    fs::remove_all(folder);
    ASSERT_TRUE(n.plant(folder));
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\ZelmNonFolder"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(zwin::MutexRefusal().find(
                  std::string("the folder kernel-objects/global is ") + n.what +
                  ", not a folder"),
              std::string::npos)
        << zwin::MutexRefusal();
    EXPECT_TRUE(fs::is_regular_file(folder) || fs::is_fifo(folder));
  }
  fs::remove(folder);
  EXPECT_TRUE(NamedMutex());
}

} // namespace
