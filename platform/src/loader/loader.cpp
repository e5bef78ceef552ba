// LoadLibrary and friends on ELF shared objects in the virtual file system.
//
// A module is opened with RTLD_LOCAL so that its symbols stay its own; the
// modules built by zelm_module also bind their own symbols first
// (-Bsymbolic) and carry no unique symbols, so dlclose really unmaps them
// when the last FreeLibrary comes. RTLD_DEEPBIND is not used: it breaks the
// sanitizers and would bind a module's C++ runtime before the process's.
//
// A module is the file its search opened beneath the machine root: its
// header and table are read from that descriptor and the dynamic linker maps
// it through /proc/<pid>/fd, so no path is looked up again between the check
// and the map. The linker keeps that name: one descriptor per file it still
// maps, used again by every later load of that file.
#include <dlfcn.h>
#include <cstdlib>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "internal/modules.h"
#include "internal/vfs.h"
#include "loader/registry.h"
#include "loader/search.h"
#include "resource/elf_search_path.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace zwin_internal {
namespace {

constexpr uintptr_t kDataFileBit = 1;
constexpr uintptr_t kImageResourceBit = 2;
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                              LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_IGNORE_CODE_AUTHZ_LEVEL |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                              LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                              LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr DWORD kDataFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

struct Module {
  HMODULE handle = nullptr;
  long refs = 0;
  bool image = false;
  void* dl = nullptr;
  struct link_map* map = nullptr;
  int fd = -1;  // the file mapped; its /proc/self/fd name is the linker's name for it
  dev_t dev = 0;
  ino_t ino = 0;
  std::u16string windowsPath;
  std::u16string upperFileName;
  std::vector<uint8_t> tableBytes;
  ModuleTable table;
  bool hasTable = false;
  PDLL_MAIN dllMain = nullptr;
  bool attached = false;
};

// A descriptor the dynamic linker was given a file by. Its name stays the
// linker's name for that object while the object is mapped, so it lives as
// long and every load of the file while it does goes through it.
struct LinkerFile {
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
};

struct State {
  std::recursive_mutex lock;
  std::vector<Module*> modules;  // in load order
  std::vector<LinkerFile> linkerFiles;
  bool programRead = false;
  std::vector<uint8_t> programBytes;
  ModuleTable programTable;
  bool programHasTable = false;
  HMODULE programHandle = nullptr;
};

// Never destroyed: modules may call in while the process exits.
State& S() {
  static State* s = new State;
  return *s;
}

uintptr_t LowestLoadAddress(const struct dl_phdr_info* info) {
  uintptr_t lo = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD) lo = std::min<uintptr_t>(lo, info->dlpi_phdr[i].p_vaddr);
  if (lo == UINTPTR_MAX) lo = 0;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return info->dlpi_addr + (lo & ~(page - 1));
}

int ProgramBase(struct dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = LowestLoadAddress(info);
  return 1;  // the first object is the program
}

struct BaseQuery {
  const struct link_map* map;
  uintptr_t base;
};

int ObjectBase(struct dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<BaseQuery*>(data);
  if (info->dlpi_addr != q->map->l_addr) return 0;
  if (!info->dlpi_name || !q->map->l_name || std::strcmp(info->dlpi_name, q->map->l_name) != 0) return 0;
  q->base = LowestLoadAddress(info);
  return 1;
}

HMODULE ProgramHandle() {
  State& s = S();
  if (!s.programHandle) {
    uintptr_t base = 0;
    dl_iterate_phdr(ProgramBase, &base);
    s.programHandle = reinterpret_cast<HMODULE>(base ? base : 0x10000);
  }
  return s.programHandle;
}

const ModuleTable* ProgramTable() {
  State& s = S();
  if (!s.programRead) {
    s.programRead = true;
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    s.programHasTable = ReadModuleTable(fd, &s.programBytes) == TableRead::kOk &&
                        ParseModuleTable(s.programBytes.data(), s.programBytes.size(), &s.programTable);
    if (fd >= 0) close(fd);
    if (s.programHasTable) IndexResources(&s.programTable);
  }
  return s.programHasTable ? &s.programTable : nullptr;
}

Module* FindByHandle(HMODULE h) {
  for (Module* m : S().modules)
    if (m->handle == h) return m;
  return nullptr;
}

