// Processes: a program of the machine root started as a host process that
// runs on the same machine root. What the child needs (its Windows image
// path, command line, current folder, environment and start-up record)
// travels in host environment variables ZWIN_CHILD_*, read once by the child.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/beneath.h"
#include "files/fileobj.h"
#include "files/paths.h"
#include "internal/alloc.h"
#include "internal/child_start.h"
#include "internal/handles.h"
#include "internal/pathmeta.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

extern char** environ;

namespace {

constexpr const char* kVarPresent = "ZWIN_CHILD";
constexpr const char* kVarImage = "ZWIN_CHILD_IMAGE";
constexpr const char* kVarCommand = "ZWIN_CHILD_COMMAND";
constexpr const char* kVarFolder = "ZWIN_CHILD_FOLDER";
constexpr const char* kVarDesktop = "ZWIN_CHILD_DESKTOP";
constexpr const char* kVarTitle = "ZWIN_CHILD_TITLE";
constexpr const char* kVarEnvironment = "ZWIN_CHILD_ENVIRONMENT";
constexpr const char* kVarStartup = "ZWIN_CHILD_STARTUP";

// ---- Passing text through host variables ------------------------------------

// UTF-8 with '%' and the line feed escaped, so entries can be joined by '\n'.
std::string Escape(const std::u16string& text) {
  std::string utf8 = zwin::Utf16ToUtf8(text), out;
  for (char c : utf8) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

std::u16string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "%25") == 0) {
      out += '%';
      i += 2;
    } else if (text.compare(i, 3, "%0A") == 0) {
      out += '\n';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return zwin::Utf8ToUtf16(out);
}

std::u16string HostVar(const char* name) {
  const char* v = std::getenv(name);
  return v ? Unescape(v) : std::u16string();
}

// ---- Process objects ------------------------------------------------------------

struct Process {
  std::mutex lock;
  pid_t pid = 0;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::atomic<int> refs{2};  // the process handle and the thread handle
};

DWORD ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<DWORD>(WTERMSIG(status));
  return 1;
}

// true once the process has ended (reaped here or before).
bool Reap(Process* p) {
  std::lock_guard<std::mutex> guard(p->lock);
  if (p->ended) return true;
  int status = 0;
  pid_t r = waitpid(p->pid, &status, WNOHANG);
  if (r == p->pid) {
    p->ended = true;
    p->exitCode = ExitCodeOf(status);
  } else if (r < 0 && errno != EINTR) {
    p->ended = true;  // no longer our child: nothing left to wait for
    p->exitCode = 1;
  }
  return p->ended;
}

