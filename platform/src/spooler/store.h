// The spooler's file: <root>/spooler/spooler.hive, a key tree (the registry's
// file form) laid out as
//   Printers\<id>            the printer's record as values
//   Printers\<id>\Data\<key> its printer data ("PrinterDriverData", "DsSpooler", ...)
//   Drivers\<environment>\<name>  a driver's record as values
// Printers are keyed by a number so that a handle survives a rename.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "registry/hive.h"
#include "zwin/spooler.h"

namespace zwin_internal::spooler {

using hive::Key;

std::string StorePath();
void SeedStore(Key* root);

struct PrinterRecord {
  std::u16string name, serverName, shareName, portName, driverName, comment, location, sepFile, printProcessor,
      datatype, parameters;
  DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0, averagePpm = 0;
  bool hasDevMode = false;
  std::vector<BYTE> devMode;
};

struct DriverRecord {
  std::u16string name, environment;
  DWORD version = 3;
  std::u16string driverPath, dataFile, configFile, helpFile;  // full Windows paths
  std::vector<std::u16string> dependentFiles;                 // full Windows paths
  std::u16string monitorName, defaultDataType;
};

// A stored device mode whose header fits the stored bytes: the whole fixed
// header present and dmSize + dmDriverExtra within the value.
bool StoredDevModeFits(const std::vector<BYTE>& bytes);
void ReadPrinter(const Key& key, PrinterRecord* out);
void WritePrinter(Key& key, const PrinterRecord& record);
void ReadDriver(const Key& key, DriverRecord* out);
void WriteDriver(Key& key, const DriverRecord& record);

// Printer keys by name (without case) or id; null when absent. While this
// process builds a printer aside (below), FindPrinter answers its staged key
// for that name; FindLivePrinter always answers the printer others see. An
// id of a staged key that has gone answers the printer it was staged for.
const Key* FindPrinter(const Key& root, std::u16string_view name);
const Key* FindLivePrinter(const Key& root, std::u16string_view name);
const Key* FindPrinterById(const Key& root, std::u16string_view id);
Key* FindPrinterById(Key& root, std::u16string_view id);

// A printer built aside: the setup API adds a printer, or upgrades one, in a
// staged key under Printers (named "<id>~<process id>", with a value
// kStagedFor naming the printer's id) that only this process's lookups by
// name find; no listing shows it. The driver's events write there; the
// printer others see keeps its record and data whole until the staged key
// lands in one store update, or stays as it was when the staged key is
// dropped. A staging runs under the driver install lock, so it removes
// every staged key this process does not build: those are leftovers of
// installs stopped midway.
extern const char16_t kStagedFor[];
bool IsStaged(const Key& printer);
// Makes the staged key for the printer `name` (its live key, or null for a
// new printer) and points this process's lookups of the name at it. fill
// writes the staged key's record and data, or answers an error to write
// nothing. ERROR_SUCCESS, fill's error or the store's. Committed, the staged
// key replaces the printer whole (an add: a printer added again starts
// afresh).
DWORD StageBegin(const std::u16string& name,
                 const std::function<DWORD(const Key& root, const Key* live, Key* staged)>& fill,
                 std::u16string* stagedId);
// The same with a copy of the live printer (ERROR_INVALID_PRINTER_NAME when
// there is none). Committed, only what changed in the copy lands on the
// printer as it is then, so what others wrote meanwhile stands; a printer
// deleted meanwhile stays deleted.
DWORD StageCopy(const std::u16string& name, std::u16string* stagedId);
// The staged key lands as StageBegin or StageCopy says, in one update; the
// staged key goes and the lookups by name are the live ones again.
DWORD StageCommit(const std::u16string& name, const std::u16string& stagedId);
// The staged key goes; the live printer stays as it was.
void StageDrop(const std::u16string& stagedId);
// Only the process that builds a staged key lands or drops it: a child forked
// meanwhile builds none, and the key it would find is its parent's, still
// being built. Another process gets ERROR_NOT_OWNER from StageCommit, and
// its StageDrop leaves the key alone; neither changes the store.
// Whether this process builds that staged key.
bool StageHeld(const std::u16string& stagedId);
// The staged key this process builds for that name; empty when none.
std::u16string StagedIdOf(std::u16string_view name);
// A new printer's id ("%08u" from the store's NextId), counted on.
std::u16string NewPrinterId(Key* printers);
const Key* FindDriver(const Key& root, std::u16string_view environment, std::u16string_view name);

// A known environment's stored spelling and its driver folder name
// ("Windows x64" -> "x64"); false for an unknown one.
bool KnownEnvironment(std::u16string_view environment, std::u16string* canonical, std::u16string* folder);

// Splits a printer-data key path ("A\\B") into elements; false for an empty
// path or an empty or over-long element.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>* out);

// The printer (its key id) and the rights of a live printer handle;
// ERROR_INVALID_HANDLE otherwise.
DWORD PrinterHandleInfo(HANDLE h, std::u16string* id, ACCESS_MASK* granted);

// The configuration file's events (setup_events.cpp): after a printer was
// added (a device mode first when it has none, then INITIALIZE or
// ADD_CONNECTION), before one is deleted, and for each printer of a driver
// installed again (DrvUpgradePrinter, then CDM_CONVERT of the stored device
// mode). SendAddEvents answers ERROR_SUCCESS; the configuration file's
// last error when the device mode or either event answered FALSE with one
// (a short buffer apart); or ERROR_GEN_FAILURE when its INITIALIZE event
// answered FALSE without one; or the store's error when the device mode
// could not be stored (*devModeNotStored set).
DWORD SendAddEvents(const std::u16string& name, bool hasDevMode, bool* devModeNotStored);
void SendDeleteEvent(const std::u16string& name);
// SendUpgradeEvents answers the error of the first call of the driver's
// that answered FALSE with one (a short buffer apart), or of a device mode
// that could not be stored (the driver stays installed and every printer
// has its calls), else ERROR_SUCCESS.
DWORD SendUpgradeEvents(const std::u16string& driverName, const std::u16string& oldDirectory);

// This machine's computer name, for the DsSpooler values of local printers.
extern const char16_t kComputerName[];

}  // namespace zwin_internal::spooler