// A symbol of the module itself, not one of its dependencies.
void* OwnSymbol(Module* m, const char* name) {
  dlerror();
  void* p = dlsym(m->dl, name);
  if (!p) return nullptr;
  Dl_info info;
  void* extra = nullptr;
  if (!dladdr1(p, &info, &extra, RTLD_DL_LINKMAP) || extra != m->map) return nullptr;
  return p;
}

bool IsLoadableElf(int fd) {
  Elf64_Ehdr eh{};
  if (pread(fd, &eh, sizeof eh, 0) != static_cast<ssize_t>(sizeof eh)) return false;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_type != ET_DYN)
    return false;
#if defined(__x86_64__)
  return eh.e_machine == EM_X86_64;
#elif defined(__aarch64__)
  return eh.e_machine == EM_AARCH64;
#else
  return true;
#endif
}

DWORD ErrorOfDlopen(const char* message) {
  std::string m = message ? message : "";
  if (m.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (m.find("ELF") != std::string::npos || m.find("position-independent executable") != std::string::npos)
    return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;
}

void Unregister(Module* m) {
  auto& v = S().modules;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
}

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

HMODULE CloseAndFail(int fd, DWORD error) {
  if (fd >= 0) close(fd);
  return Fail(error);
}

// This process's number as /proc counts it: in a pid namespace whose /proc
// was not mounted again it differs from getpid(). Asked again after a fork.
std::string ProcPid() {
  static pid_t askedIn = 0;
  static std::string number;
  if (askedIn != getpid()) {
    char buf[32];
    const ssize_t n = readlink("/proc/self", buf, sizeof buf - 1);
    number = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    askedIn = getpid();
  }
  return number;
}

// The name the dynamic linker is given for the file open at fd. Qualified
// by the process, not "self": a symbolizer or debugger reading the name in
// its own process still finds the module while this process lives.
std::string LinkerName(int fd) { return "/proc/" + ProcPid() + "/fd/" + std::to_string(fd); }

// Whether the linker can be handed the file at fd by its name: /proc is
// this process's and shows the descriptor.
bool ReachableThroughProc(int fd, const struct stat& st) {
  if (ProcPid().empty()) return false;
  struct stat seen {};
  return stat(LinkerName(fd).c_str(), &seen) == 0 && seen.st_dev == st.st_dev && seen.st_ino == st.st_ino;
}

void Say(const std::string& line) { OutputDebugStringA((line + "\n").c_str()); }

LinkerFile* LinkerFileOf(dev_t dev, ino_t ino) {
  for (LinkerFile& l : S().linkerFiles)
    if (l.dev == dev && l.ino == ino) return &l;
  return nullptr;
}

// Gives up a descriptor the linker was given, once the linker no longer
// maps its object. glibc matches a name against the objects it holds before
// it opens anything, so while the object is mapped (kept, or held by
// another reference) the descriptor stays open: a later module given the
// same number would otherwise be handed the old object.
void Release(int fd) {
  if (void* still = dlopen(LinkerName(fd).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(still);
    return;
  }
  auto& v = S().linkerFiles;
  v.erase(std::remove_if(v.begin(), v.end(), [fd](const LinkerFile& l) { return l.fd == fd; }), v.end());
  close(fd);
}

// Drops a reference taken by dlopen (none when keep: the object stays
// mapped, and its descriptor with it).
void Unmap(void* dl, int fd, bool keep) {
  if (keep) return;
  dlclose(dl);
  Release(fd);
}

// A copy of a descriptor for a reader, or -1.
int Duplicate(int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

// Takes f.fd: read, then closed.
HMODULE LoadDataFile(const FoundModule& f, DWORD flags) {
  std::vector<uint8_t> bytes;
  TableRead r = ReadModuleTable(f.fd, &bytes);
  if (f.fd >= 0) close(f.fd);
  if (r == TableRead::kNoFile) return Fail(ERROR_MOD_NOT_FOUND);
  if (r == TableRead::kNotElf) return Fail(ERROR_BAD_EXE_FORMAT);
  auto* m = new Module;
  m->image = false;
  m->refs = 1;
  m->windowsPath = f.windowsPath;
  m->upperFileName = UpperName(f.fileName);
  m->tableBytes.swap(bytes);
  m->hasTable = r == TableRead::kOk && ParseModuleTable(m->tableBytes.data(), m->tableBytes.size(), &m->table);
  if (m->hasTable) IndexResources(&m->table);
  uintptr_t bit = (flags & LOAD_LIBRARY_AS_IMAGE_RESOURCE) ? kImageResourceBit : kDataFileBit;
  m->handle = reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(m) | bit);
  S().modules.push_back(m);
  SetLastError(ERROR_SUCCESS);
  return m->handle;
}

bool Attach(Module* m) {
  if (m->attached || !m->dllMain) {
    m->attached = true;
    return true;
  }
  m->attached = true;
  if (m->dllMain(m->handle, DLL_PROCESS_ATTACH, nullptr)) return true;
  m->dllMain(m->handle, DLL_PROCESS_DETACH, nullptr);
  return false;
}

// One more reference to a module loaded already.
HMODULE AddReference(HMODULE h, DWORD flags) {
  Module* m = FindByHandle(h);
  if (!m) return Fail(ERROR_MOD_NOT_FOUND);
  ++m->refs;
  if (!(flags & DONT_RESOLVE_DLL_REFERENCES) && !m->attached && !Attach(m)) {
    --m->refs;
    return Fail(ERROR_DLL_INIT_FAILED);
  }
  SetLastError(ERROR_SUCCESS);
  return m->handle;
}

// What a dynamic entry naming a dependency is, as the debug output says it.
const char* DependencyKind(int64_t tag) {
  switch (tag) {
    case DT_NEEDED: return "needed library";
    case DT_AUXILIARY: return "auxiliary library";
    case DT_FILTER: return "filter library";
    default: return "dependency search path";
  }
}

// Whether the module names its own folder for a dependency, in a library
// it needs, a filter or a search path: the linker would take /proc/<pid>/fd
// for it and look there or elsewhere. Said through the debug output.
bool RefusedForOwnFolder(const FoundModule& f) {
  for (const DependencyName& name : DependencyNames(f.fd)) {
    if (!NamesOwnFolder(name.text)) continue;
    Say("LoadLibrary: " + zwin::Utf16ToUtf8(f.windowsPath) + " is not loaded: its " + DependencyKind(name.tag) +
        " \"" + name.text + "\" names its own folder ($ORIGIN), which modules mapped through /proc do not have");
    return true;
  }
  return false;
}

// Takes f.fd: kept while the linker maps the file, closed otherwise.
HMODULE LoadImage(const FoundModule& f, DWORD flags) {
  State& s = S();
  if (f.loaded) return AddReference(f.loaded, flags);
  struct stat st {};
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return CloseAndFail(f.fd, ERROR_MOD_NOT_FOUND);
  for (Module* m : s.modules) {
    if (m->image && m->dev == st.st_dev && m->ino == st.st_ino) {
      close(f.fd);
      return AddReference(m->handle, flags);
    }
  }
  if (!IsLoadableElf(f.fd)) return CloseAndFail(f.fd, ERROR_BAD_EXE_FORMAT);
  if (RefusedForOwnFolder(f)) return CloseAndFail(f.fd, ERROR_NOT_SUPPORTED);
  int fd = f.fd;
  if (LinkerFile* known = LinkerFileOf(st.st_dev, st.st_ino)) {
    // Still mapped since an earlier load: its name gives the object back.
    close(f.fd);
    fd = known->fd;
  } else if (!ReachableThroughProc(f.fd, st)) {
    Say("LoadLibrary: " + zwin::Utf16ToUtf8(f.windowsPath) +
        " is not loaded: the dynamic linker is handed modules through /proc/<pid>/fd, and /proc is not mounted "
        "or is not this process's");
    return CloseAndFail(f.fd, ERROR_NOT_SUPPORTED);
  } else {
    s.linkerFiles.push_back({st.st_dev, st.st_ino, fd});
  }
  const std::string linkerName = LinkerName(fd);
  dlerror();
  void* dl = dlopen(linkerName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const DWORD e = ErrorOfDlopen(dlerror());
    Release(fd);
    return Fail(e);
  }
  auto* m = new Module;
  m->image = true;
  m->dl = dl;
  m->fd = fd;
  m->dev = st.st_dev;
  m->ino = st.st_ino;
  m->windowsPath = f.windowsPath;
  m->upperFileName = UpperName(f.fileName);
  if (dlinfo(dl, RTLD_DI_LINKMAP, &m->map) != 0 || !m->map) {
    Unmap(dl, m->fd, false);
    delete m;
    return Fail(ERROR_BAD_EXE_FORMAT);
  }
  BaseQuery q{m->map, 0};
  dl_iterate_phdr(ObjectBase, &q);
  m->handle = reinterpret_cast<HMODULE>(q.base ? q.base : m->map->l_addr);
  if (!m->handle || FindByHandle(m->handle)) {
    // Already known under this address (opened by another path to the same object).
    Module* known = FindByHandle(m->handle);
    Unmap(dl, m->fd, false);
    delete m;
    if (!known) return Fail(ERROR_BAD_EXE_FORMAT);
    return AddReference(known->handle, flags);
  }
  m->hasTable = ReadModuleTable(m->fd, &m->tableBytes) == TableRead::kOk &&
                ParseModuleTable(m->tableBytes.data(), m->tableBytes.size(), &m->table);
  if (m->hasTable) IndexResources(&m->table);
  m->dllMain = reinterpret_cast<PDLL_MAIN>(OwnSymbol(m, "DllMain"));
  m->refs = 1;
  s.modules.push_back(m);
  if (!(flags & DONT_RESOLVE_DLL_REFERENCES) && !Attach(m)) {
    Unregister(m);
    Unmap(m->dl, m->fd, false);
    delete m;
    return Fail(ERROR_DLL_INIT_FAILED);
  }
  SetLastError(ERROR_SUCCESS);
  return m->handle;
}

bool ExportSwitchedOff(const Module* m, const std::string& exportName) {
  std::u16string list = zwin::GetMachineProfile().absentExports;
  if (list.empty()) return false;
  std::u16string moduleName = m->upperFileName;
  std::u16string item = moduleName + u"!";
  for (char c : exportName) item += static_cast<char16_t>(static_cast<unsigned char>(c));
  return ListHasName(list, item);
}

}  // namespace

std::recursive_mutex& LoaderLock() { return S().lock; }

const ModuleTable* ResourceTableOf(HMODULE h, DWORD* error) {
  *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  if (!h || h == ProgramHandle()) {
    const ModuleTable* t = ProgramTable();
    return t && t->resourceCount ? t : nullptr;
  }
  Module* m = FindByHandle(h);
  if (!m || !m->hasTable || m->table.resourceCount == 0) return nullptr;
  return &m->table;
}

const ModuleTable* TableHoldingEntry(HMODULE h, const void* r) {
  if (h) {
    DWORD e;
    const ModuleTable* t = ResourceTableOf(h, &e);
    return t && IsEntryOf(*t, r) ? t : nullptr;
  }
  const ModuleTable* t = ProgramTable();
  if (t && IsEntryOf(*t, r)) return t;
  for (Module* m : S().modules)
    if (m->hasTable && IsEntryOf(m->table, r)) return &m->table;
  return nullptr;
}

LANGID UserLanguage() { return static_cast<LANGID>(zwin::GetMachineProfile().locale & 0xFFFF); }

bool ResolveModuleFile(const WCHAR* name, int* fd, DWORD* error) {
  if (!name || !*name) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::lock_guard<std::recursive_mutex> g(S().lock);
  FoundModule f;
  DWORD e = FindModuleFile(name, /*lookLoaded=*/true, &f);
  if (e != ERROR_SUCCESS) {
    *error = e;
    return false;
  }
  if (f.loaded) {
    Module* m = FindByHandle(f.loaded);
    *fd = m ? Duplicate(m->fd) : -1;
    if (*fd < 0) {
      *error = ERROR_MOD_NOT_FOUND;
      return false;
    }
  } else {
    *fd = f.fd;
  }
  return true;
}

bool AnsiToUtf16(const char* text, std::u16string* out) {
  out->clear();
  if (!text) return false;
  if (!*text) return true;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  std::u16string w(static_cast<size_t>(n), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n) != n) return false;
  w.resize(static_cast<size_t>(n - 1));
  *out = w;
  return true;
}

