// The setup API: what an installer does to put a driver and a printer on the
// machine, without the user's access checks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/beneath.h"
#include "internal/ownfiles.h"
#include "internal/pathmeta.h"
#include "internal/turn_lock.h"
#include "internal/vfs.h"
#include "registry/guard.h"
#include "registry/names.h"
#include "spooler/store.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

namespace hive = zwin_internal::hive;
using zwin_internal::NamesEqual;
namespace sp = zwin_internal::spooler;
using hive::Key;

// Converts between the UTF-16 strings the setup API takes and the UTF-8 used for host paths and
// messages.
std::string Utf8(std::u16string_view s) { return zwin::Utf16ToUtf8(s); }
std::u16string FromUtf8(const std::string& s) { return zwin::Utf8ToUtf16(s); }

// Fills in the message only when the caller passed one and returns the error unchanged, so each
// failure path is a single return statement.
DWORD Failed(DWORD error, std::string* message, const std::string& text) {
  if (message) *message = text;
  return error;
}

// A failed store update's message: the file, and why when it was refused.
std::string StoreWriteFailure() {
  const std::string why = zwin_internal::OwnFileRefusal();
  // An empty refusal reason leaves only the file's path; otherwise ": " and the reason follow it.
  return "cannot write the spooler's file " + sp::StorePath() + (why.empty() ? "" : ": " + why);
}

// Accepts a single path element: non-empty, with no backslash, slash or colon, and not "." or
// "..". Joining it to a driver folder then stays in that folder; for example "unidrv.dll" passes,
// while "..\x.dll" and "C:x" fail.
bool IsPlainFileName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos && name != u"." && name != u"..";
}

// The driver folder of an environment and driver version, ending with "\".
std::u16string DriverFolder(const std::u16string& environment, DWORD version) {
  std::u16string folder;
  // An unknown environment yields the empty string, which every caller treats as failure. The
  // environment's subfolder name comes back through the third argument.
  if (!sp::KnownEnvironment(environment, nullptr, &folder)) return std::u16string();
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // Zero means the call failed, and n >= MAX_PATH means the buffer was too small, so both give the
  // empty result rather than a truncated path.
  if (n == 0 || n >= MAX_PATH) return std::u16string();
  std::u16string path(reinterpret_cast<const char16_t*>(system), n);
  // Drops a trailing backslash so the join below does not double it.
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  char digits[16];
  // The version is written in decimal. With system directory S, environment folder E and version
  // 3, the result is S\spool\drivers\E\3\.
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(version));
  return path + u"\\spool\\drivers\\" + folder + u"\\" + FromUtf8(digits) + u"\\";
}

// Maps a Windows folder to the host, creating each missing element.
bool EnsureFolder(const std::u16string& windowsFolder, std::string* hostPath, std::string* message) {
  // Walks the folder one backslash-separated element at a time and maps each growing prefix.
  // "C:\a\b\" maps "C:\", then "C:\a\", then "C:\a\b\", so hostPath ends up holding the whole
  // folder's host path.
  std::u16string prefix;
  size_t start = 0;
  while (start < windowsFolder.size()) {
    size_t end = windowsFolder.find(u'\\', start);
    if (end == std::u16string::npos) end = windowsFolder.size();
    prefix = windowsFolder.substr(0, end) + u"\\";
    start = end + 1;
    DWORD error = ERROR_SUCCESS;
    // MapPath's error code is dropped; only whether the mapping succeeded matters here.
    if (!zwin_internal::MapPath(reinterpret_cast<const WCHAR*>(prefix.c_str()), hostPath, &error)) {
      *message = "cannot map " + Utf8(prefix);
      return false;
    }
    while (hostPath->size() > 1 && hostPath->back() == '/') hostPath->pop_back();
    // Links resolved by the stand-in alone; the folder made where they led,
    // reached without following a host link.
    const std::string folder = zwin_internal::FollowHostLinks(*hostPath);
    // When Stat finds the entry, it must be a directory. Otherwise it is made with mkdirat in its
    // parent, and EEXIST, as when another process made it meanwhile, still counts as success.
    zwin_files::EntryAt at;
    struct stat st;
    if (folder.empty() || at.Open(folder) != 0 ||
        !(at.Stat(&st) ? S_ISDIR(st.st_mode) : ::mkdirat(at.dir(), at.name(), 0777) == 0 || errno == EEXIST)) {
      *message = "cannot create " + *hostPath;
      return false;
    }
  }
  return true;
}

