// Processes: a program of the machine root started as a host process that
// runs on the same machine root. What the child needs (its Windows image
// path, command line, current folder, environment and start-up record)
// travels in host environment variables ZWIN_CHILD_*, read once by the child.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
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

// Closes descriptors first..last; where close_range is refused (kernels
// before 5.9, some sandboxes) one by one below the descriptor limit.
void CloseRange(unsigned first, unsigned last, unsigned limit) {
  if (first > last || close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd < limit; ++fd) close(static_cast<int>(fd));
}

// In the forked child: async-signal-safe calls only. Keeps the standard
// streams and `keep` (ascending), which close on exec, runs the program open
// at `program` and names it after its file (kernels since 6.14), or writes
// the failure's errno to `report`.
[[noreturn]] void RunProgram(int program, int report, const int (&keep)[2], unsigned limit, char* const* argv,
                             char* const* envp) {
  unsigned from = 3;
  for (int fd : keep) {
    if (fd < static_cast<int>(from)) continue;
    CloseRange(from, static_cast<unsigned>(fd) - 1, limit);
    from = static_cast<unsigned>(fd) + 1;
  }
  CloseRange(from, ~0u, limit);
  fcntl(program, F_SETFD, FD_CLOEXEC);
  execveat(program, "", argv, envp, AT_EMPTY_PATH);
  const int error = errno;
  while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Starts the program open at `program` in a new process: 0 with *pid once
// it runs, or the errno of the failed start. _Fork runs no fork handlers:
// the child only execs, and their locks may be the caller's.
int StartProgram(int program, char* const* argv, char* const* envp, pid_t* pid) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const int keep[2] = {std::min(program, report[1]), std::max(program, report[1])};
  rlimit files{};
  const unsigned limit =
      getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < INT_MAX ? static_cast<unsigned>(files.rlim_cur)
                                                                         : INT_MAX;
  const pid_t child = _Fork();
  if (child == 0) RunProgram(program, report[1], keep, limit, argv, envp);
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return forkError;
  }
  // The pipe closes at a successful exec; a failed one writes its errno.
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error;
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
      SetLastError(rc == ENOEXEC || rc == EACCES ? ERROR_BAD_EXE_FORMAT : zwin_files::ErrnoToWin(rc));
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
