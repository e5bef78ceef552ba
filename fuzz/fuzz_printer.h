// A fresh machine root with one installed printer and a settings context on
// it, for fuzz targets that feed outside data to a real context. Made once
// per process; the folders go when it does.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/context.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/window.h"
#include "zwin/dialogs.h"
#include "zwin/printui.h"
#include "zwin/spooler.h"

namespace zelm_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Under /dev/shm where the host has it: the machine root's files change with
// every input, and memory-backed files keep that off the disk.
inline std::string TempFolder(const char* prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  return made ? std::string(made) : std::string();
}

// The registry and the spooler's store keep this process's changes in
// memory: an input's printer-data and registry writes cost no file rewrite.
// Call before the machine root is made.
inline void UseMemoryStores() { setenv("ZWIN_MEMORY_STORES", "1", 1); }

struct FuzzPrinter {
  HANDLE handle = nullptr;
  SettingsContext* context = nullptr;
  std::string root;
  std::string host;

  // The printer is installed and opened with full access by an administrator.
  FuzzPrinter(const char* rootPrefix, WORD contextFlags, DWORD contextKind) {
    UseMemoryStores();
    root = TempFolder(rootPrefix);
    zwin::SetMachineRoot(root);
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    host = TempFolder("zelm-fuzz-driver-");
    for (const char* file : {"zelmgr.dll", "zelm.zmd", "zelmui.dll"}) std::ofstream(host + "/" + file) << "x";
    zwin::setup::DriverSpec driver;
    driver.name = u"ZELM Printer Driver";
    driver.hostFolder = host;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    zwin::setup::PrinterSpec printer;
    printer.name = u"ZELM Fuzz";
    printer.driverName = driver.name;
    Check(zwin::setup::InstallDriverAndAddPrinter(driver, printer) == ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = printer.name;
    Check(OpenPrinterW(name.data(), &handle, &defaults));
    context = SettingsContextCreate(handle, handle, contextFlags, contextKind, 0, nullptr, nullptr);
    Check(context != nullptr);
  }

  ~FuzzPrinter() {
    SettingsContextReleaseAs(context, CTX_DESTROY);
    ClosePrinter(handle);
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    std::filesystem::remove_all(root, ec);
  }

  FuzzPrinter(const FuzzPrinter&) = delete;
  FuzzPrinter& operator=(const FuzzPrinter&) = delete;
};

// Libraries the stand-in's loader frees stay mapped: the fuzzer keeps
// counters inside every instrumented library it saw, and an unmapped one
// would take the next input's counter reset with it. Call before anything
// loads a library.
// The bytes as a whole file at the path, made or replaced.
inline void WriteBytes(const char16_t* path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (size) Check(WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size);
  CloseHandle(file);
}

// Puts the file back to the bytes every input finds and reads it once as a
// profile, so the stand-in's parse cache holds the same lines after each
// input: an input then frees what it allocates, and libFuzzer's leak check
// stays the cheap count instead of a full scan after every input.
// A file whose folder the input did not make is left alone.
inline void RestoreFile(const char16_t* path, const std::string& bytes = std::string()) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!bytes.empty()) Check(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
  GetPrivateProfileIntW(u"-", u"-", 0, path);
}

