// zelmsvcb stand-in: a managed print server answered from a scenario ini
// beside the library (its own file name with ".ini"); every call is logged
// with its arguments to the file name with ".log".
//
//   [Local:<local printer>]  Type=<server type>  ServerPrinter=<name>
//   [Server]  Major=<n> Platform=<n>  Root=<folder standing for the server's
//             drive, e.g. C:\server>
//   [Data:<server printer>]  <value name>=<hex bytes>
//   [Devmode:<server printer>]  Size=<n>  Byte=<fill byte>
//   [Fail]  <function name>=1: that call answers 1 (failure)
//
// Remote paths: "%SystemDrive%\..." is Root\..., "%SystemRoot%\..." is
// Root\Windows\..., "%%Driver%%\..." is Root\Driver\<server printer>\...;
// local paths: a leading %SystemDrive% is the local system drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelm/server_api.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/text.h"

#define QM_API extern "C" __attribute__((visibility("default")))

namespace {

// Module handle saved by DllMain at process attach; SelfPath relies on it, so the ini and log
// names follow whatever file name the library was loaded under.
HINSTANCE g_self = nullptr;
// Fixed connection handle that both connect calls hand out and that QMPrintConfigDisConnect
// compares against, logging 1 when the caller passed it back unchanged.
constexpr ULONGLONG kHandle = 0x5E12;

// Full path of this library, limited to what fits in the 520-character buffer.
std::u16string SelfPath() {
  WCHAR path[520] = {};
  GetModuleFileNameW(g_self, path, 520);
  return path;
}

// Replaces the extension of the library path, e.g. "x\zelmsvcb.dll" with u".ini" gives
// "x\zelmsvcb.ini"; rfind takes the last dot anywhere in the path, and with no dot the extension
// is simply appended.
std::u16string WithExtension(const char16_t* extension) {
  const std::u16string path = SelfPath();
  const size_t dot = path.rfind(u'.');
  return (dot == std::u16string::npos ? path : path.substr(0, dot)) + extension;
}

// Lossy conversion for logs and ini lookups: each UTF-16 unit at or above 0x80 becomes '?', so a
// name with one accented letter logs with one '?' in its place.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Widens byte by byte, which is exact only for ASCII, the only kind of text Narrow produces.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Opens, appends to and closes the log for every line, with no sharing, so entries land in call
// order; a log that cannot be opened drops the line without any error.
void Log(const std::string& line) {
  HANDLE file = CreateFileW(WithExtension(u".log").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Reads one ini value, giving fallback when the section or key is absent; values longer than the
// 4096-character buffer holds are cut short.
std::string Value(const std::string& section, const std::string& key, const char* fallback = "") {
  WCHAR buffer[4096] = {};
  GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(fallback).c_str(), buffer, 4096,
                           WithExtension(u".ini").c_str());
  return Narrow(buffer);
}

// An empty value counts as absent; base 0 lets the ini use decimal, 0x-hex or leading-zero octal,
// so "0x10" gives 16 and "010" gives 8.
long Number(const std::string& section, const std::string& key, long fallback) {
  const std::string text = Value(section, key);
  return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 0);
}

// Any nonzero number under [Fail] for the function's name makes that call report failure.
bool Fails(const char* function) { return Number("Fail", function, 0) != 0; }

// Keeps null strings printable in log lines and usable in section names.
std::string Text(const char* text) { return text ? text : "(null)"; }

// ASCII case-insensitive prefix test, so "%systemdrive%" matches as well.
bool StartsNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Maps a server path into the Root folder; with Root C:\server, "%SystemRoot%\a.dll" becomes
// C:\server\Windows\a.dll, "D:\x" becomes C:\server\x with its drive dropped, and "x" becomes
// C:\server\x. The substr offsets 13, 12 and 10 are the lengths of the three prefixes.
std::u16string RemotePath(const std::string& remote, const char* serverPrinter) {
  const std::string root = Value("Server", "Root", "C:\\server");
  if (StartsNoCase(remote, "%SystemDrive%")) return Wide(root + remote.substr(13));
  if (StartsNoCase(remote, "%SystemRoot%")) return Wide(root + "\\Windows" + remote.substr(12));
  if (StartsNoCase(remote, "%%Driver%%")) return Wide(root + "\\Driver\\" + Text(serverPrinter) + remote.substr(10));
  if (remote.size() > 2 && remote[1] == ':') return Wide(root + remote.substr(2));
  return Wide(root + "\\" + remote);
}

// Only a leading %SystemDrive% is rewritten, to the first two characters of the Windows folder
// (e.g. "C:"); any other path is used exactly as given.
std::u16string LocalPath(const std::string& local) {
  if (!StartsNoCase(local, "%SystemDrive%")) return Wide(local);
  WCHAR windows[260] = {};
  GetWindowsDirectoryW(windows, 260);
  return std::u16string(windows, 2) + Wide(local.substr(13));
}

// Creates each parent folder of a file path in turn, starting the search at index 3 so a root such
// as "C:\" is skipped; the last component is taken as the file and not created, and failures such
// as folders that already exist are ignored.
void MakeFolders(const std::u16string& file) {
  for (size_t at = 3; (at = file.find(u'\\', at)) != std::u16string::npos; ++at)
    CreateDirectoryW(file.substr(0, at).c_str(), nullptr);
}

// Reads two hex digits per byte: "0A1bff" gives {0x0A, 0x1B, 0xFF}; an odd final digit is dropped
// and a pair that is not hex yields 0.
std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

// Looks up ServerPrinter under [Local:<printer>]; a null printer reads the section "Local:".
std::string ServerPrinterOf(const WCHAR* local) {
  return Value("Local:" + Narrow(local ? local : u""), "ServerPrinter");
}

}  // namespace

