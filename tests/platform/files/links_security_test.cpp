// File security kept in the metadata store, its inheritance, and links:
// seen by path and by handle, followed by the by-path calls, removed as links.
#include <vector>

#include "files_fixture.h"
#include "zwin/profile.h"
#include "zwin/security.h"

namespace files_test {
namespace {

using LinksSecurity = FilesTest;

// Exercises security descriptors, their inheritance into new children, and symbolic and hard links
// on drives run through the FilesTest fixture. Descriptor builds an absolute descriptor to hand to
// the set calls. SecurityOf reads a path's stored owner and DACL back into a Seen summary, and
// HasExplicitEveryone narrows that summary to one non-inherited entry. The tests run from raw ACL
// editing, through setting descriptors by path and by handle, to links seen by path, by handle and
// in find data, by-path calls that follow them, and a link whose target climbs above the drive.
SID_IDENTIFIER_AUTHORITY kWorldAuth = SECURITY_WORLD_SID_AUTHORITY;
SID_IDENTIFIER_AUTHORITY kNtAuth = SECURITY_NT_AUTHORITY;

// An absolute descriptor: an owner (or none) and a DACL of one allowed entry.
struct Descriptor {
  SECURITY_DESCRIPTOR sd{};
  // 64 bytes hold the 8-byte ACL header plus one allowed entry for the one-subauthority world SID
  // (4 header + 4 mask + 12 SID = 20 bytes); sd points into this buffer, so it must live as long
  // as sd.
  std::vector<BYTE> acl = std::vector<BYTE>(64);
  PSID owner = nullptr;
  PSID world = nullptr;
  // withOwner sets the builtin Administrators alias as owner and withDacl makes a DACL present;
  // the world SID is always allocated because the DACL entry needs it.
  Descriptor(bool withOwner, bool withDacl, BYTE aceFlags, DWORD mask) {
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    AllocateAndInitializeSid(&kWorldAuth, 1, 0, 0, 0, 0, 0, 0, 0, 0, &world);
    if (withOwner) {
      AllocateAndInitializeSid(&kNtAuth, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                               &owner);
      // FALSE marks the owner as given explicitly, not defaulted.
      SetSecurityDescriptorOwner(&sd, owner, FALSE);
    }
    if (withDacl) {
      PACL a = reinterpret_cast<PACL>(acl.data());
      InitializeAcl(a, static_cast<DWORD>(acl.size()), ACL_REVISION);
      AddAccessAllowedAce(a, ACL_REVISION, mask, world);
      LPVOID ace = nullptr;
      GetAce(a, 0, &ace);
      // AddAccessAllowedAce adds the entry with no inheritance flags, so the wanted flags are
      // written straight into the header of entry 0.
      static_cast<ACE_HEADER*>(ace)->AceFlags = aceFlags;
      // An absolute descriptor keeps a pointer to the ACL, so sd reads from acl rather than
      // holding its own copy.
      SetSecurityDescriptorDacl(&sd, TRUE, a, FALSE);
    }
  }
  ~Descriptor() {
    // sd points at these SIDs, so it must not be used once the Descriptor is gone.
    FreeSid(owner);
    FreeSid(world);
  }
};

// What a path's stored descriptor says, read back through GetFileSecurityW.
struct Seen {
  // Set only after the sized second call succeeds; every other field stays at its default
  // otherwise.
  bool ok = false;
  bool ownerIsAdmins = false;
  bool daclPresent = false;
  // Also stays -1 when the DACL is absent, since aces is filled only when a DACL pointer comes
  // back.
  int aces = -1;  // -1: null DACL
  BYTE firstFlags = 0;
  DWORD firstMask = 0;
};

Seen SecurityOf(const WCHAR* path) {
  Seen s;
  DWORD need = 0;
  // Two-call sizing: the empty first call has to fail with ERROR_INSUFFICIENT_BUFFER and report
  // need; success or any other error leaves s.ok false.
  if (GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &need) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return s;
  std::vector<BYTE> buf(need);
  if (!GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buf.data(), need, &need))
    return s;
  s.ok = true;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // A descriptor with no owner leaves owner null, which makes ownerIsAdmins false below.
  GetSecurityDescriptorOwner(buf.data(), &owner, &defaulted);
  PSID admins = nullptr;
  AllocateAndInitializeSid(&kNtAuth, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                           &admins);
  s.ownerIsAdmins = owner && EqualSid(owner, admins);
  FreeSid(admins);
  BOOL present = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(buf.data(), &present, &dacl, &defaulted);
  s.daclPresent = present;
  // When the DACL is present but empty, GetAce on index 0 fails and firstFlags and firstMask stay
  // 0.
  if (dacl) {
    s.aces = dacl->AceCount;
    LPVOID ace = nullptr;
    if (GetAce(dacl, 0, &ace)) {
      s.firstFlags = static_cast<ACE_HEADER*>(ace)->AceFlags;
      // Allowed and denied entries keep the mask at the same offset, so this cast reads either
      // kind.
      s.firstMask = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
    }
  }
  return s;
}

// Checks only the count, the mask and the missing INHERITED_ACE bit, not the entry's SID; it shows
// that a descriptor set through one name appears through another.
bool HasExplicitEveryone(const WCHAR* path) {
  Seen s = SecurityOf(path);
  return s.ok && s.aces == 1 && s.firstMask == 0x1F01FFu && !(s.firstFlags & INHERITED_ACE);
}

// acl starts with masks 1 and 2; the one denied entry (mask 3) is then inserted at index 1 and
// appended at MAXDWORD, so the expected order is 1, 3, 2, 3.
TEST_F(LinksSecurity, AddAceInsertsWholeEntriesAtTheIndex) {
  std::vector<BYTE> a(128), b(64);
  PACL acl = reinterpret_cast<PACL>(a.data()), list = reinterpret_cast<PACL>(b.data());
  PSID world = nullptr;
  AllocateAndInitializeSid(&kWorldAuth, 1, 0, 0, 0, 0, 0, 0, 0, 0, &world);
  ASSERT_TRUE(InitializeAcl(acl, 128, ACL_REVISION));
  ASSERT_TRUE(InitializeAcl(list, 64, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 1, world));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 2, world));
  ASSERT_TRUE(AddAccessDeniedAce(list, ACL_REVISION, 3, world));
  LPVOID entry = nullptr;
  ASSERT_TRUE(GetAce(list, 0, &entry));
  // The size comes from the entry's own header, so AddAce copies the whole entry and nothing
  // beyond it.
  DWORD size = static_cast<ACE_HEADER*>(entry)->AceSize;
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, 1, entry, size));
  // MAXDWORD as the index appends after the last entry.
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, MAXDWORD, entry, size));
  EXPECT_EQ(acl->AceCount, 4);
  DWORD masks[4];
  for (DWORD i = 0; i < 4; ++i) {
    LPVOID ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    masks[i] = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
  }
  EXPECT_EQ(masks[0], 1u);
  EXPECT_EQ(masks[1], 3u);
  EXPECT_EQ(masks[2], 2u);
  EXPECT_EQ(masks[3], 3u);
  EXPECT_TRUE(IsValidAcl(acl));
  // A part of an entry, an index past the end and a full ACL are refused.
  EXPECT_FALSE(AddAce(acl, ACL_REVISION, 0, entry, size - 1));
  // Index 4 equals AceCount, one past the last entry.
  EXPECT_FALSE(GetAce(acl, 4, &entry));
  // The 8-byte header plus one byte less than the 20-byte entry: 27 bytes, so the insert cannot
  // fit.
  std::vector<BYTE> small(8 + size - 1);
  InitializeAcl(reinterpret_cast<PACL>(small.data()), static_cast<DWORD>(small.size()), ACL_REVISION);
  EXPECT_FALSE(AddAce(reinterpret_cast<PACL>(small.data()), ACL_REVISION, 0, entry, size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
  FreeSid(world);
}

// Owner and DACL are set in separate calls, and each call changes only the part its flag names.
TEST_F(LinksSecurity, FileSecurityRoundTripsPartByPart) {
  ASSERT_TRUE(PutFile(u"C:\\f.txt", "x"));
  Seen before = SecurityOf(u"C:\\f.txt");
  ASSERT_TRUE(before.ok);
  EXPECT_TRUE(before.ownerIsAdmins);  // made outside the driver: the default
  // A freshly made file reads back with no DACL.
  EXPECT_EQ(before.aces, -1);
  // owner carries only an owner and dacl carries only a DACL, so each set call below has exactly
  // one part to give.
  Descriptor owner(true, false, 0, 0), dacl(false, true, 3, 0x1F01FFu);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\f.txt", DACL_SECURITY_INFORMATION, &dacl.sd));
  // Setting the owner after the DACL must leave the DACL in place, as the checks below confirm.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\f.txt", OWNER_SECURITY_INFORMATION, &owner.sd));
  Seen after = SecurityOf(u"C:\\f.txt");
  EXPECT_TRUE(after.ownerIsAdmins);
  EXPECT_EQ(after.aces, 1);
  EXPECT_EQ(after.firstFlags, 3);
  EXPECT_EQ(after.firstMask, 0x1F01FFu);
  // Two-call sizing, and the owner asked for with no owner given.
  DWORD need = 0;
  BYTE tiny[4];
  EXPECT_FALSE(GetFileSecurityW(u"C:\\f.txt", DACL_SECURITY_INFORMATION, tiny, sizeof tiny, &need));
  // A self-relative descriptor header alone is 20 bytes, so a larger need shows the DACL follows
  // it.
  EXPECT_GT(need, 20u);
  // Owner information is asked for, but dacl.sd has no owner to give.
  EXPECT_FALSE(SetFileSecurityW(u"C:\\f.txt", OWNER_SECURITY_INFORMATION, &dacl.sd));
  EXPECT_FALSE(SetFileSecurityW(u"C:\\missing.txt", DACL_SECURITY_INFORMATION, &dacl.sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A handle sets what it was opened on.
  HANDLE h = Open(u"C:\\f.txt", WRITE_DAC, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Descriptor narrow(false, true, 0, FILE_GENERIC_READ);
  EXPECT_TRUE(SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, &narrow.sd));
  CloseHandle(h);
  // Reading back by path shows the handle's change reached the stored descriptor.
  EXPECT_EQ(SecurityOf(u"C:\\f.txt").firstMask, static_cast<DWORD>(FILE_GENERIC_READ));
}

TEST_F(LinksSecurity, NewEntriesKeepTheirDescriptorOrInheritTheirFolders) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\d", nullptr));
  ASSERT_TRUE(PutFile(u"C:\\d\\plain.txt", "x"));
  EXPECT_EQ(SecurityOf(u"C:\\d\\plain.txt").aces, -1);  // nothing to inherit yet
  // The expected counts use -1 for no DACL; flags are compared only when an entry exists.
  struct Case {
    BYTE parentFlags;
    int fileAces;
    BYTE fileFlags;
    int dirAces;
    BYTE dirFlags;
  } cases[] = {
      {OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 1, INHERITED_ACE, 1,
       OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERITED_ACE},
      {OBJECT_INHERIT_ACE, 1, INHERITED_ACE, 1, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE | INHERITED_ACE},
      {CONTAINER_INHERIT_ACE, -1, 0, 1, CONTAINER_INHERIT_ACE | INHERITED_ACE},
      {0, -1, 0, -1, 0},
  };
  // n gives each case fresh child names (f0, s0, f1, s1 and so on), so earlier children never
  // answer a later case.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.parentFlags));
    Descriptor parent(false, true, c.parentFlags, 0x1F01FFu);
    // The parent's DACL is replaced before each round's children are made, since inheritance
    // happens at creation.
    ASSERT_TRUE(SetFileSecurityW(u"C:\\d", DACL_SECURITY_INFORMATION, &parent.sd));
    std::u16string file = u"C:\\d\\f" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    std::u16string dir = u"C:\\d\\s" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    ASSERT_TRUE(PutFile(file.c_str(), "x"));
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    Seen f = SecurityOf(file.c_str()), d = SecurityOf(dir.c_str());
    EXPECT_EQ(f.aces, c.fileAces);
    // With no entry there are no flags to compare.
    if (c.fileAces > 0) {
      EXPECT_EQ(f.firstFlags, c.fileFlags);
    }
    EXPECT_EQ(d.aces, c.dirAces);
    if (c.dirAces > 0) {
      EXPECT_EQ(d.firstFlags, c.dirFlags);
    }
  }
  // A creator's descriptor wins over the folder's; a profile write inherits too.
  Descriptor parent(false, true, 3, 0x1F01FFu);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\d", DACL_SECURITY_INFORMATION, &parent.sd));
  // own has an owner and a read-only mask, unlike the parent's entry.
  Descriptor own(true, true, 0, FILE_GENERIC_READ);
  // The creation descriptor comes in through SECURITY_ATTRIBUTES.
  SECURITY_ATTRIBUTES sa{sizeof sa, &own.sd, FALSE};
  HANDLE h = CreateFileW(u"C:\\d\\own.txt", GENERIC_WRITE, 0, &sa, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The mask comes from own.sd, not the parent, so the creator's descriptor replaced inheritance.
  EXPECT_EQ(SecurityOf(u"C:\\d\\own.txt").firstMask, static_cast<DWORD>(FILE_GENERIC_READ));
  EXPECT_TRUE(SecurityOf(u"C:\\d\\own.txt").ownerIsAdmins);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\d\\p.ini"));
  // A file made by a profile write also inherits, and only INHERITED_ACE is left on the inherited
  // entry.
  EXPECT_EQ(SecurityOf(u"C:\\d\\p.ini").firstFlags, INHERITED_ACE);
  // A bad descriptor creates nothing.
  BYTE junk[40] = {9};
  SECURITY_ATTRIBUTES bad{sizeof bad, junk, FALSE};
  EXPECT_FALSE(CreateDirectoryW(u"C:\\d\\bad", &bad));
  // The failed call must not leave a folder behind.
  EXPECT_EQ(GetFileAttributesW(u"C:\\d\\bad"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LinksSecurity, LinksAreSeenByPathAndInFindData) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\t", nullptr));
  ASSERT_TRUE(PutFile(u"C:\\t\\a.txt", "target"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\l", nullptr));
  // A file link with an absolute target.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\l\\file", u"C:\\t\\a.txt", 0));
  // A relative target is resolved from the link's own folder, C:\l, so it names C:\t.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\l\\dir", u"..\\t", SYMBOLIC_LINK_FLAG_DIRECTORY));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\l\\hard", u"C:\\t\\a.txt", nullptr));
  // An existing name is refused even though the new target differs.
  EXPECT_FALSE(CreateSymbolicLinkW(u"C:\\l\\file", u"C:\\t", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A hard link to a folder is refused.
  EXPECT_FALSE(CreateHardLinkW(u"C:\\l\\h2", u"C:\\t", nullptr));

  // A file link reports the reparse bit without the directory bit; the folder link reports both.
  EXPECT_EQ(GetFileAttributesW(u"C:\\l\\file") & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
            FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(u"C:\\l\\dir") & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  // A hard link is just another name for the file and shows no reparse bit.
  EXPECT_FALSE(GetFileAttributesW(u"C:\\l\\hard") & FILE_ATTRIBUTE_REPARSE_POINT);
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(u"C:\\l\\*", &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  int links = 0;
  do {
    // Entries without the reparse bit, including the hard link, are not counted.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      ++links;
      EXPECT_EQ(fd.dwReserved0, IO_REPARSE_TAG_SYMLINK);
    }
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  // Only the two symbolic links count.
  EXPECT_EQ(links, 2);

  // Opened both ways: through the link, and the link itself.
  EXPECT_EQ(GetFile(u"C:\\l\\file"), "target");
  EXPECT_EQ(GetFile(u"C:\\l\\dir\\a.txt"), "target");
  BY_HANDLE_FILE_INFORMATION info{};
  // An ordinary open follows the link, so the information is the target's: two names, counting the
  // hard link, and no reparse bit.
  HANDLE through = Open(u"C:\\l\\file", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(GetFileInformationByHandle(through, &info));
  EXPECT_EQ(info.nNumberOfLinks, 2u);
  EXPECT_FALSE(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  CloseHandle(through);
  // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself, which has one name and the reparse bit.
  HANDLE itself = Open(u"C:\\l\\file", READ_CONTROL | WRITE_DAC, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT);
  ASSERT_NE(itself, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileInformationByHandle(itself, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  char buf[4];
  DWORD got = 0;
  // The link handle has no file bytes to read.
  EXPECT_FALSE(ReadFile(itself, buf, sizeof buf, &got, nullptr));
  Descriptor everyone(false, true, 3, 0x1F01FFu);
  // This sets the link's own descriptor, which the target must not pick up.
  EXPECT_TRUE(SetKernelObjectSecurity(itself, DACL_SECURITY_INFORMATION, &everyone.sd));
  CloseHandle(itself);
  EXPECT_EQ(SecurityOf(u"C:\\t\\a.txt").aces, -1);  // the link's own descriptor, not the target's
  // The flag on a plain file opens the file.
  HANDLE plain = Open(u"C:\\t\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(plain), "target");
  CloseHandle(plain);
}

TEST_F(LinksSecurity, ByPathCallsFollowLinksAndDeletingALinkKeepsTheTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\t", nullptr));
  // The profile write creates a.ini with the old value.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"old", u"C:\\t\\a.ini"));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\sym.ini", u"C:\\t\\a.ini", 0));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\hard.ini", u"C:\\t\\a.ini", nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\dirlink", u"C:\\t", SYMBOLIC_LINK_FLAG_DIRECTORY));
  WCHAR value[16];
  // Profile writes through both link kinds reach the one file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"sym", u"C:\\sym.ini"));
  GetPrivateProfileStringW(u"s", u"k", u"", value, 16, u"C:\\t\\a.ini");
  EXPECT_EQ(std::u16string(value), u"sym");
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"hard", u"C:\\hard.ini"));
  GetPrivateProfileStringW(u"s", u"k", u"", value, 16, u"C:\\t\\a.ini");
  EXPECT_EQ(std::u16string(value), u"hard");
  EXPECT_TRUE(GetFileAttributesW(u"C:\\sym.ini") & FILE_ATTRIBUTE_REPARSE_POINT);  // still a link
  // Security by path lands on the target, and a hard link shares it.
  Descriptor everyone(false, true, 3, 0x1F01FFu);
  // Security set through the symbolic link is stored on the target.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\sym.ini", DACL_SECURITY_INFORMATION, &everyone.sd));
  EXPECT_TRUE(HasExplicitEveryone(u"C:\\t\\a.ini"));
  EXPECT_TRUE(HasExplicitEveryone(u"C:\\hard.ini"));
  // The path runs through the folder link; the change shows through the hard link, so all three
  // names reach one file.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dirlink\\a.ini", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(GetFileAttributesW(u"C:\\hard.ini") & FILE_ATTRIBUTE_HIDDEN);
  // Attributes go back to normal before the copy below.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\t\\a.ini", FILE_ATTRIBUTE_NORMAL));
  // Copies read the target.
  ASSERT_TRUE(CopyFileW(u"C:\\sym.ini", u"C:\\copy.ini", FALSE));
  // The copy is a plain file with the target's bytes, not a second link.
  EXPECT_FALSE(GetFileAttributesW(u"C:\\copy.ini") & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFile(u"C:\\copy.ini"), GetFile(u"C:\\t\\a.ini"));
  // Deleting a link deletes the link.
  EXPECT_FALSE(DeleteFileW(u"C:\\dirlink"));
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\dirlink"));
  ASSERT_TRUE(DeleteFileW(u"C:\\sym.ini"));
  ASSERT_TRUE(DeleteFileW(u"C:\\hard.ini"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\sym.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\t\\a.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(HasExplicitEveryone(u"C:\\t\\a.ini"));  // the last name keeps the shared descriptor
}

TEST_F(LinksSecurity, LinksStayInsideTheMachineRoot) {
  // However a target climbs, it resolves through the root's own tree.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\up", u"..\\..\\..\\..", SYMBOLIC_LINK_FLAG_DIRECTORY));
  std::string host;
  DWORD error = 0;
  // MapPath turns the drive path into the host path the link lives at.
  ASSERT_TRUE(zwin::test::MapPath(u"C:\\up", &host, &error));
  std::error_code ec;
  // With ec, a path that cannot be resolved leaves target empty, which fails the prefix check
  // below instead of throwing.
  std::string target = std::filesystem::canonical(host, ec).string();
  // The resolved host path must start with the fixture's root.
  EXPECT_EQ(target.compare(0, Root().size(), Root()), 0) << target;
}

}  // namespace
}  // namespace files_test