// Maps a full Windows file path to its host path, reporting only success; the error code is
// dropped.
bool MapFile(const std::u16string& windowsPath, std::string* hostPath) {
  DWORD error = ERROR_SUCCESS;
  return zwin_internal::MapPath(reinterpret_cast<const WCHAR*>(windowsPath.c_str()), hostPath, &error);
}

// Whether a regular file stands at the host path, its folders reached
// without following a host link.
bool IsFileThere(const std::string& hostPath) {
  // An empty result from FollowHostLinks counts as no file.
  const std::string entry = zwin_internal::FollowHostLinks(hostPath);
  struct stat st;
  return !entry.empty() && zwin_files::StatEntry(entry, &st) == 0 && S_ISREG(st.st_mode);
}

// Copies a driver file into place (files/beneath.h).
using zwin_files::ReplaceFile;

// Whether `name` is a temporary that ReplaceFile makes: "<file>.zwin-" and
// 16 hex digits.
bool IsCopyTemporary(const char* name) {
  // Needs at least one character before the mark: names of 22 characters or fewer fail.
  // "unidrv.dll.zwin-0123456789abcdef" has 32 characters, the six before its last 16 are ".zwin-",
  // and those 16 are hex digits, so it matches.
  const size_t size = std::strlen(name);
  constexpr size_t kMark = 6, kDigits = 16;  // ".zwin-"
  if (size <= kMark + kDigits || std::strncmp(name + size - kMark - kDigits, ".zwin-", kMark) != 0) return false;
  for (size_t i = size - kDigits; i < size; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the temporaries of copies into the driver folder that an install
// killed midway left: only installs copy there, one at a time under the
// install lock, so every one seen under the lock is a leftover. Plain files
// only, reached without following a link.
void RemoveCopyLeftovers(const std::string& hostFolder) {
  const std::string folder = zwin_internal::FollowHostLinks(hostFolder);
  zwin_files::EntryAt at;
  if (folder.empty() || at.Open(folder) != 0) return;
  // O_DIRECTORY with O_NOFOLLOW opens the folder only if the last element is a real directory and
  // not a link to one.
  const int fd = ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!d) {
    // When fdopendir fails the descriptor is still this function's to close; on success closedir
    // closes it.
    if (fd >= 0) ::close(fd);
    return;
  }
  // Names are gathered before any removal, so the directory is not changed while readdir walks it.
  std::vector<std::string> leftovers;
  while (const dirent* e = ::readdir(d))
    if (IsCopyTemporary(e->d_name)) leftovers.emplace_back(e->d_name);
  for (const std::string& left : leftovers) {
    struct stat st;
    // Each match is checked again without following links, so only a regular file is unlinked,
    // never a link or folder that happens to bear such a name.
    if (::fstatat(::dirfd(d), left.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), left.c_str(), 0);
  }
  ::closedir(d);
}

// One driver install at a time on a machine root, as the spooler serialises
// them: an exclusive lock on spooler/install.lock, one of the stand-in's own
// files. The host drops it when its holder dies; a wait behind a holder that
// does not finish is bounded.
class InstallLock {
 public:
  InstallLock() = default;
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // Opens, or creates, the lock file in the machine root's spooler folder, then waits up to
  // kWaitMs for the lock. It returns ERROR_SUCCESS or an error with its message. The lock lasts as
  // long as the object.
  DWORD Take(std::string* message) {
    const std::string path = zwin::MachineRoot() + "/spooler/install.lock";
    DWORD error = 0;
    // The folder's descriptor is only needed to open the file beside it and is closed right after.
    const int dir = zwin_internal::OpenOwnFolder("spooler", true, &error);
    if (dir >= 0) {
      fd_ = zwin_internal::OpenOwnFileAt(dir, "install.lock", O_RDWR, true, 0600, &error);
      ::close(dir);
    }
    // Both a failed folder open and a failed file open end here, with the error of whichever step
    // failed.
    if (fd_ < 0) {
      const std::string why = zwin_internal::OwnFileRefusal();
      return Failed(error, message, "cannot open the driver install lock " + path + (why.empty() ? "" : ": " + why));
    }
    // Byte 0 is the lock, byte 1 its gate: installs have it in turn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    const int err = zwin_internal::TakeInTurn(fd_, F_WRLCK, 0, 1, fd_, 1, zwin_internal::TurnWait{deadline});
    // Zero means the lock is held. EAGAIN means the deadline passed with another holder, and any
    // other errno is a locking failure.
    if (err == 0) return ERROR_SUCCESS;
    if (err != EAGAIN) return Failed(ERROR_LOCK_VIOLATION, message, "cannot take the driver install lock " + path);
    // With kWaitMs at 60000, the message reads "for 60 s".
    return Failed(ERROR_SHARING_VIOLATION, message,
                  "another driver install on this machine root held the install lock " + path + " for " +
                      std::to_string(kWaitMs / 1000) + " s");
  }

 private:
  static constexpr int kWaitMs = 60000;
  int fd_ = -1;
};

void PutText(Key& key, std::u16string_view name, const std::u16string& text) {
  std::u16string withNul = text + u'\0';
  // REG_SZ data includes its terminating NUL, at two bytes per UTF-16 unit: "ab" is stored as 3
  // units, 6 bytes.
  hive::PutValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(withNul.data()), withNul.size() * 2);
}