HMODULE LoadedModuleByFileName(const std::u16string& fileName) {
  std::u16string upper = UpperName(fileName);
  for (Module* m : S().modules)
    if (m->image && m->upperFileName == upper) return m->handle;
  return nullptr;
}

HMODULE FindLoadedModule(const WCHAR* name) {
  std::u16string req(name);
  if (req.empty()) return nullptr;
  if (IsBareName(req)) return LoadedModuleByFileName(BareFileName(req));
  std::string host;
  DWORD e = 0;
  int fd = -1;
  if (!MapPath(name, &host, &e) || OpenModuleFile(host, &fd) != ERROR_SUCCESS) return nullptr;
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  if (!known) return nullptr;
  for (Module* m : S().modules)
    if (m->image && m->dev == st.st_dev && m->ino == st.st_ino) return m->handle;
  return nullptr;
}

ModuleKind DescribeModule(HMODULE h, std::u16string* windowsPath) {
  if (!h) return ModuleKind::kMainProgram;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  if (h == ProgramHandle()) return ModuleKind::kMainProgram;
  Module* m = FindByHandle(h);
  if (!m) return ModuleKind::kNone;
  if (!m->image) return ModuleKind::kDataFile;
  if (windowsPath) *windowsPath = m->windowsPath;
  return ModuleKind::kImage;
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName || !*lpLibFileName || hFile || (dwFlags & ~kKnownFlags)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> g(S().lock);
  const bool asData = (dwFlags & kDataFlags) != 0;
  FoundModule f;
  DWORD e = FindModuleFile(lpLibFileName, /*lookLoaded=*/!asData, &f);
  if (e != ERROR_SUCCESS) return Fail(e);
  if (asData) {
    if (f.loaded) {
      Module* m = FindByHandle(f.loaded);
      f.fd = m ? Duplicate(m->fd) : -1;
      if (f.fd < 0) return Fail(ERROR_MOD_NOT_FOUND);
    }
    return LoadDataFile(f, dwFlags);
  }
  return LoadImage(f, dwFlags);
}

