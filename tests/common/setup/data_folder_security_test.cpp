// The machine data folder: creation, security of the folder and its files,
// the device cache file, removal of the default folder, the keep-time ini
// write, and links planted in a folder every user may write.
#include <cstring>
#include <string>
#include <vector>

#include "../paths/paths_fixture.h"
#include "services/entry_open_test_hooks.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "services/privileged_write.h"
#include "settings/data_folder_security.h"
#include "settings/data_folders.h"
#include "settings/names.h"
#include "settings/setup_services.h"
#include "store/user_presets.h"
#include "setup/data_folder_setup.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "zwin/security.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Holds just the parts of a descriptor the tests compare: whether the owner is Administrators, the
// ACE count (-1 when there is no DACL), and the flags and mask of the first ACE only.
struct Security {
  bool ownerIsAdmins = false;
  int aces = -1;  // -1: null DACL (nothing set)
  BYTE flags = 0;
  DWORD mask = 0;
  bool operator==(const Security&) const = default;
};

// Uses the two-call pattern: the first call learns the size. The buffer is at least one byte, so
// data() is never null.
Security SecurityOf(const std::u16string& path) {
  Security s;
  DWORD need = 0;
  GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  EXPECT_TRUE(GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buf.data(),
                               need, &need))
      << "no descriptor for " << std::string(path.begin(), path.end());
  PSID owner = nullptr, admins = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // The Administrators SID is built only to compare it with the owner, and it is freed straight
  // after the compare.
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins);
  GetSecurityDescriptorOwner(buf.data(), &owner, &defaulted);
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(buf.data(), &present, &dacl, &defaulted);
  s.ownerIsAdmins = owner && EqualSid(owner, admins);
  FreeSid(admins);
  // A DACL that is absent or null leaves aces at -1.
  if (dacl) {
    s.aces = dacl->AceCount;
    LPVOID ace = nullptr;
    if (GetAce(dacl, 0, &ace)) {
      s.flags = static_cast<ACE_HEADER*>(ace)->AceFlags;
      s.mask = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
    }
  }
  return s;
}

// kSecured has an Administrators owner and one ACE that is inherited by files and subfolders.
// kInherited has an owner that is not Administrators and one ACE marked as inherited from the
// parent folder.
const Security kSecured{true, 1, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 0x1F01FFu};
const Security kInherited{false, 1, INHERITED_ACE, 0x1F01FFu};

// CREATE_ALWAYS replaces any existing file, and the share mode of 0 keeps the file exclusive while
// it is written.
bool Put(const std::u16string& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, text, static_cast<DWORD>(std::char_traits<char>::length(text)), &n, nullptr);
  CloseHandle(h);
  return ok;
}