// A connection name's parts: "\\server\printer" or "\\CSR|server\printer".
bool SplitConnection(const std::u16string& name, std::u16string* server, std::u16string* host,
                     std::u16string* printer) {
  // The last backslash splits the name. "\\CSR|srv\lp" gives server "\\CSR|srv", printer "lp" and
  // host "CSR|srv", then "srv" below. slash < 3 rejects a name with no backslash after the leading
  // pair, and the second test rejects an empty printer part.
  if (name.size() < 3 || name[0] != u'\\' || name[1] != u'\\') return false;
  size_t slash = name.rfind(u'\\');
  if (slash < 3 || slash + 1 >= name.size()) return false;
  *server = name.substr(0, slash);
  *printer = name.substr(slash + 1);
  *host = server->substr(2);
  // The prefix is stripped only when something follows it, so a bare "CSR|" stays as the host.
  if (host->size() > 4 && zwin_internal::NamesEqual(host->substr(0, 4), u"CSR|")) *host = host->substr(4);
  // A backslash left in the host means more than one element before the printer: "\\a\b\p" gives
  // host "a\b" and fails.
  return !host->empty() && host->find(u'\\') == std::u16string::npos;
}

}  // namespace

namespace zwin::setup {

// The driver directory is always that of version 3.
std::u16string DriverDirectory(const std::u16string& environment) { return DriverFolder(environment, 3); }

DWORD InstallDriver(const DriverSpec& driver, std::string* message) {
  return zwin_internal::GuardError([&]() -> DWORD {
    std::u16string environment;
    // Every argument is checked before the install lock is taken, so a bad request waits for no
    // other install.
    if (driver.name.empty() || driver.name.size() > hive::kMaxKeyName)
      return Failed(ERROR_INVALID_PARAMETER, message, "the driver needs a name of 1 to 255 characters");
    // The environment is rewritten to the known name, which names both the store key and the
    // folder.
    if (!sp::KnownEnvironment(driver.environment, &environment, nullptr))
      return Failed(ERROR_INVALID_ENVIRONMENT, message, "unknown environment " + Utf8(driver.environment));
    if (!IsPlainFileName(driver.driverFile) || !IsPlainFileName(driver.dataFile) || !IsPlainFileName(driver.configFile))
      return Failed(ERROR_INVALID_PARAMETER, message,
                    "the driver, data and configuration files must be plain file names");
    if (!driver.helpFile.empty() && !IsPlainFileName(driver.helpFile))
      return Failed(ERROR_INVALID_PARAMETER, message, "the help file must be a plain file name");
    for (const std::u16string& f : driver.dependentFiles)
      if (!IsPlainFileName(f)) return Failed(ERROR_INVALID_PARAMETER, message, "bad dependent file " + Utf8(f));

    // Held through the copies, the store update and the printers' upgrade
    // calls.
    InstallLock lock;
    // A non-zero result from Take is returned as is, with its message already set.
    if (DWORD taken = lock.Take(message)) return taken;

    std::u16string folder = DriverFolder(environment, driver.version);
    std::string hostFolder, text;
    // The empty text when the folder is unknown still gives ERROR_PATH_NOT_FOUND.
    if (folder.empty() || !EnsureFolder(folder, &hostFolder, &text)) return Failed(ERROR_PATH_NOT_FOUND, message, text);
    // What installs killed midway left costs no room after this one.
    RemoveCopyLeftovers(hostFolder);
    // These cleanups run only once the lock is held, which is what lets everything they find count
    // as a leftover.
    hive::RemoveLeftovers(sp::StorePath());
    hive::RemoveRegistryLeftovers();

    // With a host folder given, each regular file in it is copied into the driver folder under its
    // own name; other entries are skipped. A read error ends the install before the store is
    // touched.
    if (!driver.hostFolder.empty()) {
      std::error_code ec;
      std::filesystem::directory_iterator it(driver.hostFolder, ec), end;
      if (ec) return Failed(ERROR_PATH_NOT_FOUND, message, "cannot read the folder " + driver.hostFolder);
      for (; it != end; it.increment(ec)) {
        if (ec) return Failed(ERROR_READ_FAULT, message, "cannot read the folder " + driver.hostFolder);
        if (!it->is_regular_file(ec)) continue;
        std::string target;
        if (!MapFile(folder + FromUtf8(it->path().filename().string()), &target))
          return Failed(ERROR_INVALID_NAME, message, "cannot place " + it->path().string());
        // A new file renamed over the old one.
        const std::string place = zwin_internal::FollowHostLinks(target.substr(0, target.rfind('/')));
        // An unresolvable parent is reported as ENOENT, like a failed copy.
        const int err = place.empty() ? ENOENT : ReplaceFile(it->path().string(), place + target.substr(target.rfind('/')));
        if (err)
          return Failed(ERROR_WRITE_FAULT, message,
                        "cannot copy " + it->path().string() + ": " + std::generic_category().message(err));
        zwin_internal::ErasePathMeta(target);  // a fresh file, with the default attributes
      }
    }

    // Every named file, copied or already present, must be a regular file in the driver folder. A
    // missing one fails the install before the store is written.
    std::vector<std::u16string> required = {driver.driverFile, driver.dataFile, driver.configFile};
    if (!driver.helpFile.empty()) required.push_back(driver.helpFile);
    required.insert(required.end(), driver.dependentFiles.begin(), driver.dependentFiles.end());
    for (const std::u16string& f : required) {
      std::string host;
      if (!MapFile(folder + f, &host) || !IsFileThere(host))
        return Failed(ERROR_FILE_NOT_FOUND, message, "the driver directory lacks " + Utf8(f));
    }

    sp::DriverRecord record;
    record.name = driver.name;
    record.environment = environment;
    record.version = driver.version;
    // The record holds full Windows paths: the driver folder followed by each file name.
    record.driverPath = folder + driver.driverFile;
    record.dataFile = folder + driver.dataFile;
    record.configFile = folder + driver.configFile;
    record.helpFile = driver.helpFile.empty() ? std::u16string() : folder + driver.helpFile;
    for (const std::u16string& f : driver.dependentFiles) record.dependentFiles.push_back(folder + f);
    record.monitorName = driver.monitorName;
    record.defaultDataType = driver.defaultDataType;
    bool upgrade = false;
    // The check for an existing driver and the write happen in the same update, so they agree.
    // Only the driver key's values are cleared, so values from an earlier record of this name do
    // not linger.
    DWORD r = hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
      upgrade = sp::FindDriver(*root, environment, driver.name) != nullptr;
      Key& drivers = hive::AddSubkey(*root, u"Drivers", nullptr);
      Key& env = hive::AddSubkey(drivers, environment, nullptr);
      Key& key = hive::AddSubkey(env, driver.name, nullptr);
      key.values.clear();
      sp::WriteDriver(key, record);
      return ERROR_SUCCESS;
    });
    // Any failure other than a sharing violation takes its message from StoreWriteFailure.
    if (r != ERROR_SUCCESS)
      return Failed(r, message,
                    r == ERROR_SHARING_VIOLATION ? "another process kept the spooler's file locked for 10 s"
                                                 : StoreWriteFailure());
    // Upgrade events go only to a driver that already existed, is not raw, and is in the spooler's
    // own environment; the folder is passed as the old directory. The new record is already
    // stored, so a failure here still leaves the driver installed, as the messages say.
    if (upgrade && !driver.raw && NamesEqual(environment, ZWIN_SPOOLER_ENVIRONMENT)) {
      const DWORD events = sp::SendUpgradeEvents(driver.name, folder);
      if (events == ERROR_DISK_FULL)
        return Failed(events, message, "the driver is installed, but found no room for a printer's settings");
      if (events != ERROR_SUCCESS)
        return Failed(events, message, "the driver is installed, but a printer's settings could not be written");
    }
    return r;
  });
}

