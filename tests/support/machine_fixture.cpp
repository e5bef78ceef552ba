#include "support/machine_fixture.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace zwin_test {

// Under /dev/shm where the host has it: a test's machine root is written
// through (an install copies the driver files; each profile and attribute
// write renames a new file over the old) and gone a moment later, and on a
// disk the file system's writeback of those renames costs several times the
// test's own work.
std::filesystem::path TempBase() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::string MakeTempFolder(const char* prefix) {
  std::string pattern = (TempBase() / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

std::string ReadMachineFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got != 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

int ExitCodeUnderFileSizeLimit(long bytes, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HoldOwnLock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLKW, &fl) == 0;
}

int ExitCodeWithCallRefused(long call, int err, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(125);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void MachineTest::SetUp() {
  root_ = MakeTempFolder("zelm-machine-");
  ASSERT_FALSE(root_.empty());
  zwin::SetMachineRoot(root_);
}

bool MachineTest::CopyTemplateRoot(const std::string& name,
                                   bool (*setup)(const std::string& root, std::string* message),
                                   std::string* message) {
  // A process that runs one test sets up its own root:
  // a template would cost a copy more.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() <= 1) return setup(root_, message);
  // Never freed: the roots are removed at exit.
  static auto* templates = new std::map<std::string, std::string>();
  auto it = templates->find(name);
  if (it == templates->end()) {
    std::string made = MakeTempFolder("zelm-template-");
    if (made.empty() || zwin::SetMachineRoot(made) != 0) return false;
    const bool ok = setup(made, message);
    zwin::SetMachineRoot(root_);
    std::error_code ec;
    if (!ok) {
      std::filesystem::remove_all(made, ec);
      return false;
    }
    if (templates->empty()) {
      std::atexit([] {
        std::error_code gone;
        for (const auto& entry : *templates) std::filesystem::remove_all(entry.second, gone);
      });
    }
    it = templates->emplace(name, made).first;
  }
  std::error_code ec;
  std::filesystem::copy(it->second, root_, std::filesystem::copy_options::recursive, ec);
  if (ec) {
    *message = "copying the template root: " + ec.message();
    return false;
  }
  // The copy keeps each file's time: caches are checked against their
  // sources' times, and a copy made now would make their order a matter of
  // chance.
  for (auto entry = std::filesystem::recursive_directory_iterator(it->second, ec);
       !ec && entry != std::filesystem::recursive_directory_iterator(); entry.increment(ec)) {
    if (entry->is_symlink(ec)) continue;
    const auto copy = std::filesystem::path(root_) / std::filesystem::relative(entry->path(), it->second, ec);
    std::filesystem::last_write_time(copy, entry->last_write_time(ec), ec);
  }
  if (ec) {
    *message = "copying the template root's file times: " + ec.message();
    return false;
  }
  // Anything this process kept of the root before the copy is read again.
  return zwin::SetMachineRoot(root_) == 0;
}

void MachineTest::TearDown() {
  // A failed test's root stays for a look, the first few of a run only: they
  // take memory under /dev/shm.
  static int kept = 0;
  if (!root_.empty() && ::testing::Test::HasFailure() && kept < 8) {
    ++kept;
    std::fprintf(stderr, "machine root kept: %s\n", root_.c_str());
    return;
  }
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

}  // namespace zwin_test
