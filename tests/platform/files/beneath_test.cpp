// A process outside the platform swaps a folder on the way with a host link
// to a folder beside the machine root while file calls run: every call acts
// in the folder the stand-in found, so nothing lands beside the root. And a
// folder with an entry held below it without delete sharing stays put.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "support/folder_swapper.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace files_test {
namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Every file below `dir`, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_directory()) out.push_back(fs::relative(it->path(), dir).string());
  }
  return out;
}

class Beneath : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    char name[] = "/tmp/zelm-beside-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    beside_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(beside_, ec);
    FilesTest::TearDown();
  }
  // The folders from `swapped` down to `leaf` (host paths below the drive
  // folder), mirrored beside the root, so a call led through the link finds
  // its way there.
  void Mirror(const std::string& swapped, const std::string& leaf) {
    fs::create_directories(beside_ + "/" + leaf.substr(swapped.size()));
    for (const char* f : {"f.txt", "x.ini"}) std::ofstream(beside_ + "/" + leaf.substr(swapped.size()) + "/" + f) << "beside";
  }
  std::string beside_;
};

TEST_F(Beneath, ASwappedDriverFolderLeadsNoCallBesideTheRoot) {
  const std::string leaf = "c/Windows/System32/spool/drivers/x64/3";
  const WCHAR* folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  for (const char* swapped : {"c/Windows", "c/Windows/System32", "c/Windows/System32/spool",
                              "c/Windows/System32/spool/drivers", "c/Windows/System32/spool/drivers/x64",
                              "c/Windows/System32/spool/drivers/x64/3"}) {
    SCOPED_TRACE(swapped);
    MakeDir(leaf);
    Mirror(swapped, leaf);
    const std::vector<std::string> before = FilesBelow(beside_);
    std::vector<std::pair<std::u16string, std::string>> made;  // what calls that answered success left
    std::vector<std::u16string> failed;  // names whose making answered failure: left nowhere
    // One round of calls: every call that answers success leaves its entry
    // in the root; a create or a copy that fails leaves none. Returns how
    // many answered success.
    auto round = [&](int i) {
      const std::u16string dir = std::u16string(folder) + u"\\";
      const std::u16string n = Wide(std::to_string(i));
      const std::string text = "data " + std::to_string(i);
      int ok = 0;
      auto note = [&](bool done, const std::u16string& name, const std::string& content) {
        if (done) {
          made.emplace_back(name, content);
          ++ok;
        } else {
          failed.push_back(name);
        }
      };
      note(PutFile((dir + u"f" + n + u".dll").c_str(), text), u"f" + n + u".dll", text);
      note(CopyFileW((dir + u"f" + n + u".dll").c_str(), (dir + u"c" + n + u".dll").c_str(), FALSE),
           u"c" + n + u".dll", text);
      if (CopyFileW((dir + u"c" + n + u".dll").c_str(), (dir + u"m" + n + u".tmp").c_str(), FALSE) &&
          MoveFileExW((dir + u"m" + n + u".tmp").c_str(), (dir + u"m" + n + u".dll").c_str(),
                      MOVEFILE_REPLACE_EXISTING)) {
        made.emplace_back(u"m" + n + u".dll", text);
        ++ok;
      }
      note(CreateDirectoryW((dir + u"d" + n).c_str(), nullptr), u"d" + n, "");
      DeleteFileW((dir + u"f.txt").c_str());
      if (WritePrivateProfileStringW(u"s", (u"k" + n).c_str(), u"v", (dir + u"x.ini").c_str())) ++ok;
      return ok;
    };
    {
      zwin_test::FolderSwapper swapper(Host(swapped), beside_);
      ASSERT_TRUE(swapper.running());
      for (int i = 0; i < 20; ++i) round(i);
    }
    // With the folder back in place, every call of a round answers success.
    EXPECT_EQ(round(20), 5);
    EXPECT_EQ(FilesBelow(beside_), before) << "written or left beside the root";
    for (const auto& [name, text] : made) {
      const std::string host = Host(leaf) + "/" + Narrow(name);
      if (text.empty()) {
        EXPECT_TRUE(fs::is_directory(host)) << host;
      } else {
        EXPECT_EQ(HostText(leaf + "/" + Narrow(name)), text) << host;
      }
    }
    for (const std::u16string& name : failed) EXPECT_FALSE(HostExists(leaf + "/" + Narrow(name))) << Narrow(name);
    fs::remove_all(Host("c/Windows/System32/spool"));
    fs::remove_all(beside_);
    fs::create_directories(beside_);
  }
}