DWORD AddPrinter(const PrinterSpec& printer, std::string* message) {
  return zwin_internal::GuardError([&]() -> DWORD {
    const std::u16string& name = printer.name;
    // A name longer than 259 units, or one holding a comma, is refused.
    if (name.empty() || name.size() > 259 || name.find(u',') != std::u16string::npos)
      return Failed(ERROR_INVALID_PRINTER_NAME, message, "bad printer name");
    // A leading backslash marks a connection to another server's printer.
    bool connection = name[0] == u'\\';
    std::u16string server, host, printerPart;
    if (connection) {
      if (!SplitConnection(name, &server, &host, &printerPart))
        return Failed(ERROR_INVALID_PRINTER_NAME, message, "a connection is named \\\\server\\printer");
    } else if (name.find(u'\\') != std::u16string::npos) {
      return Failed(ERROR_INVALID_PRINTER_NAME, message, "a local printer name holds no backslash");
    }
    if (!printer.devMode.empty()) {
      // The bytes up to and including dmFields cover dmSize and dmDriverExtra, and are copied out
      // to read them. dmSize 220 with dmDriverExtra 16 requires exactly 236 bytes.
      const size_t fixed = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
      DEVMODEW head{};
      if (printer.devMode.size() >= fixed) std::memcpy(&head, printer.devMode.data(), fixed);
      if (printer.devMode.size() < fixed ||
          static_cast<size_t>(head.dmSize) + head.dmDriverExtra != printer.devMode.size())
        return Failed(ERROR_INVALID_PARAMETER, message, "the device mode's dmSize + dmDriverExtra is not its size");
    }

    sp::PrinterRecord record;
    record.name = name;
    // A connection's server name defaults to its "\\host" part; a local printer stores none.
    record.serverName = connection ? (printer.serverName.empty() ? server : printer.serverName) : std::u16string();
    record.shareName = printer.shareName;
    record.portName = printer.portName;
    record.driverName = printer.driverName;
    record.comment = printer.comment;
    record.location = printer.location;
    record.printProcessor = printer.printProcessor;
    record.datatype = printer.datatype;
    record.parameters = printer.parameters;
    // The caller's LOCAL and NETWORK bits are dropped, and exactly one is set from the name's
    // form.
    record.attributes = (printer.attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK)) |
                        (connection ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL);
    record.priority = printer.priority;
    record.defaultPriority = printer.defaultPriority;
    record.hasDevMode = !printer.devMode.empty();
    record.devMode = printer.devMode;

    std::u16string shortServer = printer.shortServerName;
    if (shortServer.empty())
      shortServer = connection ? host.substr(0, host.find(u'.')) : std::u16string(sp::kComputerName);
    std::u16string serverHost = connection ? host : std::u16string(sp::kComputerName);
    std::u16string shownName = connection ? printerPart : name;
    // The share name is preferred: local printer "lp" shared as "s" gives "\\" + kComputerName +
    // "\s".
    std::u16string unc = u"\\\\" + serverHost + u"\\" + (printer.shareName.empty() ? shownName : printer.shareName);

    // The record and fresh printer data (a printer added again starts
    // afresh), once the driver is known.
    bool missingDriver = false;
    auto write = [&](const Key& root, Key* key) -> DWORD {
      // A driver missing from the spooler's environment sets missingDriver, so failedWrite can
      // name the driver.
      if (!sp::FindDriver(root, ZWIN_SPOOLER_ENVIRONMENT, printer.driverName)) {
        missingDriver = true;
        return ERROR_UNKNOWN_PRINTER_DRIVER;
      }
      // Values and subkeys are cleared so a printer added again keeps nothing old.
      // Data\PrinterDriverData is always made, and DsSpooler only on request.
      key->values.clear();
      key->subkeys.clear();
      sp::WritePrinter(*key, record);
      Key& data = hive::AddSubkey(*key, u"Data", nullptr);
      hive::AddSubkey(data, u"PrinterDriverData", nullptr);
      if (printer.writeDsSpooler) {
        Key& ds = hive::AddSubkey(data, u"DsSpooler", nullptr);
        PutText(ds, u"printerName", shownName);
        PutText(ds, u"shortServerName", shortServer);
        PutText(ds, u"serverName", serverHost);
        PutText(ds, u"uNCName", unc);
      }
      return ERROR_SUCCESS;
    };
    auto failedWrite = [&](DWORD r) {
      return missingDriver ? Failed(r, message,
                                    "the driver " + Utf8(printer.driverName) + " is not installed for " +
                                        Utf8(ZWIN_SPOOLER_ENVIRONMENT))
                           : Failed(r, message, StoreWriteFailure());
    };
    // Every add waits for the install lock: a raw one beside an upgrade would
    // replace the printer under the upgrade's changes.
    InstallLock lock;
    // The lock is taken only after validation; it is held by both the raw and the staged paths.
    if (DWORD taken = lock.Take(message)) return taken;
    if (printer.raw) {
      const DWORD r = hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
        Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
        const Key* existing = sp::FindLivePrinter(*root, name);
        // A live printer of this name keeps its id, so adding it again replaces it in place;
        // otherwise a new id is made.
        const std::u16string id = existing ? existing->name : sp::NewPrinterId(&printers);
        return write(*root, &hive::AddSubkey(printers, id, nullptr));
      });
      return r == ERROR_SUCCESS ? r : failedWrite(r);
    }

    // The driver's events set the printer up aside: readers meanwhile see the
    // printer as it was (or none), and a printer its driver could not
    // initialise is neither added nor changed. Its settings are written as a
    // driver install writes them, one install at a time.
    std::u16string staged;
    // Nothing is staged when StageBegin fails, so there is nothing to drop here.
    DWORD r = sp::StageBegin(name, [&](const Key& root, const Key*, Key* key) { return write(root, key); }, &staged);
    if (r != ERROR_SUCCESS) return failedWrite(r);
    bool devModeNotStored = false;
    // Whether a device mode was given decides whether the driver is asked for its default.
    // devModeNotStored reports a default the store refused.
    const DWORD event = sp::SendAddEvents(name, record.hasDevMode, &devModeNotStored);
    if (event == ERROR_SUCCESS) {
      // The staged printer is committed only after every event succeeded.
      r = sp::StageCommit(name, staged);
      return r == ERROR_SUCCESS    ? r
             : r == ERROR_NOT_OWNER ? Failed(r, message, "a process forked in the driver's events adds no printer")
                                    : Failed(r, message, StoreWriteFailure());
    }
    // On any event failure the staged copy is dropped, so the printer stays as it was, or absent.
    sp::StageDrop(staged);
    return Failed(event, message,
                  devModeNotStored         ? "cannot store the printer's default device mode in the spooler's file"
                  : event == ERROR_DISK_FULL
                      ? "the driver found no room for the printer's settings"
                      : "the driver's initialisation of the printer (DrvPrinterEvent INITIALIZE) failed");
  });
}

