/*
 * Drives the security layer (SIDs, ACLs, descriptors, tokens and AccessCheck) and the access
 * checks on named mutexes through the machine fixture. The test program doubles as its own helper:
 * a static initializer reads two environment variables before any test runs and diverts into
 * HelperMain or ProbeMain, which SpawnHelper starts by re-running /proc/self/exe on the fixture's
 * machine root. SecurityTest allocates the administrators and everyone SIDs for each test, and
 * flips the profile's isAdmin flag before a token is taken. MutexSecurityTest creates each mutex
 * as administrator and then drops back to user, so every later open in the test is checked as a
 * user. TearDown reverts any impersonation a failed assertion left on the thread.
 */
#include "zwin/security.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/sync.h"

// SpawnHelper copies the parent's environment from here into the child.
extern char** environ;

namespace {

// Each call reopens the file in append mode and closes it on return, so the parent's and the
// helper's lines land in the order they held the mutex.
void AppendLine(const std::string& path, const char* line) {
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

// The test program started with ZWIN_SECURITY_HELPER=<marker file> is a user
// process that opens the global mutex, says so on stdout, takes it and
// notes its turn in the marker file.
[[noreturn]] void HelperMain(const char* marker) {
  // The name must match the one UserProcessSerialisesOnTheGlobalMutex creates; an existing name
  // opens the mutex. The byte goes out before the wait, so the parent can read it while it still
  // holds the mutex.
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
  char opened = h ? 'y' : 'n';
  (void)!write(1, &opened, 1);
  // Exit code 2 covers a failed open or wait, and the parent expects 0. _exit skips static
  // destructors and never returns into the test runner.
  if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) _exit(2);
  AppendLine(marker, "child");
  ReleaseMutex(h);
  CloseHandle(h);
  _exit(0);
}

// Started with ZWIN_SECURITY_PROBE=<mutex name>: a user process that only
// opens the mutex and says on stdout whether it could.
[[noreturn]] void ProbeMain(const char* name) {
  // Each byte is widened to one char16_t, so only ASCII names arrive intact; the names the tests
  // pass are ASCII.
  std::u16string wide(name, name + std::strlen(name));
  HANDLE h = CreateMutexW(nullptr, FALSE, wide.c_str());
  char opened = h ? 'y' : 'n';
  (void)!write(1, &opened, 1);
  _exit(0);
}

// Runs during static initialization, before main. Both helpers end in _exit, so a spawned copy
// never reaches the tests; with neither variable set it returns false and the tests run.
[[maybe_unused]] const bool g_isHelper = [] {
  if (const char* marker = std::getenv("ZWIN_SECURITY_HELPER")) HelperMain(marker);
  if (const char* name = std::getenv("ZWIN_SECURITY_PROBE")) ProbeMain(name);
  return false;
}();

// Not const, because AllocateAndInitializeSid takes a pointer to a non-const authority.
SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;
SID_IDENTIFIER_AUTHORITY kWorld = SECURITY_WORLD_SID_AUTHORITY;

class SecurityTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Administrators carries two subauthorities, which gives 8 + 2*4 = 16 bytes; everyone carries
    // one, which gives 12. SidsAndAclsKeepTheirSizes checks both sizes.
    ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins_));
    ASSERT_TRUE(AllocateAndInitializeSid(&kWorld, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_));
  }
  void TearDown() override {
    // Drops any thread token a test left behind before the SIDs are freed.
    RevertToSelf();
    FreeSid(admins_);
    FreeSid(everyone_);
    MachineTest::TearDown();
  }

  // A read-modify-write of the profile, so only isAdmin changes. The tests call it before taking a
  // token so that the token carries the new membership.
  void SetAdmin(bool admin) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.isAdmin = admin;
    zwin::SetMachineProfile(p);
  }

  // A descriptor with owner and group, whose DACL holds the given entries
  // (sid, mask, allow) in order; dacl false leaves the DACL out, nullDacl
  // makes it present and null.
  struct Entry {
    PSID sid;
    DWORD mask;
    bool allow;
  };
  // sd is absolute and points into acl, so a Descriptor must stay where Build filled it. The next
  // Build call overwrites both.
  struct Descriptor {
    SECURITY_DESCRIPTOR sd;
    std::vector<BYTE> acl;
  };
  void Build(Descriptor* d, const std::vector<Entry>& entries, bool nullDacl = false) {
    ASSERT_TRUE(InitializeSecurityDescriptor(&d->sd, SECURITY_DESCRIPTOR_REVISION));
    // Each entry needs an 8-byte header and mask plus its SID. For example, admins plus everyone
    // gives 8 + (8+16) + (8+12) = 52 bytes.
    size_t size = sizeof(ACL);
    for (const Entry& e : entries) size += 8 + GetLengthSid(e.sid);
    d->acl.assign(size, 0);
    PACL acl = reinterpret_cast<PACL>(d->acl.data());
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(size), ACL_REVISION));
    for (const Entry& e : entries)
      ASSERT_TRUE(e.allow ? AddAccessAllowedAce(acl, ACL_REVISION, e.mask, e.sid)
                          : AddAccessDeniedAce(acl, ACL_REVISION, e.mask, e.sid));
    // With nullDacl the built ACL is ignored and a present but null DACL is set. Owner and group
    // are both set because AccessCheck refuses a descriptor without an owner.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&d->sd, TRUE, nullDacl ? nullptr : acl, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&d->sd, admins_, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorGroup(&d->sd, admins_, FALSE));
    ASSERT_TRUE(IsValidSecurityDescriptor(&d->sd));
  }

  PSID admins_ = nullptr;
  PSID everyone_ = nullptr;
};