TEST_F(Beneath, ASwappedProfileFolderLeadsNoWriteBesideTheRoot) {
  MakeDir("c/d");
  Mirror("c/d", "c/d");
  std::vector<std::u16string> written;
  {
    zwin_test::FolderSwapper swapper(Host("c/d"), beside_);
    ASSERT_TRUE(swapper.running());
    for (int i = 0; i < 150; ++i) {
      const std::u16string key = u"k" + Wide(std::to_string(i));
      if (WritePrivateProfileStringW(u"s", key.c_str(), u"v", u"C:\\d\\x.ini")) written.push_back(key);
    }
  }
  // With the folder back in place, a write answers success.
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"after", u"v", u"C:\\d\\x.ini"));
  written.push_back(u"after");
  EXPECT_EQ(FilesBelow(beside_), (std::vector<std::string>{"f.txt", "x.ini"}));
  std::ifstream in(beside_ + "/x.ini");
  std::string besideText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(besideText, "beside");
  EXPECT_EQ(FilesBelow(Host("c/d")), (std::vector<std::string>{"x.ini"})) << "a temporary file left";
  for (const std::u16string& key : written) {
    WCHAR got[8] = {};
    GetPrivateProfileStringW(u"s", key.c_str(), u"", got, 8, u"C:\\d\\x.ini");
    EXPECT_EQ(std::u16string(got), u"v") << Narrow(key);
  }
}

// A drive or share folder put in a link's place, pointing beside the root,
// is no volume: every call by a name on it answers as CreateFileW does, and
// nothing beside the root is read, listed, made or given a record.
TEST_F(Beneath, AVolumeFolderLinkedOutLeadsNoCallBesideTheRoot) {
  MakeDir("c");
  MakeDir("unc/srv/share");
  Mirror("", "");
  struct Case {
    const char* volume;
    const WCHAR* folder;
    DWORD error;  // CreateFileW's answer for a name on it
  } const cases[] = {{"c", u"C:", ERROR_PATH_NOT_FOUND}, {"unc/srv/share", u"\\\\srv\\share", ERROR_BAD_NETPATH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    fs::rename(Host(c.volume), Host(c.volume) + ".away");
    fs::create_directory_symlink(beside_, Host(c.volume));
    const std::vector<std::string> before = FilesBelow(beside_);
    const std::u16string folder = c.folder;
    const std::u16string file = folder + u"\\f.txt", ini = folder + u"\\x.ini";
    EXPECT_EQ(Open(file.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    WIN32_FILE_ATTRIBUTE_DATA data;
    WIN32_FIND_DATAW found;
    auto find = [&](const std::u16string& pattern) {
      HANDLE h = FindFirstFileW(pattern.c_str(), &found);
      return h != INVALID_HANDLE_VALUE && FindClose(h);
    };
    struct Call {
      const char* what;
      std::function<bool()> call;
    } const calls[] = {
        {"GetFileAttributesW", [&] { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }},
        {"GetFileAttributesExW", [&] { return GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) != 0; }},
        {"FindFirstFileW *", [&] { return find(folder + u"\\*"); }},
        {"FindFirstFileW name", [&] { return find(file); }},
        {"SetFileAttributesW", [&] { return SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN) != 0; }},
        {"CreateDirectoryW", [&] { return CreateDirectoryW((folder + u"\\d").c_str(), nullptr) != 0; }},
        {"WritePrivateProfileStringW", [&] { return WritePrivateProfileStringW(u"s", u"k", u"v", ini.c_str()) != 0; }},
    };
    for (const Call& call : calls) {
      SetLastError(0);
      EXPECT_FALSE(call.call()) << call.what;
      EXPECT_EQ(GetLastError(), c.error) << call.what;
    }
    WCHAR got[16] = {};
    GetPrivateProfileStringW(u"s", u"k", u"none", got, 16, ini.c_str());
    EXPECT_EQ(std::u16string(got), u"none");
    EXPECT_EQ(FilesBelow(beside_), before) << "written beside the root";
    EXPECT_FALSE(fs::exists(Host("meta/" + std::string(c.volume)))) << "a record kept for a file beside the root";
    fs::remove(Host(c.volume));
    fs::rename(Host(c.volume) + ".away", Host(c.volume));
  }
}

// The system folders a fresh root gets are made in its drive folder, never
// through a link put in that folder's place.
TEST_F(Beneath, SystemFoldersAreNeverMadeThroughALinkedDrive) {
  const std::string fresh = Root() + "-fresh";
  fs::create_directories(fresh);
  fs::create_directory_symlink(beside_, fresh + "/c");
  ASSERT_EQ(zwin::SetMachineRoot(fresh), 0u);
  const DWORD attributes = GetFileAttributesW(u"C:\\Windows");
  const DWORD error = GetLastError();
  ASSERT_EQ(zwin::SetMachineRoot(Root()), 0u);
  EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FilesBelow(beside_), std::vector<std::string>());
  EXPECT_FALSE(fs::exists(beside_ + "/Windows"));
  fs::remove_all(fresh);
}

