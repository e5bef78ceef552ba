// What the spooler tells a printer's configuration file when the setup API
// adds, deletes or upgrades printers. The configuration file is loaded for
// each event; one that does not load is skipped.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "internal/spooler_calls.h"
#include "registry/guard.h"
#include "registry/names.h"
#include "spooler/store.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/printui.h"

namespace zwin_internal::spooler {
namespace {

constexpr DWORD kDriverDefault = 4;
constexpr DWORD kConvert = 1;

struct Target {
  std::u16string name;
  std::u16string configFile;
  bool connection = false;
  std::vector<BYTE> devMode;
};

bool ReadTarget(const std::u16string& name, Target* out) {
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<const Key> tree = hive::Load(StorePath(), SeedStore, &error);
  if (!tree) return false;
  const Key* key = FindPrinter(*tree, name);
  if (!key) return false;
  PrinterRecord record;
  ReadPrinter(*key, &record);
  const Key* driver = FindDriver(*tree, ZWIN_SPOOLER_ENVIRONMENT, record.driverName);
  if (!driver) return false;
  DriverRecord d;
  ReadDriver(*driver, &d);
  out->name = record.name;
  out->configFile = d.configFile;
  out->connection = (record.attributes & PRINTER_ATTRIBUTE_NETWORK) != 0;
  if (record.hasDevMode && StoredDevModeFits(record.devMode)) out->devMode = record.devMode;
  return true;
}

std::atomic<DWORD> g_refusedDevModeStores{0};  // test switch

// ERROR_SUCCESS or the store's error: a step whose device mode was not
// stored fails.
DWORD StoreDevMode(const std::u16string& name, const BYTE* bytes, size_t size) {
  if (const DWORD refused = g_refusedDevModeStores.load()) return refused;
  // Only onto the printer this process builds aside: a child forked in the
  // driver's call would write the printer others see.
  if (StagedIdOf(name).empty()) return ERROR_NOT_OWNER;
  return hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    const Key* found = FindPrinter(*root, name);
    if (!found) return ERROR_INVALID_PRINTER_NAME;
    Key* key = FindPrinterById(*root, found->name);
    PrinterRecord record;
    ReadPrinter(*key, &record);
    record.hasDevMode = true;
    record.devMode.assign(bytes, bytes + size);
    WritePrinter(*key, record);
    return ERROR_SUCCESS;
  });
}

template <typename F>
F ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The spooler calls the configuration file with its own full rights; the
// machine's user is put back afterwards.
struct SpoolerRights {
  zwin::MachineProfile user = zwin::GetMachineProfile();
  SpoolerRights() {
    if (user.isAdmin) return;
    zwin::MachineProfile spooler = user;
    spooler.isAdmin = true;
    zwin::SetMachineProfile(spooler);
  }
  ~SpoolerRights() {
    if (!user.isAdmin) zwin::SetMachineProfile(user);
  }
};

void Record(const char* call, long argument) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s %ld", call, argument);
  RecordSpoolerCall(text);
}

// The error a driver call answered FALSE with, the spooler having cleared
// it before the call: ERROR_SUCCESS when it set none, and for a short buffer
// (a size answer, not a failure).
DWORD Failure() {
  const DWORD error = GetLastError();
  return error == ERROR_INSUFFICIENT_BUFFER ? ERROR_SUCCESS : error;
}

}  // namespace

DWORD SendAddEvents(const std::u16string& name, bool hasDevMode, bool* devModeNotStored) {
  if (devModeNotStored) *devModeNotStored = false;
  Target t;
  if (!ReadTarget(name, &t) || t.configFile.empty()) return ERROR_SUCCESS;
  HMODULE module = LoadLibraryW(t.configFile.c_str());
  if (!module) return ERROR_SUCCESS;
  DWORD result = ERROR_SUCCESS;
  SpoolerRights rights;
  std::u16string printer = t.name;
  if (!hasDevMode) {
    if (auto convert = ExportOf<PFN_DrvConvertDevMode>(module, "DrvConvertDevMode")) {
      LONG size = 0;
      Record("DrvConvertDevMode", kDriverDefault);
      convert(printer.data(), nullptr, nullptr, &size, kDriverDefault);
      if (size > static_cast<LONG>(offsetof(DEVMODEW, dmFields)) && size < 0x10000) {
        std::vector<BYTE> buffer(static_cast<size_t>(size));
        Record("DrvConvertDevMode", kDriverDefault);
        SetLastError(ERROR_SUCCESS);
        if (convert(printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), &size, kDriverDefault)) {
          if (const DWORD stored = StoredDevModeFits(buffer) ? StoreDevMode(printer, buffer.data(), buffer.size())
                                                             : ERROR_SUCCESS) {
            FreeLibrary(module);
            if (devModeNotStored) *devModeNotStored = true;
            return stored;
          }
        } else if (const DWORD error = Failure(); error != ERROR_SUCCESS) {
          // The driver could not write the printer's settings: a printer
          // set up by half is not added.
          FreeLibrary(module);
          return error;
        }
      }
    }
  }
  if (auto event = ExportOf<PFN_DrvPrinterEvent>(module, "DrvPrinterEvent")) {
    int which = t.connection ? PRINTER_EVENT_ADD_CONNECTION : PRINTER_EVENT_INITIALIZE;
    Record("DrvPrinterEvent", which);
    SetLastError(ERROR_SUCCESS);
    if (!event(printer.data(), which, 0, 0)) {
      // INITIALIZE decides whether the printer is added; any event that
      // failed with an error (a settings write refused) does too.
      const DWORD error = Failure();
      if (which == PRINTER_EVENT_INITIALIZE || error != ERROR_SUCCESS)
        result = error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
    }
  }
  FreeLibrary(module);
  return result;
}