// The administrator check the driver libraries run, step by step.
BOOL IsUserAdmin() {
  // Impersonation gives the thread a token to open. Only ERROR_NO_TOKEN falls back to the process
  // token, and every early exit undoes the impersonation.
  BOOL impersonated = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  if (!OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token)) {
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(ZWIN_CURRENT_PROCESS_HANDLE, TOKEN_QUERY, &token)) {
      if (impersonated) RevertToSelf();
      return FALSE;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  BOOL status = FALSE;
  // 32 and 544 are SECURITY_BUILTIN_DOMAIN_RID and DOMAIN_ALIAS_RID_ADMINS, so this builds the
  // same SID as admins_. Revisions 1 and 2 are the descriptor and ACL revisions. SID length + 16
  // holds exactly one entry.
  if (AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins)) {
    std::vector<BYTE> sd(40, 0);
    std::vector<BYTE> acl(GetLengthSid(admins) + 16, 0);
    if (InitializeSecurityDescriptor(sd.data(), 1) &&
        InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), 2) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), 2, 3, admins) &&
        SetSecurityDescriptorDacl(sd.data(), TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) &&
        SetSecurityDescriptorGroup(sd.data(), admins, FALSE) && SetSecurityDescriptorOwner(sd.data(), admins, FALSE) &&
        IsValidSecurityDescriptor(sd.data())) {
      // The mapping is read 1, write 2, execute 0 and all 3. Desired right 1 is specific, so it
      // needs no mapping; only an administrator matches the single mask-3 entry. The 20-byte
      // privilege buffer is the size AccessCheck asks for.
      GENERIC_MAPPING mapping = {1, 2, 0, 3};
      BYTE privileges[20];
      DWORD privilegesSize = sizeof privileges, granted = 0;
      // A failed call counts as no access, so TRUE means the check ran and granted right 1.
      if (!AccessCheck(sd.data(), token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesSize,
                       &granted, &status))
        status = FALSE;
    }
    FreeSid(admins);
  }
  CloseHandle(token);
  if (impersonated) RevertToSelf();
  return status;
}

TEST_F(SecurityTest, AdministratorMembershipFollowsTheProfile) {
  // The sequence false, true, false checks that membership follows the profile in both directions.
  for (bool admin : {false, true, false}) {
    SetAdmin(admin);
    EXPECT_EQ(admin ? TRUE : FALSE, IsUserAdmin()) << admin;
  }
}