DWORD InstallDriverAndAddPrinter(const DriverSpec& driver, const PrinterSpec& printer, std::string* message) {
  return zwin_internal::GuardError([&]() -> DWORD {
    // Each step takes the install lock itself, so another install can run between the two. The
    // printer is added only if the driver installed.
    DWORD r = InstallDriver(driver, message);
    return r == ERROR_SUCCESS ? AddPrinter(printer, message) : r;
  });
}

DWORD DeletePrinter(const std::u16string& name) {
  return zwin_internal::GuardError([&]() -> DWORD {
    // The delete event is sent first, while the store still holds the printer and its driver. Its
    // result is ignored, and no install lock is taken.
    sp::SendDeleteEvent(name);
    return hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
      const Key* p = sp::FindPrinter(*root, name);
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      // The id is copied before the removal, since p points into the tree being changed.
      std::u16string id = p->name;
      hive::RemoveSubkey(hive::AddSubkey(*root, u"Printers", nullptr), id);
      return ERROR_SUCCESS;
    });
  });
}

DWORD SetPrinterData(const std::u16string& printerName, const std::u16string& keyName, const std::u16string& valueName,
                     DWORD type, const std::vector<BYTE>& data) {
  return zwin_internal::GuardError([&]() -> DWORD {
    std::vector<std::u16string> path;
    // The key path is split into elements before any update, and an overlong value name is
    // refused.
    if (!sp::SplitKeyPath(keyName, &path) || valueName.size() > hive::kMaxValueName) return ERROR_INVALID_PARAMETER;
    return hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
      const Key* p = sp::FindPrinter(*root, printerName);
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      // The printer is found again by id for a mutable key. Data and each path element are created
      // when missing.
      Key* key = &hive::AddSubkey(*sp::FindPrinterById(*root, p->name), u"Data", nullptr);
      for (const std::u16string& element : path) key = &hive::AddSubkey(*key, element, nullptr);
      hive::PutValue(*key, valueName, type, data.data(), data.size());
      return ERROR_SUCCESS;
    });
  });
}