void SendDeleteEvent(const std::u16string& name) {
  Target t;
  if (!ReadTarget(name, &t) || t.configFile.empty()) return;
  HMODULE module = LoadLibraryW(t.configFile.c_str());
  if (!module) return;
  SpoolerRights rights;
  std::u16string printer = t.name;
  if (auto event = ExportOf<PFN_DrvPrinterEvent>(module, "DrvPrinterEvent")) {
    int which = t.connection ? PRINTER_EVENT_DELETE_CONNECTION : PRINTER_EVENT_DELETE;
    Record("DrvPrinterEvent", which);
    event(printer.data(), which, 0, 0);
  }
  FreeLibrary(module);
}

DWORD SendUpgradeEvents(const std::u16string& driverName, const std::u16string& oldDirectory) {
  // A call that failed with an error (a printer's settings not written) is
  // reported, the first one's; the others go on.
  DWORD result = ERROR_SUCCESS;
  std::vector<std::u16string> printers;
  {
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<const Key> tree = hive::Load(StorePath(), SeedStore, &error);
    if (!tree) return result;
    const Key* all = hive::FindSubkey(*tree, u"Printers");
    if (!all) return result;
    for (const Key& key : all->subkeys) {
      if (IsStaged(key)) continue;
      PrinterRecord record;
      ReadPrinter(key, &record);
      if (NamesEqual(record.driverName, driverName)) printers.push_back(record.name);
    }
  }
  for (const std::u16string& name : printers) {
    Target t;
    if (!ReadTarget(name, &t) || t.configFile.empty()) continue;
    HMODULE module = LoadLibraryW(t.configFile.c_str());
    if (!module) continue;
    // The driver's calls change a copy of the printer: readers see it as it
    // was until the calls are done, and as it was still when one failed;
    // only what the calls changed lands, so what others wrote meanwhile
    // stands.
    std::u16string staged;
    const DWORD copied = StageCopy(name, &staged);
    if (copied != ERROR_SUCCESS) {
      if (result == ERROR_SUCCESS && copied != ERROR_INVALID_PRINTER_NAME) result = copied;
      FreeLibrary(module);
      continue;
    }
    bool failed = false;
    auto noteFailure = [&](BOOL answered) {
      if (!answered) {
        const DWORD error = Failure();
        if (error != ERROR_SUCCESS) failed = true;
        if (result == ERROR_SUCCESS) result = error;
      }
      return answered;
    };
    SpoolerRights rights;
    std::u16string printer = t.name;
    std::u16string directory = oldDirectory;
    if (auto upgrade = ExportOf<PFN_DrvUpgradePrinter>(module, "DrvUpgradePrinter")) {
      DRIVER_UPGRADE_INFO_1W info = {printer.data(), directory.data()};
      Record("DrvUpgradePrinter", 1);
      SetLastError(ERROR_SUCCESS);
      noteFailure(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    }
    // A printer whose upgrade failed keeps its record as it was: converting
    // its device mode would be thrown away, and would cost the failure's
    // wait (a settings lock held elsewhere) once more.
    if (!failed && !t.devMode.empty()) {
      if (auto convert = ExportOf<PFN_DrvConvertDevMode>(module, "DrvConvertDevMode")) {
        // The output starts as the stored block; the driver converts into it.
        std::vector<BYTE> input = t.devMode;
        std::vector<BYTE> output = t.devMode;
        LONG size = static_cast<LONG>(output.size());
        Record("DrvConvertDevMode", kConvert);
        SetLastError(ERROR_SUCCESS);
        if (noteFailure(convert(printer.data(), reinterpret_cast<DEVMODEW*>(input.data()),
                             reinterpret_cast<DEVMODEW*>(output.data()), &size, kConvert)) &&
            size > 0 && static_cast<size_t>(size) <= output.size()) {
          output.resize(static_cast<size_t>(size));
          if (const DWORD stored =
                  StoredDevModeFits(output) ? StoreDevMode(printer, output.data(), output.size()) : ERROR_SUCCESS) {
            failed = true;
            if (result == ERROR_SUCCESS) result = stored;
          }
        }
      }
    }
    if (!StageHeld(staged)) {
      // A child forked in the driver's calls: the staging is its parent's,
      // and so are the printers still to come (its stagings would take the
      // parent's keys for leftovers).
      FreeLibrary(module);
      return ERROR_NOT_OWNER;
    }
    if (failed) {
      StageDrop(staged);
    } else if (const DWORD stored = StageCommit(name, staged); stored != ERROR_SUCCESS && result == ERROR_SUCCESS) {
      result = stored;
    }
    FreeLibrary(module);
  }
  return result;
}

}  // namespace zwin_internal::spooler

namespace zwin::test {

void RefuseDeviceModeStores(DWORD error) { zwin_internal::spooler::g_refusedDevModeStores.store(error); }

}  // namespace zwin::test