TEST_F(SecurityTest, ThreadTokensExistOnlyWhileImpersonating) {
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, TRUE, &token));
  EXPECT_TRUE(CloseHandle(token));
  ASSERT_TRUE(RevertToSelf());
  EXPECT_FALSE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());
  // A made-up handle value that no open returned.
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(SecurityTest, AccessCheckRefusesBadCalls) {
  Descriptor d;
  Build(&d, {{everyone_, 1, true}});
  GENERIC_MAPPING mapping = {1, 2, 0, 3};
  PRIVILEGE_SET privileges{};
  DWORD size = sizeof privileges, granted = 0;
  BOOL status = TRUE;

  HANDLE process = nullptr;
  ASSERT_TRUE(OpenProcessToken(ZWIN_CURRENT_PROCESS_HANDLE, TOKEN_QUERY, &process));
  // The process token is primary, so AccessCheck refuses it before it looks at the descriptor.
  EXPECT_FALSE(AccessCheck(&d.sd, process, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN), GetLastError()) << "a primary token is refused";
  CloseHandle(process);

  // This impersonation is not reverted here; TearDown undoes it.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token));
  // GENERIC_READ is a generic bit in the desired mask, so this asks AccessCheck to map it.
  EXPECT_FALSE(AccessCheck(&d.sd, token, GENERIC_READ, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_GENERIC_NOT_MAPPED), GetLastError());
  // 8 bytes is below the 20 required; the call reports 20 back in size, so the later calls pass
  // this check.
  size = 8;
  EXPECT_FALSE(AccessCheck(&d.sd, token, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(20u, size);
  // With the owner removed, the descriptor itself is refused.
  ASSERT_TRUE(SetSecurityDescriptorOwner(&d.sd, nullptr, FALSE));
  EXPECT_FALSE(AccessCheck(&d.sd, token, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR), GetLastError()) << "no owner";
  CloseHandle(token);
  // The token handle was just closed, so it is now stale.
  EXPECT_FALSE(AccessCheck(&d.sd, token, 1, &mapping, &privileges, &size, &granted, &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// What a DACL grants, for a user and an administrator.
TEST_F(SecurityTest, DaclEntriesGrantInOrder) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool nullDacl;
    DWORD desired;
    bool user, admin;
  };
  // Entries are read in order. In "rights from two entries" a user gets only 1 of the desired 3,
  // while an administrator adds 2 from the admins entry. "Deny first wins" blocks right 2 before
  // the allow entry is reached. In "allow before deny stays" every right is granted before the
  // deny entry is reached.
  const Case cases[] = {
      {"null DACL grants everything", {}, true, 3, true, true},
      {"empty DACL grants nothing", {}, false, 1, false, false},
      {"administrators only", {{admins_, 3, true}}, false, 1, false, true},
      {"everyone", {{everyone_, 3, true}}, false, 3, true, true},
      {"part of the rights", {{everyone_, 1, true}}, false, 3, false, false},
      {"rights from two entries", {{everyone_, 1, true}, {admins_, 2, true}}, false, 3, false, true},
      {"deny first wins", {{everyone_, 2, false}, {everyone_, 3, true}}, false, 3, false, false},
      {"allow before deny stays", {{everyone_, 3, true}, {everyone_, 2, false}}, false, 3, true, true},
      {"generic entry mapped", {{everyone_, GENERIC_ALL, true}}, false, 3, true, true},
  };
  for (bool admin : {false, true}) {
    SetAdmin(admin);
    // A fresh thread token for each profile, taken after SetAdmin so that it carries the new
    // membership.
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token));
    for (const Case& c : cases) {
      Descriptor d;
      Build(&d, c.entries, c.nullDacl);
      GENERIC_MAPPING mapping = {1, 2, 0, 3};
      PRIVILEGE_SET privileges{};
      DWORD size = sizeof privileges, granted = 0;
      BOOL status = FALSE;
      ASSERT_TRUE(AccessCheck(&d.sd, token, c.desired, &mapping, &privileges, &size, &granted, &status)) << c.what;
      EXPECT_EQ((admin ? c.admin : c.user) ? TRUE : FALSE, status) << c.what << (admin ? " (admin)" : " (user)");
      // granted holds the whole desired mask on success and 0 on refusal.
      EXPECT_EQ(status ? c.desired : 0u, granted) << c.what;
      if (!status) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
      }

      // The self-relative form answers the same.
      DWORD bytes = 0;
      // The call with a null buffer fails and reports the needed length, which must match
      // GetSecurityDescriptorLength.
      EXPECT_FALSE(MakeSelfRelativeSD(&d.sd, nullptr, &bytes));
      EXPECT_EQ(GetSecurityDescriptorLength(&d.sd), bytes);
      // Rounded up to whole DWORDs for alignment; for example, 53 bytes gives 14.
      std::vector<DWORD> relative((bytes + 3) / 4);
      ASSERT_TRUE(MakeSelfRelativeSD(&d.sd, relative.data(), &bytes));
      // again starts opposite to status, so a call that leaves it untouched fails the comparison.
      BOOL again = !status;
      ASSERT_TRUE(AccessCheck(relative.data(), token, c.desired, &mapping, &privileges, &size, &granted, &again));
      EXPECT_EQ(status, again) << c.what << " (self-relative)";
    }
    CloseHandle(token);
    RevertToSelf();
  }
}