// Returns "<missing>" when the open fails. Reads at most 64 bytes, which is enough for the short
// texts these tests write.
std::string Get(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[64];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class DataFolderSecurity : public PrinterTest {
 protected:
  // Files outside the data folder that planted links name.
  void MakeOutside() {
    // Fails if the folders already exist, so each test makes them only once.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\outside", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\outside\\dir", nullptr));
    ASSERT_TRUE(Put(u"C:\\outside\\secret.txt", "secret"));
    ASSERT_TRUE(Put(u"C:\\outside\\hard.txt", "hard"));
    ASSERT_TRUE(Put(u"C:\\outside\\dir\\inner.txt", "inner"));
  }
  void ExpectOutsideUntouched() {
    for (const char16_t* path : {u"C:\\outside\\secret.txt", u"C:\\outside\\hard.txt", u"C:\\outside\\dir",
                                 u"C:\\outside\\dir\\inner.txt"}) {
      SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
      // This is the descriptor Put leaves on a new file in this environment (compare before.ini at
      // 637). Any other value means the code reached a file outside the data folder.
      EXPECT_EQ(SecurityOf(path), (Security{true, -1, 0, 0}));
      // DataFolderCreate hides the folder it makes, so a hidden target would show that a link was
      // followed.
      EXPECT_FALSE(GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN);
    }
    EXPECT_EQ(Get(u"C:\\outside\\secret.txt"), "secret");
    EXPECT_EQ(Get(u"C:\\outside\\hard.txt"), "hard");
    EXPECT_EQ(Get(u"C:\\outside\\dir\\inner.txt"), "inner");
  }
  void PlantLinks(const std::u16string& folder) {
    // Three kinds of link: a file symbolic link, a hard link (a second name for the same file),
    // and a folder link named zelm that later paths run through.
    ASSERT_TRUE(CreateSymbolicLinkW((folder + u"\\planted.ini").c_str(), u"C:\\outside\\secret.txt", 0));
    ASSERT_TRUE(CreateHardLinkW((folder + u"\\hard.ini").c_str(), u"C:\\outside\\hard.txt", nullptr));
    ASSERT_TRUE(
        CreateSymbolicLinkW((folder + u"\\zelm").c_str(), u"C:\\outside\\dir", SYMBOLIC_LINK_FLAG_DIRECTORY));
  }
};

TEST_F(DataFolderSecurity, DescriptorsAreExactlyAsGiven) {
  // Expects a DACL that is present and explicit, with one ACE and no owner.
  PSECURITY_DESCRIPTOR everyone = EveryoneFullControlSdCreate();
  ASSERT_NE(everyone, nullptr);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(everyone, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AclRevision, ACL_REVISION);
  EXPECT_EQ(dacl->AceCount, 1);
  EXPECT_EQ(dacl->AclSize, 8 + 8 + 12);  // ACL header, entry header and mask, the 12-byte SID
  LPVOID ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &ace));
  // 3 is OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, the same flags as in kSecured.
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceFlags, 3);
  // 20 bytes are the 8 of header and mask plus the 12-byte SID.
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceSize, 20);
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, 0x1F01FFu);
  const BYTE world[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  // The SID is compared byte for byte with the expected table.
  EXPECT_EQ(0, std::memcmp(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, world, 12));
  PSID owner = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(everyone, &owner, &defaulted));
  EXPECT_EQ(owner, nullptr);
  EveryoneFullControlSdFree(everyone);

  // The second descriptor sets the owner and leaves out the DACL completely.
  PSECURITY_DESCRIPTOR admin = AdminOwnerSdCreate();
  ASSERT_NE(admin, nullptr);
  ASSERT_TRUE(GetSecurityDescriptorOwner(admin, &owner, &defaulted));
  const BYTE admins[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(0, std::memcmp(owner, admins, 16));
  EXPECT_FALSE(defaulted);
  ASSERT_TRUE(GetSecurityDescriptorDacl(admin, &present, &dacl, &defaulted));
  EXPECT_FALSE(present);
  AdminOwnerSdFree(admin);
}