// Copies the configured server printer name into nameBytes/2 characters, padding the rest with
// zeros. It marks serverInfo with 0x5A bytes so QMPrintConfigConnectEx can log whether it received
// that buffer, and returns the ini Type with bit 0x100 set.
QM_API DWORD QMGetServerType(const WCHAR* localPrinter, DWORD nameBytes, DWORD infoBytes, WCHAR* serverPrinter,
                             BYTE* serverInfo) {
  const std::string local = Narrow(localPrinter ? localPrinter : u"");
  Log("QMGetServerType " + local + " " + std::to_string(nameBytes) + " " + std::to_string(infoBytes));
  const std::u16string name = Wide(Value("Local:" + local, "ServerPrinter"));
  if (serverPrinter) {
    const size_t chars = nameBytes / 2;
    for (size_t i = 0; i < chars; ++i) serverPrinter[i] = i < name.size() ? name[i] : 0;
  }
  if (serverInfo) std::memset(serverInfo, 0x5A, infoBytes);
  return static_cast<DWORD>(Number("Local:" + local, "Type", 0)) | 0x100;
}

QM_API DWORD QMSaveInformationClear(const WCHAR* localPrinter, DWORD type) {
  Log("QMSaveInformationClear " + Narrow(localPrinter ? localPrinter : u"") + " " + std::to_string(type));
  return Fails("QMSaveInformationClear") ? 1 : 0;
}

// Logs "info" when the server info buffer still carries the 0x5A mark from QMGetServerType; on
// success hands out kHandle and fills kConnectionInfoBytes of connection info with 0x33, the mark
// QMPrintConfigDisConnect checks.
QM_API DWORD QMPrintConfigConnectEx(DWORD type, ULONGLONG* handle, BYTE* connectionInfo, BYTE* serverInfo, DWORD*) {
  Log("QMPrintConfigConnectEx " + std::to_string(type) +
      (serverInfo && serverInfo[0] == 0x5A ? " info" : " no-info"));
  if (Fails("QMPrintConfigConnectEx")) return 1;
  if (handle) *handle = kHandle;
  if (connectionInfo) std::memset(connectionInfo, 0x33, kConnectionInfoBytes);
  return 0;
}

// The older connect cannot be made to fail through [Fail] and writes no connection info.
QM_API DWORD QMPrintConfigConnect(DWORD type, ULONGLONG* handle, BYTE*) {
  Log("QMPrintConfigConnect " + std::to_string(type));
  if (handle) *handle = kHandle;
  return 0;
}

// Logs 1 or 0 for whether the handle is kHandle and whether the connection info still starts with
// the 0x33 written by QMPrintConfigConnectEx.
QM_API DWORD QMPrintConfigDisConnect(ULONGLONG handle, BYTE* connectionInfo, DWORD type) {
  Log("QMPrintConfigDisConnect " + std::to_string(handle == kHandle) + " " +
      std::to_string(connectionInfo && connectionInfo[0] == 0x33) + " " + std::to_string(type));
  return Fails("QMPrintConfigDisConnect") ? 1 : 0;
}

// Reports the server version from [Server] Major and Platform, 5 and 2 when absent; every other
// field of the structure is zeroed.
QM_API DWORD QMClientOSType(ULONGLONG, DWORD type, OSVERSIONINFOW* version) {
  Log("QMClientOSType " + std::to_string(type));
  if (Fails("QMClientOSType") || !version) return 1;
  std::memset(version, 0, sizeof(*version));
  version->dwOSVersionInfoSize = sizeof(*version);
  version->dwMajorVersion = static_cast<DWORD>(Number("Server", "Major", 5));
  version->dwPlatformId = static_cast<DWORD>(Number("Server", "Platform", 2));
  return 0;
}

// Size of the mapped server file: 1 when told to fail or given a null path or size, 2 when the
// file is missing, and only the low 32 bits of the size on success.
QM_API DWORD QMRegFileGetSize(ULONGLONG, DWORD type, const char* remotePath, DWORD one, const char* serverPrinter,
                              DWORD* size) {
  Log("QMRegFileGetSize " + std::to_string(type) + " " + Text(remotePath) + " " + std::to_string(one) + " " +
      Text(serverPrinter));
  if (Fails("QMRegFileGetSize") || !remotePath || !size) return 1;
  const std::u16string path = RemotePath(remotePath, serverPrinter);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 2;
  *size = data.nFileSizeLow;
  return 0;
}