DWORD SetPrinterDataValues(const std::u16string& printerName, const std::u16string& keyName,
                           const std::vector<PrinterDataValue>& values) {
  return zwin_internal::GuardError([&]() -> DWORD {
    std::vector<std::u16string> path;
    if (!sp::SplitKeyPath(keyName, &path)) return ERROR_INVALID_PARAMETER;
    // Every name is checked first, so one bad name writes no value.
    for (const PrinterDataValue& v : values)
      if (v.name.size() > hive::kMaxValueName) return ERROR_INVALID_PARAMETER;
    return hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
      const Key* p = sp::FindPrinter(*root, printerName);
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      Key* key = &hive::AddSubkey(*sp::FindPrinterById(*root, p->name), u"Data", nullptr);
      for (const std::u16string& element : path) key = &hive::AddSubkey(*key, element, nullptr);
      // All values land in one update, together or not at all.
      for (const PrinterDataValue& v : values) hive::PutValue(*key, v.name, v.type, v.data.data(), v.data.size());
      return ERROR_SUCCESS;
    });
  });
}

DWORD PrinterNames(std::vector<std::u16string>* found, std::string* message) {
  std::vector<std::u16string>& names = *found;
  names.clear();
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<const Key> tree = hive::Load(sp::StorePath(), sp::SeedStore, &error);
  if (!tree) {
    std::string why = zwin_internal::OwnFileRefusal();
    // Without a refusal reason, ERROR_BADDB reads as a damaged store and any other code is shown
    // as a number.
    if (why.empty()) why = error == ERROR_BADDB ? "it is damaged" : "error " + std::to_string(error);
    return Failed(error, message, "the spooler's store " + sp::StorePath() + " cannot be read: " + why);
  }
  const Key* printers = hive::FindSubkey(*tree, u"Printers");
  // A store without a Printers key has no printers, which is success with an empty list.
  if (!printers) return ERROR_SUCCESS;
  for (const Key& p : printers->subkeys) {
    if (sp::IsStaged(p)) continue;  // being built aside, or left by a stopped install
    sp::PrinterRecord r;
    sp::ReadPrinter(p, &r);
    names.push_back(r.name);
  }
  return ERROR_SUCCESS;
}

std::vector<std::u16string> PrinterNames() {
  std::vector<std::u16string> names;
  // Errors are dropped; names was cleared first, so a failed read gives an empty list.
  PrinterNames(&names, nullptr);
  return names;
}

}  // namespace zwin::setup
