// Privileged writes of settings files while someone plants a link at the
// moment between the check and the write: at the file's name (a symbolic
// link or a second name of an outside file, made under a side name and
// renamed over) or in place of the folder that holds it. What the link names
// stays as it was; the write lands in the driver's own file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "services/entry_open_test_hooks.h"
#include "services/ini_lock.h"
#include "services/ini_section.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "services/privileged_write.h"
#include "settings/data_folder_security.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/security.h"
#include "zwin/text.h"

namespace {

enum class Plant { kSymbolicLink, kHardLink, kFolderLink };

constexpr char16_t kTarget[] = u"C:\\_zelm\\sub\\x.ini";
constexpr char16_t kFolder[] = u"C:\\_zelm\\sub";
constexpr char16_t kOutsideFile[] = u"C:\\Windows\\System32\\x.ini";
constexpr char16_t kOutsideFolder[] = u"C:\\Windows\\System32";
constexpr char kOutsideBytes[] = "[s]\r\noutside=1\r\n";

bool Put(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string Get(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[256];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(h);
  return out;
}

// Plants once, when a call that changes the disk first names the target.
struct Planter {
  Plant plant;
  bool fired = false;
  bool planted = false;
};

void PlantOnce(const WCHAR* path, void* context) {
  auto* p = static_cast<Planter*>(context);
  if (p->fired || lstrcmpiW(path, kTarget) != 0) return;
  p->fired = true;
  if (p->plant == Plant::kFolderLink) {
    p->planted = MoveFileExW(kFolder, u"C:\\_zelm\\sub.old", 0) &&
                 CreateSymbolicLinkW(kFolder, kOutsideFolder, SYMBOLIC_LINK_FLAG_DIRECTORY);
    return;
  }
  const WCHAR* side = u"C:\\_zelm\\sub\\side.tmp";
  const bool made = p->plant == Plant::kSymbolicLink ? CreateSymbolicLinkW(side, kOutsideFile, 0) != 0
                                                     : CreateHardLinkW(side, kOutsideFile, nullptr) != 0;
  p->planted = made && MoveFileExW(side, kTarget, MOVEFILE_REPLACE_EXISTING);
  if (made && !p->planted) DeleteFileW(side);
}

class PrivilegedHold : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Layout();
  }
  // The data folder with the target and a copy source, and the outside file.
  void Layout() {
    SetFileAttributesW(kOutsideFile, FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(Root() + "/c/_zelm");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
    ASSERT_TRUE(Put(kTarget, "[s]\r\nold=1\r\n"));
    ASSERT_TRUE(Put(u"C:\\_zelm\\source.ini", "[s]\r\nk=v\r\n"));
    CreateDirectoryW(u"C:\\Windows", nullptr);
    CreateDirectoryW(kOutsideFolder, nullptr);
    ASSERT_TRUE(Put(kOutsideFile, kOutsideBytes));
    ASSERT_TRUE(SetFileAttributesW(kOutsideFile, FILE_ATTRIBUTE_SYSTEM));
    // The source is newer than the target, so a copy if changed copies.
    HANDLE h = CreateFileW(kTarget, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME old = {0x5A5A0000u, 0x01C50000u};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);
  }
  void TearDown() override {
    zwin::test::SetFileChangeHook(nullptr, nullptr);
    MachineTest::TearDown();
  }
};

struct Writer {
  const char* name;
  int (*write)();
  const char* lands;  // what the driver's file then holds
};

const Writer kWriters[] = {
    {"IniWriteString", [] { return static_cast<int>(IniWriteString(u"s", u"k", u"v", kTarget)); },
     "[s]\r\nold=1\r\nk=v\r\n"},
    {"IniWriteSectionKeys", [] { return static_cast<int>(IniWriteSectionKeys(u"s", u"k=v\0", kTarget)); },
     "[s]\r\nold=1\r\nk=v\r\n"},
    {"SettingsFileWriteSection", [] { return static_cast<int>(SettingsFileWriteSection(u"s", u"k=v\0", kTarget)); },
     "[s]\r\nk=v\r\n"},
    {"IniWriteKeepFileTime", [] { return IniWriteKeepFileTime(u"s", u"k", u"v", kTarget, 0); },
     "[s]\r\nold=1\r\nk=v\r\n"},
    {"FileCopy", [] { return FileCopy(u"C:\\_zelm\\source.ini", kTarget, FALSE); }, "[s]\r\nk=v\r\n"},
    {"FileCopyIfChanged", [] { return FileCopyIfChanged(kTarget, u"C:\\_zelm\\source.ini", 0); }, "[s]\r\nk=v\r\n"},
};

TEST_F(PrivilegedHold, ALinkPlantedBetweenCheckAndWriteIsNeverWrittenThrough) {
  const struct {
    const char* what;
    Plant plant;
  } plants[] = {{"symbolic link", Plant::kSymbolicLink},
                {"hard link", Plant::kHardLink},
                {"folder link", Plant::kFolderLink}};
  for (const Writer& writer : kWriters) {
    for (const auto& p : plants) {
      SCOPED_TRACE(std::string(writer.name) + ", " + p.what);
      Layout();
      Planter planter{p.plant, false, false};
      zwin::test::SetFileChangeHook(&PlantOnce, &planter);
      PrivilegedWritesBegin();
      const int written = writer.write();
      PrivilegedWritesEnd();
      zwin::test::SetFileChangeHook(nullptr, nullptr);
      EXPECT_TRUE(planter.fired);
      EXPECT_EQ(Get(kOutsideFile), kOutsideBytes);
      EXPECT_EQ(GetFileAttributesW(kOutsideFile), static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
      EXPECT_EQ(Get(std::u16string(kOutsideFolder) + u"\\side.tmp"), "<missing>");
      // The folder stays a folder of its own, and the write is there.
      EXPECT_EQ(GetFileAttributesW(kFolder), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
      EXPECT_FALSE(GetFileAttributesW(kTarget) & FILE_ATTRIBUTE_REPARSE_POINT);
      EXPECT_EQ(written, 1);
      EXPECT_EQ(Get(kTarget), writer.lands);
    }
  }
}

// Each privileged writer where the file cannot grow past a file-size limit
// (the host's full disk for it): the write fails as a disk-full and leaves
// the file byte for byte as it was, and the step that ran it answers the
// same, whatever the writer's caller did with the answer.
TEST_F(PrivilegedHold, AWriteWithoutRoomChangesNothingAndFailsTheStep) {
  std::string pad = "[pad]\r\n";
  for (int i = 0; pad.size() < 6000; ++i) pad += "p" + std::to_string(i) + "=" + std::string(90, 'x') + "\r\n";
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    Layout();
    const std::string before = "[s]\r\nold=1\r\n" + pad;
    ASSERT_TRUE(Put(kTarget, before));
    ASSERT_TRUE(Put(u"C:\\_zelm\\source.ini", "[s]\r\nk=v\r\n" + pad + pad));
    const int failed = zwin_test::ExitCodeUnderFileSizeLimit(5000, [&] {
      const PrivilegedWriteScope step;
      SetLastError(0);
      int code = writer.write() != 0 ? 1 : 0;
      if (GetLastError() != ERROR_DISK_FULL) code |= 2;
      if (step.Answer(TRUE) != FALSE || GetLastError() != ERROR_DISK_FULL) code |= 4;
      return code;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(Get(kTarget) == before) << Get(kTarget).size();
    // With room the same write goes through.
    PrivilegedWriteScope step;
    EXPECT_EQ(writer.write(), 1);
    EXPECT_EQ(step.Answer(TRUE), TRUE);
    EXPECT_NE(Get(kTarget), before);
  }
}

// Each privileged writer where the platform refuses the write: a read-only
// settings file, a link in place of its folder, a file in place of its
// folder. The write fails and so does the step that ran it, with the
// write's error, whatever the writer's caller did with the answer; the
// step's answer keeps that error while later writes go through. A copy
// that replaces its target makes a read-only one writable first, as it
// always did.
TEST_F(PrivilegedHold, ARefusedWriteFailsTheStepWithItsError) {
  enum class Refuse { kReadOnlyFile, kFolderLink, kFileForFolder };
  const struct {
    const char* what;
    Refuse refuse;
  } refusals[] = {{"read-only file", Refuse::kReadOnlyFile},
                  {"link for the folder", Refuse::kFolderLink},
                  {"file for the folder", Refuse::kFileForFolder}};
  for (const Writer& writer : kWriters) {
    for (const auto& r : refusals) {
      SCOPED_TRACE(std::string(writer.name) + ", " + r.what);
      Layout();
      const std::string before = Get(kTarget);
      switch (r.refuse) {
        case Refuse::kReadOnlyFile:
          ASSERT_TRUE(SetFileAttributesW(kTarget, FILE_ATTRIBUTE_READONLY));
          break;
        case Refuse::kFolderLink:
          ASSERT_TRUE(MoveFileExW(kFolder, u"C:\\_zelm\\sub.old", 0));
          ASSERT_TRUE(CreateSymbolicLinkW(kFolder, kOutsideFolder, SYMBOLIC_LINK_FLAG_DIRECTORY));
          break;
        case Refuse::kFileForFolder:
          ASSERT_TRUE(MoveFileExW(kFolder, u"C:\\_zelm\\sub.old", 0));
          ASSERT_TRUE(Put(kFolder, "a file"));
          break;
      }
      const bool replaces = writer.write == kWriters[5].write && r.refuse == Refuse::kReadOnlyFile;
      {
        const PrivilegedWriteScope step;
        SetLastError(0);
        const int written = writer.write();
        const DWORD error = GetLastError();
        // A later write that goes through leaves the step's answer as it was.
        ASSERT_TRUE(IniWriteString(u"s", u"k", u"v", u"C:\\_zelm\\other.ini"));
        SetLastError(0);
        if (replaces) {
          EXPECT_EQ(written, 1);
          EXPECT_EQ(step.Answer(TRUE), TRUE);
          continue;
        }
        EXPECT_EQ(written, 0);
        EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(step.Answer(TRUE), FALSE);
        EXPECT_EQ(GetLastError(), error);
      }
      EXPECT_EQ(Get(kOutsideFile), kOutsideBytes);
      if (r.refuse == Refuse::kReadOnlyFile) {
        EXPECT_EQ(Get(kTarget), before);
        SetFileAttributesW(kTarget, FILE_ATTRIBUTE_NORMAL);
      }
    }
  }
  // A write refused before a step leaves the step's answer alone; one
  // refused in a step nested in another fails both.
  Layout();
  ASSERT_TRUE(SetFileAttributesW(kTarget, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(IniWriteString(u"s", u"k", u"v", kTarget));
  const PrivilegedWriteScope outer;
  EXPECT_EQ(outer.Answer(TRUE), TRUE);
  {
    const PrivilegedWriteScope inner;
    EXPECT_FALSE(IniWriteString(u"s", u"k", u"v", kTarget));
    EXPECT_EQ(inner.Answer(TRUE), FALSE);
  }
  EXPECT_EQ(outer.Answer(TRUE), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetFileAttributesW(kTarget, FILE_ATTRIBUTE_NORMAL);
}

// An ini writer kept out past the bound by another caller's lock of the
// file writes nothing, and fails the step it runs in with the lock's error.
TEST_F(PrivilegedHold, AWriterKeptOutByTheIniLockFailsTheStep) {
  Layout();
  const std::string before = Get(kTarget);
  const DWORD bound = IniLockSetWaitBound(50);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    IniLock lock;
    EXPECT_EQ(IniLockTake(kTarget, &lock), 1);
    stage = 1;
    while (stage.load() != 2) Sleep(1);
  });
  while (stage.load() != 1) Sleep(1);
  for (const char* writer : {"IniWriteString", "IniWriteSectionKeys"}) {
    SCOPED_TRACE(writer);
    const PrivilegedWriteScope step;
    const BOOL written = std::string(writer) == "IniWriteString" ? IniWriteString(u"s", u"k", u"v", kTarget)
                                                                 : IniWriteSectionKeys(u"s", u"k=v\0", kTarget);
    EXPECT_FALSE(written);
    EXPECT_EQ(step.Answer(TRUE), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  }
  stage = 2;
  holder.join();
  IniLockSetWaitBound(bound);
  EXPECT_EQ(Get(kTarget), before);
}

// While a file is held, a write by path reaches the held file; the hold ends
// cleanly, and a file it made that nothing filled goes again.
TEST_F(PrivilegedHold, HoldsOnlyWhilePrivilegedAndLeavesNothingBehind) {
  {
    SettingsFileHold hold;
    EXPECT_EQ(1, SettingsFileHoldForWrite(kTarget, &hold));
    EXPECT_EQ(hold.file, nullptr);  // not privileged: nothing held
  }
  PrivilegedWritesBegin();
  {
    SettingsFileHold hold;
    ASSERT_EQ(1, SettingsFileHoldForWrite(kTarget, &hold));
    ASSERT_NE(hold.file, nullptr);
    EXPECT_FALSE(MoveFileExW(u"C:\\_zelm\\source.ini", kTarget, MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(kTarget));
    EXPECT_FALSE(MoveFileExW(kFolder, u"C:\\_zelm\\other", 0));
    EXPECT_FALSE(RemoveDirectoryW(kFolder));
    SettingsFileHold nested;  // the same file again on this thread
    EXPECT_EQ(1, SettingsFileHoldForWrite(kTarget, &nested));
    EXPECT_EQ(nested.file, nullptr);
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", kTarget));
  }
  EXPECT_EQ(Get(kTarget), "[s]\r\nold=1\r\nk=v\r\n");
  EXPECT_TRUE(MoveFileExW(kFolder, u"C:\\_zelm\\other", 0));
  EXPECT_TRUE(MoveFileExW(u"C:\\_zelm\\other", kFolder, 0));
  // A key removed from a missing file makes no file.
  EXPECT_TRUE(IniWriteString(u"s", u"k", nullptr, u"C:\\_zelm\\sub\\new.ini"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\_zelm\\sub\\new.ini"), INVALID_FILE_ATTRIBUTES);
  // A folder on the way that is a link refuses the write.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\link", kOutsideFolder, SYMBOLIC_LINK_FLAG_DIRECTORY));
  EXPECT_FALSE(IniWriteString(u"s", u"k", u"v", u"C:\\_zelm\\link\\x.ini"));
  PrivilegedWritesEnd();
  EXPECT_EQ(Get(kOutsideFile), kOutsideBytes);
}

// A step's own folder: new in the temporary folder, open to SYSTEM and the
// administrators only (nothing handed down from the parent), kept from
// renames while held, and gone with its files at the end.
TEST_F(PrivilegedHold, PrivateFolderIsTheStepsOwnAndGoesAgain) {
  PrivateFolder folder;
  ASSERT_EQ(1, PrivateFolderCreate(&folder));
  WCHAR temp[260];
  ASSERT_GT(GetTempPathW(260, temp), 0u);
  EXPECT_EQ(std::u16string(folder.path).rfind(temp, 0), 0u);
  DWORD need = 0;
  GetFileSecurityW(folder.path, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  std::string descriptor(need ? need : 1, '\0');
  ASSERT_TRUE(GetFileSecurityW(folder.path, DACL_SECURITY_INFORMATION, descriptor.data(), need, &need));
  WORD control = 0;
  std::memcpy(&control, descriptor.data() + 2, 2);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
  ASSERT_NE(dacl, nullptr);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID expected[2] = {};
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &expected[0]));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &expected[1]));
  ASSERT_EQ(dacl->AceCount, 2);
  for (DWORD i = 0; i < 2; ++i) {
    LPVOID ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, expected[i]));
    EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, 0x1F01FFu);
  }
  for (PSID sid : expected) FreeSid(sid);
  const std::u16string path = folder.path;
  EXPECT_FALSE(MoveFileExW(path.c_str(), (path + u".x").c_str(), 0));
  ASSERT_TRUE(Put(path + u"\\f.ini", "x"));
  PrivateFolderRelease(&folder);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(folder.handle, nullptr);
}

// The names in a folder (without "." and "..").
std::set<std::u16string> Names(const std::u16string& folder) {
  std::set<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = found.cFileName;
    if (name != u"." && name != u"..") names.insert(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

std::u16string TempFolder() {
  WCHAR temp[260] = {};
  GetTempPathW(260, temp);
  std::u16string folder = temp;
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder;
}

// Fails the open of the step's own folder once it was made, as a failing
// file system would.
void FailPrivateFolderOpen(const WCHAR* path, HANDLE* handle, void* context) {
  const auto* temp = static_cast<const std::u16string*>(context);
  if (std::u16string(path).rfind(*temp + u"\\zelm", 0) != 0) return;
  CloseHandle(*handle);
  *handle = INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SHARING_VIOLATION);
}

// A folder made and then not held goes again: nothing is left in the
// temporary folder, and the open's error is the answer.
TEST_F(PrivilegedHold, PrivateFolderThatCannotBeHeldGoesAgain) {
  const std::u16string temp = TempFolder();
  const std::set<std::u16string> before = Names(temp);
  zelm::test::SetEntryOpenHook(&FailPrivateFolderOpen, const_cast<std::u16string*>(&temp));
  PrivateFolder folder;
  SetLastError(0);
  const int made = PrivateFolderCreate(&folder);
  const DWORD error = GetLastError();
  zelm::test::SetEntryOpenHook(nullptr, nullptr);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(folder.handle, nullptr);
  EXPECT_EQ(folder.path[0], 0);
  EXPECT_EQ(Names(temp), before);
}

// The step's folder goes with everything in it: sub-folders with their
// files, a read-only file, and links, which go as links (what they name
// stays).
TEST_F(PrivilegedHold, PrivateFolderGoesWithItsSubfoldersAndLinks) {
  const std::u16string outsideFiles = u"C:\\outside";
  CreateDirectoryW(outsideFiles.c_str(), nullptr);
  ASSERT_TRUE(Put(outsideFiles + u"\\kept.txt", "kept"));
  PrivateFolder folder;
  ASSERT_EQ(1, PrivateFolderCreate(&folder));
  const std::u16string path = folder.path;
  ASSERT_TRUE(CreateDirectoryW((path + u"\\sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((path + u"\\sub\\deeper").c_str(), nullptr));
  ASSERT_TRUE(Put(path + u"\\sub\\deeper\\f.ini", "x"));
  ASSERT_TRUE(Put(path + u"\\sub\\g.ini", "x"));
  ASSERT_TRUE(Put(path + u"\\ro.ini", "x"));
  ASSERT_TRUE(SetFileAttributesW((path + u"\\ro.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateSymbolicLinkW((path + u"\\sub\\dirlink").c_str(), outsideFiles.c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateSymbolicLinkW((path + u"\\filelink").c_str(), kOutsideFile, 0));
  ASSERT_TRUE(CreateHardLinkW((path + u"\\hard.ini").c_str(), (outsideFiles + u"\\kept.txt").c_str(), nullptr));
  SetLastError(ERROR_FILE_EXISTS);
  PrivateFolderRelease(&folder);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Names(outsideFiles), (std::set<std::u16string>{u"kept.txt"}));
  EXPECT_EQ(Get(outsideFiles + u"\\kept.txt"), "kept");
  EXPECT_EQ(Get(kOutsideFile), kOutsideBytes);
}

// Names someone made at the spots an earlier build foresaw for this process
// (beside the target: process id x 16 + 8 + attempt; the step's folder:
// "zelm<process id>.<counter>") stop neither a replace nor a new folder of the
// step's own: the names used now are of random bits. The names taken stay.
TEST_F(PrivilegedHold, NamesTakenAtForeseeableSpotsStopNoReplace) {
  std::set<std::u16string> taken;
  for (DWORD attempt = 0; attempt < 16; ++attempt) {
    WCHAR name[300];
    zwin_snwprintf(name, 300, u"%s.%X~", kTarget, (GetCurrentProcessId() * 16 + attempt + 8) & 0xFFFFFu);
    ASSERT_TRUE(CreateDirectoryW(name, nullptr));
    taken.insert(std::u16string(name).substr(std::u16string(kFolder).size() + 1));
  }
  const std::u16string temp = TempFolder();
  for (DWORD counter = 1; counter <= 256; ++counter) {
    WCHAR name[300];
    zwin_snwprintf(name, 300, u"%s\\zelm%X.%X", temp.c_str(), GetCurrentProcessId(), counter);
    ASSERT_TRUE(CreateDirectoryW(name, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const std::set<std::u16string> tempBefore = Names(temp);
  PrivilegedWritesBegin();
  const int replaced = SettingsFileReplaceWithCopy(u"C:\\_zelm\\source.ini", kTarget);
  PrivilegedWritesEnd();
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(Get(kTarget), "[s]\r\nk=v\r\n");
  taken.insert(u"x.ini");
  EXPECT_EQ(Names(kFolder), taken);
  PrivateFolder folder;
  ASSERT_EQ(1, PrivateFolderCreate(&folder));
  EXPECT_EQ(tempBefore.count(std::u16string(folder.path).substr(temp.size() + 1)), 0u);
  PrivateFolderRelease(&folder);
  EXPECT_EQ(Names(temp), tempBefore);
  // Two names made one after the other share nothing foreseeable.
  WCHAR first[300], second[300];
  ASSERT_EQ(1, NameBesideMake(kTarget, first, 300));
  ASSERT_EQ(1, NameBesideMake(kTarget, second, 300));
  EXPECT_NE(std::u16string(first), std::u16string(second));
  EXPECT_EQ(std::u16string(first).rfind(std::u16string(kTarget) + u".", 0), 0u);
  EXPECT_EQ(0, NameBesideMake(kTarget, first, static_cast<DWORD>(std::u16string(kTarget).size() + 18)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

}  // namespace