TEST_F(SecurityTest, SidsAndAclsKeepTheirSizes) {
  EXPECT_EQ(16u, GetLengthSid(admins_));
  EXPECT_EQ(12u, GetLengthSid(everyone_));
  EXPECT_TRUE(EqualSid(admins_, admins_));
  EXPECT_FALSE(EqualSid(admins_, everyone_));
  PSID sid = nullptr;
  // Nine subauthorities is above the maximum of eight.
  EXPECT_FALSE(AllocateAndInitializeSid(&kNt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_EQ(nullptr, FreeSid(nullptr));

  // An ACL of the SID's length + 16 holds exactly one entry for it.
  std::vector<DWORD> buffer(8);
  // 8 DWORDs give 32 bytes, exactly the 8-byte header plus 8 + 16 for one admins entry. An
  // everyone entry would need 20 more.
  PACL acl = reinterpret_cast<PACL>(buffer.data());
  ASSERT_TRUE(InitializeAcl(acl, GetLengthSid(admins_) + 16, ACL_REVISION));
  EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins_));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 3, everyone_));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED), GetLastError());
  EXPECT_EQ(1, acl->AceCount);
  EXPECT_TRUE(IsValidAcl(acl));
  // 4 bytes cannot even hold the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  SECURITY_DESCRIPTOR sd;
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_REVISION), GetLastError());
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
  // The validity check reads the revision field, so a changed revision makes the descriptor
  // invalid.
  sd.Revision = 7;
  EXPECT_FALSE(IsValidSecurityDescriptor(&sd));
  EXPECT_FALSE(IsValidSecurityDescriptor(nullptr));
}

// Named objects keep the descriptor they were created with: an open is
// checked against it, also by another process on the machine root.
class MutexSecurityTest : public SecurityTest {
 protected:
  // Creating as administrator lets the creator pass its own DACL. Switching back afterwards makes
  // the test's own opens, and any spawned process, be checked as a user.
  HANDLE CreateAsAdmin(const char16_t* name, const std::vector<Entry>& entries, bool nullDacl) {
    SetAdmin(true);
    Build(&descriptor_, entries, nullDacl);
    SECURITY_ATTRIBUTES sa{sizeof sa, &descriptor_.sd, FALSE};
    HANDLE h = CreateMutexW(&sa, FALSE, name);
    SetAdmin(false);
    return h;
  }
  // Starts this test program as a user process on the machine root with the
  // extra environment entry; *fromChild reads its stdout.
  pid_t SpawnHelper(const std::string& extra, int* fromChild) {
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of the child except as the stdout that dup2 installs. The
    // parent closes the write end, so a child that exits without writing yields a read of 0.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ZELM_MACHINE_ROOT=", 18) != 0) env.push_back(*e);
    env.push_back("ZELM_MACHINE_ROOT=" + Root());
    env.push_back(extra);
    std::vector<char*> envp;
    // envp points into env's strings, which must outlive the posix_spawn call.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Re-runs this test binary, and g_isHelper diverts it into the helper that the extra entry
    // names.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
      close(pipeFds[0]);
      return -1;
    }
    *fromChild = pipeFds[0];
    return pid;
  }
  Descriptor descriptor_;
};

TEST_F(MutexSecurityTest, OpensAreCheckedAgainstTheCreatorsDacl) {
  struct Case {
    const char16_t* name;
    std::vector<Entry> entries;
    bool nullDacl;
    bool userOpens;
  };
  // GENERIC_ALL must be mapped to pass, an admins-only DACL shuts the user out, and SYNCHRONIZE
  // alone does not satisfy an open that asks for full access.
  const Case cases[] = {
      {u"Global\\ZelmSecNull", {}, true, true},
      {u"Global\\ZelmSecEveryone", {{everyone_, MUTEX_ALL_ACCESS, true}}, false, true},
      {u"Global\\ZelmSecGenericAll", {{everyone_, GENERIC_ALL, true}}, false, true},
      {u"Global\\ZelmSecAdmins", {{admins_, MUTEX_ALL_ACCESS, true}}, false, false},
      {u"Global\\ZelmSecSyncOnly", {{everyone_, SYNCHRONIZE, true}}, false, false},
  };
  for (const Case& c : cases) {
    HANDLE creator = CreateAsAdmin(c.name, c.entries, c.nullDacl);
    ASSERT_NE(nullptr, creator);
    HANDLE opened = CreateMutexW(nullptr, FALSE, c.name);  // asks full access, as on Windows
    if (c.userOpens) {
      EXPECT_NE(nullptr, opened);
      EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    } else {
      EXPECT_EQ(nullptr, opened);
      EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    }
    if (opened) CloseHandle(opened);
    // Every case uses its own name, so one case's mutex never meets the next.
    CloseHandle(creator);
  }
  // SYNCHRONIZE alone is enough for an open that asks only that.
  HANDLE creator = CreateAsAdmin(u"Global\\ZelmSecSync", {{everyone_, SYNCHRONIZE, true}}, false);
  ASSERT_NE(nullptr, creator);
  HANDLE waiter = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\ZelmSecSync");
  EXPECT_NE(nullptr, waiter);
  if (waiter) CloseHandle(waiter);
  CloseHandle(creator);
}