// The host file's bytes now (empty when it cannot be read).
inline std::string HostFileBytes(const std::string& host) {
  std::string bytes;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The file's bytes now (empty when it cannot be read).
inline std::string FileBytes(const char16_t* path) {
  std::string host;
  DWORD error = 0;
  if (!zwin::test::MapPath(path, &host, &error)) return {};
  return HostFileBytes(host);
}

// The stand-in's records of an input's boxes and its closed windows go at
// the end of the input, for the same reason.
inline void ForgetWindows() {
  zwin::test::ClearMessageBoxes();
  zwin::test::ResetWindows();
}

// The stand-in's record of spooler calls grows with every printer an input
// opens; it goes at the end of the input, for the same reason.
inline void ForgetSpoolerCalls() { zwin::test::ResetSpoolerCalls(); }

// The files of a machine root as they were when taken, kept in memory. After
// an input, Restore puts back each file the input changed or removed and
// removes what it made (files and folders), so every input starts from the
// same root and the root does not grow. A file put back on drive C: is read
// once as a profile, so the stand-in keeps the same lines for it as before
// the input, and the kept lines of the files it removed go: an input is not
// charged with lines it left kept, and the next one finds every file it did
// not change still parsed.
// A file is compared by its inode, size and change times only.
class RootFiles {
 public:
  void Take(const std::string& root) {
    root_ = root;
    files_.clear();
    folders_.clear();
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string path = it->path().string();
      if (it->is_directory(ec)) {
        folders_[path] = true;
        continue;
      }
      struct stat st;
      if (!it->is_regular_file(ec) || ::stat(path.c_str(), &st) != 0) continue;
      Kept& kept = files_[path];
      kept.bytes = HostFileBytes(path);
      kept.stamp = StampOf(st);
    }
  }

  void Restore() {
    std::vector<std::string> made;
    std::vector<std::string> madeFolders;
    std::error_code ec;
    size_t seen = 0;
    for (std::filesystem::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string path = it->path().string();
      if (it->is_directory(ec)) {
        if (!folders_.count(path)) {
          madeFolders.push_back(path);
          it.disable_recursion_pending();
        }
        continue;
      }
      auto kept = files_.find(path);
      if (kept == files_.end()) {
        made.push_back(path);
        continue;
      }
      ++seen;
      struct stat st;
      if (::stat(path.c_str(), &st) == 0 && StampOf(st) == kept->second.stamp) continue;
      Put(path, &kept->second);
    }
    for (const std::string& path : made) ::unlink(path.c_str());
    for (const std::string& path : madeFolders) std::filesystem::remove_all(path, ec);
    if (seen != files_.size()) {
      for (auto& [path, kept] : files_) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) Put(path, &kept);
      }
    }
    if (!made.empty() || !madeFolders.empty()) zwin::test::ForgetGoneProfileFiles();
    for (const std::u16string& name : put_) GetPrivateProfileIntW(u"-", u"-", 0, name.c_str());
    put_.clear();
  }

 private:
  struct Stamp {
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0;
    long long ctime = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Kept {
    std::string bytes;
    Stamp stamp;
  };

  static Stamp StampOf(const struct stat& st) {
    return Stamp{st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
  }

  // The kept bytes written in place; the new stamp is kept with them.
  void Put(const std::string& path, Kept* kept) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0);
    size_t done = 0;
    while (done < kept->bytes.size()) {
      const ssize_t n = ::write(fd, kept->bytes.data() + done, kept->bytes.size() - done);
      Check(n > 0);
      done += static_cast<size_t>(n);
    }
    struct stat st;
    Check(::fstat(fd, &st) == 0);
    ::close(fd);
    kept->stamp = StampOf(st);
    // Its name on drive C:, for the profile read after the restore.
    const std::string drive = root_ + "/c/";
    if (path.compare(0, drive.size(), drive) != 0 || path.find(':', drive.size()) != std::string::npos) return;
    std::u16string name = u"C:\\";
    for (size_t i = drive.size(); i < path.size(); ++i)
      name.push_back(path[i] == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(path[i])));
    put_.push_back(name);
  }

  std::string root_;
  std::map<std::string, Kept> files_;
  std::map<std::string, bool> folders_;
  std::vector<std::u16string> put_;
};

// The next `bytes` input bytes as one big-endian number; missing bytes read 0.
inline int Take(const uint8_t*& data, size_t& size, int bytes) {
  int value = 0;
  for (int i = 0; i < bytes; ++i) {
    value = (value << 8) | (size ? *data : 0);
    if (size) {
      ++data;
      --size;
    }
  }
  return value;
}

inline void KeepLibrariesLoaded() { setenv("ZWIN_KEEP_MODULES", "1", 1); }

}  // namespace zelm_fuzz