// Always answers failure, so callers have to manage without data read this way.
QM_API DWORD QMRegFileGetData(ULONGLONG, DWORD, const char* remotePath, DWORD, BYTE*) {
  Log("QMRegFileGetData " + Text(remotePath));
  return 1;
}

// Copies the mapped server file to the local path, creating its folders first and overwriting any
// existing file; answers 3 when the copy fails.
QM_API DWORD QMGetDataFile(ULONGLONG, DWORD type, const char* remotePath, const char* localPath, void*, void*,
                           DWORD size) {
  Log("QMGetDataFile " + std::to_string(type) + " " + Text(remotePath) + " " + Text(localPath) + " " +
      std::to_string(size));
  if (Fails("QMGetDataFile") || !remotePath || !localPath) return 1;
  const std::u16string local = LocalPath(localPath);
  MakeFolders(local);
  // The remote path names the server printer's driver files only through
  // %%Driver%%, which QMRegFileGetSize was told about; here it is the plain form.
  return CopyFileW(RemotePath(remotePath, nullptr).c_str(), local.c_str(), FALSE) ? 0 : 3;
}

// Byte count of the hex value under [Data:<server printer>]; "-" as the fallback separates a
// missing value (answer 2) from one set to empty (size 0).
QM_API DWORD QMGetPrinterDataSize(ULONGLONG, DWORD type, const char* serverPrinter, const char* key,
                                  const char* valueName, DWORD* size) {
  Log("QMGetPrinterDataSize " + std::to_string(type) + " " + Text(serverPrinter) + " " + Text(key) + " " +
      Text(valueName));
  if (Fails("QMGetPrinterDataSize") || !size) return 1;
  const std::string hex = Value("Data:" + Text(serverPrinter), Text(valueName), "-");
  if (hex == "-") return 2;
  *size = static_cast<DWORD>(Hex(hex).size());
  return 0;
}

// Copies at most size bytes of the parsed value; a missing value copies nothing and still answers
// success.
QM_API DWORD QMGetPrinterData(ULONGLONG, DWORD type, const char* serverPrinter, const char* key,
                              const char* valueName, DWORD size, BYTE* buffer) {
  Log("QMGetPrinterData " + std::to_string(type) + " " + Text(serverPrinter) + " " + Text(key) + " " +
      Text(valueName) + " " + std::to_string(size));
  if (Fails("QMGetPrinterData") || !buffer) return 1;
  const std::vector<BYTE> bytes = Hex(Value("Data:" + Text(serverPrinter), Text(valueName)));
  std::memcpy(buffer, bytes.data(), bytes.size() < size ? bytes.size() : size);
  return 0;
}

// Size read from [Devmode:<server printer>], 0 when absent.
QM_API DWORD QMDevmodeSize(ULONGLONG, DWORD type, const char* serverPrinter, DWORD* size) {
  Log("QMDevmodeSize " + std::to_string(type) + " " + Text(serverPrinter));
  if (Fails("QMDevmodeSize") || !size) return 1;
  *size = static_cast<DWORD>(Number("Devmode:" + Text(serverPrinter), "Size", 0));
  return 0;
}

// Fills size bytes with the configured Byte value, 0x44 by default; memset uses only its low byte.
QM_API DWORD QMDevmode(ULONGLONG, DWORD type, const char* serverPrinter, DWORD size, BYTE* buffer) {
  Log("QMDevmode " + std::to_string(type) + " " + Text(serverPrinter) + " " + std::to_string(size));
  if (Fails("QMDevmode") || !buffer) return 1;
  std::memset(buffer, static_cast<int>(Number("Devmode:" + Text(serverPrinter), "Byte", 0x44)), size);
  return 0;
}

// Only logs its arguments; nothing is stored and later calls are not affected.
QM_API DWORD QMSetDevmode(DWORD type, const WCHAR* localPrinter, const WCHAR* libraryPath, const WCHAR* functionName,
                          DWORD zero1, DWORD zero2) {
  Log("QMSetDevmode " + std::to_string(type) + " " + Narrow(localPrinter ? localPrinter : u"") + " " +
      Narrow(libraryPath ? libraryPath : u"") + " " + Narrow(functionName ? functionName : u"") + " " +
      std::to_string(zero1) + " " + std::to_string(zero2));
  return Fails("QMSetDevmode") ? 1 : 0;
}

// Logs the local printer together with its configured server printer; cannot be made to fail.
QM_API DWORD QMSaveDevmodeClear(const WCHAR* localPrinter, DWORD) {
  Log("QMSaveDevmodeClear " + Narrow(localPrinter ? localPrinter : u"") + " " + ServerPrinterOf(localPrinter));
  return 0;
}

// Recording the instance here is what lets every other call find the ini and log beside the
// library.
QM_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}