// Time-outs run on the real clock: a child does not follow the test clocks.
DWORD WaitProcess(void* object, DWORD milliseconds) {
  auto* p = static_cast<Process*>(object);
  const auto start = std::chrono::steady_clock::now();
  auto step = std::chrono::microseconds(100);
  for (;;) {
    if (Reap(p)) return WAIT_OBJECT_0;
    if (milliseconds != INFINITE &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
      return WAIT_TIMEOUT;
    std::this_thread::sleep_for(step);
    if (step < std::chrono::milliseconds(5)) step *= 2;
  }
}

void CloseProcess(void* object) {
  auto* p = static_cast<Process*>(object);
  if (p->refs.fetch_sub(1) != 1) return;
  if (!Reap(p)) {
    // Nobody waits any more; collect the child when it ends.
    pid_t pid = p->pid;
    try {
      std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (...) {
    }
  }
  delete p;
}

const zwin_internal::HandleKind kProcessKind = {"process", CloseProcess, WaitProcess};
const zwin_internal::HandleKind kThreadKind = {"thread", CloseProcess, WaitProcess};

// ---- Finding the program ----------------------------------------------------------

bool HasExtension(const std::u16string& name) {
  size_t slash = name.find_last_of(u"\\/");
  size_t dot = name.rfind(u'.');
  return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
}

// The command line's first word.
std::u16string FirstWord(const WCHAR* line) {
  std::u16string s(line);
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  if (i < s.size() && s[i] == u'"') {
    size_t close = s.find(u'"', i + 1);
    return s.substr(i + 1, close == std::u16string::npos ? std::u16string::npos : close - i - 1);
  }
  size_t end = s.find_first_of(u" \t", i);
  return s.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
}

// 0 and the host path of an existing file, or the Windows error.
DWORD FindFile(const std::u16string& path, std::string* host, std::u16string* full) {
  zwin_files::WinPath w;
  zwin_files::HostPath h;
  if (DWORD e = zwin_files::ResolvePath(path.c_str(), 0, &w, &h)) return e;
  if (!h.exists) return ERROR_FILE_NOT_FOUND;
  *host = h.host;
  *full = zwin_files::FormatWinPath(w);
  return 0;
}

std::u16string InFolder(UINT (*folder)(LPWSTR, UINT), const std::u16string& name) {
  WCHAR buf[MAX_PATH + 1];
  UINT n = folder(buf, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return std::u16string();
  std::u16string dir(buf, n);
  if (dir.back() != u'\\') dir += u'\\';
  return dir + name;
}

UINT SystemFolder(LPWSTR b, UINT n) { return GetSystemDirectoryW(b, n); }
UINT WindowsFolder(LPWSTR b, UINT n) { return GetWindowsDirectoryW(b, n); }

DWORD FindProgram(const WCHAR* applicationName, const WCHAR* commandLine, std::string* host,
                  std::u16string* full) {
  if (applicationName) return FindFile(applicationName, host, full);
  std::u16string name = FirstWord(commandLine);
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  if (!HasExtension(name)) name += u".exe";
  if (name.find_first_of(u"\\/:") != std::u16string::npos) return FindFile(name, host, full);
  DWORD e = FindFile(name, host, full);
  if (e != ERROR_FILE_NOT_FOUND) return e;
  for (auto folder : {SystemFolder, WindowsFolder}) {
    std::u16string candidate = InFolder(folder, name);
    if (!candidate.empty() && FindFile(candidate, host, full) == 0) return 0;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Whether this process may run the file open at fd, asked through the
// descriptor itself: no /proc needed. Where faccessat2 is missing (kernels
// before 5.8, some sandboxes) the mode bits answer for the real user, as the
// kernel reads them for a file without ACLs.
bool MayExecute(int fd, const struct stat& st, mode_t mode) {
  if (faccessat(fd, "", X_OK, AT_EMPTY_PATH) == 0) return true;
  if (errno == EACCES) return false;
  if (getuid() == 0) return (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  if (getuid() == st.st_uid) return (mode & S_IXUSR) != 0;
  bool member = getgid() == st.st_gid;
  const int count = getgroups(0, nullptr);
  if (!member && count > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int n = getgroups(count, groups.data());
    member = n > 0 && std::find(groups.begin(), groups.begin() + n, st.st_gid) != groups.begin() + n;
  }
  return (mode & (member ? S_IXGRP : S_IXOTH)) != 0;
}

// The program file at `host`, opened in its folder reached through no link
// (links on the name read as the stand-in reads them), when it is an
// executable of this machine: an ELF file. Windows has no execute bit, so a
// program copied by the file functions runs as well: the bit is set where
// the file can be read. 0 with *fd, or the Windows error: the file calls'
// for a name that cannot be reached so, ERROR_BAD_EXE_FORMAT for a file that
// is no program.
DWORD OpenProgram(const std::string& host, int* fd) {
  const std::string entry = zwin_internal::FollowHostLinks(host);
  if (entry.empty()) return ERROR_ACCESS_DENIED;  // a link leads out of the machine root
  zwin_files::EntryAt at;
  if (DWORD e = at.Open(entry)) return e == zwin_files::kNameMoved ? ERROR_PATH_NOT_FOUND : e;
  const int f = zwin_files::OpenFileAt(at.dir(), at.name(), O_RDONLY);
  if (f < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_BAD_EXE_FORMAT;
  struct stat st;
  char magic[4] = {};
  bool ok = fstat(f, &st) == 0 && S_ISREG(st.st_mode) && pread(f, magic, sizeof magic, 0) == 4 &&
            std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  if (ok && !MayExecute(f, st, st.st_mode)) {
    const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    const mode_t mode = st.st_mode | (readable >> 2);
    fchmod(f, mode);
    ok = MayExecute(f, st, mode);
  }
  if (!ok) {
    close(f);
    return ERROR_BAD_EXE_FORMAT;
  }
  *fd = f;
  return 0;
}

// ---- Starting the child ----------------------------------------------------------

// The child shares the caller's memory until its exec (as posix_spawn's
// does): nothing of a large caller is copied, and no descriptor of the
// caller's (such as a pipe another thread's fork would inherit) tells the
// caller how the exec went. The child may only make system calls: it runs on
// the calling thread's TLS, whose errno and locks are the caller's, so each
// call goes to the kernel directly and answers -errno. Nothing in it is
// instrumented: the sanitizers' bookkeeping is the caller's too.
#define ZWIN_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))

ZWIN_CHILD_CODE long Raw(long call, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
#if defined(__x86_64__)
  long ret;
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  __asm__ volatile("syscall"
                   : "=a"(ret)
                   : "a"(call), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  return ret;
#elif defined(__aarch64__)
  register long x8 __asm__("x8") = call;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
#else
#error "the child's system calls are written for x86-64 and AArch64"
#endif
}

template <typename T>
ZWIN_CHILD_CODE long Arg(T* p) {
  return static_cast<long>(reinterpret_cast<uintptr_t>(p));
}

// The kernel's sigaction record (rt_sigaction's, not the C library's).
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

// What the child needs, in the caller's memory; `error` is the answer.
struct ChildArgs {
  int program;
  unsigned limit;  // the soft descriptor limit
  char* const* argv;
  char* const* envp;
  uint64_t callerMask;  // the signal mask the program starts with
  volatile int error;   // kNotRun, 0 once the exec is made, or its errno
};

constexpr int kNotRun = -1;

// Closes the descriptors first..last; false where close_range is refused
// (kernels before 5.9, some sandboxes).
ZWIN_CHILD_CODE bool CloseRange(unsigned first, unsigned last) {
  return first > last || Raw(SYS_close_range, first, last, 0) == 0;
}

// Closes each descriptor from 3 but `keep` that /proc/self/fd lists; false
// where there is no such list (no proc file system there).
ZWIN_CHILD_CODE bool CloseListed(int keep) {
  const int dir = static_cast<int>(
      Raw(SYS_openat, AT_FDCWD, Arg("/proc/self/fd"), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0) return false;
  struct statfs fs;
  if (Raw(SYS_fstatfs, dir, Arg(&fs)) != 0 || fs.f_type != PROC_SUPER_MAGIC) {
    Raw(SYS_close, dir);
    return false;
  }
  alignas(8) char buffer[2048];
  bool closed = false;
  for (;;) {
    const long n = Raw(SYS_getdents64, dir, Arg(buffer), sizeof buffer);
    if (n < 0) {
      Raw(SYS_close, dir);
      return false;
    }
    if (n == 0) {
      // Once more from the start until a pass closes nothing: the listing
      // need not show what moved while it was read.
      if (!closed) break;
      closed = false;
      Raw(SYS_lseek, dir, 0, SEEK_SET);
      continue;
    }
    for (long at = 0; at < n;) {
      const char* entry = buffer + at;
      unsigned short length;
      __builtin_memcpy(&length, entry + offsetof(struct dirent64, d_reclen), sizeof length);
      const char* name = entry + offsetof(struct dirent64, d_name);
      at += length;
      long fd = 0;
      for (; *name >= '0' && *name <= '9' && fd <= INT_MAX; ++name) fd = fd * 10 + (*name - '0');
      if (*name != '\0' || fd > INT_MAX || name == entry + offsetof(struct dirent64, d_name)) continue;
      if (fd < 3 || fd == keep || fd == dir) continue;
      Raw(SYS_close, fd);
      closed = true;
    }
  }
  Raw(SYS_close, dir);
  return true;
}

// Closes every descriptor from 3 but `keep`: in one call, else those
// listed, else one by one below the soft limit.
ZWIN_CHILD_CODE void CloseAllBut(int keep, unsigned limit) {
  const bool below = keep < 3;
  if (below ? CloseRange(3, ~0u)
            : CloseRange(3, static_cast<unsigned>(keep) - 1) && CloseRange(static_cast<unsigned>(keep) + 1, ~0u))
    return;
  if (CloseListed(keep)) return;
  for (unsigned fd = 3; fd < limit; ++fd)
    if (static_cast<int>(fd) != keep) Raw(SYS_close, fd);
}

// The child, every signal blocked: keeps the standard streams and the
// program's descriptor, which closes on exec; runs the program with the
// caller's signal mask and no handler of the caller's, and names it after
// its file (kernels since 6.14). The errno of a failed exec is left in
// args->error.
ZWIN_CHILD_CODE int RunProgram(void* data) {
  ChildArgs* args = static_cast<ChildArgs*>(data);
  CloseAllBut(args->program, args->limit);
  Raw(SYS_fcntl, args->program, F_SETFD, FD_CLOEXEC);
  // A handler of the caller's would run here, on the caller's memory, for a
  // signal that comes before the exec.
  for (int sig = 1; sig < 65; ++sig) {
    KernelSigaction action;
    if (Raw(SYS_rt_sigaction, sig, 0, Arg(&action), sizeof action.mask) != 0) continue;
    if (action.handler == SIG_DFL || action.handler == SIG_IGN) continue;
    KernelSigaction plain = {SIG_DFL, 0, nullptr, 0};
    Raw(SYS_rt_sigaction, sig, Arg(&plain), 0, sizeof plain.mask);
  }
  // A signal that was waiting acts now, by its default: one that ends the
  // process ends it before the exec, and the caller sees kNotRun.
  Raw(SYS_rt_sigprocmask, SIG_SETMASK, Arg(&args->callerMask), 0, sizeof args->callerMask);
  args->error = 0;
  const long rc = Raw(SYS_execveat, args->program, Arg(""), Arg(args->argv), Arg(args->envp), AT_EMPTY_PATH);
  args->error = static_cast<int>(-rc);
  Raw(SYS_exit_group, 127);
  return 127;
}

// Starts the program open at `program` in a new process: 0 with *pid once
// it runs, EINTR when a signal ended the child before the program ran, or
// the errno of the failed start.
int StartProgram(int program, char* const* argv, char* const* envp, pid_t* pid) {
  rlimit files{};
  const unsigned limit =
      getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < INT_MAX ? static_cast<unsigned>(files.rlim_cur)
                                                                         : INT_MAX;
  constexpr size_t kStack = 64 * 1024;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return errno;
  ChildArgs args{program, limit, argv, envp, 0, kNotRun};
  // Every signal blocked, those the C library keeps for itself as well, until
  // the child has dropped the caller's handlers.
  const uint64_t all = ~uint64_t{0};
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &args.callerMask, sizeof all);
  // The parent waits until the child has made its exec or ended.
  const pid_t child = clone(RunProgram, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &args);
  const int cloneError = errno;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &args.callerMask, nullptr, sizeof all);
  munmap(stack, kStack);
  if (child < 0) return cloneError;
  const int error = args.error;
  if (error != 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error == kNotRun ? EINTR : error;
  }
  *pid = child;
  return 0;
}

// ---- Environment blocks -----------------------------------------------------------

std::vector<std::u16string> BlockEntries(const void* block, bool unicode) {
  std::vector<std::u16string> out;
  if (unicode) {
    for (const WCHAR* p = static_cast<const WCHAR*>(block); *p;) {
      std::u16string entry(p);
      out.push_back(entry);
      p += entry.size() + 1;
    }
  } else {
    for (const char* p = static_cast<const char*>(block); *p;) {
      std::string entry(p);
      out.push_back(zwin::AnsiToUtf16(entry));
      p += entry.size() + 1;
    }
  }
  return out;
}

std::string JoinEscaped(const std::vector<std::u16string>& entries) {
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += '\n';
    out += Escape(e);
  }
  return out;
}

std::vector<std::u16string> SplitEscaped(const char* text) {
  std::vector<std::u16string> out;
  if (!text || !*text) return out;
  std::string s(text);
  size_t at = 0;
  for (;;) {
    size_t nl = s.find('\n', at);
    out.push_back(Unescape(s.substr(at, nl == std::string::npos ? std::string::npos : nl - at)));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

// The host environment of the child: the caller's, without ZWIN_CHILD_*,
// with the machine root and the start record.
std::vector<std::string> ChildHostEnvironment(const std::vector<std::pair<const char*, std::string>>& vars) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "ZWIN_CHILD", 10) == 0 || std::strncmp(*e, "ZELM_MACHINE_ROOT=", 18) == 0) continue;
    out.emplace_back(*e);
  }
  out.push_back("ZELM_MACHINE_ROOT=" + zwin::MachineRoot());
  for (const auto& v : vars) out.push_back(std::string(v.first) + "=" + v.second);
  return out;
}

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

namespace zwin_internal {

const ChildStart& ChildStartRecord() {
  static const ChildStart* record = [] {
    auto* r = new ChildStart();  // outlives static destructors
    if (!std::getenv(kVarPresent)) return r;
    r->present = true;
    r->image = HostVar(kVarImage);
    r->commandLine = HostVar(kVarCommand);
    r->currentDir = HostVar(kVarFolder);
    r->desktop = HostVar(kVarDesktop);
    r->title = HostVar(kVarTitle);
    r->environment = SplitEscaped(std::getenv(kVarEnvironment));
    if (const char* s = std::getenv(kVarStartup)) {
      char* end = nullptr;
      const char* p = s;
      for (DWORD& n : r->numbers) {
        n = static_cast<DWORD>(std::strtoul(p, &end, 10));
        p = (*end == ',') ? end + 1 : end;
      }
      r->showWindow = static_cast<WORD>(std::strtoul(p, &end, 10));
    }
    return r;
  }();
  return *record;
}

}  // namespace zwin_internal

ZWINAPI BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                            LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                            LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                            LPPROCESS_INFORMATION lpProcessInformation) {
  if ((!lpApplicationName && !lpCommandLine) || !lpStartupInfo || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::string host;
    std::u16string image;
    if (DWORD e = FindProgram(lpApplicationName, lpCommandLine, &host, &image)) {
      SetLastError(e);
      return FALSE;
    }
    int program = -1;
    if (DWORD e = OpenProgram(host, &program)) {
      SetLastError(e);
      return FALSE;
    }
    // Started from the file checked: the child runs it through the
    // descriptor opened here, which stays open until the start is done.
    struct ProgramFd {
      int fd;
      ~ProgramFd() { close(fd); }
    } const programFd{program};
    std::u16string folder;
    if (lpCurrentDirectory) {
      zwin_files::WinPath w;
      zwin_files::HostPath h;
      if (zwin_files::ResolvePath(lpCurrentDirectory, 0, &w, &h) != 0 || !h.exists || !h.isDir) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
      }
      folder = zwin_files::FormatWinPath(w);
    } else {
      folder = zwin_files::FormatWinPath(zwin_files::CurrentDirectory());
    }
    std::u16string command = lpCommandLine ? std::u16string(lpCommandLine) : u"\"" + image + u"\"";
    std::vector<std::u16string> environment =
        lpEnvironment ? BlockEntries(lpEnvironment, (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0)
                      : zwin_internal::EnvironmentEntries();
    const STARTUPINFOW& si = *lpStartupInfo;
    std::string startup;
    for (DWORD n : {si.dwX, si.dwY, si.dwXSize, si.dwYSize, si.dwXCountChars, si.dwYCountChars,
                    si.dwFillAttribute, si.dwFlags})
      startup += std::to_string(n) + ",";
    startup += std::to_string(si.wShowWindow);

    std::vector<std::string> env = ChildHostEnvironment({
        {kVarPresent, "1"},
        {kVarImage, Escape(image)},
        {kVarCommand, Escape(command)},
        {kVarFolder, Escape(folder)},
        {kVarDesktop, Escape(Text(si.lpDesktop))},
        {kVarTitle, Escape(Text(si.lpTitle))},
        {kVarEnvironment, JoinEscaped(environment)},
        {kVarStartup, startup},
    });
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = host;
    char* argv[] = {arg0.data(), nullptr};

    if (!zwin_internal::AllocationAllowed()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    auto* p = new Process();
    // Only the three standard streams reach the child: stand-in handles are
    // never inherited and host descriptors stay with the caller.
    pid_t pid = 0;
    const int rc = StartProgram(programFd.fd, argv, envp.data(), &pid);
    if (rc != 0) {
      delete p;
      SetLastError(rc == ENOEXEC || rc == EACCES ? ERROR_BAD_EXE_FORMAT
                   : rc == EINTR                 ? ERROR_CAN_NOT_COMPLETE  // a signal ended it first
                                                 : zwin_files::ErrnoToWin(rc));
      return FALSE;
    }
    p->pid = pid;
    // Without both handles the child runs on and is collected when it ends.
    HANDLE process = zwin_internal::NewHandle(&kProcessKind, p);
    if (!process) {
      p->refs.store(1);
      CloseProcess(p);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    HANDLE thread = zwin_internal::NewHandle(&kThreadKind, p);
    if (!thread) {
      CloseHandle(process);
      CloseProcess(p);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    lpProcessInformation->hProcess = process;
    lpProcessInformation->hThread = thread;
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

ZWINAPI BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hProcess == GetCurrentProcess()) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  zwin_internal::HandleUse use(hProcess, &kProcessKind);
  if (!use.get()) return FALSE;
  auto* p = use.as<Process>();
  *lpExitCode = Reap(p) ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

ZWINAPI void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) {
  if (!lpStartupInfo) return;
  // The texts live as long as the process.
  static std::u16string* desktop = new std::u16string(zwin_internal::ChildStartRecord().desktop);
  static std::u16string* title = new std::u16string(zwin_internal::ChildStartRecord().title);
  const zwin_internal::ChildStart& start = zwin_internal::ChildStartRecord();
  std::memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  lpStartupInfo->lpDesktop = reinterpret_cast<LPWSTR>(desktop->data());
  lpStartupInfo->lpTitle = reinterpret_cast<LPWSTR>(title->data());
  if (!start.present) return;
  lpStartupInfo->dwX = start.numbers[0];
  lpStartupInfo->dwY = start.numbers[1];
  lpStartupInfo->dwXSize = start.numbers[2];
  lpStartupInfo->dwYSize = start.numbers[3];
  lpStartupInfo->dwXCountChars = start.numbers[4];
  lpStartupInfo->dwYCountChars = start.numbers[5];
  lpStartupInfo->dwFillAttribute = start.numbers[6];
  lpStartupInfo->dwFlags = start.numbers[7];
  lpStartupInfo->wShowWindow = start.showWindow;
}

ZWINAPI LPWSTR GetCommandLineW(void) {
  static std::u16string* line = [] {
    const zwin_internal::ChildStart& start = zwin_internal::ChildStartRecord();
    if (start.present) return new std::u16string(start.commandLine);
    WCHAR path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    return new std::u16string(u"\"" + std::u16string(path, n > MAX_PATH ? 0 : n) + u"\"");
  }();
  return reinterpret_cast<LPWSTR>(line->data());
}