TEST_F(Beneath, AFolderWithAnEntryHeldBelowItStays) {
  ASSERT_TRUE(MakeNestedFile());
  struct Case {
    const char* what;
    const WCHAR* held;
    DWORD share;
    DWORD flags;
    bool stays;
  } const cases[] = {
      {"file read, no delete sharing", u"C:\\hm\\a\\b\\f", FILE_SHARE_READ | FILE_SHARE_WRITE, 0, true},
      {"folder, no delete sharing", u"C:\\hm\\a\\b", FILE_SHARE_READ, FILE_FLAG_BACKUP_SEMANTICS, true},
      {"file with delete sharing", u"C:\\hm\\a\\b\\f", FILE_SHARE_READ | FILE_SHARE_DELETE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE held = Open(c.held, GENERIC_READ, c.share, OPEN_EXISTING, c.flags);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE second = Open(c.held, GENERIC_READ, c.share, OPEN_EXISTING, c.flags);  // counted, not replaced
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    for (const WCHAR* folder : {u"C:\\hm\\a", u"C:\\hm"}) {
      const std::u16string moved = std::u16string(folder) + u"-moved";
      if (c.stays) {
        EXPECT_FALSE(MoveFileExW(folder, moved.c_str(), 0)) << Narrow(folder);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(HostExists("c/hm/a/b/f"));
      } else {
        EXPECT_TRUE(MoveFileExW(folder, moved.c_str(), 0)) << Narrow(folder);
        EXPECT_TRUE(MoveFileExW(moved.c_str(), folder, 0)) << Narrow(folder);
      }
    }
    CloseHandle(held);
    EXPECT_TRUE(MoveFileExW(u"C:\\hm\\a", u"C:\\hm\\z", 0));
    EXPECT_TRUE(MoveFileExW(u"C:\\hm\\z", u"C:\\hm\\a", 0));
  }
}

// A hold that comes while a folder moves has the folder put back. Where the
// put-back cannot be made (a process outside the platform took the old name
// meanwhile), the call answers for where the folder is: it moved.
TEST_F(Beneath, AFolderHeldWhileItMovesGoesBackOrAnswersAsMoved) {
  struct Case {
    const char* what;
    bool nameTaken;
    BOOL answer;
    const char* folderAt;
  } const cases[] = {
      {"put back", false, FALSE, "c/hm/a"},
      {"old name taken meanwhile", true, TRUE, "c/hm/z"},
  };
  static HANDLE held;
  static std::string takeName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(MakeNestedFile());
    held = INVALID_HANDLE_VALUE;
    takeName = c.nameTaken ? Host("c/hm/a") : std::string();
    zwin::test::SetFileStepHook([](const char* step) {
      if (held != INVALID_HANDLE_VALUE || std::string(step) != "renamed") return;
      held = CreateFileW(u"C:\\hm\\z\\b\\f", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (!takeName.empty()) ::mkdir(takeName.c_str(), 0777);
    });
    const BOOL ok = MoveFileExW(u"C:\\hm\\a", u"C:\\hm\\z", 0);
    const DWORD error = GetLastError();
    zwin::test::SetFileStepHook(nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ok, c.answer);
    EXPECT_EQ(error, ok ? 0u : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(HostExists(std::string(c.folderAt) + "/b/f"));
    EXPECT_EQ(ReadAll(held), "f");
    CloseHandle(held);
    fs::remove_all(Host("c/hm"));
  }
}

}  // namespace
}  // namespace files_test