// A user process serialises with the creator on the global mutex name made
// with an explicit DACL that lets everyone use it.
TEST_F(MutexSecurityTest, UserProcessSerialisesOnTheGlobalMutex) {
  HANDLE mine = CreateAsAdmin(u"Global\\ZelmMutexTse", {{everyone_, MUTEX_ALL_ACCESS, true}}, false);
  ASSERT_NE(nullptr, mine);
  // The parent holds the mutex before the helper starts, so the helper must block in its wait.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mine, INFINITE));
  std::string marker = Root() + "/order.txt";
  int fromChild = -1;
  pid_t pid = SpawnHelper("ZWIN_SECURITY_HELPER=" + marker, &fromChild);
  ASSERT_GT(pid, 0);
  char opened = 0;
  ASSERT_EQ(1, read(fromChild, &opened, 1));
  close(fromChild);
  ASSERT_EQ('y', opened) << "the user process may open the mutex";
  usleep(200 * 1000);  // the helper is waiting for the mutex by now
  // Written before the release, so the file can only read parent then child if the helper really
  // waited.
  AppendLine(marker, "parent");
  ASSERT_TRUE(ReleaseMutex(mine));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(marker);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("parent\nchild\n", text);
  CloseHandle(mine);
}

}  // namespace

namespace {

// The descriptor a mutex keeps for other processes lives in a file of the
// machine root; a damaged copy must refuse the open, not crash the opener.
TEST_F(MutexSecurityTest, DamagedStoredDescriptorRefusesTheOpen) {
  struct Case {
    const char* what;
    size_t at;   // offset in the self-relative descriptor
    BYTE value;  // written there
  } cases[] = {
      {"self-relative flag cleared", 3, 0x00},   // the offsets would be read as pointers
      {"DACL far outside", 19, 0x40},            // Dacl offset 0x40xxxxxx
      {"owner outside", 7, 0x10},                // Owner offset 0x10xxxxxx
      {"DACL claims more than is kept", 0, 0},   // AclSize patched below
  };
  // The counter gives each case a fresh name and file.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string ascii = "ZelmSecDamaged" + std::to_string(n++);
    std::u16string name = u"Global\\" + std::u16string(ascii.begin(), ascii.end());
    HANDLE creator = CreateAsAdmin(name.c_str(), {{everyone_, MUTEX_ALL_ACCESS, true}}, false);
    ASSERT_NE(nullptr, creator);
    // Find the stored copy in the object's file and damage it.
    DWORD length = 0;
    // The stored copy is found by its exact self-relative bytes, so the search only succeeds if
    // the file keeps this same form.
    MakeSelfRelativeSD(&descriptor_.sd, nullptr, &length);
    std::vector<BYTE> stored(length);
    ASSERT_TRUE(MakeSelfRelativeSD(&descriptor_.sd, stored.data(), &length));
    std::string path = Root() + "/kernel-objects/global/" + ascii + ".mutex";
    std::string file;
    {
      std::ifstream in(path, std::ios::binary);
      file.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    size_t at = file.find(std::string(stored.begin(), stored.end()));
    ASSERT_NE(std::string::npos, at) << "the descriptor is kept in " << path;
    // A case with offset 0 and value 0 selects the AclSize patch.
    if (c.at || c.value) {
      file[at + c.at] = static_cast<char>(c.value);
    } else {
      SECURITY_DESCRIPTOR_RELATIVE r;
      std::memcpy(&r, stored.data(), sizeof r);
      // AclSize is the 16-bit field at bytes 2 and 3 of the ACL header, reached through the
      // descriptor's Dacl offset.
      file[at + r.Dacl + 2] = static_cast<char>(0xFF);  // AclSize 0xFFxx
      file[at + r.Dacl + 3] = static_cast<char>(0xFF);
    }
    {
      // Opened for reading and writing so that the file is not truncated; the rewrite has the same
      // length.
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    int fromChild = -1;
    pid_t pid = SpawnHelper("ZWIN_SECURITY_PROBE=Global\\" + ascii, &fromChild);
    ASSERT_GT(pid, 0);
    char opened = 0;
    // EXPECT rather than ASSERT, so that waitpid still reaps the child when the read fails.
    EXPECT_EQ(1, read(fromChild, &opened, 1));
    close(fromChild);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the opener survives";
    EXPECT_EQ('n', opened);
    CloseHandle(creator);
  }
}

}  // namespace