TEST_F(DataFolderSecurity, CreateSecuresTheFolderAloneAndSecureItsFiles) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  ASSERT_TRUE(Put(u"C:\\_zelm\\before.ini", "x"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\zelm", nullptr));
  ASSERT_TRUE(Put(u"C:\\_zelm\\zelm\\deep.ini", "x"));
  // Two rounds show that calling Create on an existing folder gives the same result. Only the
  // folder is hidden and secured; before.ini keeps its own descriptor.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(1, DataFolderCreate(printer_));  // existing: created before
    EXPECT_EQ(GetFileAttributesW(u"C:\\_zelm"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(SecurityOf(u"C:\\_zelm"), kSecured);
    EXPECT_EQ(SecurityOf(u"C:\\_zelm\\before.ini"), (Security{true, -1, 0, 0}));
  }
  // What is made in it later inherits full control.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\_zelm\\later.ini"));
  // A file written after Create takes the folder's inheritable ACE.
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\later.ini"), kInherited);

  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  // DataFolderSecure applies kSecured to files directly in the folder. Its flags on later.ini are
  // not compared, only the count and the owner.
  EXPECT_EQ(1, DataFolderSecure(context.get()));
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\before.ini"), kSecured);
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\later.ini").aces, 1);
  EXPECT_TRUE(SecurityOf(u"C:\\_zelm\\later.ini").ownerIsAdmins);
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\zelm"), (Security{true, -1, 0, 0}));  // subfolders neither set nor entered
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\zelm\\deep.ini"), (Security{true, -1, 0, 0}));
  // On this system, securing the folder makes no cache file in it.
  EXPECT_FALSE(Exists(u"C:\\_zelm\\zelmdcfg.ini"));
}

TEST_F(DataFolderSecurity, OlderSystemsSecureOnlyTheCacheFile) {
  // With osMajor 4, the process state is reset before the context is made. Securing then touches
  // only the cache file in the system directory.
  Profile([](zwin::MachineProfile& p) { p.osMajor = 4; });
  zelm::test::ResetProcessState();
  ASSERT_TRUE(Put(u"C:\\Windows\\System32\\other.ini", "x"));
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(1, DataFolderSecure(context.get()));
  const std::u16string cache = u"C:\\Windows\\System32\\zelmdcfg.ini";
  EXPECT_EQ(Get(cache), "\r\n");
  // The new cache file holds "\r\n" and gets one ACE with flags 3, while its owner is not
  // Administrators. Other files in the same directory keep their descriptors.
  EXPECT_EQ(SecurityOf(cache), (Security{false, 1, 3, 0x1F01FFu}));
  EXPECT_EQ(SecurityOf(u"C:\\Windows\\System32\\other.ini"), (Security{true, -1, 0, 0}));
  // An old file gets the DACL alone, its text stays.
  ASSERT_TRUE(Put(cache, "[p]\r\nBidiFlag=1\r\n"));
  EXPECT_EQ(1, DrvCreateDeviceCacheFile(context.get()));
  EXPECT_EQ(Get(cache), "[p]\r\nBidiFlag=1\r\n");
  EXPECT_EQ(SecurityOf(cache).aces, 1);
}

TEST_F(DataFolderSecurity, PlantedLinksLeaveTheirTargetsUntouched) {
  MakeOutside();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  PlantLinks(u"C:\\_zelm");
  // A link stands at the cache file's own name and points outside.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\zelmdcfg.ini", u"C:\\outside\\secret.txt", 0));
  ASSERT_TRUE(Put(u"C:\\_zelm\\own.ini", "own"));
  // Create is called first and Secure after it, so the test covers both steps with the links in
  // place.
  EXPECT_EQ(1, DataFolderCreate(printer_));
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(1, DataFolderSecure(context.get()));
  EXPECT_EQ(0, DrvCreateDeviceCacheFile(context.get()));  // a link at the cache file's name is left alone
  EXPECT_EQ(SecurityOf(u"C:\\_zelm\\own.ini"), kSecured);
  ExpectOutsideUntouched();
  // Removing the default folder removes the links as links.
  EXPECT_EQ(1, DefaultDataFolderRemove());
  // The links are removed with the folder, and their targets remain (checked at 688).
  EXPECT_FALSE(Exists(u"C:\\_zelm"));
  ExpectOutsideUntouched();
}

TEST_F(DataFolderSecurity, ADataFolderThatIsALinkIsNeitherSecuredNorEmptied) {
  MakeOutside();
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm", u"C:\\outside", SYMBOLIC_LINK_FLAG_DIRECTORY));
  // The results are ignored here. Only what happens outside matters.
  DataFolderCreate(printer_);
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  DataFolderSecure(context.get());
  EXPECT_EQ(SecurityOf(u"C:\\outside"), (Security{true, -1, 0, 0}));
  ExpectOutsideUntouched();
  // Both removal calls answer 0 when the data folder is itself a link.
  EXPECT_EQ(0, DefaultDataFolderRemove());
  EXPECT_EQ(0, FolderDeleteTree(u"C:\\_zelm"));
  ExpectOutsideUntouched();
}

// A data folder in the place of a file, of a link or behind a link is not
// made: the printer's initialisation depends on the answer.
TEST_F(DataFolderSecurity, CreateRefusesAFileOrALinkInTheFoldersPlace) {
  MakeOutside();
  struct Case {
    const char* what;
    std::u16string machineFolder;  // the registry's folder; empty: the default
    DWORD error;
  } const cases[] = {
      {"a file", u"", ERROR_DIRECTORY},
      {"a folder link", u"", ERROR_ACCESS_DENIED},
      {"behind a folder link", u"C:\\via\\_zelm", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A registry folder that lies behind the folder link C:\via.
    if (!c.machineFolder.empty()) {
      SetHklm(u"SOFTWARE\\QUELT\\ZelmDrv", u"_ZELMDirectory", REG_SZ, paths_test::Bytes(c.machineFolder, true));
      ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\via", u"C:\\outside", SYMBOLIC_LINK_FLAG_DIRECTORY));
    } else if (c.error == ERROR_DIRECTORY) {
      // A plain file at the default folder's name.
      ASSERT_TRUE(Put(u"C:\\_zelm", "plain"));
    } else {
      ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm", u"C:\\outside", SYMBOLIC_LINK_FLAG_DIRECTORY));
    }
    // Clearing the error first makes sure the value read after the call comes from
    // DataFolderCreate.
    SetLastError(0);
    EXPECT_EQ(0, DataFolderCreate(printer_));
    EXPECT_EQ(GetLastError(), c.error);
    ContextPtr context = Create();
    ASSERT_NE(context, nullptr);
    // The context-based create refuses the same cases.
    EXPECT_EQ(0, DataFolderCreateForContext(context.get()));
    EXPECT_FALSE(Exists(u"C:\\outside\\_zelm"));
    ExpectOutsideUntouched();
    if (c.error == ERROR_DIRECTORY) {
      EXPECT_EQ(Get(u"C:\\_zelm"), "plain");
      EXPECT_EQ(GetFileAttributesW(u"C:\\_zelm"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));  // not made hidden
      EXPECT_EQ(SecurityOf(u"C:\\_zelm"), (Security{true, -1, 0, 0}));
    }
    // Cleared for the next case.
    DeleteFileW(u"C:\\_zelm");
    RemoveDirectoryW(u"C:\\_zelm");
    RemoveDirectoryW(u"C:\\via");
  }
}

// The one check a privileged step makes before it writes a settings file by
// path, and the wrappers that make it while such a step runs.
TEST_F(DataFolderSecurity, PrivilegedWritesReplaceLinksAndRefuseLinkedFolders) {
  MakeOutside();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  PlantLinks(u"C:\\_zelm");
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\dirlink.ini", u"C:\\outside\\dir", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(Put(u"C:\\_zelm\\own.ini", "[s]\r\nk=own\r\n"));
  struct Case {
    const char16_t* path;
    int ready;
    const char* after;  // the entry's bytes afterwards; null: as before (not a file of its own)
  } const cases[] = {
      {u"C:\\_zelm\\own.ini", 1, "[s]\r\nk=own\r\n"},
      {u"C:\\_zelm\\missing.ini", 1, "<missing>"},
      {u"C:\\_zelm\\planted.ini", 1, ""},   // symbolic link: a new empty file in its place
      {u"C:\\_zelm\\hard.ini", 1, ""},      // a second name of an outside file
      {u"C:\\_zelm\\dirlink.ini", 1, ""},   // a folder link at a file's name
      {u"C:\\_zelm\\zelm\\inner.txt", 0, nullptr},  // through a folder link
      {u"relative.ini", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    // Plain, missing and linked entries answer 1, and any link is replaced by an empty file of its
    // own. A path through the folder link answers 0. A relative path answers 1 and is not checked
    // afterwards.
    EXPECT_EQ(c.ready, SettingsFileReadyForWrite(c.path));
    if (c.after) {
      EXPECT_EQ(Get(c.path), c.after);
      const DWORD attributes = GetFileAttributesW(c.path);
      // Afterwards no entry is a reparse point.
      EXPECT_TRUE(attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    }
  }
  ExpectOutsideUntouched();
  // Answers 1 only when a folder on the path is a link. A path whose folders do not exist answers
  // 0.
  EXPECT_EQ(1, PathRunsThroughLink(u"C:\\_zelm\\zelm\\x.ini"));
  EXPECT_EQ(0, PathRunsThroughLink(u"C:\\_zelm\\own.ini"));
  EXPECT_EQ(0, PathRunsThroughLink(u"C:\\_zelm\\not\\there\\x.ini"));

  // Outside a privileged step the wrappers write as asked; inside one, a
  // write never reaches what a link names.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\sym.ini", u"C:\\outside\\secret.txt", 0));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\_zelm\\hard2.ini", u"C:\\outside\\hard.txt", nullptr));
  // Begin and End are counted: two begins and one end leave privileged writes on.
  PrivilegedWritesBegin();
  PrivilegedWritesBegin();
  PrivilegedWritesEnd();  // nested steps count
  EXPECT_EQ(1, PrivilegedWritesOn());
  // The write lands in a new file at sym.ini (see 798), and secret.txt keeps its text.
  EXPECT_TRUE(IniWriteString(u"s", u"k", u"v", u"C:\\_zelm\\sym.ini"));
  // Copying over the hard link gives hard2.ini the text of own.ini, while hard.txt keeps "hard".
  EXPECT_TRUE(FileCopy(u"C:\\_zelm\\own.ini", u"C:\\_zelm\\hard2.ini", FALSE));
  // Writes through the folder link are refused in both wrappers.
  EXPECT_FALSE(IniWriteString(u"s", u"k", u"v", u"C:\\_zelm\\zelm\\inner.txt"));
  EXPECT_EQ(0, IniWriteKeepFileTime(u"s", u"k", u"v", u"C:\\_zelm\\zelm\\inner.txt", 0));
  // The last End turns privileged writes off.
  PrivilegedWritesEnd();
  EXPECT_EQ(0, PrivilegedWritesOn());
  ExpectOutsideUntouched();
  EXPECT_EQ(Get(u"C:\\_zelm\\sym.ini"), "[s]\r\nk=v\r\n");
  EXPECT_EQ(Get(u"C:\\_zelm\\hard2.ini"), "[s]\r\nk=own\r\n");

  // A copy into place deletes the old target first: a link goes as a link,
  // its target keeps its attributes.
  ASSERT_TRUE(Put(u"C:\\outside\\ro.txt", "ro"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\outside\\ro.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\ro.ini", u"C:\\outside\\ro.txt", 0));
  // FileDelete removes the link itself, and the read-only target keeps its attribute.
  EXPECT_EQ(1, FileDelete(u"C:\\_zelm\\ro.ini"));
  EXPECT_FALSE(Exists(u"C:\\_zelm\\ro.ini"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\outside\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// A privileged read of a settings file takes no link.
TEST_F(DataFolderSecurity, PrivilegedReadsTakeNoLink) {
  MakeOutside();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  PlantLinks(u"C:\\_zelm");
  ASSERT_TRUE(Put(u"C:\\_zelm\\own.ini", "own"));
  for (const char16_t* path : {u"C:\\_zelm\\planted.ini", u"C:\\_zelm\\hard.ini", u"C:\\_zelm\\zelm\\inner.txt"}) {
    SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
    // Each kind of link, including the hard link, is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(INVALID_HANDLE_VALUE, SettingsFileOpenForRead(path, FILE_SHARE_READ));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // A plain file in the same folder opens and reads normally.
  HANDLE h = SettingsFileOpenForRead(u"C:\\_zelm\\own.ini", FILE_SHARE_READ);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "own");
  CloseHandle(h);
}

TEST_F(DataFolderSecurity, DeleteTreeEmptiesSubfoldersAndKeepsReadOnlyFiles) {
  // With no folder, the call answers 0.
  EXPECT_EQ(0, DefaultDataFolderRemove());  // no folder: nothing listed
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\a", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\a\\b", nullptr));
  ASSERT_TRUE(Put(u"C:\\_zelm\\a\\b\\f.ini", "x"));
  ASSERT_TRUE(Put(u"C:\\_zelm\\ro.ini", "x"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_zelm\\ro.ini", FILE_ATTRIBUTE_READONLY));
  // A read-only file makes the call answer 0 and keeps the folder. The subfolder a and its
  // contents are still removed.
  EXPECT_EQ(0, DefaultDataFolderRemove());  // the read-only file keeps the folder
  EXPECT_TRUE(Exists(u"C:\\_zelm\\ro.ini"));
  EXPECT_FALSE(Exists(u"C:\\_zelm\\a"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_zelm\\ro.ini", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(1, DefaultDataFolderRemove());
  EXPECT_FALSE(Exists(u"C:\\_zelm"));
  WCHAR path[260];
  // The call returns the length without the terminator: "C:\_zelm" is 8 characters. A buffer of 8
  // leaves no room for the null, so that call answers 0.
  EXPECT_EQ(8, DefaultDataFolderPath(path, 260));
  EXPECT_EQ(std::u16string(path), u"C:\\_zelm");
  EXPECT_EQ(0, DefaultDataFolderPath(path, 8));
}

// The spooler empties the default folder while any user may change it. At
// the moment after an entry was opened and checked and before it is acted
// on, the entry is swapped for a link to what lies outside: a sub-folder is
// moved aside and a folder link put in its place, or a file is replaced by a
// link to an outside file. The entry is held, so the swap fails, and what
// lies outside stays whole; the tree goes.
struct Swapper {
  // The entry whose open triggers the swap.
  const char16_t* entry;
  // The outside target the swap would link to.
  const char16_t* outside;
  // True means a folder is swapped for a folder link; false means a file is swapped for a file
  // link.
  bool folder;
  // tried makes the hook act only once per case; swapped records whether both steps of the swap
  // succeeded.
  bool tried = false;
  bool swapped = false;
};

// Runs at the hook point for every entry opened. It acts only on the first match with s->entry,
// compared without regard to case. Swapping a folder moves it aside and makes a folder link in its
// place. Swapping a file makes a link next to it and moves the link over the file. Because the
// entry is held open, either step can fail, which leaves swapped false.
void SwapAtCheck(const WCHAR* path, HANDLE*, void* context) {
  auto* s = static_cast<Swapper*>(context);
  if (s->tried || lstrcmpiW(path, s->entry) != 0) return;
  s->tried = true;
  if (s->folder) {
    const std::u16string aside = std::u16string(s->entry) + u".aside";
    s->swapped = MoveFileExW(s->entry, aside.c_str(), 0) &&
                 CreateSymbolicLinkW(s->entry, s->outside, SYMBOLIC_LINK_FLAG_DIRECTORY);
  } else {
    const WCHAR* side = u"C:\\_zelm\\side.tmp";
    s->swapped = CreateSymbolicLinkW(side, s->outside, 0) && MoveFileExW(side, s->entry, MOVEFILE_REPLACE_EXISTING);
    // The side link is deleted in case the move failed and left it behind.
    DeleteFileW(side);
  }
}

TEST_F(DataFolderSecurity, DeleteTreeFollowsNoLinkSwappedInAfterTheCheck) {
  // The three cases are a top-level subfolder, a nested subfolder and a file inside them.
  Swapper cases[] = {
      {u"C:\\_zelm\\a", u"C:\\outside", true, false, false},
      {u"C:\\_zelm\\a\\b", u"C:\\outside\\dir", true, false, false},
      {u"C:\\_zelm\\a\\b\\f.ini", u"C:\\outside\\secret.txt", false, false, false},
  };
  MakeOutside();
  for (Swapper& c : cases) {
    SCOPED_TRACE(std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry)));
    // The tree is built anew for each case, since the case before it removed the tree.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\a", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\a\\b", nullptr));
    ASSERT_TRUE(Put(u"C:\\_zelm\\a\\b\\f.ini", "x"));
    ASSERT_TRUE(Put(u"C:\\_zelm\\a\\g.ini", "x"));
    zelm::test::SetEntryOpenHook(&SwapAtCheck, &c);
    const int removed = DefaultDataFolderRemove();
    // The hook is cleared straight away, so the checks below run without it.
    zelm::test::SetEntryOpenHook(nullptr, nullptr);
    EXPECT_TRUE(c.tried);
    EXPECT_FALSE(c.swapped);
    ExpectOutsideUntouched();
    // Even after a swap attempt, the whole tree is removed and the call answers 1.
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(Exists(u"C:\\_zelm"));
  }
}

TEST_F(DataFolderSecurity, IniWriteKeepsTheFileTime) {
  const std::u16string ini = u"C:\\keep.ini";
  const FILETIME old = {0x5A5A0000u, 0x01C50000u};
  auto writeTime = [&] {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    GetFileAttributesExW(ini.c_str(), GetFileExInfoStandard, &info);
    return (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  };
  // The file is made first. Its write time is then set back so that any change would show.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", ini.c_str()));
  HANDLE h = CreateFileW(ini.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  const ULONGLONG before = writeTime();
  struct Case {
    const char16_t* key;
    const char16_t* value;
    int mode;
    int result;
    const char16_t* after;
  } cases[] = {
      {u"BatchInstallDone", u"1", 1, 1, u"1"},
      {u"k", nullptr, 0, 1, u"<none>"},
      {u"x", u"2", 7, 0, u"<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, IniWriteKeepFileTime(u"s", c.key, c.value, ini.c_str(), c.mode));
    WCHAR value[16];
    GetPrivateProfileStringW(u"s", c.key, u"<none>", value, 16, ini.c_str());
    EXPECT_EQ(std::u16string(value), c.after);
    EXPECT_EQ(writeTime(), before);
  }
  // Mode 1 on a file that cannot be opened writes nothing; mode 0 tries anyway.
  EXPECT_EQ(0, IniWriteKeepFileTime(u"s", u"k", u"v", u"C:\\missing\\x.ini", 1));
  // A missing file is made by the probing open and written.
  EXPECT_EQ(1, IniWriteKeepFileTime(u"s", u"k", u"v", u"C:\\new.ini", 1));
  // The probing open made C:\new.ini, and the value was written to it.
  WCHAR value[16];
  GetPrivateProfileStringW(u"s", u"k", u"", value, 16, u"C:\\new.ini");
  EXPECT_EQ(std::u16string(value), u"v");
}

}  // namespace

namespace {

TEST_F(DataFolderSecurity, ListPathsThroughLinksAreRenamedBeforeTheirFirstWrite) {
  MakeOutside();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  ASSERT_TRUE(Put(u"C:\\outside\\secret.qsr", "secret"));
  ASSERT_TRUE(Put(u"C:\\_zelm\\own.qsr", "own"));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\sym.qsr", u"C:\\outside\\secret.qsr", 0));
  // Both a symbolic link and a hard link name secret.qsr.
  ASSERT_TRUE(CreateHardLinkW(u"C:\\_zelm\\hard.qsr", u"C:\\outside\\secret.qsr", nullptr));
  const std::u16string printerFolder = std::u16string(u"C:\\_zelm\\") + paths_test::kPrinterName;
  // The printer's own folder inside the data folder is a link to an outside folder.
  ASSERT_TRUE(CreateSymbolicLinkW(printerFolder.c_str(), u"C:\\outside\\dir", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  struct Case {
    std::u16string path;
    int writable;
    int readable;
  } cases[] = {
      {u"C:\\_zelm\\own.qsr", 1, 1},
      {u"C:\\_zelm\\new.qsr", 1, 1},
      {u"C:\\_zelm\\sym.qsr", 0, 1},
      {u"C:\\_zelm\\hard.qsr", 0, 1},
      {printerFolder + u"\\inner.qsr", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(c.writable, ListPathWritable(context.get(), c.path.c_str()));
    EXPECT_EQ(c.readable, ListPathReadable(c.path.c_str()));
  }
  // The entry that names a link gets a data-folder name of its own first.
  const WCHAR* ini = UserIniPath(context.get());
  // The list entry names the symbolic link.
  ASSERT_TRUE(WritePrivateProfileStringW(paths_test::kPrinterName, u"PresetList0", u"C:\\_zelm\\sym.qsr", ini));
  WCHAR path[260];
  // The entry gets a new data-folder path, and that path is stored back into the user ini in place
  // of the link's name.
  ASSERT_EQ(1, ListPathForWrite(context.get(), u"PresetList0", path, 260));
  EXPECT_NE(std::u16string(path), u"C:\\_zelm\\sym.qsr");
  EXPECT_EQ(1, ListPathWritable(context.get(), path));
  WCHAR stored[260];
  GetPrivateProfileStringW(paths_test::kPrinterName, u"PresetList0", u"", stored, 260, ini);
  EXPECT_EQ(std::u16string(stored), std::u16string(path));
  // Nothing outside was written, whether through the symbolic link, the hard link or the folder
  // link.
  ExpectOutsideUntouched();
}

}  // namespace