ZWINAPI HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

ZWINAPI HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  std::u16string w;
  if (!lpLibFileName) return Fail(ERROR_INVALID_PARAMETER);
  if (!AnsiToUtf16(lpLibFileName, &w)) return Fail(ERROR_MOD_NOT_FOUND);
  return LoadLibraryExW(w.c_str(), hFile, dwFlags);
}

ZWINAPI HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

ZWINAPI HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  if (!lpModuleName) return ProgramHandle();
  HMODULE h = FindLoadedModule(lpModuleName);
  if (!h) return Fail(ERROR_MOD_NOT_FOUND);
  return h;
}

ZWINAPI HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleW(nullptr);
  std::u16string w;
  if (!AnsiToUtf16(lpModuleName, &w)) return Fail(ERROR_MOD_NOT_FOUND);
  return GetModuleHandleW(w.c_str());
}

ZWINAPI FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Module* m = hModule ? FindByHandle(hModule) : nullptr;
  if (!m) {
    SetLastError(hModule && hModule != ProgramHandle() ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!m->image) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::string name;
  std::string switchName;
  if (IS_INTRESOURCE(lpProcName)) {
    uint16_t ordinal = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(lpProcName));
    if (ordinal == 0 || !m->hasTable || !ExportNameOf(m->table, ordinal, &name)) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    switchName = "#" + std::to_string(ordinal);
  } else {
    name = lpProcName;
    switchName = name;
  }
  if (name.empty() || ExportSwitchedOff(m, switchName) || (switchName != name && ExportSwitchedOff(m, name))) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = OwnSymbol(m, name.c_str());
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

ZWINAPI BOOL FreeLibrary(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Module* m = hLibModule ? FindByHandle(hLibModule) : nullptr;
  if (!m) {
    if (hLibModule && hLibModule == ProgramHandle()) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--m->refs > 0) return TRUE;
  if (m->image && m->attached && m->dllMain) m->dllMain(m->handle, DLL_PROCESS_DETACH, nullptr);
  Unregister(m);
  // Fuzzers keep counters inside every instrumented library they saw: under
  // ZWIN_KEEP_MODULES a freed library stays mapped.
  if (m->dl) Unmap(m->dl, m->fd, getenv("ZWIN_KEEP_MODULES") != nullptr);
  delete m;
  return TRUE;
}

ZWINAPI BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Module* m = hLibModule ? FindByHandle(hLibModule) : nullptr;
  if (!m || !m->image) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace zwin::test {

int LoadedModuleCount() {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  return static_cast<int>(S().modules.size());
}

}  // namespace zwin::test
