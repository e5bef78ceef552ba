// Calls that bind a name to a file, or change what a name stands for, while
// a second thread plants a link at that name at each window inside the call
// (between the lookup and the open, the open and the share claim, the claim
// and the act): a symbolic link or a second name of an outside file, made
// under a side name and moved over the name (a folder is first moved aside).
// The call acts on what stood at the name when it began, a held name stays
// held, and the outside file or folder stays as it was. Also what a handle
// answers for the object it names, and renames onto a name made meanwhile.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files_fixture.h"
#include "zwin/security.h"

namespace files_test {
namespace {

constexpr char16_t kName[] = u"C:\\w\\name";
constexpr char16_t kSide[] = u"C:\\w\\side";
constexpr char16_t kAside[] = u"C:\\w\\aside";
constexpr char16_t kMoved[] = u"C:\\w\\moved";
constexpr char16_t kSource[] = u"C:\\w\\source";
constexpr char16_t kCopy[] = u"C:\\w\\copy";
constexpr char16_t kOutsideFile[] = u"C:\\Windows\\System32\\victim.dat";
constexpr char16_t kOutsideFolder[] = u"C:\\Windows\\System32";
constexpr char kOutsideBytes[] = "outside";
constexpr char kOutsideHost[] = "c/Windows/System32/victim.dat";

enum class Link { kSymbolic, kHard };

// The second thread, started by the step hook at the chosen window of the
// caller's call.
struct Race {
  const char* step = nullptr;
  bool folder = false;
  std::thread::id caller;
  bool fired = false;
  std::thread planter;
  std::atomic<bool> calling{false};
  std::atomic<bool> done{false};
  bool planted = false;  // the link took the name
};

Race* g_race = nullptr;

void Plant(Race* r) {
  r->calling = true;
  if (r->folder) {
    MoveFileExW(kName, kAside, 0);
    r->planted = MoveFileExW(kSide, kName, 0) != FALSE;
  } else {
    r->planted = MoveFileExW(kSide, kName, MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  r->done = true;
}

void AtStep(const char* step) {
  Race* r = g_race;
  if (!r || r->fired || std::this_thread::get_id() != r->caller || std::strcmp(step, r->step) != 0) return;
  r->fired = true;
  r->planter = std::thread(&Plant, r);
  // Until the planter is through, or long enough after it began that it
  // waits for this call to end.
  while (!r->calling) std::this_thread::yield();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  while (!r->done && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool RenameTo(HANDLE h, const std::u16string& name, bool replace) {
  std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->u.ReplaceIfExists = replace ? 1 : 0;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  for (size_t i = 0; i < name.size(); ++i) info->FileName[i] = name[i];
  return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Host views of the machine root, for the checks.
struct HostView {
  std::string root;
  struct stat Stat(const std::string& rel, bool follow = false) const {
    struct stat st {};
    const std::string path = root + "/" + rel;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) st.st_ino = 0;
    return st;
  }
  // Whether the host entry is the file or folder that was there (by inode).
  bool Is(const std::string& rel, ino_t ino) const {
    struct stat st = Stat(rel);
    return st.st_ino == ino && !S_ISLNK(st.st_mode);
  }
  // Whether the host entry is the planted link: a symbolic link, or a
  // second name of the outside file.
  bool IsPlanted(const std::string& rel, Link link) const {
    struct stat st = Stat(rel);
    if (link == Link::kSymbolic) return S_ISLNK(st.st_mode);
    return st.st_ino != 0 && st.st_ino == Stat(kOutsideHost).st_ino;
  }
};

class BoundNames : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\w", nullptr));
    ASSERT_TRUE(PutFile(kOutsideFile, kOutsideBytes));
  }
  void TearDown() override {
    zwin::test::SetFileStepHook(nullptr);
    g_race = nullptr;
    FilesTest::TearDown();
  }
  HostView View() const { return HostView{Root()}; }
};

// What each call under test does and what must hold after it.
struct Subject {
  HostView host;
  Link link;
  ino_t original = 0;   // the file or folder at the name before the call
  HANDLE handle = INVALID_HANDLE_VALUE;
  BOOL result = FALSE;
};

struct Call {
  const char* name;
  bool folder;
  std::vector<const char*> windows;   // the windows the call has
  void (*setup)(Subject* s);          // before the race is armed (the name already holds "mine")
  void (*act)(Subject* s);            // the call, racing
  void (*check)(Subject* s, const Race& r);
};

void NoSetup(Subject*) {}

HANDLE OpenName(DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(kName, access, share, nullptr, disposition, flags, nullptr);
}

// A handle held without delete sharing: the planter's move is refused, and
// what is written through the handle is read back by the name.
void CheckHeldAndWritten(Subject* s, const Race& r) {
  ASSERT_NE(s->handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(r.planted) << "the held name was replaced";
  EXPECT_TRUE(WriteText(s->handle, "new"));
  CloseHandle(s->handle);
  EXPECT_EQ(GetFile(kName), s->original ? "minenew" : "new");
  EXPECT_FALSE(s->host.IsPlanted("c/w/name", s->link));
}

const Call kCalls[] = {
    {"OpenExisting", false, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) {
       s->handle = OpenName(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
       if (s->handle != INVALID_HANDLE_VALUE) SetFilePointer(s->handle, 0, nullptr, FILE_END);
     },
     &CheckHeldAndWritten},
    {"CreateNew", false, {"checked", "opened", "claimed"},
     [](Subject* s) {
       ASSERT_TRUE(DeleteFileW(kName));
       s->original = 0;
     },
     [](Subject* s) { s->handle = OpenName(GENERIC_WRITE, 0, CREATE_NEW); }, &CheckHeldAndWritten},
    // The driver's way: no link followed, and the handle tells what it holds.
    {"OpenReparsePoint", false, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) {
       s->handle = OpenName(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
       if (s->handle != INVALID_HANDLE_VALUE) SetFilePointer(s->handle, 0, nullptr, FILE_END);
     },
     [](Subject* s, const Race& r) {
       ASSERT_NE(s->handle, INVALID_HANDLE_VALUE);
       BY_HANDLE_FILE_INFORMATION info{};
       ASSERT_TRUE(GetFileInformationByHandle(s->handle, &info));
       EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
       EXPECT_EQ(info.nNumberOfLinks, 1u);
       EXPECT_EQ(info.nFileIndexLow, static_cast<DWORD>(s->original));
       CheckHeldAndWritten(s, r);
     }},
    {"DeleteFile", false, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) { s->result = DeleteFileW(kName); },
     [](Subject* s, const Race& r) {
       EXPECT_TRUE(s->result);
       // The file went; the link came after and stays.
       EXPECT_TRUE(r.planted);
       EXPECT_TRUE(s->host.IsPlanted("c/w/name", s->link));
     }},
    {"MoveFile", false, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) { s->result = MoveFileExW(kName, kMoved, 0); },
     [](Subject* s, const Race&) {
       EXPECT_TRUE(s->result);
       EXPECT_TRUE(s->host.Is("c/w/moved", s->original));
     }},
    {"RenameByHandle", false, {"checked", "claimed"},
     [](Subject* s) {
       s->handle = OpenName(GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
       ASSERT_NE(s->handle, INVALID_HANDLE_VALUE);
     },
     [](Subject* s) { s->result = RenameTo(s->handle, kMoved, false); },
     [](Subject* s, const Race&) {
       CloseHandle(s->handle);
       EXPECT_TRUE(s->result);
       EXPECT_TRUE(s->host.Is("c/w/moved", s->original));
     }},
    {"DeleteOnClose", false, {"claimed"},
     [](Subject* s) {
       s->handle = OpenName(GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE);
       ASSERT_NE(s->handle, INVALID_HANDLE_VALUE);
     },
     [](Subject* s) { s->result = CloseHandle(s->handle); },
     [](Subject* s, const Race& r) {
       EXPECT_TRUE(s->result);
       EXPECT_TRUE(r.planted);
       EXPECT_TRUE(s->host.IsPlanted("c/w/name", s->link));
     }},
    {"CopyOnto", false, {"checked", "opened", "claimed"},
     [](Subject*) { ASSERT_TRUE(PutFile(kSource, "copied")); },
     [](Subject* s) { s->result = CopyFileW(kSource, kName, FALSE); },
     [](Subject* s, const Race&) { EXPECT_TRUE(s->result); }},
    {"CopyFrom", false, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) { s->result = CopyFileW(kName, kCopy, FALSE); },
     [](Subject* s, const Race&) {
       EXPECT_TRUE(s->result);
       EXPECT_EQ(GetFile(kCopy), "mine");
     }},
    // Folders: a hold, with a file then made in it by path.
    {"HoldFolder", true, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) {
       s->handle = OpenName(FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
     },
     [](Subject* s, const Race& r) {
       ASSERT_NE(s->handle, INVALID_HANDLE_VALUE);
       EXPECT_FALSE(r.planted) << "the held folder was replaced";
       EXPECT_TRUE(PutFile(u"C:\\w\\name\\f.txt", "f"));
       CloseHandle(s->handle);
       EXPECT_TRUE(s->host.Is("c/w/name", s->original));
       EXPECT_EQ(GetFile(u"C:\\w\\name\\f.txt"), "f");
     }},
    {"RemoveDirectory", true, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) { s->result = RemoveDirectoryW(kName); },
     [](Subject* s, const Race& r) {
       EXPECT_TRUE(s->result);
       EXPECT_TRUE(r.planted);
       EXPECT_TRUE(s->host.IsPlanted("c/w/name", s->link));
     }},
    {"MoveFolder", true, {"checked", "opened", "claimed"}, &NoSetup,
     [](Subject* s) { s->result = MoveFileExW(kName, kMoved, 0); },
     [](Subject* s, const Race&) {
       EXPECT_TRUE(s->result);
       EXPECT_TRUE(s->host.Is("c/w/moved", s->original));
     }},
    // A new folder with a descriptor of its own: the descriptor lands on it.
    {"CreateDirectory", true, {"checked", "opened"},
     [](Subject* s) {
       ASSERT_TRUE(RemoveDirectoryW(kName));
       s->original = 0;
     },
     [](Subject* s) {
       SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
       PSID everyone = nullptr;
       AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
       std::vector<BYTE> acl(64);
       InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION);
       AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, FILE_GENERIC_READ, everyone);
       SECURITY_DESCRIPTOR sd{};
       InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
       SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
       SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
       s->result = CreateDirectoryW(kName, &sa);
       FreeSid(everyone);
     },
     [](Subject* s, const Race&) { EXPECT_TRUE(s->result); }},
};

struct RaceCase {
  const Call* call;
  const char* window;
  Link link;
};

std::vector<RaceCase> AllRaces() {
  std::vector<RaceCase> out;
  for (const Call& c : kCalls)
    for (const char* w : c.windows) {
      out.push_back({&c, w, Link::kSymbolic});
      if (!c.folder) out.push_back({&c, w, Link::kHard});  // folders take no second names
    }
  return out;
}

std::string NameOf(const RaceCase& c) {
  return std::string(c.call->name) + "_" + c.window + (c.link == Link::kSymbolic ? "_symbolic" : "_hard");
}

std::string RaceName(const testing::TestParamInfo<RaceCase>& info) { return NameOf(info.param); }

void PrintTo(const RaceCase& c, std::ostream* os) { *os << NameOf(c); }

// The outside folder's own descriptor, as bytes.
std::string FolderSecurity() {
  DWORD need = 0;
  GetFileSecurityW(kOutsideFolder, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  std::string bytes(need, '\0');
  if (need && !GetFileSecurityW(kOutsideFolder, DACL_SECURITY_INFORMATION, bytes.data(), need, &need)) bytes.clear();
  return bytes;
}

class RaceAtWindow : public BoundNames, public testing::WithParamInterface<RaceCase> {};

TEST_P(RaceAtWindow, TheCallActsOnWhatStoodAtTheName) {
  const RaceCase& c = GetParam();
  Subject s{View(), c.link};
  if (c.call->folder) {
    ASSERT_TRUE(CreateDirectoryW(kName, nullptr));
    ASSERT_TRUE(CreateSymbolicLinkW(kSide, kOutsideFolder, SYMBOLIC_LINK_FLAG_DIRECTORY));
  } else {
    ASSERT_TRUE(PutFile(kName, "mine"));
    ASSERT_TRUE(c.link == Link::kSymbolic ? CreateSymbolicLinkW(kSide, kOutsideFile, 0) != 0
                                          : CreateHardLinkW(kSide, kOutsideFile, nullptr) != FALSE);
  }
  s.original = View().Stat("c/w/name").st_ino;
  c.call->setup(&s);
  if (HasFatalFailure()) return;
  const std::string outsideSecurity = FolderSecurity();

  Race race;
  race.step = c.window;
  race.folder = c.call->folder;
  race.caller = std::this_thread::get_id();
  g_race = &race;
  zwin::test::SetFileStepHook(&AtStep);
  c.call->act(&s);
  zwin::test::SetFileStepHook(nullptr);
  g_race = nullptr;
  if (race.planter.joinable()) race.planter.join();
  ASSERT_TRUE(race.fired) << "the call has no window " << c.window;

  c.call->check(&s, race);
  EXPECT_EQ(HostText(kOutsideHost), kOutsideBytes);
  EXPECT_NE(View().Stat("c/Windows/System32").st_ino, 0u);
  EXPECT_FALSE(S_ISLNK(View().Stat("c/Windows/System32").st_mode));
  EXPECT_FALSE(HostExists("c/Windows/System32/f.txt"));
  EXPECT_EQ(FolderSecurity(), outsideSecurity);
}

INSTANTIATE_TEST_SUITE_P(Windows, RaceAtWindow, testing::ValuesIn(AllRaces()), &RaceName);

// A handle answers for the object it names: its number of names, and a
// link only when it was opened on the link itself.
TEST_F(BoundNames, AHandleAnswersForItsObject) {
  ASSERT_TRUE(PutFile(u"C:\\w\\file", "bytes"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\w\\file", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\w\\second", u"C:\\w\\file", nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\w\\sym", u"C:\\w\\file", 0));
  ASSERT_TRUE(PutFile(u"C:\\w\\single", "one"));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\w\\symsingle", u"C:\\w\\single", 0));
  struct Case {
    const WCHAR* path;
    DWORD flags;
    DWORD links;
    bool reparse;
    bool hidden;
  } const cases[] = {
      {u"C:\\w\\file", 0, 2, false, true},
      {u"C:\\w\\second", 0, 2, false, true},
      {u"C:\\w\\sym", 0, 2, false, true},
      {u"C:\\w\\sym", FILE_FLAG_OPEN_REPARSE_POINT, 1, true, false},
      {u"C:\\w\\second", FILE_FLAG_OPEN_REPARSE_POINT, 2, false, true},
      {u"C:\\w\\symsingle", 0, 1, false, false},
      {u"C:\\w\\symsingle", FILE_FLAG_OPEN_REPARSE_POINT, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path) + (c.flags ? " itself" : ""));
    HANDLE h = Open(c.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, c.flags);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    EXPECT_EQ(info.nNumberOfLinks, c.links);
    EXPECT_EQ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, c.reparse);
    EXPECT_EQ((info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0, c.hidden);
  }
  // The name a handle was opened by now names another file: the handle
  // still answers for its own, never with the other file's attributes.
  HANDLE h = Open(u"C:\\w\\single", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(PutFile(u"C:\\w\\other", "other, longer"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\w\\other", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(MoveFileExW(u"C:\\w\\other", u"C:\\w\\single", MOVEFILE_REPLACE_EXISTING));
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM), 0u);
  EXPECT_EQ(info.nFileSizeLow, 3u);
  CloseHandle(h);
}

// A name that was free when a rename looked is taken only while it still
// is: a file made and held there meanwhile (here by the call's own thread,
// which the name guard lets through) is never replaced.
TEST_F(BoundNames, ARenameOntoAFreeNameNeverReplacesAFileMadeMeanwhile) {
  struct Case {
    const char* what;
    bool byHandle;
    bool replace;
    DWORD error;
  } const cases[] = {
      {"MoveFileExW", false, false, ERROR_ALREADY_EXISTS},
      {"MoveFileExW replacing", false, true, ERROR_SHARING_VIOLATION},
      {"rename by handle", true, false, ERROR_ALREADY_EXISTS},
      {"rename by handle replacing", true, true, ERROR_SHARING_VIOLATION},
  };
  static HANDLE made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PutFile(kSource, "source"));
    HANDLE source = Open(kSource, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    made = INVALID_HANDLE_VALUE;
    zwin::test::SetFileStepHook([](const char* step) {
      if (made != INVALID_HANDLE_VALUE || std::strcmp(step, "claimed") != 0) return;
      made = CreateFileW(kMoved, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
      WriteText(made, "made meanwhile");
    });
    const BOOL ok = c.byHandle ? RenameTo(source, kMoved, c.replace)
                               : MoveFileExW(kSource, kMoved, c.replace ? MOVEFILE_REPLACE_EXISTING : 0);
    const DWORD error = GetLastError();
    zwin::test::SetFileStepHook(nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
    CloseHandle(made);
    CloseHandle(source);
    EXPECT_EQ(GetFile(kMoved), "made meanwhile");
    EXPECT_EQ(GetFile(kSource), "source");
    ASSERT_TRUE(DeleteFileW(kMoved));
  }
}

// A link moves and goes as itself: a hold on what it names does not stop it.
TEST_F(BoundNames, ALinkMovesAndGoesWhateverHoldsWhatItNames) {
  HANDLE held = Open(kOutsideFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CreateSymbolicLinkW(kName, kOutsideFile, 0));
  EXPECT_TRUE(MoveFileExW(kName, kMoved, 0));
  EXPECT_TRUE(GetFileAttributesW(kMoved) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_TRUE(DeleteFileW(kMoved));
  CloseHandle(held);
  EXPECT_EQ(HostText(kOutsideHost), kOutsideBytes);
}

}  // namespace
}  // namespace files_test
